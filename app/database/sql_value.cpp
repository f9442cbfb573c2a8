/*
 * Turns values into SQL literals, looks up row values by column name, and builds SQL text from
 * smaller pieces. Rows of one statement share a table from name to position, so finding a value by
 * name costs one hash search. An expression carries its arguments beside its text, in the order of
 * its placeholders, and combining expressions keeps that order.
 */
#include "app/database/sql_value.h"

#include <cstring>

// The text O'Brien gives 'O''Brien' and the bytes 01 FF give x'01ff'. A double keeps
// QString::number's six significant digits, so 0.123456789 gives 0.123457.
QString SqlValue::toString() const
{
    return std::visit(
        [](const auto &v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return QStringLiteral("NULL");
            else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, double>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, QString>)
                return u'\'' + QString(v).replace(u'\'', QLatin1String("''")) + u'\'';
            else
                return QStringLiteral("x'") + QString::fromLatin1(v.toHex()) + u'\'';
        },
        _value);
}

const SqlValue *findColumn(const SqlColumns &columns, const char *name)
{
    for (const SqlColumn &column : columns) {
        if (std::strcmp(column.name, name) == 0)
            return &column.value;
    }
    return nullptr;
}

std::shared_ptr<const SqlColumnNames> SqlColumnNames::of(QStringList names)
{
    auto out = std::make_shared<SqlColumnNames>();
    out->positions.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        // With repeated names the first column wins, as in SQLite's own lookup.
        if (!out->positions.contains(names.at(i)))
            out->positions.insert(names.at(i), i);
    }
    // The list keeps repeated names, so it stays aligned with the values: a, b, a has three names
    // but only the positions a = 0 and b = 1.
    out->names = std::move(names);
    return out;
}

SqlRow SqlRow::of(const QList<std::pair<QString, SqlValue>> &columns)
{
    QStringList names;
    QList<SqlValue> values;
    for (const auto &[name, value] : columns) {
        names.append(name);
        values.append(value);
    }
    return SqlRow(SqlColumnNames::of(std::move(names)), std::move(values));
}

qsizetype SqlRow::position(const QString &key) const
{
    if (!_names)
        return -1;
    const auto it = _names->positions.constFind(key);
    return it == _names->positions.cend() ? -1 : it.value();
}

const SqlValue *SqlRow::find(const QString &key) const
{
    // A row may hold fewer values than names; such a column counts as missing.
    const qsizetype at = position(key);
    return at < 0 || at >= _values.size() ? nullptr : &_values.at(at);
}

SqlExpr SqlExpr::custom(QString sql, QList<SqlValue> args)
{
    return SqlExpr{std::move(sql), std::move(args)};
}

SqlExpr SqlExpr::constant(bool value)
{
    return SqlExpr{value ? QStringLiteral("1") : QStringLiteral("0"), {}};
}

namespace sql_value_detail {

// The parentheses keep each side whole: `x = ? OR y = ?` joined by AND with `z = ?` gives `(x = ?
// OR y = ?) AND (z = ?)`, with the arguments of `a` before those of `b`.
SqlExpr joined(const SqlExpr &a, const char *op, const SqlExpr &b)
{
    return SqlExpr{u'(' + a.sql + QLatin1String(") ") + QLatin1String(op) + QLatin1String(" (") + b.sql + u')',
                   a.args + b.args};
}

} // namespace sql_value_detail

SqlExpr operator&&(const SqlExpr &a, const SqlExpr &b)
{
    return sql_value_detail::joined(a, "AND", b);
}

SqlExpr operator||(const SqlExpr &a, const SqlExpr &b)
{
    return sql_value_detail::joined(a, "OR", b);
}

SqlExpr operator!(const SqlExpr &a)
{
    return SqlExpr{QLatin1String("NOT (") + a.sql + u')', a.args};
}

// With no explicit choice SQLite counts NULL as smallest: first when ascending, last when
// descending.
QString OrderingTerm::sql() const
{
    QString out = expression.sql + (descending ? QLatin1String(" DESC") : QLatin1String(" ASC"));
    if (nulls == NullsOrder::first)
        out += QLatin1String(" NULLS FIRST");
    else if (nulls == NullsOrder::last)
        out += QLatin1String(" NULLS LAST");
    return out;
}

// Doubling inner quotes keeps the name one identifier: a"b becomes "a""b".
QString quotedName(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

ColumnReadError::ColumnReadError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}
