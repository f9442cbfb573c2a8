#pragma once

// The final configuration handed to the core.
//
// The core is never given a profile as it was written: each apply takes the
// profile's configuration and overlays, in a fixed order, the application's
// controller, ports and switches, TUN, geodata, the profile's sniffer, DNS
// and NTP overrides, its provider files confined to its own folder, the
// injected providers, hosts, the system resolver, the safe-mode limits, the
// proxy groups and the rule list. Keys the build does not touch pass through
// unchanged and keep their place; keys it adds follow in the order they are
// first set. The same input always gives the same text, so its MD5 tells the
// caller whether the core needs a new setup.

#include "app/common/files/provider_file_moves.h"
#include "app/models/clash_config/patch_clash_config.h"
#include "app/models/clash_config/profile_overrides.h"
#include "app/models/clash_config/rule.h"

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <optional>

// Everything the build reads, as plain values: it crosses to a worker and
// shares nothing with the event loop.
struct MakeRealProfileState : Record<MakeRealProfileState>
{
    QString profilesPath;
    qint64 profileId = 0;
    // The profile's configuration: the core's reading of a file or URL
    // profile (rule lines under "rules"), after its script when it has one;
    // for a custom profile a map holding only "proxies".
    Json rawConfig = Json::object();
    // Its TUN section already in the form the core is given; its DNS section
    // and DNS keys are not read (DNS comes from `overrides`).
    PatchClashConfig realPatchConfig;
    ProfileOverrides overrides;
    // Overridden DNS keys with an empty value still replace the profile's.
    bool keepEmptyDnsOverrides = false;
    bool appendSystemDns = false;
    // A custom profile's groups, each as its core definition map (name, type
    // and the options that are set); empty for other profiles.
    QList<Json> proxyGroups;
    // A custom profile's stored rules; empty for other profiles.
    QList<Rule> rules;
    QList<Rule> addedRules;
    QString defaultUA;
    // "user:password" entries of the local proxy ports.
    QList<QString> authentication;
    // Provider name to definition ("type" "file", "path", options).
    OrderedMap<QString, Json> injectedProxyProviders;
    OrderedMap<QString, Json> injectedRuleProviders;
    std::optional<QString> matchTarget;
    bool safeMode = false;

    static auto fields()
    {
        using namespace rec;
        using S = MakeRealProfileState;
        return rec::FieldList{
            field(&S::profilesPath, "profilesPath"),
            field(&S::profileId, "profileId"),
            // Proxy definitions carry passwords.
            field(&S::rawConfig, "rawConfig").hidden(),
            field(&S::realPatchConfig, "realPatchConfig"),
            field(&S::overrides, "overrides"),
            field(&S::keepEmptyDnsOverrides, "keepEmptyDnsOverrides"),
            field(&S::appendSystemDns, "appendSystemDns"),
            field(&S::proxyGroups, "proxyGroups"),
            field(&S::rules, "rules"),
            field(&S::addedRules, "addedRules"),
            field(&S::defaultUA, "defaultUA"),
            field(&S::authentication, "authentication").hidden(),
            field(&S::injectedProxyProviders, "injectedProxyProviders"),
            field(&S::injectedRuleProviders, "injectedRuleProviders"),
            field(&S::matchTarget, "matchTarget"),
            field(&S::safeMode, "safeMode"),
        };
    }
    static constexpr std::string_view typeName = "MakeRealProfileState";
};
REC_EXTERN(MakeRealProfileState);

// The final configuration and the lower-case hex MD5 of its UTF-8 bytes,
// with the provider-file moves the configuration relies on.
struct RealProfile
{
    QString md5;
    QString yaml;
    // From the older name (the MD5 of the URL alone) to the one the text
    // gives, for every confined provider with a URL, in the order of the
    // text; the caller applies them (`migrateLegacyProviderFiles`) before
    // the core reads the configuration.
    QList<ProviderFileMove> providerMoves;

    friend bool operator==(const RealProfile &, const RealProfile &) = default;
};

// The build, on the calling thread; it reads and writes no file. Values of
// the wrong type in the sections it reads or writes (a "profile" that is not
// a map, a rule or nameserver that is not a text) raise FormatException; no
// result is produced then.
[[nodiscard]] RealProfile makeRealProfile(MakeRealProfileState state);

// The build on a worker thread; its failure reaches the caller unchanged.
[[nodiscard]] QCoro::Task<RealProfile> makeRealProfileTask(MakeRealProfileState state);
