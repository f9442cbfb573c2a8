/*
 * Restores a data set in one transaction, replacing or merging rows, then deletes rows whose owner
 * is missing and, after the commit, brings the profiles' keys in line. The body runs inside
 * transaction() and leaves the earlier profile ids in `storedProfileIds`, from which the key work
 * learns what to remove. If the body or the commit fails, the exception leaves before any key is
 * saved or removed.
 */
#include "app/database/database_restore.h"

#include "app/database/profiles_dao.h"
#include "app/database/proxy_groups_dao.h"
#include "app/database/rules_dao.h"
#include "app/database/scripts_dao.h"

#include <QSet>

namespace database_restore_detail {

// `column NOT IN (SELECT key FROM parent)`: a test against the parent
// table's current content, rows written earlier in the transaction included.
// `key` is a column of the unaliased descriptor `parent`.
template <class Parent>
SqlExpr notAmong(const Column &column, const Parent &parent, const Column &key)
{
    return SqlExpr::custom(column.qualified() + QLatin1String(" NOT IN (SELECT ") + key.qualified()
                           + QLatin1String(" FROM ") + quotedName(parent.actualTableName()) + u')');
}

QList<Profile> profilesWithKeys(const QList<Profile> &profiles)
{
    QList<Profile> out;
    for (const Profile &profile : profiles) {
        if (!profile.ageSecretKey.isEmpty())
            out.append(profile);
    }
    return out;
}

// Keeps the order of `stored`: with 1, 2, 3 stored and 2, 4 restored, the result is 1, 3.
QList<qint64> idsNotRestored(const QList<qint64> &stored, const QList<Profile> &restored)
{
    QSet<qint64> kept;
    for (const Profile &profile : restored)
        kept.insert(profile.id);
    QList<qint64> out;
    for (qint64 id : stored) {
        if (!kept.contains(id))
            out.append(id);
    }
    return out;
}

} // namespace database_restore_detail

QCoro::Task<> Database::restore(QList<Profile> profiles, QList<Script> scripts, QList<Rule> rules,
                                QList<DisabledRule> disabledRules, QList<ProxyGroup> proxyGroups,
                                QList<ClashProvider> providers, AgeSecretKeys keys) const
{
    return restore(std::move(profiles), std::move(scripts), std::move(rules), std::move(disabledRules),
                   std::move(proxyGroups), std::move(providers), std::move(keys), RestoreOptions{});
}

QCoro::Task<> Database::restore(QList<Profile> profiles, QList<Script> scripts, QList<Rule> rules,
                                QList<DisabledRule> disabledRules, QList<ProxyGroup> proxyGroups,
                                QList<ClashProvider> providers, AgeSecretKeys keys, RestoreOptions options) const
{
    // Only the lists count: an override with all of them empty leaves the stored rows alone
    // instead of clearing them, and `alongside` is not called either.
    if (profiles.isEmpty() && scripts.isEmpty() && rules.isEmpty() && disabledRules.isEmpty()
        && proxyGroups.isEmpty() && providers.isEmpty() && options.customProxies.isEmpty()
        && options.proxyDialers.isEmpty())
        co_return;

    // Only the key work after the commit reads or writes `keys`.
    QList<qint64> storedProfileIds;
    // Capturing by reference works because this coroutine's frame, which holds the parameters and
    // `storedProfileIds`, stays alive while it awaits transaction().
    auto body = [&](SqlExecutor &tx) -> QCoro::Task<> {
        // Restored rows may name owners that exist nowhere: the purge deletes
        // them before the commit checks the foreign keys.
        QString deferForeignKeys = QStringLiteral("PRAGMA defer_foreign_keys = ON");
        // SQLite switches this setting off again at each commit or rollback, so it has to be set
        // inside this transaction, ahead of the writes.
        co_await tx.customStatement(std::move(deferForeignKeys));

        const ProfilesDao profileRows(tx, keys);
        if (options.isOverride) {
            const Query<qint64> storedIds = profileRows.ids();
            // Read before the batch runs, because these must be the profiles held before the
            // restore. A merge skips this and leaves the list empty.
            storedProfileIds = co_await storedIds.get();
        }

        const ScriptsDao scriptRows(tx);
        const RulesDao ruleRows(tx);
        const ProxyGroupsDao groupRows(tx);
        const CustomProxiesDao proxyRows(tx);
        const ClashProvidersDao providerRows(tx);
        const ProxyDialersDao dialerRows(tx);
        Batch batch;
        if (options.isOverride) {
            profileRows.setAllWithBatch(batch, profiles);
            scriptRows.setAllWithBatch(batch, scripts);
            ruleRows.setAllWithBatch(batch, rules, disabledRules);
            groupRows.setAllWithBatch(batch, proxyGroups);
            proxyRows.setAllWithBatch(batch, options.customProxies);
            providerRows.setAllWithBatch(batch, providers);
            dialerRows.setAllWithBatch(batch, options.proxyDialers);
        } else {
            QList<ProfilesCompanion> profileCompanions;
            profileCompanions.reserve(profiles.size());
            for (const Profile &profile : profiles)
                profileCompanions.append(toCompanion(profile));
            profileRows.putAllWithBatch(batch, profileCompanions);
            scriptRows.putAllWithBatch(batch, scripts);
            ruleRows.putAllWithBatch(batch, rules, disabledRules);
            groupRows.putAllWithBatch(batch, proxyGroups);
            proxyRows.putAllWithBatch(batch, options.customProxies);
            providerRows.putAllWithBatch(batch, providers);
            dialerRows.putAllWithBatch(batch, options.proxyDialers);
        }
        // The batch has to run before the purge, which tests against the tables' current content;
        // the other way round, ownerless rows from the restored data would still be there at the
        // commit.
        co_await tx.runBatch(std::move(batch));
        co_await purgeOrphans(tx);
        // Runs in the same transaction, so an exception from it undoes the whole restore. Rows it
        // writes come after the purge and are not checked by it.
        if (options.alongside)
            co_await options.alongside(tx);
    };
    co_await transaction(std::move(body));

    // Keys only once the rows are committed. A backup carries no keys: an
    // empty one never reaches the store, where it would erase the user's.
    const QList<Profile> withKeys = database_restore_detail::profilesWithKeys(profiles);
    // After a merge `storedProfileIds` is empty, so no key is removed; only an override drops the
    // keys of profiles that were not restored.
    const QList<qint64> deletedIds = database_restore_detail::idsNotRestored(storedProfileIds, profiles);
    if (withKeys.isEmpty() && deletedIds.isEmpty())
        co_return;
    // Built on the database itself, since the transaction's executor is finished by now. A failure
    // from here on reaches the caller with the rows already committed.
    const ProfilesDao profileKeys(*this, keys);
    co_await profileKeys.saveAgeSecretKeys(withKeys);
    co_await profileKeys.removeAgeSecretKeys(deletedIds);
}

QCoro::Task<> Database::purgeOrphans(const SqlExecutor &tx)
{
    using database_restore_detail::notAmong;
    // The descriptors are built on `tx`, so the deletes belong to the caller's transaction, and
    // without aliases, as notAmong needs for its parent tables.
    const ProfilesTable profiles(tx);
    const RulesTable rules(tx);
    const DisabledRulesTable disabledRules(tx);
    const ProxyGroupsTable proxyGroups(tx);
    const CustomProxiesTable customProxies(tx);
    const ProxyDialersTable proxyDialers(tx);

    // Rules first: the marks test against the rules that remain.
    const RulesTable::Filter rulesWithoutProfile = [&](const RulesTable &t) {
        // Rules without a profile must survive. The NULL test is needed because in SQLite `NULL
        // NOT IN` an empty set is true: with no profiles left, those rules would be deleted too.
        return t.profileId.isNotNull() && notAmong(t.profileId, profiles, profiles.id);
    };
    (void)co_await rules.remove(rulesWithoutProfile);

    const DisabledRulesTable::Filter marksWithoutOwner = [&](const DisabledRulesTable &t) {
        // One missing owner is enough. If rule 5 went with its missing profile 9 in the step
        // above, a mark on rule 5 goes now, even if the mark's own profile exists.
        return notAmong(t.profileId, profiles, profiles.id) || notAmong(t.ruleId, rules, rules.id);
    };
    (void)co_await disabledRules.remove(marksWithoutOwner);

    const ProxyGroupsTable::Filter groupsWithoutProfile = [&](const ProxyGroupsTable &t) {
        return notAmong(t.profileId, profiles, profiles.id);
    };
    (void)co_await proxyGroups.remove(groupsWithoutProfile);

    const ProxyDialersTable::Filter linksWithoutOwner = [&](const ProxyDialersTable &t) {
        // A link needs both its profile and its custom proxy. Neither table is changed by this
        // purge, so this step does not depend on the deletes before it.
        return notAmong(t.profileId, profiles, profiles.id) || notAmong(t.proxyId, customProxies, customProxies.id);
    };
    (void)co_await proxyDialers.remove(linksWithoutOwner);
}
