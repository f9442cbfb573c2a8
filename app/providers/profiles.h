#pragma once

// The profile list: one cell that holds its own copy of the stored profiles,
// so that a change shows at once, and writes every change to the profiles
// table behind it by the rules of optimistic.h. Its state is a plain list
// (empty until the first profiles arrive), in the database's order: ascending
// `order`, profiles without one last, then ascending id.
//
// Unlike the other list cells it runs its writes one after another, in the
// order they were asked for, and a queued write stores a profile as the cell
// holds it when its turn comes (or nothing, when the cell no longer holds
// it). The write tracker counts each write from the call until its queued
// task has settled, so live-query updates stay held back until the queue has
// drained, and one re-read then brings the list in line with the database.
//
// Renaming a file or subscription profile renames it where custom profiles
// use it as a proxy provider: their provider options and their groups' `use`
// lists, written in one transaction with the profile.

#include "app/models/profile.h"
#include "app/providers/optimistic.h"
#include "platform/cells/async.h"

#include <QMap>

#include <memory>
#include <optional>

struct OptimisticStore;

class Profiles : public optimistic::Cell<cells::Notifier<QList<Profile>>>
{
public:
    using Rewrite = std::function<Profile(const Profile &)>;
    // Profile id to the rewrite of that profile.
    using Rewrites = QMap<qint64, Rewrite>;
    // The work of a `rewriteCustom`, run in its transaction: it writes
    // through `tx` only (work sent to the database itself would wait for the
    // transaction's end) and gives the profiles' rewrites.
    using RewriteJob = std::function<QCoro::Task<Rewrites>(const SqlExecutor &tx)>;

    QList<Profile> build(cells::Ref &ref) override;

    // Inserts the profile, or replaces the one with its id, with its label
    // made unique. A new profile goes to the front until the database's
    // order comes back. Fire and forget.
    void put(const Profile &profile);
    // The profile with its label (or its default label when blank) made
    // unique among the other profiles; changes nothing.
    [[nodiscard]] Profile labeled(const Profile &profile) const;
    // Removes the profile with its dependent rows and its age secret key;
    // the caller gets a failure, after the rollback, and nothing is shown.
    [[nodiscard]] QCoro::Task<> del(qint64 id);
    // Replaces the profile by `fn` of it; nothing for an unknown id or an
    // equal result. The label is taken as it is. Fire and forget.
    void updateProfile(qint64 id, const Rewrite &fn);
    // The list in this order, each `order` its position; writes the profiles
    // whose `order` changed, in one transaction. Fire and forget.
    void reorder(const QList<Profile> &profiles);
    // When its turn in the queue comes, runs `compute` in one transaction,
    // replaces each held profile that has a rewrite and stores those that
    // changed; a rewrite for a profile the cell does not hold is applied to
    // its stored row, when there is one. On failure the transaction is
    // rolled back, the list restored unless it has changed since, and the
    // failure raised.
    [[nodiscard]] QCoro::Task<> rewriteCustom(RewriteJob compute);

private:
    // The queue's tail: each queued task waits for the one before to settle.
    struct QueueSlot;
    // The list before and after a rewrite, once it has been shown.
    struct Applied
    {
        Ptr previous;
        Ptr next;
    };
    using TransactionBody = std::function<QCoro::Task<>(SqlExecutor &tx)>;

    // Runs `task` after every earlier queued task has settled, whatever
    // their outcome; gives the task's own outcome.
    [[nodiscard]] QCoro::Task<> _serial(std::function<QCoro::Task<>()> task);
    // Queues the write of each listed profile as the cell holds it then.
    [[nodiscard]] optimistic::Write serialPut(QList<qint64> ids);

    [[nodiscard]] std::shared_ptr<Profiles> cell() { return std::static_pointer_cast<Profiles>(retain()); }

    static QCoro::Task<> runQueued(std::shared_ptr<QueueSlot> before, std::shared_ptr<QueueSlot> mine,
                                   std::function<QCoro::Task<>()> task);
    // Writes, in order, each listed profile in the version the cell holds at
    // that moment; skips those it no longer holds.
    static QCoro::Task<> _putLatest(std::shared_ptr<Profiles> self, QList<qint64> ids, const SqlExecutor *db);
    static QCoro::Task<> putLatestInTransaction(std::shared_ptr<Profiles> self, QList<qint64> ids);
    static QCoro::Task<> renameProvider(std::shared_ptr<Profiles> self, QList<qint64> ids, QString newLabel,
                                        QString oldLabel);
    static QCoro::Task<> renameProviderIn(std::shared_ptr<Profiles> self, QList<qint64> ids, QString newLabel,
                                          QString oldLabel, const SqlExecutor &tx);
    static QCoro::Task<> remove(std::shared_ptr<Profiles> self, qint64 id);
    static QCoro::Task<> rewriteNow(std::shared_ptr<Profiles> self, RewriteJob compute);
    static QCoro::Task<> rewriteIn(std::shared_ptr<Profiles> self, RewriteJob compute,
                                   std::shared_ptr<std::optional<Applied>> applied, const SqlExecutor &tx);

    // The database and the age secret keys, as the build found them.
    std::shared_ptr<const OptimisticStore> _store;
    std::shared_ptr<QueueSlot> _writeChain;
};

// The live query of all profiles, in the database's order.
extern const cells::StreamProvider<QList<Profile>> profilesStreamProvider;
// The profile list; kept for the life of the container.
extern const cells::NotifierProvider<Profiles> profilesProvider;
