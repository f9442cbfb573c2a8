/*
 * Keeps one profile's proxy groups in a cell and stores each edit of them. An edit builds the next
 * list from the held one and hands it to `optimistic` with a coroutine that does the matching
 * database work. Most edits write through the database directly, but a `put` that changes a name
 * goes through the profile list's `rewriteCustom`, because the profile's own selections and
 * overrides must change in the same transaction. There `renameGroup` lets `_renameProxyIn` update
 * the stored references, writes the group itself, and returns the profile rewrite for the list to
 * apply.
 */
#include "app/providers/proxy_groups.h"

#include "app/database/database.h"
#include "app/database/proxy_groups_dao.h"
#include "app/database/rules_dao.h"
#include "app/database/scripts_dao.h"
#include "app/models/clash_config/name_references.h"

namespace proxy_groups_detail {

using Body = std::function<QCoro::Task<>(SqlExecutor &tx)>;

// Records the icon as used now, then upserts the group's row.
QCoro::Task<> writeGroup(const Database *db, const SqlExecutor *tx, qint64 profileId, ProxyGroup group,
                         std::optional<QString> icon)
{
    // The icon record goes through the same `tx` as the group's row, so a rollback undoes both.
    if (icon) {
        const IconRecordsDao records(*db);
        co_await records.putWithin(*tx, *icon);
    }
    const ProxyGroupsTable groups(*tx);
    const ProxyGroupsCompanion row = toCompanion(group, profileId);
    co_await groups.put(row);
}

QCoro::Task<> writeGroupAlone(const Database *db, qint64 profileId, ProxyGroup group, std::optional<QString> icon)
{
    Body body = [db, profileId, group, icon](SqlExecutor &tx) { return writeGroup(db, &tx, profileId, group, icon); };
    co_await db->transaction(std::move(body));
}

QCoro::Task<Profiles::Rewrites> renameGroup(const Database *db, const SqlExecutor *tx, qint64 profileId,
                                            ProxyGroup group, std::optional<QString> icon, QString oldName)
{
    // Must come before `writeGroup`: it reads the groups while this one is still stored under
    // `oldName`, and the profile rewrite depends on member lists keyed by the names as they were.
    // Writing the group afterwards also makes the caller's version of its row the final one.
    const std::optional<Profiles::Rewrite> rewrite =
        co_await proxygroups::_renameProxyIn(*tx, profileId, group.name, oldName, true);
    co_await writeGroup(db, tx, profileId, group, icon);
    Profiles::Rewrites rewrites;
    if (rewrite)
        rewrites.insert(profileId, *rewrite);
    co_return rewrites;
}

QCoro::Task<> setGroups(const Database *db, qint64 profileId, QList<ProxyGroup> groups)
{
    Batch batch;
    const ProxyGroupsDao dao(*db);
    dao.setProfileGroupsWithBatch(profileId, batch, groups);
    co_await db->runBatch(std::move(batch));
}

QCoro::Task<> deleteGroups(const Database *db, QSet<qint64> ids)
{
    const ProxyGroupsDao dao(*db);
    co_await dao.delAll(ids);
}

QCoro::Task<> orderGroup(const Database *db, qint64 profileId, ProxyGroup group)
{
    const ProxyGroupsDao dao(*db);
    // Dereferences `order` unchecked, so the group passed in must already have its key.
    co_await dao.order(profileId, *group.order, group);
}

QCoro::Task<> putGroupsIn(const SqlExecutor *tx, qint64 profileId, QList<ProxyGroup> groups)
{
    const ProxyGroupsTable table(*tx);
    for (const ProxyGroup &group : std::as_const(groups)) {
        const ProxyGroupsCompanion row = toCompanion(group, profileId);
        co_await table.put(row);
    }
}

QCoro::Task<> putGroups(const Database *db, qint64 profileId, QList<ProxyGroup> groups)
{
    Body body = [profileId, groups](SqlExecutor &tx) { return putGroupsIn(&tx, profileId, groups); };
    co_await db->transaction(std::move(body));
}

} // namespace proxy_groups_detail

namespace proxygroups {

// Reads the profile's groups once, rewrites references in groups, rules and dialer links through
// `tx`, and returns the profile's part as a function instead of writing it. For a proxy rename, a
// group called `oldName` or `newName` ends the work before the first write.
QCoro::Task<std::optional<Profiles::Rewrite>> _renameProxyIn(const SqlExecutor &tx, qint64 profileId, QString newName,
                                                             QString oldName, bool group)
{
    const ProxyGroupsDao groupsDao(tx);
    const Query<ProxyGroup> storedGroups = groupsDao.query(profileId);
    const QList<ProxyGroup> groups = co_await storedGroups.get();
    if (!group) {
        for (const ProxyGroup &g : groups) {
            if (g.name == oldName || g.name == newName)
                co_return std::nullopt;
        }
    }
    const RenameMap renames{{oldName, newName}};
    std::function<ProxyGroup(const ProxyGroup &)> renamed = [renames](const ProxyGroup &g) {
        return ProxyGroupReferences::renamedProxies(g, renames);
    };
    co_await groupsDao.rewrite(groups, std::move(renamed));
    const RulesDao rules(tx);
    co_await rules.renameRuleTarget(profileId, newName, oldName);
    const ProxyDialersDao dialers(tx);
    co_await dialers.renameTarget(profileId, newName, oldName);

    // Taken from the list as read, so it maps the names before the rename to their members; a
    // group without a proxy list counts as having none.
    QHash<QString, QList<QString>> members;
    for (const ProxyGroup &g : groups)
        members.insert(g.name, g.proxies.value_or(QList<QString>()));
    // Captures by value because the profile list calls this after the coroutine has finished and
    // its locals are gone. Overrides are renamed first, and the picks are then renamed on that
    // result, so the returned profile carries both changes.
    Profiles::Rewrite rewrite = [renames, group, members](const Profile &profile) {
        const Profile routed = profile.copyWith([&](Profile &p) {
            p.overrides = ProfileOverridesReferences::renamedProxies(profile.overrides, renames);
        });
        return ProfileReferences::renamedPicks(routed, renames, group, members);
    };
    co_return rewrite;
}

} // namespace proxygroups

const cells::NotifierProviderFamily<ProxyGroups, qint64> proxyGroupsProvider{"proxyGroupsProvider"};

// Watches the names across all profiles; turning the list into a set also makes the order of the
// rows irrelevant.
const cells::StreamProvider<QSet<QString>> customGroupNamesProvider{
    "customGroupNamesProvider", [](cells::Ref &ref, cells::StreamSink<QSet<QString>> sink) {
        const Database *db = storedlists::databaseOf(ref);
        ProxyGroupsDao(*db).names().watch(
            ref.context(), [sink](QList<QString> names) { sink.add(QSet<QString>(names.cbegin(), names.cend())); },
            [sink](std::exception_ptr error) { sink.addError(std::move(error)); });
    }};

QCoro::Task<QList<ProxyGroup>> ProxyGroups::build(cells::Ref &ref)
{
    _db = storedlists::databaseOf(ref);
    return settled(ref, ProxyGroupsDao(*_db).query(_profileId));
}

// One pass finds the group with the same id and rejects a name held by a different id. With 1 "A"
// and 2 "B" held, putting 2 as "A" returns false, putting 2 as "C" gives index 1 and old name "B",
// and putting 3 as "D" leaves the index at -1 and appends.
bool ProxyGroups::put(const ProxyGroup &group)
{
    const QList<ProxyGroup> held = value();
    qsizetype index = -1;
    for (qsizetype i = 0; i < held.size(); ++i) {
        if (held.at(i).id == group.id)
            index = i;
        else if (held.at(i).name == group.name)
            return false;
    }
    // Set only when a held group changes its name; this decides which of the two write paths below
    // is taken.
    const std::optional<QString> oldName =
        index >= 0 && held.at(index).name != group.name ? std::optional(held.at(index).name) : std::nullopt;
    // An empty icon counts as none for the usage record only; the group is still stored with the
    // value it came with.
    const std::optional<QString> icon = group.icon && !group.icon->isEmpty() ? group.icon : std::nullopt;

    QList<ProxyGroup> next = held;
    // Shows the renamed references at once, ahead of the transaction that stores them. The edited
    // group is renamed here too, but is replaced by `stored` further down, so this loop has to run
    // first.
    if (oldName) {
        const RenameMap renames{{*oldName, group.name}};
        for (ProxyGroup &g : next)
            g = ProxyGroupReferences::renamedProxies(g, renames);
    }
    ProxyGroup stored = group;
    if (index < 0) {
        // A new group's own `order` is discarded for a key after the last held one. A replaced
        // group keeps the `order` it arrives with.
        const QString key = Indexing::generateKeyBetween(storedlists::lastKey(held), std::nullopt);
        stored = group.copyWith([&](ProxyGroup &g) { g.order = key; });
        next.append(stored);
    } else {
        next[index] = stored;
    }

    if (!oldName) {
        optimistic(std::move(next), [db = _db, profileId = _profileId, stored, icon] {
            return proxy_groups_detail::writeGroupAlone(db, profileId, stored, icon);
        });
        return true;
    }
    Profiles::RewriteJob job = [db = _db, profileId = _profileId, stored, icon,
                                oldName = *oldName](const SqlExecutor &tx) {
        return proxy_groups_detail::renameGroup(db, &tx, profileId, stored, icon, oldName);
    };
    // Going through the profile list makes the rename wait for profile writes queued earlier, so
    // the rewrite starts from the profile as they left it.
    optimistic(std::move(next), [profiles = storedlists::profileListOf(ref()), job] { return profiles->rewriteCustom(job); });
    return true;
}

void ProxyGroups::setAll(const QList<ProxyGroup> &groups)
{
    const QList<QString> keys = Indexing::generateNKeys(int(groups.size()));
    QList<ProxyGroup> next;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        // Overwrites the profile id as well as the key, so groups taken from another profile
        // become this one's.
        next.append(groups.at(i).copyWith([&](ProxyGroup &g) {
            g.profileId = _profileId;
            g.order = keys.at(i);
        }));
    }
    optimistic(next, [db = _db, profileId = _profileId, next] {
        return proxy_groups_detail::setGroups(db, profileId, next);
    });
}

void ProxyGroups::delAll(const QList<qint64> &ids)
{
    storedlists::Removal<ProxyGroup> removal = storedlists::removedIds(value(), ids);
    optimistic(std::move(removal.next),
               [db = _db, gone = removal.ids] { return proxy_groups_detail::deleteGroups(db, gone); });
}

void ProxyGroups::order(qsizetype oldIndex, qsizetype newIndex)
{
    storedlists::KeyedMove<ProxyGroup> move = storedlists::movedByKey(value(), oldIndex, newIndex);
    // Only the moved group gets a new key, so one row is written however long the list is.
    optimistic(std::move(move.next), [db = _db, profileId = _profileId, moved = move.moved] {
        return proxy_groups_detail::orderGroup(db, profileId, moved);
    });
}

void ProxyGroups::insertAfterEach(const QHash<qint64, ProxyGroup> &groups)
{
    storedlists::Insertion<ProxyGroup> insertion = storedlists::insertedAfterEach(value(), groups);
    // With nothing added there is no change to show and no transaction to open.
    if (insertion.added.isEmpty())
        return;
    optimistic(std::move(insertion.next), [db = _db, profileId = _profileId, added = insertion.added] {
        return proxy_groups_detail::putGroups(db, profileId, added);
    });
}
