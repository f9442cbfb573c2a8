/*
 * Derives a profile's overrides from the general settings, passing only an allowed subset of DNS
 * override keys.
 */
#include "app/models/setup_state.h"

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
    // The DNS section above is copied whole; keys outside the list are dropped without notice.
    for (const DnsOverrideKey key : general.dnsOverrideKeys) {
        if (allowed.contains(key))
            overrides.dnsOverrideKeys.insert(key);
    }
    return overrides;
}
