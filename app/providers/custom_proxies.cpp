/*
 * Each edit works out the next list from the held value and gives it to `optimistic` together with
 * a closure that writes the same change to the database. The closures call the coroutines of
 * custom_proxies_detail, which take the database by pointer and their rows by value. A changed
 * name takes another path: the profile list's `rewriteCustom` gets a job that collects the profile
 * rewrites and stores the proxy as well. `build` has to run before an edit, since it sets the
 * `_db` that the writes capture.
 */
#include "app/providers/custom_proxies.h"

#include "app/database/database.h"
#include "app/database/proxy_groups_dao.h"
#include "app/providers/optimistic_store.h"
#include "app/providers/profiles.h"
#include "app/providers/proxy_groups.h"
#include "app/providers/stored_rows.h"

#include <QSet>

namespace custom_proxies_detail {

using Body = std::function<QCoro::Task<>(SqlExecutor &tx)>;

QCoro::Task<> putProxy(const SqlExecutor *db, CustomProxy proxy)
{
    const CustomProxiesTable table(*db);
    const CustomProxiesCompanion row = toCompanion(proxy);
    co_await table.put(row);
}

// The profiles are visited one after another, in the order the database
// gives their ids.
QCoro::Task<Profiles::Rewrites> renameProxy(const SqlExecutor *tx, AgeSecretKeys keys, CustomProxy proxy,
                                            QString oldName)
{
    const QList<qint64> ids = co_await storedrows::customIds(tx, keys);
    Profiles::Rewrites rewrites;
    for (const qint64 id : ids) {
        // A profile for which this answers none gets no entry in the rewrites.
        const std::optional<Profiles::Rewrite> rewrite =
            co_await proxygroups::_renameProxyIn(*tx, id, proxy.name(), oldName);
        if (rewrite)
            rewrites.insert(id, *rewrite);
    }
    // Written through `tx` rather than the database, so that the row belongs to the same
    // transaction as the rewrites.
    co_await putProxy(tx, proxy);
    co_return rewrites;
}

QCoro::Task<> putProxies(const Database *db, QList<CustomProxy> proxies)
{
    Batch batch;
    const CustomProxiesDao dao(*db);
    dao.putAllWithBatch(batch, proxies);
    co_await db->runBatch(std::move(batch));
}

QCoro::Task<> replaceProxiesIn(const SqlExecutor *tx, QList<CustomProxy> proxies, QSet<qint64> dropped)
{
    Batch batch;
    const CustomProxiesDao dao(*tx);
    dao.putAllWithBatch(batch, proxies);
    co_await tx->runBatch(std::move(batch));
    // `setAll` takes the ids of the kept proxies out of `dropped`, so this cannot delete a row the
    // batch has just put.
    co_await dao.delAll(dropped);
}

QCoro::Task<> replaceProxies(const Database *db, QList<CustomProxy> proxies, QSet<qint64> dropped)
{
    // The lambda is no coroutine itself: it passes its captures by value to `replaceProxiesIn`,
    // whose frame keeps them across the awaits.
    Body body = [proxies, dropped](SqlExecutor &tx) { return replaceProxiesIn(&tx, proxies, dropped); };
    co_await db->transaction(std::move(body));
}

QCoro::Task<> deleteProxies(const Database *db, QSet<qint64> ids)
{
    const CustomProxiesDao dao(*db);
    co_await dao.delAll(ids);
}

QCoro::Task<> orderProxy(const Database *db, CustomProxy proxy)
{
    // The key is dereferenced unchecked, so the proxy must carry one; `CustomProxies::order`
    // passes the item that `movedByKey` has moved.
    const CustomProxiesDao dao(*db);
    co_await dao.order(*proxy.order, proxy);
}

} // namespace custom_proxies_detail

const cells::AsyncNotifierProvider<CustomProxies> customProxiesProvider{"customProxiesProvider"};

QCoro::Task<QList<CustomProxy>> CustomProxies::build(cells::Ref &ref)
{
    _db = storedlists::databaseOf(ref);
    return settled(ref, CustomProxiesDao(*_db).query());
}

void CustomProxies::put(const CustomProxy &proxy)
{
    const QList<CustomProxy> held = value();
    const auto found = std::find_if(held.cbegin(), held.cend(), storedlists::hasId<CustomProxy>(proxy.id));
    // Set only for a held id whose name differs: held "A" put as "B" gives "A", while a new id or
    // an unchanged name gives none.
    const std::optional<QString> oldName =
        found != held.cend() && found->name() != proxy.name() ? std::optional(found->name()) : std::nullopt;
    QList<CustomProxy> next = held;
    CustomProxy stored = proxy;
    if (found == held.cend()) {
        const QString key = Indexing::generateKeyBetween(storedlists::lastKey(held), std::nullopt);
        // Whatever key a new proxy came with is overwritten, so it lands at the end.
        stored = proxy.copyWith([&](CustomProxy &p) { p.order = key; });
        next.append(stored);
    } else {
        // Stored as given, `order` included: a caller that edits a held proxy must pass its key on
        // for it to keep its place.
        next[found - held.cbegin()] = stored;
    }

    if (!oldName) {
        optimistic(std::move(next), [db = _db, stored] { return custom_proxies_detail::putProxy(db, stored); });
        return;
    }
    // The keys are read now and copied into the job, which therefore needs no `ref` when it runs
    // later.
    Profiles::RewriteJob job = [keys = ref().read(optimisticStoreProvider).keys, stored,
                                oldName = *oldName](const SqlExecutor &tx) {
        return custom_proxies_detail::renameProxy(&tx, keys, stored, oldName);
    };
    optimistic(std::move(next), [profiles = storedlists::profileListOf(ref()), job] { return profiles->rewriteCustom(job); });
}

void CustomProxies::putAll(const QList<CustomProxy> &proxies)
{
    if (proxies.isEmpty())
        return;
    const QList<CustomProxy> held = value();
    // Only the added proxies get new keys, so the held rows need no write.
    const QList<CustomProxy> keyed = storedlists::rekeyed(
        proxies, Indexing::generateNKeysBetween(storedlists::lastKey(held), std::nullopt, int(proxies.size())));
    optimistic(held + keyed, [db = _db, keyed] { return custom_proxies_detail::putProxies(db, keyed); });
}

void CustomProxies::setAll(const QList<CustomProxy> &proxies)
{
    const QList<CustomProxy> keyed = storedlists::rekeyed(proxies, Indexing::generateNKeys(int(proxies.size())));
    // The held ids minus the given ones: with 1, 2, 3 held and 2, 4 given, 1 and 3 are dropped.
    QSet<qint64> dropped;
    for (const CustomProxy &held : value())
        dropped.insert(held.id);
    for (const CustomProxy &kept : proxies)
        dropped.remove(kept.id);
    optimistic(keyed, [db = _db, keyed, dropped] { return custom_proxies_detail::replaceProxies(db, keyed, dropped); });
}

void CustomProxies::delAll(const QList<qint64> &ids)
{
    storedlists::Removal<CustomProxy> removal = storedlists::removedIds(value(), ids);
    optimistic(std::move(removal.next),
               [db = _db, gone = removal.ids] { return custom_proxies_detail::deleteProxies(db, gone); });
}

void CustomProxies::order(qsizetype oldIndex, qsizetype newIndex)
{
    storedlists::KeyedMove<CustomProxy> move = storedlists::movedByKey(value(), oldIndex, newIndex);
    optimistic(std::move(move.next),
               [db = _db, moved = move.moved] { return custom_proxies_detail::orderProxy(db, moved); });
}
