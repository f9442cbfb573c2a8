/*
 * Writes chosen settings of a configuration section as a small map, and reads such a map from YAML
 * back into a section. Both directions work on a view, the section's JSON form, which dnsView()
 * and snifferView() reshape to match what the user edits. overrideMap() copies the chosen keys out
 * of a view; applyOverride() puts the named values into one, and fromJson() then builds the new
 * section. The key enums drive both ways through yamlKey(), field() and parent(), so a key's names
 * must agree between them.
 */
#include "app/models/clash_config/section_override.h"

#include "app/foundation/base/message_exception.h"
#include "app/foundation/codec/yaml_loader.h"
#include "app/foundation/codec/yaml_writer.h"
#include "app/foundation/records/record_json.h"

namespace section_override_detail {

// Maps from a pattern to servers, split into lists in the view and joined to text again before
// Dns::fromJson().
constexpr const char *policyKeys[] = {"nameserver-policy", "proxy-server-nameserver-policy"};

// Null, false and 0 do not count as empty. A chosen key that the view lacks is therefore written
// as null, not left out.
bool isEmptySetting(const Json &setting)
{
    return (setting.is_string() && setting.get_ref<const std::string &>().empty())
        || (setting.is_array() && setting.empty()) || (setting.is_object() && setting.empty());
}

// The entry under `name` in `map`, or null.
Json entryOf(const Json &map, const std::string &name)
{
    // Giving null for anything but a map lets lookups be nested: with the parent missing, the
    // inner lookup gives null too.
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(name);
    return it == map.end() ? Json() : *it;
}

template <OverrideKey E>
Json overrideMap(const Json &view, const OrderedSet<E> &keys, const OrderedSet<E> &keepEmpty = {})
{
    Json out = Json::object();
    // Walking the enum instead of `keys` makes the result independent of the order in which keys
    // were chosen.
    for (const E key : enumValues<E>()) {
        if (!keys.contains(key))
            continue;
        const std::optional<QString> parentKey = parent(key);
        // A nested key goes by its bare field name, because its parent's name is already the
        // enclosing map.
        const std::string name = (parentKey ? field(key) : yamlKey(key)).toStdString();
        const Json setting = parentKey ? entryOf(entryOf(view, parentKey->toStdString()), name) : entryOf(view, name);
        if (isEmptySetting(setting) && !keepEmpty.contains(key))
            continue;
        // A nested map is created with its first key, and stands there.
        if (parentKey)
            out[parentKey->toStdString()][name] = setting;
        else
            out[name] = setting;
    }
    return out;
}

using NormalizeField = QString (*)(const QString &);

// Takes the settings named by `text` into `view` and gives the keys named;
// none when the text holds no value. A failure leaves `view` partly changed:
// callers pass a fresh view and drop it.
template <OverrideKey E>
std::optional<OrderedSet<E>> applyOverride(const QString &text, Json &view, const QString &label,
                                           NormalizeField normalizeField = nullptr)
{
    // Nothing here catches a YamlException, so text that is not YAML fails in the caller.
    const Json parsed = loadPlainYaml(text);
    // Blank text ends here and callers return their section as it was. An empty map "{}" goes on
    // and gives an empty key set.
    if (parsed.is_null())
        return std::nullopt;
    if (!parsed.is_object())
        throw MessageException(QStringLiteral("The override must be a map of ") + label + QStringLiteral(" keys"));

    // Working copies of the nested maps, filled from the view first. Naming one inner key thus
    // changes that entry and keeps its siblings.
    Json parents = Json::object();
    for (const E key : enumValues<E>()) {
        if (const auto parentKey = parent(key)) {
            const std::string name = parentKey->toStdString();
            if (!parents.contains(name)) {
                const Json held = entryOf(view, name);
                parents[name] = held.is_object() ? held : Json::object();
            }
        }
    }

    OrderedSet<E> keys;
    const auto take = [&](const QString &name, const Json &value) {
        // Nested keys arrive as "parent.inner", so one lookup serves both levels and an unknown
        // name at either level is refused.
        const std::optional<E> key = overrideKeyFromYaml<E>(name);
        if (!key)
            throw MessageException(QStringLiteral("Unknown ") + label + QStringLiteral(" key: ") + name);
        keys.insert(*key);
        if (const auto parentKey = parent(*key))
            parents[parentKey->toStdString()][field(*key).toStdString()] = value;
        else
            view[name.toStdString()] = value;
    };
    for (const auto &[name, value] : parsed.items()) {
        const QString entryName = QString::fromStdString(name);
        if (!parents.contains(name)) {
            take(entryName, value);
            continue;
        }
        // A parent given as null or as a list is refused, while an empty map passes and changes
        // nothing.
        if (!value.is_object())
            throw MessageException(entryName + QStringLiteral(" must be a map"));
        for (const auto &[inner, innerValue] : value.items()) {
            QString innerName = QString::fromStdString(inner);
            // Inner names that become equal here, such as "tls" and "TLS" under upperCase(), are
            // one key, and the value visited last stays.
            if (normalizeField)
                innerName = normalizeField(innerName);
            take(entryName + u'.' + innerName, innerValue);
        }
    }
    // The copies go back only now, after take() has filled them; until then the view still holds
    // the old nested maps.
    for (const auto &[name, working] : parents.items())
        view[name] = working;
    return keys;
}

// A policy value naming several servers (split at runs of commas, blanks and
// semicolons) becomes the list of them; any other value stays as it is.
Json splitPolicyServers(const Json &policy)
{
    if (!policy.is_object())
        return policy;
    Json out = Json::object();
    for (const auto &[pattern, servers] : policy.items()) {
        if (!servers.is_string()) {
            out[pattern] = servers;
            continue;
        }
        // Empty parts are never added, so "a, b;c" gives "a", "b" and "c" without gaps.
        Json parts = Json::array();
        std::string part;
        for (const char c : servers.get_ref<const std::string &>()) {
            if (c == ',' || c == ' ' || c == ';') {
                if (!part.empty())
                    parts.push_back(std::move(part));
                // A moved-from string has an unspecified value, so it must be cleared before the
                // next part is collected.
                part.clear();
            } else {
                part += c;
            }
        }
        // The last server has no separator after it and is added here.
        if (!part.empty())
            parts.push_back(std::move(part));
        // With fewer than two parts the original text is kept, so a single server stays plain text
        // instead of a list of one.
        out[pattern] = parts.size() >= 2 ? parts : servers;
    }
    return out;
}

// The inverse for the section's reader: every value becomes one text, a list
// joined with ", ".
Json joinPolicyServers(const Json &policy)
{
    if (!policy.is_object())
        return policy;
    Json out = Json::object();
    for (const auto &[pattern, servers] : policy.items()) {
        if (!servers.is_array()) {
            out[pattern] = yamlPlainText(servers);
            continue;
        }
        std::string joined;
        bool first = true;
        // The list "a", "b" becomes "a, b", which splitPolicyServers() can take apart again.
        for (const Json &server : servers) {
            if (!first)
                joined += ", ";
            first = false;
            joined += yamlPlainText(server);
        }
        out[pattern] = joined;
    }
    return out;
}

Json dnsView(const Dns &dns)
{
    Json view = dns.toJson();
    // Indexing a missing name creates it as null, which splitPolicyServers() returns unchanged.
    for (const char *name : policyKeys)
        view[name] = splitPolicyServers(view[name]);
    return view;
}

Json snifferView(const Sniffer &sniffer)
{
    Json view = sniffer.toJson();
    Json sniff = Json::object();
    // The map is rebuilt from the known keys: one without an entry in the section shows default
    // settings, and an entry without a key is not carried over.
    for (const SnifferOverrideKey key : enumValues<SnifferOverrideKey>()) {
        if (parent(key))
            sniff[field(key).toStdString()] = sniffOf(sniffer, key).toJson();
    }
    view["sniff"] = std::move(sniff);
    return view;
}

QString upperCase(const QString &text)
{
    return text.toUpper();
}

} // namespace section_override_detail

using namespace section_override_detail;

Json overrideJson(const Dns &dns, const OrderedSet<DnsOverrideKey> &keys, bool keepEmpty)
{
    OrderedSet<DnsOverrideKey> kept;
    if (keepEmpty) {
        kept = keys;
        // An empty nameserver list is left out even when other empty settings are kept.
        kept.remove(DnsOverrideKey::nameserver);
    }
    return overrideMap(dnsView(dns), keys, kept);
}

QString overrideYaml(const Dns &dns, const OrderedSet<DnsOverrideKey> &keys)
{
    return writeYaml(overrideJson(dns, keys));
}

DnsOverrideInput applyOverrideYaml(const Dns &dns, const QString &text)
{
    // The view is a local copy, so an exception from applyOverride() leaves `dns` untouched.
    Json view = dnsView(dns);
    const auto keys = applyOverride<DnsOverrideKey>(text, view, QStringLiteral("DNS"));
    if (!keys)
        return {dns, {}};
    // This covers policies the text did not name as well, since dnsView() split those too.
    for (const char *name : policyKeys)
        view[name] = joinPolicyServers(entryOf(view, name));
    return {Dns::fromJson(view), *keys};
}

Json overrideJson(const Ntp &ntp, const OrderedSet<NtpOverrideKey> &keys)
{
    return overrideMap(ntp.toJson(), keys);
}

QString overrideYaml(const Ntp &ntp, const OrderedSet<NtpOverrideKey> &keys)
{
    return writeYaml(overrideJson(ntp, keys));
}

NtpOverrideInput applyOverrideYaml(const Ntp &ntp, const QString &text)
{
    Json view = ntp.toJson();
    const auto keys = applyOverride<NtpOverrideKey>(text, view, QStringLiteral("NTP"));
    if (!keys)
        return {{}, ntp};
    // The result is filled by position: keys first here and for the sniffer, but the section first
    // for DNS.
    return {*keys, Ntp::fromJson(view)};
}

Json overrideJson(const Sniffer &sniffer, const OrderedSet<SnifferOverrideKey> &keys)
{
    return overrideMap(snifferView(sniffer), keys);
}

QString overrideYaml(const Sniffer &sniffer, const OrderedSet<SnifferOverrideKey> &keys)
{
    return writeYaml(overrideJson(sniffer, keys));
}

SnifferOverrideInput applyOverrideYaml(const Sniffer &sniffer, const QString &text)
{
    Json view = snifferView(sniffer);
    // upperCase() is applied to names inside a nested map only; top-level names must match as
    // written.
    const auto keys = applyOverride<SnifferOverrideKey>(text, view, QStringLiteral("sniffer"), &upperCase);
    if (!keys)
        return {{}, sniffer};
    return {*keys, Sniffer::fromJson(view)};
}

SnifferConfig sniffOf(const Sniffer &sniffer, SnifferOverrideKey key)
{
    // Meant for keys that have a parent, as snifferView() uses it: the lookup goes by the bare
    // field name.
    return sniffer.sniff.value(field(key), SnifferConfig{});
}

Sniffer withSniff(const Sniffer &sniffer, SnifferOverrideKey key, const SnifferConfig &entry)
{
    // An existing entry under the same name is replaced in the copy.
    return sniffer.copyWith([&](Sniffer &s) { s.sniff.insert(field(key), entry); });
}

Json overrideJson(const ProfileTun &tun, const OrderedSet<TunOverrideKey> &keys)
{
    // No `keepEmpty` set is passed, so chosen settings that are empty are left out.
    return overrideMap(tun.toJson(), keys);
}
