/*
 * Keeps the profile list in memory ahead of the database and stores changes behind it. An ordinary
 * change computes the next list, shows it through `optimistic` or `optimisticAsync`, and queues
 * its database work with `_serial`, so that the work runs one task at a time in call order. Queued
 * puts carry ids, not profiles: `_putLatest` looks the profiles up in the state when its turn
 * comes. `rewriteCustom` computes inside its transaction and changes the state only then, so it
 * does its own rollback. Between writes, the stream provider feeds database updates back into the
 * list.
 */
#include "app/providers/profiles.h"

#include "app/foundation/base/collection_helpers.h"
#include "app/database/database.h"
#include "app/database/proxy_groups_dao.h"
#include "app/models/clash_config/name_references.h"
#include "app/providers/optimistic_store.h"

#include <QSet>

#include <algorithm>

// One task's place in the write queue. It has room for a single waiter, which is enough because
// `_serial` hands each slot to just one successor.
struct Profiles::QueueSlot
{
    bool settled = false;
    std::coroutine_handle<> next;

    // Awaited through a pointer: GCC 12 copies an awaited lvalue.
    struct Awaiter
    {
        QueueSlot *slot;
        [[nodiscard]] bool await_ready() const noexcept { return slot->settled; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { slot->next = waiter; }
        void await_resume() const noexcept {}
    };
    [[nodiscard]] Awaiter operator co_await() { return Awaiter{this}; }

    void settle()
    {
        // Set before resuming, so that a successor that comes to wait later passes straight
        // through instead of suspending for good.
        settled = true;
        if (auto waiter = std::exchange(next, {}))
            waiter.resume();
    }
};

namespace profiles_detail {

auto hasId(qint64 id)
{
    return [id](const Profile &profile) { return profile.id == id; };
}

} // namespace profiles_detail

const cells::StreamProvider<QList<Profile>> profilesStreamProvider{
    "profilesStreamProvider", [](cells::Ref &ref, cells::StreamSink<QList<Profile>> sink) {
        const OptimisticStore store = ref.read(optimisticStoreProvider);
        ProfilesDao(*store.database, store.keys)
            .query()
            .watch(
                ref.context(), [sink](QList<Profile> profiles) { sink.add(std::move(profiles)); },
                [sink](std::exception_ptr error) { sink.addError(std::move(error)); });
    }};

const cells::NotifierProvider<Profiles> profilesProvider{"profilesProvider", cells::Lifetime::keepAlive};

QList<Profile> Profiles::build(cells::Ref &ref)
{
    // Queued work reaches the database and the keys through this copy and needs no `ref` of the
    // build.
    _store = std::make_shared<const OptimisticStore>(ref.read(optimisticStoreProvider));
    const ProfilesQuery query = ProfilesDao(*_store->database, _store->keys).query();
    startInstance(ref, [query] { return query.get(); });
    ref.listen(profilesStreamProvider, [this](const cells::AsyncValue<QList<Profile>> &update) {
        // An update that arrives during a write is dropped, but `admit` notes it, and the query
        // given to `startInstance` is read once the writes have settled.
        if (admit())
            take(std::make_shared<const QList<Profile>>(update.valueOr({})));
    });
    return ref.read(profilesStreamProvider).valueOr({});
}

Profile Profiles::labeled(const Profile &profile) const
{
    return optimizeLabel(value(), profile);
}

void Profiles::put(const Profile &profile)
{
    const Profile p = labeled(profile);
    const Ptr current = shown();
    const std::optional<Profile> old = getProfile(*current, p.id);
    QList<Profile> next = ListExt::copyAndPut(*current, p, profiles_detail::hasId(p.id));
    const QString newLabel = p.realLabel();
    // Only a known, non-custom profile whose label changed needs the rename below; everything else
    // is a plain put of one row.
    if (p.type == ProfileType::custom || !old || old->realLabel() == newLabel) {
        optimistic(std::move(next), serialPut({p.id}));
        return;
    }

    // Custom profiles that take this profile in as a proxy provider name it
    // by its label.
    const QString oldLabel = old->realLabel();
    const RenameMap renames{{oldLabel, newLabel}};
    // Collected apart, because replacing `next` inside the loop would invalidate the iterators
    // walking it.
    QList<Profile> renamed;
    for (const Profile &c : std::as_const(next)) {
        if (c.type != ProfileType::custom)
            continue;
        const Profile c2 = c.copyWith([&](Profile &r) {
            r.overrides = ProfileOverridesReferences::renamedProxyProviders(c.overrides, renames);
        });
        if (c2 != c)
            renamed.append(c2);
    }
    QList<qint64> ids;
    for (const Profile &c2 : std::as_const(renamed)) {
        next = ListExt::copyAndPut(next, c2, profiles_detail::hasId(c2.id));
        ids.append(c2.id);
    }
    ids.append(p.id);
    // The state already shows the new label and the changed custom profiles; the write then stores
    // them together with the proxy groups in one transaction.
    optimistic(std::move(next), [self = cell(), ids, newLabel, oldLabel] {
        return self->_serial([self, ids, newLabel, oldLabel] { return renameProvider(self, ids, newLabel, oldLabel); });
    });
}

QCoro::Task<> Profiles::del(qint64 id)
{
    QList<Profile> next = value();
    next.removeIf(profiles_detail::hasId(id));
    // Returns the task, so a failed delete reaches the caller after the list has been put back.
    return optimisticAsync(std::move(next), [self = cell(), id] {
        return self->_serial([self, id] { return remove(self, id); });
    });
}

void Profiles::updateProfile(qint64 id, const Rewrite &fn)
{
    const Ptr current = shown();
    const auto found = std::find_if(current->cbegin(), current->cend(), profiles_detail::hasId(id));
    if (found == current->cend())
        return;
    const qsizetype index = found - current->cbegin();
    const Profile updated = fn(current->at(index));
    // An unchanged result ends here, so it causes neither a state change nor a write.
    if (updated == current->at(index))
        return;
    QList<Profile> next = *current;
    next[index] = updated;
    optimistic(std::move(next), serialPut({id}));
}

void Profiles::reorder(const QList<Profile> &profiles)
{
    QList<Profile> next = profiles;
    QList<qint64> ids;
    for (qsizetype i = 0; i < next.size(); ++i) {
        // Only moved profiles are written. For A, B, C with orders 1, 0, 2, A becomes 0 and B
        // becomes 1, while C already matches its index and stays out of `ids`.
        if (next.at(i).order == i)
            continue;
        next[i] = next.at(i).copyWith([i](Profile &p) { p.order = i; });
        ids.append(next.at(i).id);
    }
    optimistic(std::move(next), [self = cell(), ids] {
        return self->_serial([self, ids] { return putLatestInTransaction(self, ids); });
    });
}

QCoro::Task<> Profiles::rewriteCustom(RewriteJob compute)
{
    std::function<QCoro::Task<>()> task = [self = cell(), compute = std::move(compute)] {
        return self->_serial([self, compute] { return rewriteNow(self, compute); });
    };
    // Tracked directly, not through `optimisticAsync`, because the next list is unknown until
    // `compute` has run. Tracking still holds database updates back meanwhile.
    return writes().track(std::move(task));
}

QCoro::Task<> Profiles::_serial(std::function<QCoro::Task<>()> task)
{
    auto mine = std::make_shared<QueueSlot>();
    // Swapping the tail fixes the order at the call. With A running, B waits on A's slot and C on
    // B's; the first task finds no slot and starts at once.
    std::shared_ptr<QueueSlot> before = std::exchange(_writeChain, mine);
    return runQueued(std::move(before), std::move(mine), std::move(task));
}

QCoro::Task<> Profiles::runQueued(std::shared_ptr<QueueSlot> before, std::shared_ptr<QueueSlot> mine,
                                  std::function<QCoro::Task<>()> task)
{
    if (before)
        co_await *before;
    std::exception_ptr failure;
    try {
        co_await task();
    } catch (...) {
        failure = std::current_exception();
    }
    // The next task starts whatever this one's outcome.
    mine->settle();
    if (failure)
        std::rethrow_exception(failure);
}

optimistic::Write Profiles::serialPut(QList<qint64> ids)
{
    return [self = cell(), ids = std::move(ids)] {
        return self->_serial([self, ids] { return _putLatest(self, ids, self->_store->database); });
    };
}

QCoro::Task<> Profiles::_putLatest(std::shared_ptr<Profiles> self, QList<qint64> ids, const SqlExecutor *db)
{
    for (const qint64 id : std::as_const(ids)) {
        if (!self->mounted())
            co_return;
        // Read at the time of the write, so a put that waited in the queue stores the newest
        // version. A profile no longer in the list is skipped, which keeps a late put from
        // bringing back one deleted meanwhile.
        const std::optional<Profile> latest = getProfile(self->value(), id);
        if (!latest)
            continue;
        const ProfilesDao dao(*db, self->_store->keys);
        co_await dao.put(*latest);
    }
}

QCoro::Task<> Profiles::putLatestInTransaction(std::shared_ptr<Profiles> self, QList<qint64> ids)
{
    if (ids.isEmpty())
        co_return;
    // One transaction for all rows, so a failure part way leaves no mix of old and new orders in
    // the table.
    TransactionBody body = [self, ids](SqlExecutor &tx) { return _putLatest(self, ids, &tx); };
    co_await self->_store->database->transaction(std::move(body));
}

QCoro::Task<> Profiles::renameProvider(std::shared_ptr<Profiles> self, QList<qint64> ids, QString newLabel,
                                       QString oldLabel)
{
    TransactionBody body = [self, ids, newLabel, oldLabel](SqlExecutor &tx) {
        return renameProviderIn(self, ids, newLabel, oldLabel, tx);
    };
    co_await self->_store->database->transaction(std::move(body));
}

QCoro::Task<> Profiles::renameProviderIn(std::shared_ptr<Profiles> self, QList<qint64> ids, QString newLabel,
                                         QString oldLabel, const SqlExecutor &tx)
{
    const Query<qint64> customIds = ProfilesDao(tx, self->_store->keys).customIds();
    // Covers the custom profiles in the table, not just those in `ids`: a proxy group may use the
    // old label even where the profile's own overrides did not change.
    const QList<qint64> customs = co_await customIds.get();
    const ProxyGroupsDao groups(tx);
    co_await groups.renameUse(customs, newLabel, oldLabel);
    co_await _putLatest(self, ids, &tx);
}

QCoro::Task<> Profiles::remove(std::shared_ptr<Profiles> self, qint64 id)
{
    const ProfilesDao dao(*self->_store->database, self->_store->keys);
    co_await dao.remove(id);
}

QCoro::Task<> Profiles::rewriteNow(std::shared_ptr<Profiles> self, RewriteJob compute)
{
    // Queued behind other writes: the cell (and the database under it) may
    // be gone by the time its turn comes, as a put of a gone cell stops.
    if (!self->mounted())
        co_return;
    // Shared with the transaction body. It stays empty when the body fails before touching the
    // state, and then there is nothing to roll back.
    auto applied = std::make_shared<std::optional<Applied>>();
    TransactionBody body = [self, compute, applied](SqlExecutor &tx) { return rewriteIn(self, compute, applied, tx); };
    std::exception_ptr failure;
    try {
        co_await self->_store->database->transaction(std::move(body));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // Compares the object, not its contents, so a newer list set since then is not undone.
    if (*applied && self->mounted() && self->shown() == (*applied)->next)
        self->assign((*applied)->previous);
    std::rethrow_exception(failure);
}

QCoro::Task<> Profiles::rewriteIn(std::shared_ptr<Profiles> self, RewriteJob compute,
                                  std::shared_ptr<std::optional<Applied>> applied, const SqlExecutor &tx)
{
    const Rewrites rewrites = co_await compute(tx);
    // Taken after the wait for `compute`, so changes made to the list meanwhile are kept. No wait
    // lies between here and the assignment.
    const Ptr previous = self->shown();
    QList<Profile> list = *previous;
    for (Profile &profile : list) {
        if (const auto it = rewrites.constFind(profile.id); it != rewrites.cend())
            profile = (*it)(profile);
    }
    const auto next = std::make_shared<const QList<Profile>>(std::move(list));
    // Recorded before the first put, so that a failed put or commit can still be undone by
    // `rewriteNow`.
    applied->emplace(Applied{previous, next});
    self->assign(next);

    const ProfilesDao dao(tx, self->_store->keys);
    QSet<qint64> held;
    for (qsizetype i = 0; i < next->size(); ++i) {
        // Both lists have the same length and order, since profiles were only replaced in place;
        // index i is the same profile in each.
        held.insert(previous->at(i).id);
        if (next->at(i) != previous->at(i))
            co_await dao.put(next->at(i));
    }
    // Rewrites for profiles the list does not hold go to their stored rows. With rewrites for 3
    // and 7 and only 3 in the list, 3 was handled above and 7 is read from the table here; an id
    // without a row is skipped.
    for (auto it = rewrites.cbegin(); it != rewrites.cend(); ++it) {
        if (held.contains(it.key()))
            continue;
        const ProfilesQuery stored = dao.get(it.key());
        const std::optional<Profile> row = co_await stored.getSingleOrNull();
        if (!row)
            continue;
        const Profile rewritten = it.value()(*row);
        if (rewritten != *row)
            co_await dao.put(rewritten);
    }
}
