/*
 * Keeps the stored list of rule providers and writes its changes to the database. Most changes go
 * through the write functions at the end, but a changed label is also used by rules and by profile
 * overrides, so put sends it through the profile list as one job.
 */
#include "app/providers/clash_providers.h"

#include "app/database/database.h"
#include "app/database/proxy_groups_dao.h"
#include "app/database/rules_dao.h"
#include "app/models/clash_config/name_references.h"
#include "app/providers/optimistic_store.h"
#include "app/providers/profiles.h"
#include "app/providers/stored_rows.h"

namespace clash_providers_detail {

// Renames the label in the rules of the custom ids, stores the row, and returns one rewrite per id
// for the profile overrides. The executor is only pointed to, so it must stay valid until the task
// ends.
QCoro::Task<Profiles::Rewrites> relabel(const SqlExecutor *tx, AgeSecretKeys keys, ClashProvider provider,
                                        QString oldLabel)
{
    const QList<qint64> ids = co_await storedrows::customIds(tx, keys);
    const RulesDao rules(*tx);
    co_await rules.renameRuleProvider(ids, provider.label, oldLabel);
    QList<ClashProvider> row{provider};
    co_await storedrows::upsert<ClashProvidersDao>(tx, std::move(row));

    const RenameMap renames{{oldLabel, provider.label}};
    const Profiles::Rewrite rewrite = [renames](const Profile &profile) {
        return profile.copyWith([&](Profile &p) {
            p.overrides = ProfileOverridesReferences::renamedRuleSets(profile.overrides, renames);
        });
    };
    Profiles::Rewrites rewrites;
    for (const qint64 id : ids)
        rewrites.insert(id, rewrite);
    co_return rewrites;
}

} // namespace clash_providers_detail

const cells::AsyncNotifierProvider<ClashProviders> clashProvidersProvider{"clashProvidersProvider"};

QCoro::Task<QList<ClashProvider>> ClashProviders::build(cells::Ref &ref)
{
    // Set before the query, as the write functions copy this handle.
    _db = storedlists::databaseOf(ref);
    return settled(ref, ClashProvidersDao(*_db).query());
}

void ClashProviders::put(const ClashProvider &provider)
{
    const QList<ClashProvider> held = value();
    const auto found = std::find_if(held.cbegin(), held.cend(), storedlists::hasId<ClashProvider>(provider.id));
    // A new provider, or one that keeps its label, has no references to rename.
    if (found == held.cend() || found->label == provider.label) {
        PositionedList::put(provider);
        return;
    }
    Profiles::RewriteJob job = [keys = ref().read(optimisticStoreProvider).keys, provider,
                                oldLabel = found->label](const SqlExecutor &tx) {
        // The arguments are copied into the coroutine, so it does not depend on the captures of
        // this function.
        return clash_providers_detail::relabel(&tx, keys, provider, oldLabel);
    };
    optimistic(replacedOrAppended(provider),
               [profiles = storedlists::profileListOf(ref()), job] { return profiles->rewriteCustom(job); });
}

optimistic::Write ClashProviders::upserting(QList<ClashProvider> items) const
{
    // Captures copies, so the write does not need this object when it runs.
    return [db = _db, items] { return storedrows::upsert<ClashProvidersDao>(db, items); };
}

optimistic::Write ClashProviders::removing(qint64 id) const
{
    return [db = _db, id] { return storedrows::removeById<ClashProvidersTable>(db, id); };
}
