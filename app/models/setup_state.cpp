#include "app/models/setup_state.h"

auto SetupState::fields()
{
    using namespace rec;
    using S = SetupState;
    return std::tuple{
        field(&S::profileId, "profileId"),
        field(&S::profileLastUpdateDate, "profileLastUpdateDate"),
        field(&S::profileType, "profileType"),
        field(&S::extendType, "extendType"),
        field(&S::rules, "rules"),
        field(&S::proxyGroups, "proxyGroups"),
        field(&S::addedRules, "addedRules"),
        field(&S::script, "script"),
        field(&S::overrides, "overrides"),
        field(&S::clashProviders, "clashProviders"),
        field(&S::profileProviders, "profileProviders"),
        field(&S::appProxies, "appProxies"),
        field(&S::proxyDialers, "proxyDialers"),
        field(&S::matchTarget, "matchTarget"),
    };
}

REC_INSTANTIATE(SetupState);

ProfileOverrides SetupState::overridesFromGeneral(const PatchClashConfig &general)
{
    using K = DnsOverrideKey;
    static const OrderedSet<DnsOverrideKey> allowed{
        K::listen,          K::ipv6,
        K::enhancedMode,    K::fakeIpFilter,
        K::fakeIpFilterMode, K::defaultNameserver,
        K::nameserver,      K::proxyServerNameserver,
        K::directNameserver,
    };
    ProfileOverrides overrides{.dns = general.dns};
    for (const DnsOverrideKey key : general.dnsOverrideKeys) {
        if (allowed.contains(key))
            overrides.dnsOverrideKeys.insert(key);
    }
    return overrides;
}
