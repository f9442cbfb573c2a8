/*
 * Extracts the names a profile defines from the core's configuration map. fromJson passes each
 * section to readSection together with a reader for its shape, and the first failure ends the
 * whole reading. The type map is not derived while reading; withBuiltTypeMap fills it in a copy
 * from the proxies and groups already read.
 */
#include "app/models/clash_config/clash_config.h"

#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(ClashConfig);

namespace clash_config_detail {

// The value under `key` read by `read`; a missing or null key keeps `out`.
// A failure names the key.
template <class T, class Read>
void readSection(const Json &object, const char *key, T &out, Read read)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return;
    try {
        // Assigned only after the reader returns, so a failing section leaves `out` as it was.
        out = read(*it);
    } catch (const rec::DecodeError &e) {
        throw rec::DecodeError(QStringLiteral("%1 (key \"%2\")").arg(e.message(), QLatin1String(key)));
    }
}

// The names of a keyed section, in order; the entries are not read.
QList<QString> sectionNames(const Json &section)
{
    // The loop below needs the keys of a map, so any other shape must fail first.
    if (!section.is_object())
        rec::failType(section, "map");
    QList<QString> names;
    for (auto it = section.begin(); it != section.end(); ++it)
        names.append(QString::fromStdString(it.key()));
    return names;
}

QList<Rule> parsedRules(const Json &lines)
{
    QList<Rule> rules;
    // The whole list is converted to texts before the first rule is parsed.
    for (const QString &line : rec::readValue<QList<QString>>(lines))
        rules.append(Rule::parse(line));
    return rules;
}

} // namespace clash_config_detail

using namespace clash_config_detail;

ClashConfig ClashConfig::fromJson(const Json &json)
{
    if (!json.is_object())
        rec::failType(json, "map");
    ClashConfig out;
    readSection(json, "proxy-groups", out.proxyGroups, &rec::readValue<QList<ProxyGroup>>);
    readSection(json, "rules", out.rules, &parsedRules);
    readSection(json, "proxies", out.proxies, &rec::readValue<QList<Proxy>>);
    readSection(json, "proxy-providers", out.proxyProviders, &sectionNames);
    readSection(json, "rule-providers", out.ruleProviders, &sectionNames);
    readSection(json, "sub-rules", out.subRules, &sectionNames);
    readSection(json, "proxyTypeMap", out.proxyTypeMap, &rec::readValue<OrderedMap<QString, QString>>);
    return out;
}

ClashConfig ClashConfig::withBuiltTypeMap() const
{
    return copyWith([](ClashConfig &c) {
        // Without clearing, names that no proxy or group bears any more would linger.
        c.proxyTypeMap.clear();
        for (const Proxy &proxy : c.proxies)
            c.proxyTypeMap.insert(proxy.name, proxy.type);
        // Must follow the proxies, since the later insert decides a shared name's type.
        for (const ProxyGroup &group : c.proxyGroups)
            c.proxyTypeMap.insert(group.name, coreValue(group.type));
    });
}
