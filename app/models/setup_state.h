#pragma once

// Everything about one profile that its final configuration depends on,
// apart from the general settings. The setup action remembers the one of
// the last apply; an unequal new one makes closing an editor apply the
// profile again. In memory only; the build's own input is
// `MakeRealProfileState` (app/common/core_config/config_builder.h).

#include "app/enum/settings_enums.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/models/clash_config/patch_clash_config.h"
#include "app/models/clash_config/profile_overrides.h"
#include "app/models/clash_config/proxy_group.h"
#include "app/models/clash_config/rule.h"
#include "app/models/rule_provider.h"
#include "app/models/script.h"

#include <optional>

struct SetupState : Record<SetupState>
{
    std::optional<qint64> profileId;
    // Milliseconds since the epoch.
    std::optional<qint64> profileLastUpdateDate;
    ProfileType profileType = ProfileType::file;
    ExtendType extendType = ExtendType::standard;
    // A custom profile's own rules and groups.
    QList<Rule> rules;
    QList<ProxyGroup> proxyGroups;
    // A standard-extended profile's added rules in force.
    QList<Rule> addedRules;
    std::optional<Script> script;
    ProfileOverrides overrides;
    // A custom profile's sources: managed rule providers, the other profiles
    // by label, the application's custom proxies and this profile's dialers
    // (custom proxy id to target).
    QList<ClashProvider> clashProviders;
    OrderedMap<QString, qint64> profileProviders;
    QList<CustomProxy> appProxies;
    OrderedMap<qint64, QString> proxyDialers;
    std::optional<QString> matchTarget;

    static auto fields()
    {
        using namespace rec;
        using S = SetupState;
        return rec::FieldList{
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
    static constexpr std::string_view typeName = "SetupState";

    // The overrides of a profile that is not custom: the general section's
    // DNS with those of its override keys that such a profile may take
    // (listen, IPv6, mode, fake-IP filter and mode, the four nameserver
    // lists); every other section at its default and not overridden.
    [[nodiscard]] static ProfileOverrides overridesFromGeneral(const PatchClashConfig &general);
};
REC_EXTERN(SetupState);
