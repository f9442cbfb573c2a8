/*
 * Turns the bytes of a YAML profile into the records of a custom profile, fitted to what the app
 * already holds. The entry point checks the document, settles the labels of the providers, then
 * the names of proxies and groups, and only then reads groups, rules and overrides, because these
 * refer to the others by name. The early steps hand on maps from the name in the file to the final
 * one, and the later steps look their references up there. An entry that fails to decode ends the
 * whole import with a `CustomImportException`.
 */
#include "app/providers/state/custom_import.h"

#include "app/foundation/text/common_print.h"
#include "app/foundation/text/text_helpers.h"
#include "app/foundation/codec/yaml_loader.h"
#include "app/foundation/codec/yaml_writer.h"
#include "app/common/tasks/background_tasks.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/models/clash_config/name_references.h"
#include "app/models/clash_config/section_override.h"
#include "app/models/clash_config/rule_parser.h"
#include "app/foundation/records/json_value.h"
#include "app/foundation/records/record_json.h"
#include "app/providers/state/proxy_names.h"

#include <nlohmann/json.hpp>

#include <QByteArrayView>
#include <QHash>
#include <QSet>

REC_INSTANTIATE(CustomImportSource);
REC_INSTANTIATE(CustomImportApp);
REC_INSTANTIATE(CustomImportArgs);
REC_INSTANTIATE(CustomImportProvider);
REC_INSTANTIATE(CustomProfileImport);

// The base class is built before the members, so the message is made while `key` and `detail`
// still hold their text, and the moves come after. All three values go through one `arg` call, so
// a "%1" inside a key taken from the file is not mistaken for a placeholder.
CustomImportException::CustomImportException(CustomImportIssue issue, QString key, QString detail)
    : std::runtime_error(QStringLiteral("CustomImportException(%1, %2, %3)")
                             .arg(enumName(issue), key, detail)
                             .toStdString())
    , _issue(issue)
    , _key(std::move(key))
    , _detail(std::move(detail))
{
}

QString CustomImportException::toString() const
{
    return QString::fromStdString(what());
}

namespace custom_import_detail {

using Renames = QHash<QString, QString>;

// A document passes as a profile when its top level holds at least one of these keys. Only
// presence is tested, so a key with a null value counts too.
const char *const sectionKeys[] = {"proxies", "proxy-groups", "proxy-providers", "rule-providers",
                                   "rules",   "dns",          "ntp",             "sniffer"};

// The attribute lets `readDocument` end on this call without a return value. Key and detail stay
// empty because the fault belongs to the document as a whole, not to an entry.
[[noreturn]] void failUnreadable()
{
    throw CustomImportException(CustomImportIssue::unreadable, {}, {});
}

QString keyText(const std::string &key)
{
    return QString::fromStdString(key);
}

// A scalar as text; the empty text for null, anything else in its text form.
QString textOrEmpty(const Json &value)
{
    return value.is_null() ? QString() : rec::textOf(value);
}

// Looks a key up without throwing: a missing key, a null value and a `map` that is no map all read
// as null, so lookups can be chained. The result refers into `map` or to one shared null, so `map`
// must outlive it and must not be a temporary.
const Json &valueUnder(const Json &map, const char *key)
{
    static const Json none;
    if (!map.is_object())
        return none;
    const auto it = map.find(key);
    return it == map.end() ? none : *it;
}

// Works on its own copy, so the document stays as read. `map` has to be a map, since erasing by
// key throws for other types; a key that is not there is no error.
Json without(Json map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        map.erase(key);
    return map;
}

// The map entries of a list; anything else counts as an empty list.
QList<const Json *> mapEntries(const Json &list)
{
    // The results point into `list` and hold only as long as it is neither changed nor destroyed.
    QList<const Json *> out;
    if (!list.is_array())
        return out;
    for (const Json &item : list) {
        if (item.is_object())
            out.append(&item);
    }
    return out;
}

// Runs one reading step; any failure names the entry it belongs to.
template <class F>
auto decodeEntry(const QString &key, F &&step)
{
    try {
        return step();
    } catch (const std::exception &error) {
        // The type of the error ends here: only its compact text travels on, as the detail.
        throw CustomImportException(CustomImportIssue::entry, key, compactError(error));
    }
}

// The keys' non-text, non-null values turned into text.
Json stringified(Json map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const auto it = map.find(key);
        // An unquoted `filter: 123` arrives as a number and becomes "123". Null stays null, so an
        // unset value does not turn into an empty text.
        if (it != map.end() && !it->is_null() && !it->is_string())
            *it = rec::textOf(*it).toStdString();
    }
    return map;
}

// The comparison form: numbers as their text, so a port written as 443 and
// one written as "443" are the same; booleans stay booleans.
Json weaklyTyped(const Json &value)
{
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            out[it.key()] = weaklyTyped(it.value());
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json &item : value)
            out.push_back(weaklyTyped(item));
        return out;
    }
    if (value.is_number())
        return rec::textOf(value).toStdString();
    return value;
}

// What tells a proxy apart from another of the same server: name, type,
// server, port and the credentials of its type. None without a server or
// for a type without credentials.
std::optional<JsonValue> identityOf(const Json &definition)
{
    const CustomProxy proxy{.definition = JsonMap(definition)};
    const std::optional<QString> server = proxy.server();
    if (!server || server->isEmpty())
        return std::nullopt;
    const QList<ProxyField> credentials = proxy.credentials();
    if (credentials.isEmpty())
        return std::nullopt;
    // An array instead of one joined text, so that values containing a separator cannot run
    // together into the same identity.
    Json identity = Json::array();
    identity.push_back(proxy.name().toStdString());
    identity.push_back(proxy.type().toStdString());
    identity.push_back(server->toStdString());
    const std::optional<qint64> port = proxy.port();
    identity.push_back(port ? Json(*port) : Json());
    for (const ProxyField field : credentials) {
        const Json value = proxy.valueOf(field);
        // Credentials are compared as text, so a password written as 123 matches one written as
        // "123". One that is not set stays null and differs from an empty one.
        identity.push_back(value.is_null() ? Json() : Json(rec::textOf(value).toStdString()));
    }
    return JsonValue(std::move(identity));
}

// The outcome for one provider section. The labels cover every usable entry, also those that
// resolve to a provider already known, while the records cover only the ones to be added.
struct ProvidersRead
{
    QList<CustomImportProvider> records;
    // Provider name as written in the file to its label.
    Renames labels;
};

// Decides for each entry whether the app or an earlier entry already has its provider, and gives
// it a new label otherwise. `itemKey` is the key under which an inline payload is written out.
// Without `allowSecret` the secret stays empty, so the URL alone decides.
ProvidersRead importProviders(const Json &section, const OrderedSet<QString> &knownLabels, const char *itemKey,
                              bool allowSecret, const OrderedMap<CustomImportSource, QString> &knownSources)
{
    QSet<QString> taken(knownLabels.begin(), knownLabels.end());
    QHash<CustomImportSource, QString> sources;
    QHash<QString, QString> urlLabels;
    knownSources.forEach([&](const CustomImportSource &source, const QString &label) {
        sources.insert(source, label);
        // Several sources may share a URL and differ in their secret; the first one met lends its
        // label to the bare URL.
        if (!urlLabels.contains(source.url))
            urlLabels.insert(source.url, label);
    });

    ProvidersRead out;
    if (!section.is_object())
        return out;
    for (auto it = section.begin(); it != section.end(); ++it) {
        const QString written = keyText(it.key());
        const QString name = written.trimmed();
        const Json &value = it.value();
        // A skipped entry gets no label, so references to it keep the name written in the file.
        if (!value.is_object() || name.isEmpty())
            continue;
        const QString type = textOrEmpty(valueUnder(value, "type"));
        const QString url = type == u"http" ? textOrEmpty(valueUnder(value, "url")).trimmed() : QString();
        const QString secret = allowSecret && !url.isEmpty()
                                   ? textOrEmpty(valueUnder(value, "age-secret-key")).trimmed()
                                   : QString();
        const CustomImportSource source{.ageSecretKey = secret, .url = url};

        std::optional<QString> reused;
        // An entry with a secret is reused only when URL and secret both match, one without needs
        // the URL alone. If URL U with secret S is known as "home", the entries {U, S} and {U}
        // both become "home", while {U, T} gets a record of its own.
        if (!url.isEmpty()) {
            if (!secret.isEmpty() && sources.contains(source))
                reused = sources.value(source);
            else if (secret.isEmpty() && urlLabels.contains(url))
                reused = urlLabels.value(url);
        }
        if (reused) {
            out.labels.insert(written, *reused);
            continue;
        }

        // The label is claimed at once, so the keys "a" and " a", which trim to the same name, end
        // up with two labels. Each is stored under its key as written, the form that references in
        // the file use.
        const QString label = uniqueLabelFor(name, name, [&](const QString &l) { return taken.contains(l); });
        taken.insert(label);
        if (!url.isEmpty()) {
            sources.insert(source, label);
            if (!urlLabels.contains(url))
                urlLabels.insert(url, label);
        }
        const Json &payload = valueUnder(value, "payload");
        QString content;
        // Only an inline provider with a list carries its items along, as YAML under the single
        // key `itemKey`. Others are recorded with empty content, even when they have no URL
        // either.
        if (type == u"inline" && payload.is_array()) {
            Json items = Json::object();
            items[itemKey] = payload;
            content = writeYaml(items);
        }
        out.records.append(
            CustomImportProvider{.ageSecretKey = secret, .content = content, .label = label, .url = url});
        out.labels.insert(written, label);
    }
    return out;
}

ProxyProviderOptions proxyProviderOptions(const QString &name, const Json &provider)
{
    Json options = Json::object();
    const Json &healthCheck = valueUnder(provider, "health-check");
    // Only a literal `true` counts: a health check that is off or lacks `enable` is left out
    // together with its other settings.
    if (valueUnder(healthCheck, "enable") == Json(true))
        options["health-check"] = stringified(healthCheck, {"url", "expected-status"});
    for (const char *key : {"filter", "exclude-filter"}) {
        const Json &filter = valueUnder(provider, key);
        if (!filter.is_null())
            options[key] = textOrEmpty(filter).toStdString();
    }
    const Json &forced = valueUnder(provider, "override");
    // A value that is no map goes on unchanged, which leaves it to the decoding below to judge it.
    if (!forced.is_null())
        options["override"] = forced.is_object()
                                  ? stringified(forced, {"additional-prefix", "additional-suffix", "ip-version"})
                                  : forced;
    return decodeEntry(name, [&] { return ProxyProviderOptions::fromJson(options); });
}

OrderedMap<QString, ProxyProviderOptions> proxyProvidersOptions(const Json &section, const Renames &labels)
{
    OrderedMap<QString, ProxyProviderOptions> out;
    if (!section.is_object())
        return out;
    for (auto it = section.begin(); it != section.end(); ++it) {
        const QString name = keyText(it.key());
        // An entry without a label was skipped by `importProviders`, so its options would belong
        // to nothing. The lookup takes the untrimmed key because the labels are stored under it.
        const auto label = labels.constFind(name);
        if (label == labels.cend() || !it->is_object())
            continue;
        const ProxyProviderOptions options = proxyProviderOptions(name, *it);
        // Options equal to the defaults are left out, so the result names only the providers that
        // have some of their own.
        if (!(options == ProxyProviderOptions{}))
            out.insert(*label, options);
    }
    return out;
}

// The names of proxies and groups are settled together, as groups, rules and dialers refer to both
// through the same kind of name.
struct ProxiesRead
{
    // Definitions to add, without their `dialer-proxy`; a proxy matched to an existing one is not
    // among them.
    QList<JsonMap> added;
    // Final proxy name to the final name of its dialer, also for proxies matched to existing ones.
    OrderedMap<QString, QString> dialers;
    // The final name of each group of the file, by position.
    QStringList groupNames;
    // File name to final name; the first proxy of a name wins.
    Renames renames;
};

QString nameOf(const Json &map)
{
    return textOrEmpty(valueUnder(map, "name"));
}

// Works in a fixed order: index the existing proxies, collect the names the file may keep, name
// the proxies, name the groups, and resolve the dialers last. Proxies come before groups, so when
// both are called "X" and the name is free, the proxy keeps it, the group gets another, and
// references to "X" mean the proxy.
ProxiesRead importProxies(const QList<const Json *> &proxies, const QList<JsonMap> &existing,
                          const OrderedSet<QString> &otherGroupNames, const QList<const Json *> &groups)
{
    QHash<JsonValue, QString> existingForms;
    QSet<JsonValue> existingIdentities;
    QSet<QString> existingNames;
    for (const JsonMap &definition : existing) {
        const QString name = nameOf(definition.json());
        existingNames.insert(name);
        if (name.isEmpty())
            continue;
        // Name and dialer are left out of the form, so the same server under another name is
        // recognised. The file's proxies are reduced in the same way below; the two reductions
        // have to stay alike or nothing would match.
        const JsonValue form(weaklyTyped(without(definition.json(), {"name", "dialer-proxy"})));
        if (!existingForms.contains(form))
            existingForms.insert(form, name);
        if (std::optional<JsonValue> identity = identityOf(definition.json()))
            existingIdentities.insert(*identity);
    }

    const QSet<QString> groupNames(otherGroupNames.begin(), otherGroupNames.end());
    // The names that entries of the file may keep. A proxy must avoid existing proxies and the
    // groups of `otherGroupNames`, while a group has to avoid only existing proxies and may share
    // its name with one of those groups.
    QSet<QString> keepable;
    for (const Json *proxy : proxies) {
        const QString name = nameOf(*proxy);
        if (!existingNames.contains(name) && !groupNames.contains(name))
            keepable.insert(name);
    }
    for (const Json *group : groups) {
        const QString name = nameOf(*group);
        if (!existingNames.contains(name))
            keepable.insert(name);
    }
    const QStringList &builtIn = builtInProxyNames();
    QSet<QString> taken(builtIn.cbegin(), builtIn.cend());
    // The keepable names go in before any name is given out. Otherwise a replacement made for an
    // early entry could take the name that a later entry is entitled to keep.
    taken.unite(existingNames).unite(groupNames).unite(keepable);
    QSet<QString> claimed;
    // A proxy never keeps a reserved name or another profile's group name,
    // also when a file group of that name made it keepable: custom proxies
    // are shared by all profiles. A group may keep one ("GLOBAL").
    const auto newName = [&](const QString &name, bool proxy) {
        const bool clashes = proxy && (builtIn.contains(name) || groupNames.contains(name));
        // The first entry of a name keeps it and a second one of the same name goes on to
        // `freeProxyName`; `claimed` is what tells them apart.
        if (!clashes && keepable.contains(name) && !claimed.contains(name)) {
            claimed.insert(name);
            return name;
        }
        return freeProxyName(name, taken);
    };

    ProxiesRead out;
    QStringList finalNames;
    for (const Json *proxy : proxies) {
        const QString name = nameOf(*proxy);
        Json definition = without(*proxy, {"dialer-proxy"});
        const JsonValue form(weaklyTyped(without(definition, {"name"})));
        QString finalName;
        // A file proxy "B" that equals the existing "A" in all but the name adds nothing: it
        // becomes "A", and references to "B" follow through the renames.
        if (const auto same = existingForms.constFind(form); same != existingForms.cend()) {
            finalName = *same;
        } else if (const std::optional<JsonValue> identity = identityOf(definition);
                   identity && existingIdentities.contains(*identity)) {
            // The name is part of the identity, so the existing proxy found here bears this very
            // name. Its stored definition stays in force, and settings that differ in the file are
            // not taken over.
            finalName = name;
        } else {
            finalName = newName(name, true);
            definition["name"] = finalName.toStdString();
            out.added.append(JsonMap(std::move(definition)));
        }
        // Kept by position because names may repeat: the renames know only the first "X", while
        // the dialer loop needs the final name of each one.
        finalNames.append(finalName);
        if (!out.renames.contains(name))
            out.renames.insert(name, finalName);
    }

    for (const Json *group : groups) {
        const QString name = nameOf(*group);
        const QString finalName = newName(name, false);
        if (!out.renames.contains(name))
            out.renames.insert(name, finalName);
        out.groupNames.append(finalName);
    }

    // Runs after proxies and groups are named, since a dialer may be either, and may stand later
    // in the file than the proxy that uses it.
    for (qsizetype i = 0; i < proxies.size(); ++i) {
        const Json &dialer = valueUnder(*proxies.at(i), "dialer-proxy");
        if (!dialer.is_string() || dialer.get_ref<const std::string &>().empty())
            continue;
        const QString written = rec::textOf(dialer);
        // A name the file does not define, such as a built-in one, has no rename and stays as
        // written.
        out.dialers.insert(finalNames.at(i), out.renames.value(written, written));
    }
    return out;
}

// Each entry as text through the renames, the first of each result kept.
Json renamedList(const Json &list, const Renames &renames)
{
    Json out = Json::array();
    if (!list.is_array())
        return out;
    QSet<QString> seen;
    for (const Json &item : list) {
        const QString written = textOrEmpty(item);
        const QString name = renames.value(written, written);
        // Compared after renaming: the list A, B with B renamed to A gives just A, as two entries
        // that became the same proxy must not be listed twice.
        if (!seen.contains(name)) {
            seen.insert(name);
            out.push_back(name.toStdString());
        }
    }
    return out;
}

// Rewrites the group's map step by step and decodes it at the end, so that every name in the
// record is already a final one.
ProxyGroup importGroup(const Json &map, const QString &finalName, const Renames &proxyRenames,
                       const Renames &providerRenames)
{
    // A true `include-all` is narrowed to `include-all-proxies`, and `include-all-providers` is
    // dropped, so providers are used only where `use` lists them. The test reads `map` because the
    // copy has lost the key by then.
    Json group = without(map, {"include-all", "include-all-providers"});
    if (valueUnder(map, "include-all") == Json(true))
        group["include-all-proxies"] = true;
    group["id"] = 0;
    group["name"] = finalName.toStdString();
    if (group.contains("proxies"))
        group["proxies"] = renamedList(group["proxies"], proxyRenames);
    if (group.contains("use"))
        group["use"] = renamedList(group["use"], providerRenames);
    if (group.contains("use-position")) {
        // Stays null when no positions can be read, and that null then replaces what the file had.
        Json positions;
        if (const std::optional<UsePosition> read = usePositionOf(group["use-position"], providerRenames)) {
            positions = Json::object();
            read->forEach([&](const QString &name, qint64 at) { positions[name.toStdString()] = at; });
        }
        group["use-position"] = positions;
    }
    if (const Json &selected = valueUnder(group, "default-selected"); !selected.is_null()) {
        const QString written = rec::textOf(selected);
        group["default-selected"] = proxyRenames.value(written, written).toStdString();
    }
    // Comes after the renames, so the values they wrote pass through as text, and plain numbers
    // such as `filter: 123` are turned before decoding.
    group = stringified(std::move(group), {"name", "url", "filter", "exclude-filter", "exclude-type",
                                           "expected-status", "hash-key", "default-selected", "empty-fallback",
                                           "icon"});
    // An error carries the group's name as the file has it, not the final one, so the user can
    // find the entry.
    ProxyGroup read = decodeEntry(nameOf(map), [&] { return ProxyGroup::fromJson(group); });
    read.usePosition = read.effectiveUsePosition();
    return read;
}

Rule importRule(const QString &line, const Renames &proxyRenames, const Renames &ruleSetRenames)
{
    // The stored rule reaches the core as its written line: a line that
    // would be written as another rule is refused, never changed.
    if (const std::optional<RuleLineFault> fault = ruleLineFault(line)) {
        // A fault in the type is reported apart from the other faults; in both cases the whole
        // line serves as the key.
        const bool typeFault = fault == RuleLineFault::missingType || fault == RuleLineFault::unknownType;
        throw CustomImportException(typeFault ? CustomImportIssue::ruleType : CustomImportIssue::ruleText, line, {});
    }
    Rule rule = RuleReferences::renamedRuleSets(Rule::parse(line, 0), ruleSetRenames);
    // Only a target that the file itself defines is in the map, so a rule pointing to a name such
    // as DIRECT keeps it unless the file has an entry of that name.
    if (rule.ruleTarget) {
        if (const auto renamed = proxyRenames.constFind(*rule.ruleTarget); renamed != proxyRenames.cend())
            rule.ruleTarget = *renamed;
    }
    return rule;
}

// The section reduced to the override keys: top-level keys by their text,
// nested ones inside a map under their parent, each child matched by its
// dotted text (the child upper-cased with `upperChildren`).
template <OverrideKey E>
Json knownKeys(const Json &section, bool upperChildren = false)
{
    // Two lookups built from the enum: the texts of all keys, and the keys that have others nested
    // under them. `section` has to be a map, which both callers test first.
    QSet<QString> texts;
    QSet<QString> parents;
    for (const E key : enumValues<E>()) {
        texts.insert(yamlKey(key));
        if (const std::optional<QString> p = parent(key))
            parents.insert(*p);
    }
    Json out = Json::object();
    for (auto it = section.begin(); it != section.end(); ++it) {
        const QString key = keyText(it.key());
        // The test for a parent goes first, so a parent key whose value is no map is dropped even
        // if its own text is known.
        if (parents.contains(key)) {
            if (!it->is_object())
                continue;
            Json children = Json::object();
            for (auto child = it->begin(); child != it->end(); ++child) {
                const QString childKey = keyText(child.key());
                // With `upperChildren`, a child `tls` under `sniff` is looked up as `sniff.TLS`.
                // Only the lookup uses capitals: the result keeps the spelling of the file.
                if (texts.contains(key + u'.' + (upperChildren ? childKey.toUpper() : childKey)))
                    children[child.key()] = child.value();
            }
            out[it.key()] = std::move(children);
        } else if (texts.contains(key)) {
            out[it.key()] = it.value();
        }
    }
    return out;
}

// Leaves out names that stay the same: A to A and B to C gives just B to C. An empty result lets
// `importOverrides` skip the renaming altogether.
Renames changing(const Renames &renames)
{
    RenameMap out;
    for (auto it = renames.cbegin(); it != renames.cend(); ++it) {
        if (it.key() != it.value())
            out.insert(it.key(), it.value());
    }
    return out;
}

// The section of the document applied over `defaults` through its override
// text, reduced to its override keys first; none when it is not a map.
template <OverrideKey E, class Section>
auto overriddenSection(const Json &document, const char *key, const QString &label, const Section &defaults,
                       bool upperChildren = false) -> std::optional<decltype(applyOverrideYaml(defaults, QString()))>
{
    const Json &section = valueUnder(document, key);
    if (!section.is_object())
        return std::nullopt;
    // Reduced before it is decoded, so a malformed value under a key that cannot be overridden
    // does not fail the import.
    const QString text = writeYaml(knownKeys<E>(section, upperChildren));
    return decodeEntry(label, [&] { return applyOverrideYaml(defaults, text); });
}

// Begins with default overrides and replaces only the sections the document has as maps; a missing
// one keeps its defaults and an empty set of override keys.
ProfileOverrides importOverrides(const Json &document, const Renames &proxyRenames,
                                 const OrderedMap<QString, ProxyProviderOptions> &providerOptions,
                                 const Renames &ruleSetRenames)
{
    ProfileOverrides overrides;
    overrides.proxyProviders = providerOptions;

    if (const auto read = overriddenSection<DnsOverrideKey>(document, "dns", QStringLiteral("DNS"), overrides.dns)) {
        overrides.dns = read->dns;
        overrides.dnsOverrideKeys = read->keys;
    }
    if (const auto read = overriddenSection<NtpOverrideKey>(document, "ntp", QStringLiteral("NTP"), overrides.ntp)) {
        overrides.ntp = read->ntp;
        overrides.ntpOverrideKeys = read->keys;
    }
    if (const auto read = overriddenSection<SnifferOverrideKey>(document, "sniffer", QStringLiteral("Sniffer"),
                                                                overrides.sniffer, true)) {
        overrides.sniffer = read->sniffer;
        overrides.snifferOverrideKeys = read->keys;
    }
    // This section is decoded directly, not through override text, so its keys are collected here:
    // presence in the reduced map marks a key as overridden, even when its value equals the
    // default.
    if (const Json &tun = valueUnder(document, "tun"); tun.is_object()) {
        const Json reduced = knownKeys<TunOverrideKey>(tun);
        overrides.tun = decodeEntry(QStringLiteral("TUN"), [&] { return ProfileTun::fromJson(reduced); });
        for (const TunOverrideKey key : enumValues<TunOverrideKey>()) {
            if (reduced.contains(yamlKey(key).toStdString()))
                overrides.tunOverrideKeys.insert(key);
        }
    }

    // Comes after all sections are in place, as the renaming runs over the whole record; a section
    // filled in later would keep the names of the file.
    if (const Renames renames = changing(proxyRenames); !renames.isEmpty())
        overrides = ProfileOverridesReferences::renamedProxies(overrides, renames);
    if (const Renames renames = changing(ruleSetRenames); !renames.isEmpty())
        overrides = ProfileOverridesReferences::renamedRuleSets(overrides, renames);
    return overrides;
}

Json readDocument(const QByteArray &bytes)
{
    // Size and encoding are tested before the parser sees the bytes. A file of exactly
    // `customImportMaxBytes` is still accepted.
    if (bytes.size() > customImportMaxBytes || !QByteArrayView(bytes).isValidUtf8())
        failUnreadable();
    Json document;
    try {
        document = loadPlainYamlUtf8(bytes);
    } catch (const YamlException &) {
        failUnreadable();
    }
    if (!document.is_object())
        failUnreadable();
    for (const char *key : sectionKeys) {
        if (document.contains(key))
            return document;
    }
    // A well-formed map with none of the section keys ends here, so an unrelated YAML file is
    // refused and not read as an empty profile.
    failUnreadable();
}

} // namespace custom_import_detail

using namespace custom_import_detail;

CustomProfileImport readCustomProfileImport(const CustomImportArgs &args)
{
    const Json document = readDocument(args.bytes);
    const CustomImportApp &app = args.app;

    // Both provider sections come first, since groups need the labels of the proxy providers and
    // rules those of the rule providers. Only proxy providers may carry a secret.
    ProvidersRead proxyProviders = importProviders(valueUnder(document, "proxy-providers"), app.profileLabels,
                                                   "proxies", true, app.profileSources);
    ProvidersRead ruleProviders = importProviders(valueUnder(document, "rule-providers"), app.ruleProviderLabels,
                                                  "payload", false, app.ruleProviderSources);

    // The pointers lead into `document`, which is const and lives to the end of the call.
    // `importProxies` gets the same list, so its `groupNames` match the groups by position in the
    // loop below.
    const QList<const Json *> groupMaps = mapEntries(valueUnder(document, "proxy-groups"));
    ProxiesRead proxies = importProxies(mapEntries(valueUnder(document, "proxies")), app.proxies, app.groupNames,
                                        groupMaps);

    CustomProfileImport out;
    for (qsizetype i = 0; i < groupMaps.size(); ++i)
        out.groups.append(
            importGroup(*groupMaps.at(i), proxies.groupNames.at(i), proxies.renames, proxyProviders.labels));

    if (const Json &rules = valueUnder(document, "rules"); rules.is_array()) {
        out.rules.reserve(qsizetype(rules.size()));
        // One refused line ends the whole import; no rule is dropped silently.
        for (const Json &line : rules)
            out.rules.append(importRule(textOrEmpty(line), proxies.renames, ruleProviders.labels));
    }

    const OrderedMap<QString, ProxyProviderOptions> options =
        proxyProvidersOptions(valueUnder(document, "proxy-providers"), proxyProviders.labels);
    out.overrides = importOverrides(document, proxies.renames, options, ruleProviders.labels);

    // The records are moved out last, when nothing reads the intermediate results any more.
    out.proxyProviders = std::move(proxyProviders.records);
    out.ruleProviders = std::move(ruleProviders.records);
    out.proxies = std::move(proxies.added);
    out.dialers = std::move(proxies.dialers);
    return out;
}

// Not a coroutine itself: it moves `args` into the job and returns the job's task. The function
// given to the job captures nothing, so all its input comes from those arguments.
QCoro::Task<CustomProfileImport> readCustomProfileImportTask(CustomImportArgs args)
{
    return runBackgroundJob([](const CustomImportArgs &copied) { return readCustomProfileImport(copied); },
                            std::move(args));
}
