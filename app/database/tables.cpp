/*
 * Turns table schemas, bound columns and conditions into SQL text with its arguments, and reads
 * row ids, change counts and row counts back from results. Column methods give fragments qualified
 * by the table's name or alias; the statement builders splice these into WHERE and ORDER BY and
 * append their arguments in the order the placeholders appear. A put first passes
 * integrityFailures, then takes its text from insertSql, and its statement goes to runForRowId.
 * Insert texts and column pairings are cached under keys made of addresses, in per-thread slots
 * and, for the texts, also in a map shared under a mutex.
 */
#include "app/database/tables.h"

#include "app/foundation/text/common_print.h"
#include "app/foundation/base/message_exception.h"

#include <QByteArray>
#include <QHash>
#include <QVarLengthArray>

#include <mutex>

QString Column::qualified() const
{
    return quotedName(_table) + u'.' + quotedName(_schema->name);
}

// A NULL value bound here matches no row, since SQL's = gives NULL for it; isNull is the test for
// that.
SqlExpr Column::equals(SqlValue value) const
{
    return SqlExpr{qualified() + QLatin1String(" = ?"), {std::move(value)}};
}

// Rows whose column is NULL are not matched either, because != with a NULL operand is not true.
SqlExpr Column::notEquals(SqlValue value) const
{
    return SqlExpr{qualified() + QLatin1String(" != ?"), {std::move(value)}};
}

SqlExpr Column::isNull() const
{
    return SqlExpr{qualified() + QLatin1String(" IS NULL"), {}};
}

SqlExpr Column::isNotNull() const
{
    return SqlExpr{qualified() + QLatin1String(" IS NOT NULL"), {}};
}

namespace tables_detail {

// For 3 this gives "?, ?, ?", 7 characters, so the 9 reserved are enough.
QString placeholders(qsizetype count)
{
    QString out;
    out.reserve(count * 3);
    for (qsizetype i = 0; i < count; ++i)
        out += i == 0 ? QLatin1String("?") : QLatin1String(", ?");
    return out;
}

SqlExpr membership(const Column &column, const QList<SqlValue> &values, bool negated)
{
    // An empty list matches nothing (or everything when negated).
    if (values.isEmpty())
        return SqlExpr::constant(negated);
    // A NULL among the values keeps NOT IN from being true for any row.
    return SqlExpr{column.qualified() + (negated ? QLatin1String(" NOT IN (") : QLatin1String(" IN ("))
                       + placeholders(values.size()) + u')',
                   values};
}

OrderingTerm ordering(const Column &column, bool descending, NullsOrder nulls)
{
    return OrderingTerm{column.expr(), descending, nulls};
}

// With an alias set, the qualified columns of a condition use it, so the statement has to declare
// it here.
QString fromClause(const dbschema::TableSchema &schema, const QString &aliasedName)
{
    QString out = quotedName(schema.name);
    if (aliasedName != schema.name)
        out += QLatin1String(" AS ") + quotedName(aliasedName);
    return out;
}

QString buildInsertSql(const dbschema::TableSchema &schema, const SqlColumns &columns, InsertMode mode,
                       bool returningRowId)
{
    QString sql = QLatin1String("INSERT INTO ") + quotedName(schema.name);
    // A row with no bound columns takes DEFAULT VALUES in either mode, as SQLite's grammar has no
    // ON CONFLICT clause after it.
    if (columns.isEmpty()) {
        sql += QLatin1String(" DEFAULT VALUES");
    } else {
        QStringList names;
        QStringList updates;
        for (const SqlColumn &column : columns) {
            const QString name = quotedName(QString::fromLatin1(column.name));
            names.append(name);
            // "excluded" is SQLite's name for the row that failed to insert, so the update reuses
            // the values already bound and needs no second set of arguments.
            updates.append(name + QLatin1String(" = \"excluded\".") + name);
        }
        sql += QLatin1String(" (") + names.join(QLatin1String(", ")) + QLatin1String(") VALUES (")
            + placeholders(columns.size()) + u')';
        if (mode == InsertMode::upsert) {
            QStringList keys;
            // The conflict target is the primary key alone; a clash on another unique constraint
            // still fails the statement.
            for (const QString &key : schema.primaryKey)
                keys.append(quotedName(key));
            sql += QLatin1String(" ON CONFLICT (") + keys.join(QLatin1String(", ")) + QLatin1String(") DO UPDATE SET ")
                + updates.join(QLatin1String(", "));
        }
    }
    // The alias fixes the result column's name, under which runForRowId looks it up.
    if (returningRowId)
        sql += QLatin1String(" RETURNING \"rowid\" AS \"rowid\"");
    return sql;
}

// A schema and the names of a set of bound columns. The names are the
// schema's own constants, so their addresses identify them.
using ColumnsKey = QVarLengthArray<const void *, 32>;

// Layout: schema address, `extra`, then one name address per column in order, so two columns make
// four entries. The same columns in another order make another key.
ColumnsKey columnsKey(const dbschema::TableSchema &schema, const SqlColumns &columns, quintptr extra)
{
    ColumnsKey key;
    key.append(&schema);
    key.append(reinterpret_cast<const void *>(extra));
    for (const SqlColumn &column : columns)
        key.append(column.name);
    return key;
}

// Whether `key` is the key of these columns, without making theirs.
bool isKeyOf(const ColumnsKey &key, const dbschema::TableSchema &schema, const SqlColumns &columns, quintptr extra)
{
    // The two leading entries account for the + 2. A default-constructed key has size 0 and so
    // matches nothing, which makes each thread's first call a miss.
    if (key.size() != columns.size() + 2 || key[0] != &schema || key[1] != reinterpret_cast<const void *>(extra))
        return false;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // Addresses are compared, not text: an equal name stored elsewhere is merely a miss, but a
        // buffer reused for a different name would be a false hit. Names must therefore stay put
        // and unchanged.
        if (key[i + 2] != columns[i].name)
            return false;
    }
    return true;
}

} // namespace tables_detail

using namespace tables_detail;

SqlExpr Column::isIn(const QList<SqlValue> &values) const
{
    return membership(*this, values, false);
}

SqlExpr Column::isNotIn(const QList<SqlValue> &values) const
{
    return membership(*this, values, true);
}

OrderingTerm Column::asc(NullsOrder nulls) const
{
    return ordering(*this, false, nulls);
}

OrderingTerm Column::desc(NullsOrder nulls) const
{
    return ordering(*this, true, nulls);
}

// The base class is initialised before the member, so join reads `failures` before it is moved
// from.
InvalidDataException::InvalidDataException(const QString &rowText, QStringList failures)
    : std::runtime_error(
          (QStringLiteral("Invalid data for ") + rowText + QStringLiteral(":\n") + failures.join(u'\n')).toStdString())
    , _failures(std::move(failures))
{
}

namespace dbtables {

// Looks in the thread's own slot first, without locking, then in the shared map, building the text
// only if both miss. `modes` packs both options into the key: an upsert returning the row id is 1
// << 1 | 1 = 3, a plain insert 0.
QString insertSql(const dbschema::TableSchema &schema, const SqlColumns &columns, InsertMode mode,
                  bool returningRowId)
{
    // Batches write thousands of rows with the same columns: the text is
    // made once per set of columns.
    const quintptr modes = quintptr(mode) << 1 | quintptr(returningRowId);
    // A batch asks for the same text row after row: each thread keeps the
    // last one it was given.
    thread_local ColumnsKey lastKey;
    thread_local QString lastSql;
    if (isKeyOf(lastKey, schema, columns, modes))
        return lastSql;
    const ColumnsKey key = columnsKey(schema, columns, modes);
    static std::mutex mutex;
    static QHash<QByteArray, QString> made;
    // The key's raw bytes are copied to serve as the hash key; with 8-byte pointers, two columns
    // give 4 * 8 = 32 bytes.
    const QByteArray bytes(reinterpret_cast<const char *>(key.constData()), key.size() * qsizetype(sizeof(void *)));
    // Guards `made` for lookup and insertion alike, and is held until lastSql has been copied from
    // the iterator, which another thread's insertion could otherwise invalidate.
    std::lock_guard lock(mutex);
    auto it = made.find(bytes);
    if (it == made.end())
        it = made.insert(bytes, buildInsertSql(schema, columns, mode, returningRowId));
    lastKey = key;
    lastSql = it.value();
    return lastSql;
}

SqlStatement updateStatement(const dbschema::TableSchema &schema, const QString &aliasedName,
                             const SqlColumns &columns, const SqlExpr &where)
{
    // An empty SET list is not valid SQL, so this is refused before any text is built.
    if (columns.isEmpty())
        throw MessageException(QStringLiteral("An update of %1 sets no column.").arg(schema.name));
    QStringList sets;
    SqlStatement statement;
    for (const SqlColumn &column : columns) {
        sets.append(quotedName(QString::fromLatin1(column.name)) + QLatin1String(" = ?"));
        statement.args.append(column.value);
    }
    statement.sql = QLatin1String("UPDATE ") + fromClause(schema, aliasedName) + QLatin1String(" SET ")
        + sets.join(QLatin1String(", ")) + QLatin1String(" WHERE ") + where.sql;
    // The SET placeholders precede those of WHERE, so the condition's arguments go last: setting
    // label and order where id is 7 binds label, order, 7.
    statement.args += where.args;
    // The schema name is reported here, not the alias.
    statement.writes = {schema.name};
    return statement;
}

SqlStatement deleteStatement(const dbschema::TableSchema &schema, const QString &aliasedName, const SqlExpr &where)
{
    return SqlStatement{QLatin1String("DELETE FROM ") + fromClause(schema, aliasedName) + QLatin1String(" WHERE ")
                            + where.sql,
                        where.args,
                        {schema.name}};
}

SqlStatement selectAllStatement(const dbschema::TableSchema &schema, const QString &aliasedName,
                                const std::optional<SqlExpr> &where, const QList<OrderingTerm> &orderBy)
{
    // Each column is named after itself: readers find columns by name.
    QStringList names;
    for (const dbschema::ColumnSchema &column : schema.columns)
        names.append(quotedName(aliasedName) + u'.' + quotedName(column.name) + QLatin1String(" AS ")
                     + quotedName(column.name));
    SqlStatement statement;
    statement.sql = QLatin1String("SELECT ") + names.join(QLatin1String(", ")) + QLatin1String(" FROM ")
        + fromClause(schema, aliasedName);
    if (where) {
        statement.sql += QLatin1String(" WHERE ") + where->sql;
        statement.args = where->args;
    }
    if (!orderBy.isEmpty()) {
        QStringList terms;
        for (const OrderingTerm &term : orderBy) {
            terms.append(term.sql());
            // ORDER BY follows WHERE in the text, so its arguments are appended after the
            // condition's.
            statement.args += term.expression.args;
        }
        statement.sql += QLatin1String(" ORDER BY ") + terms.join(QLatin1String(", "));
    }
    return statement;
}

// The result column's name must match the one countOf looks up.
SqlStatement countStatement(const dbschema::TableSchema &schema)
{
    return SqlStatement{QLatin1String("SELECT COUNT(*) AS \"count\" FROM ") + quotedName(schema.name), {}, {}};
}

// Gives one message per failing column, or an empty list when the row may be written. An absent
// column counts only when inserting, so a partial update passes.
QStringList integrityFailures(const dbschema::TableSchema &schema, const SqlColumns &columns, bool isInserting)
{
    // Bound columns come in declared order, so one pass pairs them up. A
    // batch checks the same columns row after row: each thread keeps the
    // last pairing it made.
    thread_local ColumnsKey lastKey;
    thread_local QVarLengthArray<qsizetype, 32> boundAt;
    if (!isKeyOf(lastKey, schema, columns, 0)) {
        boundAt.clear();
        qsizetype next = 0;
        for (const dbschema::ColumnSchema &column : schema.columns) {
            // With id, label, url declared and id, url bound, boundAt becomes 0, -1, 1. A bound
            // column out of declared order would stay unpaired, as would those after it.
            const bool paired = next < columns.size() && column.name == QLatin1String(columns.at(next).name);
            boundAt.append(paired ? next++ : -1);
        }
        lastKey = columnsKey(schema, columns, 0);
    }
    QStringList failures;
    for (qsizetype i = 0; i < schema.columns.size(); ++i) {
        const dbschema::ColumnSchema &column = schema.columns.at(i);
        // boundAt holds positions, not pointers, so a pairing kept from an earlier row still reads
        // this row's values.
        const SqlValue *bound = boundAt.at(i) >= 0 ? &columns.at(boundAt.at(i)).value : nullptr;
        if (column.converted)
            continue;
        if (bound) {
            if (bound->isNull() && !column.nullable)
                failures.append(column.field + QStringLiteral(": must not be null"));
        } else if (isInserting && column.requiredOnInsert) {
            failures.append(column.field + QStringLiteral(": is required but absent"));
        }
    }
    return failures;
}

void logSkippedRow(const QString &table, const std::exception &error)
{
    commonPrint().log(QStringLiteral("Skipped unreadable ") + table + QStringLiteral(" row: ") + compactError(error),
                      LogLevel::warning);
}

QCoro::Task<qint64> runForRowId(const SqlExecutor &db, SqlStatement statement)
{
    const SqlResult result = co_await db.execute(std::move(statement));
    // The returned row id is preferred, because an upsert that updates a stored row does not set
    // SQLite's last insert row id.
    if (!result.rows.isEmpty()) {
        if (const SqlValue *rowId = result.rows.first().find(QStringLiteral("rowid")); rowId && rowId->integer())
            co_return *rowId->integer();
    }
    co_return result.lastInsertRowId;
}

QCoro::Task<qint64> runForChanges(const SqlExecutor &db, SqlStatement statement)
{
    const SqlResult result = co_await db.execute(std::move(statement));
    co_return result.changes;
}

// A missing or non-integer count reads as 0.
qint64 countOf(const SqlRow &row)
{
    const SqlValue *count = row.find(QStringLiteral("count"));
    return count && count->integer() ? *count->integer() : 0;
}

} // namespace dbtables
