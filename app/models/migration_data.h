#pragma once

// One complete set of user data on its way into the database: the settings
// document as stored or archived, not yet read, and every kind of row. Built
// by the preference migration, the legacy converter and the backup reader;
// it carries data and decides nothing. In memory only.

#include "app/models/clash_config/custom_proxy.h"
#include "app/models/clash_config/proxy_dialer.h"
#include "app/models/clash_config/proxy_group.h"
#include "app/models/clash_config/rule.h"
#include "app/foundation/records/json_map.h"
#include "app/models/profile.h"
#include "app/models/rule_provider.h"
#include "app/models/script.h"

#include <optional>

struct MigrationData : Record<MigrationData>
{
    std::optional<JsonMap> configMap;
    QList<Rule> rules;
    QList<Script> scripts;
    QList<Profile> profiles;
    QList<DisabledRule> disabledRules;
    QList<ProxyGroup> proxyGroups;
    QList<ClashProvider> clashProviders;
    QList<CustomProxy> customProxies;
    QList<ProxyDialer> proxyDialers;

    static auto fields()
    {
        using namespace rec;
        using M = MigrationData;
        return rec::FieldList{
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
    static constexpr std::string_view typeName = "MigrationData";
};
REC_EXTERN(MigrationData);
