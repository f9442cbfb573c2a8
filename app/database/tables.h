#pragma once

// Table descriptors: the columns of one table (optionally under an alias)
// and the operations every data-access object is built from.
//
//   const RulesTable &rules = database.rules;
//   co_await rules.put(row);                                  // upsert, gives the row id
//   co_await rules.remove([&](const RulesTable &t) { return t.profileId.equals(7); });
//   auto query = rules.readable([](const RawRule &r) { return r.id; },
//                               [](const RulesTable &t) { return t.profileId.isNull(); },
//                               {[](const RulesTable &t) { return t.order.asc(NullsOrder::last); }});
//   QList<qint64> ids = co_await query.get();
//
// A descriptor refers to the database or transaction it was made for and
// must not outlive it. Rows are checked (`validateIntegrity`) before any
// insert or update; statements bind every value.
//
// In a coroutine, a filter or mapper that captures values with destructors
// (texts, lists) goes into a local before the co_await: GCC 12 destroys
// such captures twice when the lambda is a temporary of the co_await
// expression. QStringLiteral there does not compile for the same reason.

#include "app/database/companions.h"
#include "app/database/sql_executor.h"

#include <QStringList>

#include <concepts>
#include <functional>
#include <optional>
#include <stdexcept>

// One column of a table descriptor, qualified by the table's name or alias.
class Column
{
public:
    Column(QString table, const dbschema::ColumnSchema *schema)
        : _table(std::move(table))
        , _schema(schema)
    {
    }

    [[nodiscard]] const QString &sqlName() const { return _schema->name; }
    [[nodiscard]] const QString &fieldName() const { return _schema->field; }
    [[nodiscard]] const QString &tableName() const { return _table; }
    [[nodiscard]] const dbschema::ColumnSchema &schema() const { return *_schema; }

    // "table"."column"
    [[nodiscard]] QString qualified() const;
    [[nodiscard]] SqlExpr expr() const { return SqlExpr{qualified(), {}}; }

    [[nodiscard]] SqlExpr equals(SqlValue value) const;
    [[nodiscard]] SqlExpr notEquals(SqlValue value) const;
    [[nodiscard]] SqlExpr isNull() const;
    [[nodiscard]] SqlExpr isNotNull() const;
    [[nodiscard]] SqlExpr isIn(const QList<SqlValue> &values) const;
    [[nodiscard]] SqlExpr isNotIn(const QList<SqlValue> &values) const;
    template <class Range>
    [[nodiscard]] SqlExpr isIn(const Range &values) const
    {
        return isIn(sqlValues(values));
    }
    template <class Range>
    [[nodiscard]] SqlExpr isNotIn(const Range &values) const
    {
        return isNotIn(sqlValues(values));
    }

    [[nodiscard]] OrderingTerm asc(NullsOrder nulls = NullsOrder::sqlDefault) const;
    [[nodiscard]] OrderingTerm desc(NullsOrder nulls = NullsOrder::sqlDefault) const;

private:
    template <class Range>
    static QList<SqlValue> sqlValues(const Range &values)
    {
        QList<SqlValue> out;
        for (const auto &value : values)
            out.append(SqlValue(value));
        return out;
    }

    QString _table;
    const dbschema::ColumnSchema *_schema;
};

// A row or companion refused before it was written: names the row and,
// one line each, the fields that failed and why.
class InvalidDataException : public std::runtime_error
{
public:
    InvalidDataException(const QString &rowText, QStringList failures);
    [[nodiscard]] const QStringList &failures() const { return _failures; }

private:
    QStringList _failures;
};

enum class InsertMode {
    insert,
    // On a primary-key conflict the stored row takes the given columns.
    upsert,
};

namespace dbtables {

[[nodiscard]] QString insertSql(const dbschema::TableSchema &schema, const SqlColumns &columns, InsertMode mode,
                                bool returningRowId);
[[nodiscard]] SqlStatement updateStatement(const dbschema::TableSchema &schema, const QString &aliasedName,
                                           const SqlColumns &columns, const SqlExpr &where);
[[nodiscard]] SqlStatement deleteStatement(const dbschema::TableSchema &schema, const QString &aliasedName,
                                           const SqlExpr &where);
[[nodiscard]] SqlStatement selectAllStatement(const dbschema::TableSchema &schema, const QString &aliasedName,
                                              const std::optional<SqlExpr> &where, const QList<OrderingTerm> &orderBy);
[[nodiscard]] SqlStatement countStatement(const dbschema::TableSchema &schema);
[[nodiscard]] QStringList integrityFailures(const dbschema::TableSchema &schema, const SqlColumns &columns,
                                            bool isInserting);
void logSkippedRow(const QString &table, const std::exception &error);

// The row id that an insert or upsert with RETURNING gives.
[[nodiscard]] QCoro::Task<qint64> runForRowId(const SqlExecutor &db, SqlStatement statement);
[[nodiscard]] QCoro::Task<qint64> runForChanges(const SqlExecutor &db, SqlStatement statement);
[[nodiscard]] qint64 countOf(const SqlRow &row);

} // namespace dbtables

template <class Self, class RowT, class CompanionT>
class TableInfoExt
{
public:
    using Row = RowT;
    using Companion = CompanionT;
    using Filter = std::function<SqlExpr(const Self &)>;
    using OrderBy = std::function<OrderingTerm(const Self &)>;

    // Keys per delete statement of `deleteInChunks`.
    static constexpr qsizetype deleteChunkSize = 900;

    [[nodiscard]] const dbschema::TableSchema &schema() const { return dbschema::schemaOf<Row>(); }
    [[nodiscard]] const QString &actualTableName() const { return schema().name; }
    // The alias if one is set, else the table name.
    [[nodiscard]] const QString &aliasedName() const { return _aliasedName; }
    [[nodiscard]] const QList<Column> &columns() const { return _columns; }
    [[nodiscard]] QList<Column> primaryKey() const
    {
        QList<Column> out;
        for (const Column &c : _columns) {
            if (schema().primaryKey.contains(c.sqlName()))
                out.append(c);
        }
        return out;
    }
    // The same table over the same database, its columns qualified by `alias`.
    [[nodiscard]] Self createAlias(const QString &alias) const { return Self(*_db, alias); }

    // The row record of a result row whose columns are keyed by SQL name,
    // or by `tablePrefix`, "." and SQL name.
    [[nodiscard]] Row map(const SqlRow &row, const QString &tablePrefix = {}) const
    {
        return Row::decode(row, tablePrefix);
    }

    // Raises InvalidDataException when a plain column is bound to NULL but is
    // NOT NULL, or when an insert lacks a column it must give. Enumerations
    // and JSON columns are left to SQLite's own constraints.
    template <class I>
        requires std::same_as<I, Row> || std::same_as<I, Companion>
    void validateIntegrity(const I &row, bool isInserting) const
    {
        checkColumns(row, row.toColumns(), isInserting);
    }

    template <class I>
        requires std::same_as<I, Row> || std::same_as<I, Companion>
    [[nodiscard]] SqlStatement insertStatement(const I &row, InsertMode mode = InsertMode::insert,
                                               bool returningRowId = false) const
    {
        SqlColumns columns = row.toColumns();
        checkColumns(row, columns, true);
        // One list of written tables for every statement of the table.
        static const QStringList writes{schema().name};
        SqlStatement statement{dbtables::insertSql(schema(), columns, mode, returningRowId), {}, writes};
        statement.args.reserve(columns.size());
        for (SqlColumn &column : columns)
            statement.args.append(std::move(column.value));
        return statement;
    }
    [[nodiscard]] SqlStatement updateStatement(const Companion &row, const Filter &where) const
    {
        const SqlColumns columns = row.toColumns();
        checkColumns(row, columns, false);
        return dbtables::updateStatement(schema(), _aliasedName, columns, where(self()));
    }
    [[nodiscard]] SqlStatement deleteStatement(const Filter &where) const
    {
        return dbtables::deleteStatement(schema(), _aliasedName, where(self()));
    }

    // Inserts the row, or on a primary-key conflict writes its given
    // columns over the stored row; gives the row id.
    template <class I>
    [[nodiscard]] QCoro::Task<qint64> put(const I &row) const
    {
        return dbtables::runForRowId(*_db, insertStatement(row, InsertMode::upsert, true));
    }
    // A plain insert, failing on a primary-key conflict; gives the row id.
    template <class I>
    [[nodiscard]] QCoro::Task<qint64> insert(const I &row) const
    {
        return dbtables::runForRowId(*_db, insertStatement(row, InsertMode::insert, true));
    }
    // Writes the companion's present columns into the matching rows; gives
    // their number.
    [[nodiscard]] QCoro::Task<qint64> update(const Companion &row, const Filter &where) const
    {
        return dbtables::runForChanges(*_db, updateStatement(row, where));
    }
    // One DELETE of the matching rows; gives their number.
    [[nodiscard]] QCoro::Task<qint64> remove(const Filter &where) const
    {
        return dbtables::runForChanges(*_db, deleteStatement(where));
    }

    // A query (not run yet) over all columns, filtered and ordered; each row
    // becomes what `mapper` makes of its row record. A row that cannot be
    // decoded or mapped is left out and logged at warning.
    template <class F>
    [[nodiscard]] auto readable(F mapper, const Filter &where = {}, const QList<OrderBy> &orderBy = {}) const
    {
        using R = std::invoke_result_t<F &, const Row &>;
        return NonNullSelectable<R>(
            _db->core(), _db->lane(), selectAll(where, orderBy), {actualTableName()},
            [mapper = std::move(mapper), table = actualTableName()](const SqlRow &row, QList<R> &out) {
                if (auto value = readRowWith(row, mapper, table))
                    out.append(std::move(*value));
            });
    }
    // `readable` of the row records themselves.
    [[nodiscard]] NonNullSelectable<Row> readableRows(const Filter &where = {}, const QList<OrderBy> &orderBy = {}) const
    {
        return readable([](const Row &row) { return row; }, where, orderBy);
    }

    // One result row through `mapper`, or nothing (logged) when the row
    // cannot be decoded or mapped. Columns are keyed by `tablePrefix` (the
    // table's aliased name when empty), "." and SQL name.
    template <class F>
    [[nodiscard]] auto readRow(const SqlRow &row, F &&mapper, const QString &tablePrefix = {}) const
        -> std::optional<std::invoke_result_t<F &, const Row &>>
    {
        try {
            return mapper(Row::decode(row, tablePrefix.isEmpty() ? _aliasedName : tablePrefix));
        } catch (const std::exception &e) {
            dbtables::logSkippedRow(actualTableName(), e);
            return std::nullopt;
        }
    }

    // The number of rows of the table.
    [[nodiscard]] Query<qint64> count() const
    {
        return _db->select<qint64>(dbtables::countStatement(schema()), {actualTableName()}, &dbtables::countOf);
    }

    // Adds to `batch` an upsert of every row.
    template <class I>
    void putAll(Batch &batch, const QList<I> &rows) const
    {
        for (const I &row : rows)
            batch.add(insertStatement(row, InsertMode::upsert));
    }

    // Adds to `batch` an upsert of every row and a delete of the rows that
    // `stale` matches: the upserts first, or with `preDelete` the delete first.
    template <class I>
    void setAll(Batch &batch, const QList<I> &rows, const Filter &stale, bool preDelete = false) const
    {
        SqlStatement removal = deleteStatement(stale);
        batch.reserve(rows.size() + 1);
        if (preDelete)
            batch.add(removal);
        for (const I &row : rows)
            batch.add(insertStatement(row, InsertMode::upsert));
        if (!preDelete)
            batch.add(std::move(removal));
    }

    // Adds to `batch` one delete per consecutive chunk of at most 900 keys,
    // its condition `filter(table, chunk)`. No keys add nothing.
    template <class Keys, class F>
    void deleteInChunks(Batch &batch, const Keys &keys, F &&filter) const
    {
        using K = std::decay_t<decltype(*std::begin(keys))>;
        QList<K> chunk;
        const auto flush = [&] {
            batch.add(deleteStatement([&](const Self &t) { return filter(t, chunk); }));
            chunk.clear();
        };
        for (const auto &key : keys) {
            chunk.append(key);
            if (chunk.size() == deleteChunkSize)
                flush();
        }
        if (!chunk.isEmpty())
            flush();
    }

protected:
    TableInfoExt(const SqlExecutor &db, std::optional<QString> alias)
        : _db(&db)
        , _aliasedName(alias ? *alias : schema().name)
    {
        for (const dbschema::ColumnSchema &column : schema().columns)
            _columns.append(Column(_aliasedName, &column));
    }
    // The column of the row record's field `member`: found by the field,
    // so a reordered field list cannot move a descriptor onto another column.
    template <class T>
    [[nodiscard]] const Column &col(T Row::*member) const
    {
        qsizetype found = -1;
        qsizetype index = 0;
        rec::forEachField<Row>([&](const auto &f) {
            if constexpr (std::is_same_v<decltype(f.member), T Row::*>) {
                if (found < 0 && f.member == member)
                    found = index;
            }
            ++index;
        });
        if (found < 0)
            throw std::logic_error("a table descriptor names a member that is not a column");
        return _columns.at(found);
    }

private:
    [[nodiscard]] const Self &self() const { return static_cast<const Self &>(*this); }

    template <class I>
    void checkColumns(const I &row, const SqlColumns &columns, bool isInserting) const
    {
        const QStringList failures = dbtables::integrityFailures(schema(), columns, isInserting);
        if (!failures.isEmpty())
            throw InvalidDataException(row.toString(), failures);
    }

    [[nodiscard]] SqlStatement selectAll(const Filter &where, const QList<OrderBy> &orderBy) const
    {
        QList<OrderingTerm> terms;
        for (const OrderBy &term : orderBy)
            terms.append(term(self()));
        return dbtables::selectAllStatement(schema(), _aliasedName, where ? std::optional(where(self())) : std::nullopt,
                                            terms);
    }

    // The columns of `readable` carry their SQL names.
    template <class F>
    static auto readRowWith(const SqlRow &row, const F &mapper, const QString &table)
        -> std::optional<std::invoke_result_t<const F &, const Row &>>
    {
        try {
            return mapper(Row::decode(row));
        } catch (const std::exception &e) {
            dbtables::logSkippedRow(table, e);
            return std::nullopt;
        }
    }

    const SqlExecutor *_db;
    QString _aliasedName;
    QList<Column> _columns;
};

#define LARKMOOR_TABLE(Type, RowType, CompanionType)                                  \
public:                                                                               \
    explicit Type(const SqlExecutor &db, std::optional<QString> alias = std::nullopt) \
        : TableInfoExt(db, std::move(alias))                                          \
    {                                                                                 \
    }

class ProfilesTable : public TableInfoExt<ProfilesTable, RawProfile, ProfilesCompanion>
{
    LARKMOOR_TABLE(ProfilesTable, RawProfile, ProfilesCompanion)
    const Column id = col(&Row::id);
    const Column type = col(&Row::type);
    const Column label = col(&Row::label);
    const Column currentGroupName = col(&Row::currentGroupName);
    const Column url = col(&Row::url);
    const Column ageSecretKey = col(&Row::ageSecretKey);
    const Column lastUpdateDate = col(&Row::lastUpdateDate);
    const Column extendType = col(&Row::extendType);
    const Column scriptId = col(&Row::scriptId);
    const Column matchTarget = col(&Row::matchTarget);
    const Column autoUpdateDurationMillis = col(&Row::autoUpdateDurationMillis);
    const Column subscriptionInfo = col(&Row::subscriptionInfo);
    const Column autoUpdate = col(&Row::autoUpdate);
    const Column selectedMap = col(&Row::selectedMap);
    const Column unfoldSet = col(&Row::unfoldSet);
    const Column order = col(&Row::order);
    const Column overrides = col(&Row::overrides);
};

class ScriptsTable : public TableInfoExt<ScriptsTable, RawScript, ScriptsCompanion>
{
    LARKMOOR_TABLE(ScriptsTable, RawScript, ScriptsCompanion)
    const Column id = col(&Row::id);
    const Column label = col(&Row::label);
    const Column lastUpdateTime = col(&Row::lastUpdateTime);
    const Column url = col(&Row::url);
    const Column order = col(&Row::order);
};

class RulesTable : public TableInfoExt<RulesTable, RawRule, RulesCompanion>
{
    LARKMOOR_TABLE(RulesTable, RawRule, RulesCompanion)
    const Column id = col(&Row::id);
    const Column profileId = col(&Row::profileId);
    const Column ruleAction = col(&Row::ruleAction);
    const Column content = col(&Row::content);
    const Column ruleTarget = col(&Row::ruleTarget);
    const Column ruleProvider = col(&Row::ruleProvider);
    const Column subRule = col(&Row::subRule);
    const Column noResolve = col(&Row::noResolve);
    const Column src = col(&Row::src);
    const Column order = col(&Row::order);
};

class DisabledRulesTable : public TableInfoExt<DisabledRulesTable, RawDisabledRule, DisabledRulesCompanion>
{
    LARKMOOR_TABLE(DisabledRulesTable, RawDisabledRule, DisabledRulesCompanion)
    const Column profileId = col(&Row::profileId);
    const Column ruleId = col(&Row::ruleId);
};

class ProxyGroupsTable : public TableInfoExt<ProxyGroupsTable, RawProxyGroup, ProxyGroupsCompanion>
{
    LARKMOOR_TABLE(ProxyGroupsTable, RawProxyGroup, ProxyGroupsCompanion)
    const Column id = col(&Row::id);
    const Column profileId = col(&Row::profileId);
    const Column name = col(&Row::name);
    const Column type = col(&Row::type);
    const Column proxies = col(&Row::proxies);
    const Column use = col(&Row::use);
    const Column definition = col(&Row::definition);
    const Column order = col(&Row::order);
};

class IconRecordsTable : public TableInfoExt<IconRecordsTable, IconRecord, IconRecordsCompanion>
{
    LARKMOOR_TABLE(IconRecordsTable, IconRecord, IconRecordsCompanion)
    const Column url = col(&Row::url);
    const Column lastAccessed = col(&Row::lastAccessed);
};

class IconSetsTable : public TableInfoExt<IconSetsTable, RawIconSet, IconSetsCompanion>
{
    LARKMOOR_TABLE(IconSetsTable, RawIconSet, IconSetsCompanion)
    const Column id = col(&Row::id);
    const Column name = col(&Row::name);
    const Column url = col(&Row::url);
    const Column icons = col(&Row::icons);
    const Column lastUpdateTime = col(&Row::lastUpdateTime);
    const Column order = col(&Row::order);
};

class ClashProvidersTable : public TableInfoExt<ClashProvidersTable, RawClashProvider, ClashProvidersCompanion>
{
    LARKMOOR_TABLE(ClashProvidersTable, RawClashProvider, ClashProvidersCompanion)
    const Column id = col(&Row::id);
    const Column kind = col(&Row::kind);
    const Column label = col(&Row::label);
    const Column url = col(&Row::url);
    const Column behavior = col(&Row::behavior);
    const Column format = col(&Row::format);
    const Column order = col(&Row::order);
};

class CustomProxiesTable : public TableInfoExt<CustomProxiesTable, RawCustomProxy, CustomProxiesCompanion>
{
    LARKMOOR_TABLE(CustomProxiesTable, RawCustomProxy, CustomProxiesCompanion)
    const Column id = col(&Row::id);
    const Column definition = col(&Row::definition);
    const Column order = col(&Row::order);
    const Column emptyOptions = col(&Row::emptyOptions);
};

class ProxyDialersTable : public TableInfoExt<ProxyDialersTable, RawProxyDialer, ProxyDialersCompanion>
{
    LARKMOOR_TABLE(ProxyDialersTable, RawProxyDialer, ProxyDialersCompanion)
    const Column profileId = col(&Row::profileId);
    const Column proxyId = col(&Row::proxyId);
    const Column target = col(&Row::target);
};

#undef LARKMOOR_TABLE
