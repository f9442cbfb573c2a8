#include "app/models/migration_data.h"

auto MigrationData::fields()
{
    using namespace rec;
    using M = MigrationData;
    return std::tuple{
        // Settings may hold credentials of older versions.
        field(&M::configMap, "configMap").hidden(),
        field(&M::rules, "rules"),
        field(&M::scripts, "scripts"),
        field(&M::profiles, "profiles"),
        field(&M::disabledRules, "disabledRules"),
        field(&M::proxyGroups, "proxyGroups"),
        field(&M::clashProviders, "clashProviders"),
        field(&M::customProxies, "customProxies"),
        field(&M::proxyDialers, "proxyDialers"),
    };
}

REC_INSTANTIATE(MigrationData);
