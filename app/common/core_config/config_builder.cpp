/*
 * Builds the configuration handed to the core from a profile's raw map, the application's own
 * settings, the overrides and the rules. `Builder` edits the map in place, step by step, and later
 * steps overwrite earlier ones, so the order in `build` is part of the result. The finished map is
 * written as YAML, hashed, and returned with the list of provider files to move. Input of the
 * wrong shape either fails with a `FormatException` or is replaced by an empty map, depending on
 * the helper a step uses. `makeRealProfileTask` does the same work as a background job.
 */
#include "app/common/core_config/config_builder.h"

#include "app/common/tasks/background_tasks.h"
#include "app/common/files/app_path.h"
#include "app/common/net/request.h"
#include "app/foundation/text/text_helpers.h"
#include "app/foundation/codec/yaml_writer.h"
#include "app/models/clash_config/override_merge.h"
#include "app/models/clash_config/section_override.h"
#include "app/models/clash_config/rule_parser.h"
#include "app/foundation/records/format_exception.h"

#include <QCryptographicHash>

#include <algorithm>

REC_INSTANTIATE(MakeRealProfileState);

namespace config_builder_detail {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// A key written with nothing after it is null in YAML, so it is treated like a missing key.
bool isAbsentOrNull(const Json &map, const char *key)
{
    const auto it = map.find(key);
    return it == map.end() || it->is_null();
}

bool isMapAt(const Json &map, const char *key)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_object();
}

// Returns a copy, so edits must be written back to the map. A value of another kind, such as a
// text or a list, silently counts as empty, unlike in `requireMap`.
Json mapAtOrEmpty(const Json &map, const char *key)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_object() ? *it : Json::object();
}

// Called with a quoted "rules" and "a list" it gives: "rules" is not a list.
[[noreturn]] void failNotA(const QString &what, const char *kind)
{
    throw FormatException(QStringLiteral("%1 is not %2").arg(what, QLatin1String(kind)));
}

// Hands back the same object it checked, so a caller can index or assign through the result
// directly.
Json &requireMap(Json &value, const char *key)
{
    if (!value.is_object())
        failNotA(QStringLiteral("\"%1\"").arg(QLatin1String(key)), "a map");
    return value;
}

// The items of a list of texts under `key`; fails on anything else.
Json &requireTextList(Json &value, const char *key)
{
    if (!value.is_array())
        failNotA(QStringLiteral("\"%1\"").arg(QLatin1String(key)), "a list");
    for (const Json &item : value) {
        if (!item.is_string())
            failNotA(QStringLiteral("An item of \"%1\"").arg(QLatin1String(key)), "a text");
    }
    return value;
}

// Later entries replace earlier ones key by key; new keys go last.
void setEntries(Json &target, const Json &source)
{
    // Works on the top level only: a nested map in `source` replaces the one in `target` whole and
    // is not merged into it.
    for (const auto &entry : source.items())
        target[entry.key()] = entry.value();
}

Json jsonOf(const OrderedMap<QString, QString> &map)
{
    Json out = Json::object();
    map.forEach([&](const QString &key, const QString &value) { out[utf8(key)] = utf8(value); });
    return out;
}

Json jsonOf(const QList<QString> &texts)
{
    Json out = Json::array();
    for (const QString &text : texts)
        out.push_back(utf8(text));
    return out;
}

// Serves for one `build`: the call rewrites the state in place and moves the list of file moves
// out. The references `_m` and `_patch` point into this object's own `_s`, so a copied or moved
// builder would still refer to the old one.
class Builder
{
public:
    explicit Builder(MakeRealProfileState state)
        : _s(std::move(state))
        , _m(_s.rawConfig)
        , _patch(_s.realPatchConfig)
    {
        // A null configuration counts as an empty map; another kind that is not a map is refused
        // here, before a step tries to index it.
        if (_m.is_null())
            _m = Json::object();
        if (!_m.is_object())
            failNotA(QStringLiteral("The profile's configuration"), "a map");
    }

    RealProfile build()
    {
        setController();
        disableIptablesOnBlankInterface();
        _m["external-ui"] = "";
        setInterfaceName();
        setGeneralKeys();
        setTun();
        _m["geodata-loader"] = utf8(enumName(_patch.geodataLoader));
        _m["geo-auto-update"] = _patch.geoAutoUpdate;
        _m["geo-update-interval"] = _patch.geoUpdateInterval;
        mergeSniffer();
        writeSniffPortsAsText();
        // Made here so that `store-selected` below has a map to go into; a `profile` that is
        // present but not a map fails there.
        if (isAbsentOrNull(_m, "profile"))
            _m["profile"] = Json::object();
        // Runs before the injection because it overwrites each provider's path; injected providers
        // therefore keep the path they came with.
        confineProviders("proxy-providers", "proxies");
        confineProviders("rule-providers", "rules");
        injectProviders("proxy-providers", _s.injectedProxyProviders);
        injectProviders("rule-providers", _s.injectedRuleProviders);
        requireMap(_m["profile"], "profile")["store-selected"] = false;
        _m["geox-url"] = jsonOf(raw(_patch.geoXUrl));
        _m["global-ua"] = utf8(globalUserAgent());
        setHosts();
        setDns();
        setNtp();
        // Must follow `setDns`, which rewrites the section this adds to.
        if (_s.appendSystemDns)
            appendSystemResolver();
        // Comes after the steps that fill these sections, so that nothing later reopens what it
        // closes.
        if (_s.safeMode)
            restrictForSafeMode();
        // Takes the profile's rules out of the map, so the result has to be written back to
        // `rules` below.
        Json rules = finalRules();
        // Stored groups replace the profile's list entirely; with none stored the profile's own
        // groups stay.
        if (!_s.proxyGroups.isEmpty()) {
            Json groups = Json::array();
            for (const Json &group : _s.proxyGroups)
                groups.push_back(group);
            _m["proxy-groups"] = std::move(groups);
        }
        _m["rules"] = std::move(rules);

        // The hash is taken over the very bytes that become the YAML text, so equal output gives
        // an equal hash.
        const QByteArray bytes = writeYamlUtf8(_m);
        return RealProfile{
            .md5 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()),
            .yaml = QString::fromUtf8(bytes),
            .providerMoves = std::move(_moves),
        };
    }

private:
    // The chosen user agent, or the built-in one without a choice; a choice
    // with a line break would add lines to the core's request headers, so
    // it is not used.
    [[nodiscard]] QString globalUserAgent() const
    {
        // As for downloads: blanks around the choice are no part of it, and
        // only what is left must fit on one header line.
        const QString chosen = _patch.globalUa ? _patch.globalUa->trimmed() : QString();
        // A choice made only of blanks is empty after trimming and falls back to the built-in
        // agent.
        if (chosen.isEmpty())
            return _s.defaultUA;
        if (!isHeaderSafe(chosen)) {
            warnUnsafeUserAgent(chosen);
            return _s.defaultUA;
        }
        return chosen;
    }

    // No controller is opened without a secret, and none in safe mode.
    void setController()
    {
        const bool open = !_s.safeMode && !_patch.secret.isEmpty();
        _m["external-controller"] = open ? utf8(coreValue(_patch.externalController)) : std::string();
        _m["secret"] = utf8(_patch.secret);
        _m["external-controller-tls"] = "";
        _m["external-controller-unix"] = "";
        _m["external-controller-pipe"] = "";
    }

    // The core cannot bind an inbound interface whose name holds a blank.
    void disableIptablesOnBlankInterface()
    {
        const auto iptables = _m.find("iptables");
        if (iptables == _m.end() || !iptables->is_object())
            return;
        const auto name = iptables->find("inbound-interface");
        if (name == iptables->end() || !name->is_string())
            return;
        // The whole section is replaced, so its other keys go too: a name such as "my lan" leaves
        // only `enable: false`.
        if (name->get_ref<const std::string &>().find(' ') != std::string::npos)
            *iptables = Json{{"enable", false}};
    }

    void setInterfaceName()
    {
        switch (_patch.interfaceNameMode) {
        case InterfaceNameMode::custom: _m["interface-name"] = utf8(_patch.interfaceName); break;
        case InterfaceNameMode::clear: _m["interface-name"] = ""; break;
        // Leaves the profile's entry as it is, including its absence.
        case InterfaceNameMode::follow: break;
        }
    }

    void setGeneralKeys()
    {
        _m["external-ui-url"] = "";
        _m["tcp-concurrent"] = _patch.tcpConcurrent;
        _m["unified-delay"] = _patch.unifiedDelay;
        _m["ipv6"] = _patch.ipv6;
        _m["log-level"] = utf8(enumName(_patch.logLevel));
        // These two take their place here when the profile lacks them; their
        // values follow below.
        _m["port"] = 0;
        _m["socks-port"] = 0;
        _m["keep-alive-interval"] = _patch.keepAliveInterval;
        _m["keep-alive-idle"] = _patch.keepAliveIdle;
        _m["disable-keep-alive"] = _patch.disableKeepAlive;
        _m["routing-mark"] = _patch.routingMark;
        _m["mixed-port"] = _patch.mixedPort;
        _m["port"] = _patch.port;
        _m["socks-port"] = _patch.socksPort;
        _m["redir-port"] = _patch.redirPort;
        _m["tproxy-port"] = _patch.tproxyPort;
        _m["find-process-mode"] = utf8(enumName(_patch.findProcessMode));
        _m["allow-lan"] = _patch.allowLan;
        _m["authentication"] = jsonOf(_s.authentication);
        // The profile's own list is dropped, not extended.
        _m["skip-auth-prefixes"] = Json::array();
        _m["mode"] = utf8(enumName(_patch.mode));
    }

    // The profile's entries, then its overridden keys, then the
    // application's own section: the application wins.
    void setTun()
    {
        Json tun = mapAtOrEmpty(_m, "tun");
        setEntries(tun, overrideJson(_s.overrides.tun, _s.overrides.tunOverrideKeys));
        setEntries(tun, _patch.tun.toJson());
        _m["tun"] = std::move(tun);
    }

    void mergeSniffer()
    {
        const Json overrides = overrideJson(_s.overrides.sniffer, _s.overrides.snifferOverrideKeys);
        // Without overrides the section is not touched, so a profile that lacks one does not gain
        // an empty one.
        if (!overrides.empty())
            _m["sniffer"] = mergeSnifferOverride(mapAtOrEmpty(_m, "sniffer"), overrides);
    }

    // The core reads sniff ports as texts ("443", "8000-9000").
    void writeSniffPortsAsText()
    {
        // Checked before indexing, since the index operator would add the missing key to the map.
        if (isAbsentOrNull(_m, "sniffer"))
            return;
        Json &sniffer = requireMap(_m["sniffer"], "sniffer");
        if (isAbsentOrNull(sniffer, "sniff"))
            return;
        for (Json &protocol : requireMap(sniffer["sniff"], "sniff")) {
            if (!protocol.is_object())
                continue;
            const auto ports = protocol.find("ports");
            if (ports == protocol.end() || !ports->is_array())
                continue;
            // A port given as the number 443 is stored as a text; the list is changed in place.
            for (Json &port : *ports)
                port = yamlPlainText(port);
        }
    }

    // Every provider of the profile that is not inline gets its file inside
    // the profile's own folder, named after the provider and its URL; a file
    // of the older naming (the URL alone) is listed to move there.
    void confineProviders(const char *section, const char *folder)
    {
        const auto providers = _m.find(section);
        if (providers == _m.end() || !providers->is_object())
            return;
        const QString folderName = QLatin1String(folder);
        for (auto &entry : providers->items()) {
            Json &provider = entry.value();
            if (!provider.is_object())
                continue;
            // A provider without a type is not taken for an inline one and gets a file as well.
            const auto type = provider.find("type");
            if (type != provider.end() && *type == "inline")
                continue;
            const QString name = QString::fromStdString(entry.key());
            const auto urlEntry = provider.find("url");
            const QString url = urlEntry != provider.end() && urlEntry->is_string()
                                    ? QString::fromStdString(urlEntry->get<std::string>())
                                    : QString();
            // A provider "hk" with the URL U is identified as "hk@U", so two providers sharing a
            // URL get separate files. Without a URL the identity is "proxy-providers/hk", which
            // keeps the section in it.
            const QString identity =
                url.isEmpty() ? QLatin1String(section) + u'/' + name : name + u'@' + url;
            const QString path = apppath::providerFileIn(_s.profilesPath, _s.profileId, folderName, identity);
            // The older naming needs a URL, so providers without one have nothing to move. Two
            // providers with the same URL give two entries with one source and different targets.
            if (!url.isEmpty())
                _moves.append({apppath::providerFileIn(_s.profilesPath, _s.profileId, folderName, url), path});
            // Overwrites whatever path the profile gave.
            provider["path"] = utf8(path);
        }
    }

    // Injected providers come first; one the profile defines itself under
    // the same name keeps the profile's definition.
    void injectProviders(const char *section, const OrderedMap<QString, Json> &injected)
    {
        if (injected.isEmpty())
            return;
        Json merged = Json::object();
        // Injected a and b with the profile's own b and c give a, b, c, where b holds the
        // profile's definition.
        injected.forEach([&](const QString &name, const Json &definition) { merged[utf8(name)] = definition; });
        const auto own = _m.find(section);
        if (own != _m.end() && own->is_object()) {
            // The values may be moved out because the section they come from is replaced right
            // after the loop.
            for (auto &entry : own->items())
                merged[entry.key()] = std::move(entry.value());
        }
        _m[section] = std::move(merged);
    }

    // A value naming several hosts becomes a list of them.
    void setHosts()
    {
        if (isAbsentOrNull(_m, "hosts"))
            _m["hosts"] = Json::object();
        if (_patch.hosts.isEmpty())
            return;
        Json &hosts = requireMap(_m["hosts"], "hosts");
        _patch.hosts.forEach([&](const QString &name, const QString &value) {
            const QStringList parts = StringExtension::splitByMultipleSeparators(value);
            // A single part keeps the original text and not the split one. A host the profile
            // already names is overwritten.
            hosts[utf8(name)] = parts.size() > 1 ? jsonOf(parts) : Json(utf8(value));
        });
    }

    // DNS that the profile leaves off is turned on with the defaults before
    // the overrides apply.
    void setDns()
    {
        // Built once and reused by later calls; it carries just the three listed keys, with the
        // name servers being the defaults of `Dns`.
        static const Json fallback = [] {
            const Dns dns = Dns{}.copyWith([](Dns &d) {
                d.enable = true;
                d.enhancedMode = DnsMode::fakeIp;
            });
            return overrideJson(dns,
                                {DnsOverrideKey::enable, DnsOverrideKey::enhancedMode, DnsOverrideKey::nameserver});
        }();
        Json dns = mapAtOrEmpty(_m, "dns");
        const auto enable = dns.find("enable");
        // Anything but a real true counts as off, so a missing key and the text "true" both bring
        // in the defaults.
        if (enable == dns.end() || *enable != true)
            dns = mergeDnsOverride(dns, fallback);
        _m["dns"] = mergeDnsOverride(
            dns, overrideJson(_s.overrides.dns, _s.overrides.dnsOverrideKeys, _s.keepEmptyDnsOverrides));
    }

    void setNtp()
    {
        const Json overrides = overrideJson(_s.overrides.ntp, _s.overrides.ntpOverrideKeys);
        // As with the sniffer, no overrides means the profile's section stays as it is, present or
        // not.
        if (overrides.empty())
            return;
        Json ntp = mapAtOrEmpty(_m, "ntp");
        setEntries(ntp, overrides);
        _m["ntp"] = std::move(ntp);
    }

    void appendSystemResolver()
    {
        static const Json system = "system://";
        Json &dns = _m["dns"];
        // Works on a copy that is written back only when something was added. A missing list
        // starts empty and ends with the system entry alone, while a list holding anything but
        // texts fails.
        Json servers =
            isAbsentOrNull(dns, "nameserver") ? Json::array() : requireTextList(dns["nameserver"], "nameserver");
        // Already listed at some position: it is not added twice and the order stays.
        if (std::find(servers.begin(), servers.end(), system) != servers.end())
            return;
        servers.push_back(system);
        dns["nameserver"] = std::move(servers);
    }

    // Safe mode opens nothing beyond the local proxy ports.
    void restrictForSafeMode()
    {
        _m["listeners"] = Json::array();
        _m["tunnels"] = Json::array();
        _m["ss-config"] = "";
        _m["vmess-config"] = "";
        _m["tuic-server"] = Json{{"enable", false}};
        _m["iptables"] = Json{{"enable", false}};
        // Relies on `setDns` having written the section before.
        _m["dns"]["listen"] = "";
        // Tested first because indexing would otherwise create an `ntp` section holding this one
        // key.
        if (isMapAt(_m, "ntp"))
            _m["ntp"]["write-to-system"] = false;
    }

    // A custom profile's stored rules stand alone; otherwise the added rules
    // go before the profile's own.
    Json finalRules()
    {
        Json out = Json::array();
        if (!_s.rules.isEmpty()) {
            // Neither the profile's rules, the added rules nor the chosen target matter on this
            // path.
            for (const Rule &rule : _s.rules)
                out.push_back(utf8(rule.rawValue()));
            return out;
        }
        Json own = Json::array();
        // Moves the list out and leaves the entry in the map unusable until `build` assigns the
        // result, so this method must run once per build.
        if (!isAbsentOrNull(_m, "rules"))
            own = std::move(requireTextList(_m["rules"], "rules"));
        if (_s.addedRules.isEmpty())
            return own;
        // Has to be worked out before the loop below moves the profile's lines away.
        const std::optional<QString> target = matchTargetFor(own);
        // Room for both lists at once: 3 added rules and 200 of the profile reserve 203 places.
        out.get_ref<Json::array_t &>().reserve(size_t(_s.addedRules.size()) + own.size());
        for (const Rule &rule : _s.addedRules) {
            // A target of MATCH, in any letter case, is a placeholder: with the target "Proxy" the
            // rule is written with "Proxy" in its place. If no target was found, the rule goes out
            // unchanged.
            if (target && targetsMatch(rule))
                out.push_back(utf8(rule.copyWith([&](Rule &r) { r.ruleTarget = *target; }).rawValue()));
            else
                out.push_back(utf8(rule.rawValue()));
        }
        for (Json &line : own)
            out.push_back(std::move(line));
        return out;
    }

    static bool targetsMatch(const Rule &rule)
    {
        return rule.ruleTarget && rule.ruleTarget->compare(QLatin1String("MATCH"), Qt::CaseInsensitive) == 0;
    }

    // The user's choice; else, when an added rule needs one, the target of
    // the profile's last MATCH rule that has one.
    std::optional<QString> matchTargetFor(const Json &own) const
    {
        // A choice of blanks only counts as no choice.
        const QString chosen = _s.matchTarget.value_or(QString()).trimmed();
        if (!chosen.isEmpty())
            return chosen;
        // Spares the search through the profile's rules when no added rule would use its result.
        if (std::none_of(_s.addedRules.cbegin(), _s.addedRules.cend(), &targetsMatch))
            return std::nullopt;
        for (auto it = own.crbegin(); it != own.crend(); ++it) {
            // The items are known to be texts, since `finalRules` got them through
            // `requireTextList`.
            const QString line = QString::fromStdString(it->get<std::string>());
            // Compares just the type first, so only candidate lines are parsed in full. Going
            // backwards, "MATCH,Proxy" gives "Proxy", and a MATCH line without a target is passed
            // over for an earlier one.
            if (ruleTypeText(line) != QLatin1String("MATCH"))
                continue;
            const Rule rule = Rule::parse(line, 0);
            if (rule.ruleAction == RuleAction::MATCH && rule.ruleTarget && !rule.ruleTarget->isEmpty())
                return rule.ruleTarget;
        }
        return std::nullopt;
    }

    // Must stay declared before the two references, because members are initialised in declaration
    // order and both bind to parts of it.
    MakeRealProfileState _s;
    Json &_m;
    const PatchClashConfig &_patch;
    // Filled by `confineProviders` and moved into the result at the end of `build`.
    QList<ProviderFileMove> _moves;
};

} // namespace config_builder_detail

RealProfile makeRealProfile(MakeRealProfileState state)
{
    return config_builder_detail::Builder(std::move(state)).build();
}

QCoro::Task<RealProfile> makeRealProfileTask(MakeRealProfileState state)
{
    co_return co_await runBackgroundJob(&makeRealProfile, std::move(state));
}
