/*
 * Gathers what a profile setup needs and splits the general settings by how they reach the core. A
 * setup state is built in two stages: the watched profile and settings fill it first, then the
 * database rows are read one query after another. The profile type decides which rows are wanted,
 * since custom profiles bring their own rules and groups while others take added rules or a
 * script. Callers that need current rows go through the fresh variant, which discards the cached
 * member first.
 */
#include "app/providers/state/setup_cells.h"

#include "app/database/database.h"
#include "app/database/proxy_groups_dao.h"
#include "app/database/rules_dao.h"
#include "app/database/scripts_dao.h"
#include "app/providers/optimistic_store.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/profile_state.h"

REC_INSTANTIATE(SetupPatch);

namespace setup_cells_detail {

// The database rows of a setup, read in the order listed.
QCoro::Task<SetupState> readRows(cells::Ref &ref, SetupState state, std::optional<Profile> profile)
{
    // The reference is used across all the waits below, so the store's database has to outlive the
    // computation.
    const SqlExecutor &db = *ref.read(optimisticStoreProvider).database;
    if (!state.profileId)
        co_return state;
    const qint64 id = *state.profileId;
    if (state.profileType != ProfileType::custom) {
        // A profile that is not custom needs at most one query: its added rules, or its script if
        // one is chosen. The lists of a custom profile stay at their defaults.
        if (state.extendType == ExtendType::standard) {
            const Query<Rule> added = RulesDao(db).queryAddedRules(id);
            state.addedRules = co_await added.get();
        } else if (state.extendType == ExtendType::script && profile->scriptId) {
            // The profile is present here: without one the caller sets the standard extension, so
            // the script branch is not reached.
            const NonNullSelectable<Script> script = ScriptsDao(db).get(*profile->scriptId);
            const QList<Script> rows = co_await script.get();
            // A script id whose row is gone is not an error; the state simply carries no script.
            if (!rows.isEmpty())
                state.script = rows.first();
        }
        co_return state;
    }
    const Query<Rule> rules = RulesDao(db).queryProfileRules(id);
    state.rules = co_await rules.get();
    // The cell may be disposed during a wait. Checking after each query spares the remaining
    // reads, and the state returned then is only partly filled.
    if (!ref.mounted())
        co_return state;
    const Query<ProxyGroup> groups = ProxyGroupsDao(db).query(id);
    state.proxyGroups = co_await groups.get();
    if (!ref.mounted())
        co_return state;
    const NonNullSelectable<ClashProvider> providers = ClashProvidersDao(db).query();
    state.clashProviders = co_await providers.get();
    if (!ref.mounted())
        co_return state;
    const NonNullSelectable<CustomProxy> proxies = CustomProxiesDao(db).query();
    state.appProxies = co_await proxies.get();
    if (!ref.mounted())
        co_return state;
    const NonNullSelectable<ProxyDialer> dialers = ProxyDialersDao(db).query(id);
    const QList<ProxyDialer> dialerRows = co_await dialers.get();
    // Turns the rows into a lookup from proxy id to dial target.
    for (const ProxyDialer &dialer : dialerRows)
        state.proxyDialers.insert(dialer.proxyId, dialer.target);
    co_return state;
}

// Everything that is watched, before the first wait; the rows after.
QCoro::Task<SetupState> computeSetupState(cells::Ref &ref, std::optional<qint64> id)
{
    const std::optional<Profile> profile = ref.watch(profileProvider(id));
    // Without a profile the state counts as a file profile with the standard extension. The code
    // below relies on this: type custom, or the script extension, implies that the profile exists
    // and may be dereferenced.
    SetupState state{
        .profileId = id,
        .profileType = profile ? profile->type : ProfileType::file,
        .extendType = profile ? profile->extendType : ExtendType::standard,
    };
    if (profile && profile->lastUpdateDate)
        state.profileLastUpdateDate = profile->lastUpdateDate->toMSecsSinceEpoch();
    // A custom profile uses its own overrides and does not watch the general settings at all, so
    // changing those does not recompute its state.
    if (state.profileType == ProfileType::custom)
        state.overrides = profile->overrides;
    else
        state.overrides = ref.watch(patchClashConfigProvider.select(&SetupState::overridesFromGeneral));
    // Watched for every profile type, but only the state of a custom profile carries the result.
    const OrderedMap<QString, qint64> profileProviders = ref.watch(profileProvidersProvider);
    if (id && state.profileType == ProfileType::custom)
        state.profileProviders = profileProviders;
    // With a script extension or a custom profile the match target stays at its default, even if
    // the profile has one stored.
    if (profile && state.profileType != ProfileType::custom && state.extendType == ExtendType::standard)
        state.matchTarget = profile->matchTarget;
    co_return co_await readRows(ref, std::move(state), profile);
}

} // namespace setup_cells_detail

using namespace setup_cells_detail;

const cells::FutureProviderFamily<SetupState, std::optional<qint64>> setupStateProvider{
    "setupStateProvider",
    [](cells::Ref &ref, const std::optional<qint64> &id) { return computeSetupState(ref, id); }};

QCoro::Task<SetupState> freshSetupState(cells::ProviderContainer &container, std::optional<qint64> id)
{
    // The same member is invalidated and then awaited, in this order: asking for the future first
    // could hand back the earlier computation with its old rows.
    const auto member = setupStateProvider(id);
    container.invalidate(member);
    co_return co_await container.future(member);
}

const cells::Provider<SetupPatch> setupPatchProvider{"setupPatchProvider", [](cells::Ref &ref) {
    // The configuration is compared after setupOnly has pinned the live fields, so a change to one
    // of those leaves this record equal and causes no new setup.
    return SetupPatch{
        .appendSystemDns = ref.watch(networkSettingProvider.select(&NetworkProps::appendSystemDns)),
        .patchConfig = ref.watch(patchClashConfigProvider.select(&PatchClashConfig::setupOnly)),
    };
}};

const cells::Provider<UpdateParams> updateParamsProvider{"updateParamsProvider", [](cells::Ref &ref) {
    const bool bypassPrivate = ref.watch(networkSettingProvider.select(&NetworkProps::bypassPrivateRoute));
    const AuthenticationProps authentication =
        ref.watch(networkSettingProvider.select(&NetworkProps::authentication));
    const bool checkCertificate = ref.watch(appSettingProvider.select(&AppSettingProps::checkCertificate));
    const QList<QString> credentials = authentication.credentials();
    // The selector captures its inputs by value. The last argument is the inverse of the setting:
    // with certificate checking on, false is passed.
    return ref.watch(patchClashConfigProvider.select([=](const PatchClashConfig &general) {
        return general.toUpdateParams(credentials, bypassPrivate, !checkCertificate);
    }));
}};
