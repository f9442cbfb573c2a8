/*
 * Turns reads and writes of proxy groups, dialer links, custom proxies and rule providers into SQL
 * over one borrowed executor. Reads become query objects that decode rows when run, while the
 * searches and renames are coroutines that first load the matching rows and then work on them in
 * memory. Methods ending in `WithBatch` run nothing: they append statements to the caller's batch,
 * and the order of appending matters, since clearing must precede the inserts. Replacing custom
 * proxies also drops their dialer links by cascade, so a batch restoring both must add the links
 * after the proxies.
 */
#include "app/database/proxy_groups_dao.h"

#include "app/foundation/codec/bounded_json.h"
#include "app/foundation/base/indexing.h"
#include "app/database/sql_codec.h"
#include "app/foundation/records/enum_table.h"

#include <nlohmann/json.hpp>

namespace proxy_groups_dao_detail {

const QString &usePositionKey()
{
    static const QString key = QStringLiteral("use-position");
    return key;
}

// Gives raw rows instead of models because the rename must edit the stored `definition` text,
// which a decoded `ProxyGroup` does not hand back.
Query<RawProxyGroup> groupRows(const SqlExecutor &db, const ProxyGroupsTable &groups, const SqlExpr &where,
                               const QList<OrderingTerm> &order)
{
    SqlStatement statement = dbtables::selectAllStatement(groups.schema(), groups.aliasedName(), where, order);
    return db.select<RawProxyGroup>(std::move(statement), {QStringLiteral("proxy_groups")},
                                    [](const SqlRow &row) { return RawProxyGroup::decode(row); });
}

// The stored definition with "use-position" keyed by the new name, or
// nothing when the positions do not name the old one.
std::optional<QString> renamedDefinition(const RawProxyGroup &row, const QString &newName, const QString &oldName)
{
    // The model is built only to read the positions; the text to write back is made from the
    // stored definition further down.
    const ProxyGroup group = toProxyGroup(row);
    if (!group.usePosition || !group.usePosition->find(oldName))
        return std::nullopt;
    // The map is rebuilt because the old name is a key. Renaming "a" to "c" in {"a": 0, "b": 2}
    // gives {"c": 0, "b": 2}: the position stays with its provider.
    UsePosition moved;
    group.usePosition->forEach(
        [&](const QString &key, qint64 position) { moved.insert(key == oldName ? newName : key, position); });
    Json positions = Json::object();
    moved.forEach([&](const QString &key, qint64 position) { positions[key.toStdString()] = position; });
    // Editing the parsed original, with just this one member replaced, keeps the group's other
    // options, including those the model may not know.
    Json document = parseBoundedJson(row.definition.toUtf8());
    document[usePositionKey().toStdString()] = std::move(positions);
    return QString::fromStdString(document.dump());
}

// Matches the whole table. Being a template over the table type, its address can serve as the
// filter of a delete or a `setAll` on different tables.
template <class Table>
SqlExpr everyRow(const Table &)
{
    return SqlExpr::constant(true);
}

} // namespace proxy_groups_dao_detail

using namespace proxy_groups_dao_detail;

// Only the address of the executor is kept, so `db` must outlive this object and its running
// tasks.
ProxyGroupsDao::ProxyGroupsDao(const SqlExecutor &db)
    : _db(&db)
    , _groups(db)
{
}

// Groups with equal or NULL order keys come in no fixed order among themselves, as there is no
// second sort term.
Query<ProxyGroup> ProxyGroupsDao::query(qint64 profileId) const
{
    SqlStatement statement = dbtables::selectAllStatement(_groups.schema(), _groups.aliasedName(),
                                                          _groups.profileId.equals(profileId),
                                                          {_groups.order.asc(NullsOrder::last)});
    return _db->select<ProxyGroup>(std::move(statement), {QStringLiteral("proxy_groups")},
                                   [](const SqlRow &row) { return toProxyGroup(RawProxyGroup::decode(row)); });
}

// The exclusion works on rows, not on names: if profiles 1 and 2 both have a group "Auto",
// excepting 1 still gives "Auto" because of the row of 2.
Query<QString> ProxyGroupsDao::names(std::optional<qint64> except) const
{
    QString sql = QStringLiteral(R"(SELECT DISTINCT "name" FROM "proxy_groups")");
    QList<SqlValue> args;
    if (except) {
        sql += QStringLiteral(R"( WHERE "profile_id" <> ?)");
        args.append(SqlValue(*except));
    }
    return _db->select<QString>(SqlStatement{std::move(sql), std::move(args), {}}, {QStringLiteral("proxy_groups")},
                                [](const SqlRow &row) { return dbschema::readNamed<QString>(row, QStringLiteral("name")); });
}

// SQL only drops groups without a `use` list; the name is compared here, item by item, so that
// "hk" does not match a list holding just "hk-2". A profile with several matching groups appears
// once.
QCoro::Task<QSet<qint64>> ProxyGroupsDao::profileIdsUsing(QString name) const
{
    const Query<RawProxyGroup> rows = groupRows(*_db, _groups, _groups.use.isNotNull(), {});
    const QList<RawProxyGroup> found = co_await rows.get();
    QSet<qint64> out;
    for (const RawProxyGroup &row : found) {
        if (row.use && row.use->get().contains(name))
            out.insert(row.profileId);
    }
    co_return out;
}

// Works in three steps: read the candidate groups, rename in memory, update by id. The parameters
// are taken by value because they are still needed after the coroutine suspends.
QCoro::Task<> ProxyGroupsDao::renameUse(QList<qint64> profileIds, QString newName, QString oldName) const
{
    // With no profiles there is nothing to rename, so no query with an empty `IN` list is built.
    if (profileIds.isEmpty())
        co_return;
    const Query<RawProxyGroup> rows =
        groupRows(*_db, _groups, _groups.profileId.isIn(profileIds) && _groups.use.isNotNull(), {});
    const QList<RawProxyGroup> found = co_await rows.get();
    for (const RawProxyGroup &row : found) {
        // The `use` list decides: a group that does not list the old name is left alone, positions
        // included.
        if (!row.use || !row.use->get().contains(oldName))
            continue;
        QStringList use = row.use->get();
        // Every occurrence is replaced in place, so the list keeps its order: [a, b, a] with a
        // renamed to c becomes [c, b, c].
        for (QString &item : use) {
            if (item == oldName)
                item = newName;
        }
        // The change carries `use`, and `definition` only when the positions name the old
        // provider, so the group's other columns are not written.
        ProxyGroupsCompanion change{.use = std::optional(Shared<QStringList>(std::move(use)))};
        if (std::optional<QString> definition = renamedDefinition(row, newName, oldName))
            change.definition = *definition;
        const qint64 id = row.id;
        const ProxyGroupsTable::Filter byId = [id](const ProxyGroupsTable &t) { return t.id.equals(id); };
        co_await _groups.update(change, byId);
    }
}

// `groups` is the caller's snapshot and is not read again from the table, so changes stored since
// it was taken can be overwritten.
QCoro::Task<> ProxyGroupsDao::rewrite(QList<ProxyGroup> groups,
                                      std::function<ProxyGroup(const ProxyGroup &)> transform) const
{
    for (const ProxyGroup &group : groups) {
        const ProxyGroup result = transform(group);
        // Unchanged groups cost no statement.
        if (result == group)
            continue;
        const ProxyGroupsCompanion row = toCompanion(result);
        // The id comes from the group before the transform, so the update finds the stored row
        // whatever the transform returns.
        const qint64 id = group.id;
        const ProxyGroupsTable::Filter byId = [id](const ProxyGroupsTable &t) { return t.id.equals(id); };
        co_await _groups.update(row, byId);
    }
}

// Not a coroutine: the group is converted during the call itself, before the returned task is
// awaited.
QCoro::Task<qint64> ProxyGroupsDao::order(qint64 profileId, QString key, const ProxyGroup &group) const
{
    return _groups.put(toCompanion(group, profileId, key));
}

// The ids are spread over several deletes, gathered in one batch. `ids` is a reference, and it is
// last used before the first suspension.
QCoro::Task<> ProxyGroupsDao::delAll(const QSet<qint64> &ids) const
{
    Batch batch;
    _groups.deleteInChunks(batch, ids,
                           [](const ProxyGroupsTable &t, const QList<qint64> &chunk) { return t.id.isIn(chunk); });
    co_await _db->runBatch(std::move(batch));
}

// The delete goes first, or it would remove the rows just inserted. The `profileId` argument goes
// into the rows, and an empty list simply clears the profile's groups.
void ProxyGroupsDao::setProfileGroupsWithBatch(qint64 profileId, Batch &batch, const QList<ProxyGroup> &groups) const
{
    batch.add(_groups.deleteStatement([profileId](const ProxyGroupsTable &t) { return t.profileId.equals(profileId); }));
    for (const ProxyGroup &group : groups)
        batch.add(_groups.insertStatement(toCompanion(group, profileId), InsertMode::upsert));
}

// Pairs group i with key i, so exactly one key per group is needed. The groups' own keys are
// ignored, and passing no profile id leaves each group's own in place.
QList<ProxyGroupsCompanion> ProxyGroupsDao::rekeyedRows(const QList<ProxyGroup> &groups) const
{
    const QList<QString> keys = Indexing::generateNKeys(int(groups.size()));
    QList<ProxyGroupsCompanion> rows;
    for (qsizetype i = 0; i < groups.size(); ++i)
        rows.append(toCompanion(groups.at(i), std::nullopt, keys.at(i)));
    return rows;
}

// The keys are generated without looking at the table, so groups already stored but not in the
// list keep keys that may interleave with the new ones.
void ProxyGroupsDao::putAllWithBatch(Batch &batch, const QList<ProxyGroup> &groups) const
{
    for (const ProxyGroupsCompanion &row : rekeyedRows(groups))
        batch.add(_groups.insertStatement(row, InsertMode::upsert));
}

// Covers the groups of all profiles, unlike `setProfileGroupsWithBatch`.
void ProxyGroupsDao::setAllWithBatch(Batch &batch, const QList<ProxyGroup> &groups) const
{
    const QList<ProxyGroupsCompanion> rows = rekeyedRows(groups);
    _groups.setAll(batch, rows, &everyRow<ProxyGroupsTable>, true);
}

ProxyDialersDao::ProxyDialersDao(const SqlExecutor &db)
    : _db(&db)
    , _dialers(db)
{
}

// No sort term is given, so callers must not rely on the order of the links.
NonNullSelectable<ProxyDialer> ProxyDialersDao::query(qint64 profileId) const
{
    return _dialers.readable(&toProxyDialer,
                             [profileId](const ProxyDialersTable &t) { return t.profileId.equals(profileId); });
}

// No target means delete; an empty text is still a target and is stored.
QCoro::Task<> ProxyDialersDao::set(qint64 profileId, qint64 proxyId, std::optional<QString> target) const
{
    if (target) {
        const ProxyDialersCompanion link{.profileId = profileId, .proxyId = proxyId, .target = *target};
        (void)co_await _dialers.put(link);
        co_return;
    }
    // Profile and proxy id together are the table's primary key, so at most one link is removed.
    const ProxyDialersTable::Filter filter = [profileId, proxyId](const ProxyDialersTable &t) {
        return t.profileId.equals(profileId) && t.proxyId.equals(proxyId);
    };
    (void)co_await _dialers.remove(filter);
}

// A single update confined to one profile, since the same name may mean another proxy elsewhere.
// With links 1 to "A", 2 to "B" and 3 to "A", renaming "A" to "C" changes two rows and gives 2.
QCoro::Task<qint64> ProxyDialersDao::renameTarget(qint64 profileId, QString newName, QString oldName) const
{
    const ProxyDialersCompanion change{.target = newName};
    const ProxyDialersTable::Filter filter = [profileId, oldName](const ProxyDialersTable &t) {
        return t.profileId.equals(profileId) && t.target.equals(oldName);
    };
    co_return co_await _dialers.update(change, filter);
}

QCoro::Task<QHash<qint64, QSet<QString>>> ProxyDialersDao::targetsNaming(QSet<QString> names) const
{
    QHash<qint64, QSet<QString>> out;
    // The condition supplies both its SQL text and its bound values; the two must travel together
    // into the query below.
    const SqlExpr where = _dialers.target.isIn(names);
    QString sql = QStringLiteral(R"(SELECT DISTINCT "profile_id", "target" FROM "proxy_dialers" WHERE )") + where.sql;
    QStringList reads{QStringLiteral("proxy_dialers")};
    const QList<SqlRow> rows = co_await _db->customSelect(std::move(sql), where.args, std::move(reads)).get();
    for (const SqlRow &row : rows) {
        // The first hit creates the profile's set, so profiles without a matching link are absent
        // from the result instead of having an empty set.
        out[dbschema::readNamed<qint64>(row, QStringLiteral("profile_id"))].insert(
            dbschema::readNamed<QString>(row, QStringLiteral("target")));
    }
    co_return out;
}

// Old links go before new ones are added. The map allows one target per proxy, matching the key of
// the table, and the proxies named must exist by the time the inserts run.
void ProxyDialersDao::setProfileDialersWithBatch(qint64 profileId, Batch &batch,
                                                 const OrderedMap<qint64, QString> &dialers) const
{
    batch.add(
        _dialers.deleteStatement([profileId](const ProxyDialersTable &t) { return t.profileId.equals(profileId); }));
    dialers.forEach([&](qint64 proxyId, const QString &target) {
        const ProxyDialersCompanion link{.profileId = profileId, .proxyId = proxyId, .target = target};
        batch.add(_dialers.insertStatement(link, InsertMode::upsert));
    });
}

void ProxyDialersDao::putAllWithBatch(Batch &batch, const QList<ProxyDialer> &dialers) const
{
    for (const ProxyDialer &dialer : dialers)
        batch.add(_dialers.insertStatement(toCompanion(dialer), InsertMode::upsert));
}

void ProxyDialersDao::setAllWithBatch(Batch &batch, const QList<ProxyDialer> &dialers) const
{
    batch.add(_dialers.deleteStatement(&everyRow<ProxyDialersTable>));
    putAllWithBatch(batch, dialers);
}

CustomProxiesDao::CustomProxiesDao(const SqlExecutor &db)
    : _db(&db)
    , _proxies(db)
{
}

// The empty filter selects every proxy; equal keys have no fixed order.
NonNullSelectable<CustomProxy> CustomProxiesDao::query() const
{
    return _proxies.readable(&toCustomProxy, {},
                             {[](const CustomProxiesTable &t) { return t.order.asc(NullsOrder::last); }});
}

QCoro::Task<qint64> CustomProxiesDao::order(QString key, const CustomProxy &proxy) const
{
    return _proxies.put(toCompanion(proxy, key));
}

QCoro::Task<> CustomProxiesDao::delAll(const QSet<qint64> &ids) const
{
    Batch batch;
    _proxies.deleteInChunks(batch, ids,
                            [](const CustomProxiesTable &t, const QList<qint64> &chunk) { return t.id.isIn(chunk); });
    co_await _db->runBatch(std::move(batch));
}

void CustomProxiesDao::putAllWithBatch(Batch &batch, const QList<CustomProxy> &proxies) const
{
    for (const CustomProxy &proxy : proxies)
        batch.add(_proxies.insertStatement(toCompanion(proxy), InsertMode::upsert));
}

// Position in the list decides the new key, whatever key the proxy carried.
void CustomProxiesDao::setAllWithBatch(Batch &batch, const QList<CustomProxy> &proxies) const
{
    const QList<QString> keys = Indexing::generateNKeys(int(proxies.size()));
    QList<CustomProxiesCompanion> rows;
    for (qsizetype i = 0; i < proxies.size(); ++i)
        rows.append(toCompanion(proxies.at(i), keys.at(i)));
    _proxies.setAll(batch, rows, &everyRow<CustomProxiesTable>, true);
}

ClashProvidersDao::ClashProvidersDao(const SqlExecutor &db)
    : _db(&db)
    , _providers(db)
{
}

// The kind is compared by its enumeration name, the form in which it is stored. The id breaks
// ties, so the order is fully determined.
NonNullSelectable<ClashProvider> ClashProvidersDao::query() const
{
    return _providers.readable(
        &toClashProvider, [](const ClashProvidersTable &t) { return t.kind.equals(enumName(ProviderKind::rule)); },
        {[](const ClashProvidersTable &t) { return t.order.asc(NullsOrder::last); },
         [](const ClashProvidersTable &t) { return t.id.asc(); }});
}

Query<QString> ClashProvidersDao::fileNames() const
{
    QString sql = QStringLiteral(R"(SELECT "id", "url" FROM "clash_providers" WHERE "kind" = ?)");
    return _db->select<QString>(SqlStatement{std::move(sql), {SqlValue(enumName(ProviderKind::rule))}, {}},
                                {QStringLiteral("clash_providers")}, [](const SqlRow &row) {
                                    // A partial provider, filled just enough for `fileName()` to
                                    // derive the name. If that method comes to use another field,
                                    // the field must be added to the SELECT and here.
                                    const ClashProvider provider{
                                        .id = dbschema::readNamed<qint64>(row, QStringLiteral("id")),
                                        .url = dbschema::readNamed<QString>(row, QStringLiteral("url"))};
                                    return provider.fileName();
                                });
}

// Runs its own batch, unlike `putAllWithBatch`, which leaves running to the caller.
QCoro::Task<> ClashProvidersDao::putAll(const QList<ClashProvidersCompanion> &rows) const
{
    Batch batch;
    _providers.putAll(batch, rows);
    co_await _db->runBatch(std::move(batch));
}

void ClashProvidersDao::putAllWithBatch(Batch &batch, const QList<ClashProvider> &providers) const
{
    for (const ClashProvider &provider : providers)
        batch.add(_providers.insertStatement(toCompanion(provider), InsertMode::upsert));
}

// Providers of other kinds, which `query()` does not show, are deleted too and come back only if
// the list holds them.
void ClashProvidersDao::setAllWithBatch(Batch &batch, const QList<ClashProvider> &providers) const
{
    batch.add(_providers.deleteStatement(&everyRow<ClashProvidersTable>));
    putAllWithBatch(batch, providers);
}
