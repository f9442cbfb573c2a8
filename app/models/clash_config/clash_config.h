#pragma once

// The names a profile defines, taken from the configuration the core loaded
// for it: its groups, rules and proxies, the names of its providers and
// sub-rule lists, and the type of every proxy and group name. The empty
// record stands for a profile whose names are not taken from the core.

#include "app/models/clash_config/proxy.h"
#include "app/models/clash_config/proxy_group.h"
#include "app/models/clash_config/rule.h"

struct ClashConfig : Record<ClashConfig>
{
    QList<ProxyGroup> proxyGroups;
    QList<Rule> rules;
    QList<Proxy> proxies;
    QList<QString> proxyProviders;
    QList<QString> ruleProviders;
    QList<QString> subRules;
    // Proxy or group name to its type text.
    OrderedMap<QString, QString> proxyTypeMap;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&ClashConfig::proxyGroups, "proxyGroups", "proxy-groups"),
            field(&ClashConfig::rules, "rules"),
            field(&ClashConfig::proxies, "proxies"),
            field(&ClashConfig::proxyProviders, "proxyProviders", "proxy-providers"),
            field(&ClashConfig::ruleProviders, "ruleProviders", "rule-providers"),
            field(&ClashConfig::subRules, "subRules", "sub-rules"),
            field(&ClashConfig::proxyTypeMap, "proxyTypeMap"),
        };
    }
    static constexpr std::string_view typeName = "ClashConfig";

    // Reads the configuration map; any part of the wrong shape (a rule that
    // is no text, a group without a name or of an unknown type, a provider
    // section that is no map) fails the whole reading with rec::DecodeError.
    // Rules, and groups without an id, get new ids on every reading.
    [[nodiscard]] static ClashConfig fromJson(const Json &json);

    // This record with `proxyTypeMap` rebuilt: every proxy's name with its
    // type, then every group's name with its type's core text, so that a
    // group wins over a proxy of the same name.
    [[nodiscard]] ClashConfig withBuiltTypeMap() const;
};
REC_EXTERN(ClashConfig);
