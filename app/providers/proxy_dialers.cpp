/*
 * Turns stored dialer rows into a map from proxy id to target, keeps the cell on that map, and
 * writes edits back. The build gives `settled` a live watch and a one-time read of the same query,
 * both converted by `dialerMapOf`. An edit works out the whole next map, then passes it to
 * `optimistic` with the write that stores it. Edits use the database pointer kept by the build, so
 * the build has to run first.
 */
#include "app/providers/proxy_dialers.h"

#include "app/database/database.h"
#include "app/database/proxy_groups_dao.h"

namespace proxy_dialers_detail {

DialerMap dialerMapOf(const QList<ProxyDialer> &rows)
{
    DialerMap out;
    for (const ProxyDialer &row : rows)
        out.insert(row.proxyId, row.target);
    return out;
}

QCoro::Task<DialerMap> readDialers(NonNullSelectable<ProxyDialer> query)
{
    const QList<ProxyDialer> rows = co_await query.get();
    co_return dialerMapOf(rows);
}

QCoro::Task<> setDialer(const Database *db, qint64 profileId, qint64 proxyId, std::optional<QString> target)
{
    const ProxyDialersDao dao(*db);
    co_await dao.set(profileId, proxyId, target);
}

// Takes `dialers` by value so that the coroutine frame owns a copy, which outlives the closure
// that started the write.
QCoro::Task<> setDialers(const Database *db, qint64 profileId, DialerMap dialers)
{
    Batch batch;
    const ProxyDialersDao dao(*db);
    dao.setProfileDialersWithBatch(profileId, batch, dialers);
    co_await db->runBatch(std::move(batch));
}

} // namespace proxy_dialers_detail

const cells::NotifierProviderFamily<ProxyDialers, qint64> proxyDialersProvider{"proxyDialersProvider"};

QCoro::Task<DialerMap> ProxyDialers::build(cells::Ref &ref)
{
    _db = storedlists::databaseOf(ref);
    const NonNullSelectable<ProxyDialer> query = ProxyDialersDao(*_db).query(_profileId);
    return settled(
        ref,
        [query](QObject *context, std::function<void(DialerMap)> onData,
                std::function<void(std::exception_ptr)> onError) {
            auto mapped = [onData = std::move(onData)](QList<ProxyDialer> rows) {
                onData(proxy_dialers_detail::dialerMapOf(rows));
            };
            return query.watch(context, std::move(mapped), std::move(onError));
        },
        [query] { return proxy_dialers_detail::readDialers(query); });
}

void ProxyDialers::set(qint64 proxyId, const std::optional<QString> &target)
{
    DialerMap next = value();
    if (target)
        next.insert(proxyId, *target);
    else
        next.remove(proxyId);
    // The map shown is complete, but the write covers one link: with {5: "A"} held, `set(7, "B")`
    // shows both and stores only 7.
    optimistic(std::move(next), [db = _db, profileId = _profileId, proxyId, target] {
        return proxy_dialers_detail::setDialer(db, profileId, proxyId, target);
    });
}

void ProxyDialers::setAll(const DialerMap &dialers)
{
    optimistic(dialers, [db = _db, profileId = _profileId, dialers] {
        return proxy_dialers_detail::setDialers(db, profileId, dialers);
    });
}
