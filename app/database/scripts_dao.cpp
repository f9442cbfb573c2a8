/*
 * Reads and writes scripts, icon sets and icon-usage records through typed table objects. Each DAO
 * keeps only the address of its database or executor, which must outlive it. The putAll methods
 * run a batch of their own, while the WithBatch methods only add to the caller's batch and change
 * nothing until the caller runs it. Icon records are written, counted and trimmed on one
 * transaction's executor.
 */
#include "app/database/scripts_dao.h"

#include "app/database/database.h"
#include "app/database/sql_codec.h"

#include <QDateTime>

namespace scripts_dao_detail {

template <class Table>
QList<typename Table::OrderBy> integerOrder()
{
    // SQLite puts NULL first in ascending order, so last is asked for explicitly; the id settles
    // ties. Rows (order, id) of (2, 1), (NULL, 2), (1, 4), (1, 3) come out as ids 3, 4, 1, 2.
    return {[](const Table &t) { return t.order.asc(NullsOrder::last); }, [](const Table &t) { return t.id.asc(); }};
}

qint64 wallClockMillis()
{
    // Floor division: the same millisecond for every microsecond in it.
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    // Plain division rounds toward zero, which is wrong before 1970: -1 must give -1, not 0. Here
    // -1000 also gives -1, and -1001 gives -2.
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

} // namespace scripts_dao_detail

ScriptsDao::ScriptsDao(const SqlExecutor &db)
    : _db(&db)
    , _scripts(db)
{
}

NonNullSelectable<Script> ScriptsDao::query() const
{
    return _scripts.readable(&toScript, {}, scripts_dao_detail::integerOrder<ScriptsTable>());
}

NonNullSelectable<Script> ScriptsDao::get(qint64 id) const
{
    return _scripts.readable(&toScript, [id](const ScriptsTable &t) { return t.id.equals(id); });
}

Query<qint64> ScriptsDao::ids() const
{
    return _db->select<qint64>(SqlStatement{QStringLiteral(R"(SELECT "id" FROM "scripts")"), {}, {}},
                               {QStringLiteral("scripts")}, [](const SqlRow &row) {
                                   return dbschema::readNamed<qint64>(row, QStringLiteral("id"));
                               });
}

QCoro::Task<> ScriptsDao::putAll(const QList<ScriptsCompanion> &rows) const
{
    Batch batch;
    _scripts.putAll(batch, rows);
    co_await _db->runBatch(std::move(batch));
}

void ScriptsDao::putAllWithBatch(Batch &batch, const QList<Script> &scripts) const
{
    for (const Script &script : scripts)
        batch.add(_scripts.insertStatement(toCompanion(script), InsertMode::upsert));
}

void ScriptsDao::setAllWithBatch(Batch &batch, const QList<Script> &scripts) const
{
    QList<ScriptsCompanion> rows;
    QList<qint64> ids;
    for (const Script &script : scripts) {
        rows.append(toCompanion(script));
        ids.append(script.id);
    }
    // With 1, 2, 3 stored and 2, 4 passed, the filter matches 1 and 3. It holds its own copy of
    // the ids, so it doesn't depend on this call's locals.
    _scripts.setAll(batch, rows, [ids](const ScriptsTable &t) { return t.id.isNotIn(ids); });
}

IconSetsDao::IconSetsDao(const SqlExecutor &db)
    : _db(&db)
    , _iconSets(db)
{
}

NonNullSelectable<IconSet> IconSetsDao::query() const
{
    return _iconSets.readable(&toIconSet, {}, scripts_dao_detail::integerOrder<IconSetsTable>());
}

QCoro::Task<> IconSetsDao::putAll(const QList<IconSetsCompanion> &rows) const
{
    Batch batch;
    _iconSets.putAll(batch, rows);
    co_await _db->runBatch(std::move(batch));
}

IconRecordsDao::IconRecordsDao(const Database &db, Clock clock)
    : _db(&db)
    , _clock(clock ? std::move(clock) : Clock(&scripts_dao_detail::wallClockMillis))
{
}

QCoro::Task<> IconRecordsDao::put(QString url) const
{
    // The body carries copies of this object and the URL, so it doesn't need the DAO itself to
    // stay alive. The task from putWithin points into that copy, so the body must live until the
    // task ends.
    auto body = [self = *this, url](SqlExecutor &tx) { return self.putWithin(tx, url); };
    co_await _db->transaction(std::move(body));
}

QCoro::Task<> IconRecordsDao::putWithin(const SqlExecutor &tx, QString url) const
{
    const qint64 now = _clock();
    // Built on tx rather than the stored database, so that the write and the count belong to the
    // transaction.
    const IconRecordsTable records(tx);
    const IconRecord row{.url = url, .lastAccessed = now};
    co_await records.put(row);
    const std::optional<qint64> counted = co_await records.count().getSingleOrNull();
    // Counted after the put, so the new row is included: 1001 rows give an excess of 1, and 1000
    // or fewer delete nothing.
    const qint64 excess = counted.value_or(0) - capacity;
    if (excess > 0) {
        // The subquery picks the oldest rows because DELETE accepts ORDER BY and LIMIT only in
        // specially configured SQLite builds.
        QString sql = QStringLiteral(
            R"(DELETE FROM "icon_records" WHERE "url" IN )"
            R"((SELECT "url" FROM "icon_records" ORDER BY "last_accessed" ASC LIMIT ?))");
        QList<SqlValue> args{SqlValue(excess)};
        QStringList writes{QStringLiteral("icon_records")};
        co_await tx.customStatement(std::move(sql), std::move(args), std::move(writes));
    }
}

QCoro::Task<QList<IconRecord>> IconRecordsDao::query() const
{
    const QList<IconRecordsTable::OrderBy> order{[](const IconRecordsTable &t) { return t.lastAccessed.desc(); }};
    co_return co_await _db->iconRecords.readableRows({}, order).get();
}

QCoro::Task<qint64> IconRecordsDao::del(QString url) const
{
    const IconRecordsTable::Filter filter = [url](const IconRecordsTable &t) { return t.url.equals(url); };
    co_return co_await _db->iconRecords.remove(filter);
}
