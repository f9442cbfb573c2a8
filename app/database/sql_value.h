#pragma once

// The values, rows, conditions and statements that pass between the tables
// and the SQLite connection. Statements carry their values as bound
// parameters; the SQL text only ever holds schema names and placeholders.

#include "app/foundation/records/enum_table.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <variant>

// One value bound to a statement or read from a result column.
class SqlValue
{
public:
    using Storage = std::variant<std::monostate, qint64, double, QString, QByteArray>;

    SqlValue() = default; // NULL
    SqlValue(std::nullptr_t) {}
    SqlValue(qint64 value) : _value(value) {}
    SqlValue(long value) : _value(qint64(value)) {}
    SqlValue(int value) : _value(qint64(value)) {}
    SqlValue(bool value) : _value(qint64(value ? 1 : 0)) {}
    SqlValue(double value) : _value(value) {}
    SqlValue(QString value) : _value(std::move(value)) {}
    SqlValue(const char *value) : _value(QString::fromUtf8(value)) {}
    SqlValue(QByteArray blob) : _value(std::move(blob)) {}
    // Enumerations are stored by value name.
    template <TabledEnum E>
    SqlValue(E value) : _value(enumName(value))
    {
    }

    [[nodiscard]] bool isNull() const { return std::holds_alternative<std::monostate>(_value); }
    [[nodiscard]] const Storage &storage() const { return _value; }
    [[nodiscard]] const qint64 *integer() const { return std::get_if<qint64>(&_value); }
    [[nodiscard]] const QString *text() const { return std::get_if<QString>(&_value); }

    // The SQL literal form, for messages only: NULL, 12, 1.5, 'text', x'00'.
    [[nodiscard]] QString toString() const;

    friend bool operator==(const SqlValue &, const SqlValue &) = default;

private:
    Storage _value;
};

// Column name and value pairs in column order, as written by an insert,
// an upsert or an update. The names are the schema's own constants.
struct SqlColumn
{
    const char *name;
    SqlValue value;
};
using SqlColumns = QList<SqlColumn>;

[[nodiscard]] const SqlValue *findColumn(const SqlColumns &columns, const char *name);

// The column names of one result, shared by all of its rows.
struct SqlColumnNames
{
    QStringList names;
    QHash<QString, qsizetype> positions;

    [[nodiscard]] static std::shared_ptr<const SqlColumnNames> of(QStringList names);
};

// One result row: values by position or by column name.
class SqlRow
{
public:
    SqlRow() = default;
    SqlRow(std::shared_ptr<const SqlColumnNames> names, QList<SqlValue> values)
        : _names(std::move(names))
        , _values(std::move(values))
    {
    }
    // A row built by hand: names with their values.
    [[nodiscard]] static SqlRow of(const QList<std::pair<QString, SqlValue>> &columns);

    [[nodiscard]] qsizetype size() const { return _values.size(); }
    [[nodiscard]] const SqlValue &at(qsizetype position) const { return _values.at(position); }
    // The value under `key`, or nothing when the row has no such column.
    [[nodiscard]] const SqlValue *find(const QString &key) const;
    // The position of the column `key`, or -1 when the row has none.
    [[nodiscard]] qsizetype position(const QString &key) const;
    [[nodiscard]] QStringList columnNames() const { return _names ? _names->names : QStringList(); }
    // The column names, shared by every row of one result (of one prepared
    // statement), so that readers can resolve names once per result.
    [[nodiscard]] const std::shared_ptr<const SqlColumnNames> &names() const { return _names; }

private:
    std::shared_ptr<const SqlColumnNames> _names;
    QList<SqlValue> _values;
};

// A condition or expression: SQL text with `?` placeholders and the values
// bound to them, in order.
struct SqlExpr
{
    QString sql;
    QList<SqlValue> args;

    [[nodiscard]] static SqlExpr custom(QString sql, QList<SqlValue> args = {});
    [[nodiscard]] static SqlExpr constant(bool value);
};

[[nodiscard]] SqlExpr operator&&(const SqlExpr &a, const SqlExpr &b);
[[nodiscard]] SqlExpr operator||(const SqlExpr &a, const SqlExpr &b);
[[nodiscard]] SqlExpr operator!(const SqlExpr &a);

enum class NullsOrder { sqlDefault, first, last };

struct OrderingTerm
{
    SqlExpr expression;
    bool descending = false;
    NullsOrder nulls = NullsOrder::sqlDefault;

    [[nodiscard]] QString sql() const;
};

// One statement with its bound values and the tables it writes (whose
// watchers hear of it once it has committed).
struct SqlStatement
{
    QString sql;
    QList<SqlValue> args;
    QStringList writes;
};

// What a statement gave: its rows, the rows it changed and the last row id
// that an insert made.
struct SqlResult
{
    QList<SqlRow> rows;
    qint64 changes = 0;
    qint64 lastInsertRowId = 0;
};

// A stored value that its column cannot hold: a NULL in a NOT NULL column,
// text in an integer column, an unknown enumeration name, JSON that its
// converter cannot read.
class ColumnReadError : public std::runtime_error
{
public:
    explicit ColumnReadError(const QString &message);
};

// Names are quoted as SQL identifiers ("order" is a keyword).
[[nodiscard]] QString quotedName(const QString &name);
