/*
 * Finds and rewrites the names of proxies, rule sets and providers that sit inside DNS entries,
 * policy maps, sniffer lists, rules, groups and saved picks. Finders return the names they meet;
 * renamers return a changed copy of the record and leave the input alone. Both sides loop over the
 * same tables of lists and use the same helpers to locate a name in a text. In the profile
 * overrides, finders skip lists whose override key is not set, while renamers rewrite them
 * regardless.
 */
#include "app/models/clash_config/name_references.h"

#include "app/foundation/text/text_helpers.h"
#include "app/models/clash_config/proxy_group.h"
#include "app/models/clash_config/rule.h"
#include "app/models/profile.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace name_references_detail {

// Ties a list of DNS servers to the override key that puts it into effect, so that one loop can
// serve all such lists.
struct ServerList
{
    QList<QString> Dns::*list;
    DnsOverrideKey key;
};

// A server list without a row here is neither searched for proxy names nor rewritten when a proxy
// is renamed.
const ServerList serverLists[] = {
    {&Dns::defaultNameserver, DnsOverrideKey::defaultNameserver},
    {&Dns::nameserver, DnsOverrideKey::nameserver},
    {&Dns::fallback, DnsOverrideKey::fallback},
    {&Dns::proxyServerNameserver, DnsOverrideKey::proxyServerNameserver},
    {&Dns::directNameserver, DnsOverrideKey::directNameserver},
};

// A policy map holds references on both sides: its keys can name rule sets and its values list
// servers that can name proxies.
struct Policy
{
    OrderedMap<QString, QString> Dns::*map;
    DnsOverrideKey key;
};

const Policy policies[] = {
    {&Dns::nameserverPolicy, DnsOverrideKey::nameserverPolicy},
    {&Dns::proxyServerNameserverPolicy, DnsOverrideKey::proxyServerNameserverPolicy},
};

// The sniffer counterpart of the server lists; these entries can name rule sets but are not
// searched for proxies.
struct SnifferList
{
    QList<QString> Sniffer::*list;
    SnifferOverrideKey key;
};

const SnifferList snifferMatchers[] = {
    {&Sniffer::forceDomain, SnifferOverrideKey::forceDomain},
    {&Sniffer::skipDomain, SnifferOverrideKey::skipDomain},
    {&Sniffer::skipSrcAddress, SnifferOverrideKey::skipSrcAddress},
    {&Sniffer::skipDstAddress, SnifferOverrideKey::skipDstAddress},
};

// A RULE-SET item inside a logic rule's payload; group 2 is the name.
const QRegularExpression &nestedRuleSet()
{
    // In "((RULE-SET,ads),(NETWORK,UDP))" the groups are "(RULE-SET,", "ads" and ")". The name is
    // matched lazily, so blanks after it fall into group 3 and the name comes out trimmed.
    static const QRegularExpression pattern(QStringLiteral(R"((\(\s*RULE-SET\s*,\s*)([^,()]+?)(\s*[,)]))"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// A rule line that begins with a RULE-SET item; group 2 is the name.
const QRegularExpression &leadingRuleSet()
{
    // Here the name ends at a comma or at the end of the line: "RULE-SET,ads,real-ip" splits into
    // "RULE-SET,", "ads" and ",".
    static const QRegularExpression pattern(QStringLiteral(R"(^(\s*RULE-SET\s*,\s*)([^,]+?)(\s*(?:,|$)))"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QString renamed(const QString &name, const RenameMap &renames)
{
    // One lookup, not a chain: with A to B and B to C in the map, A becomes B. A name without an
    // entry stays as it is.
    return renames.value(name, name);
}

std::optional<QString> renamed(const std::optional<QString> &name, const RenameMap &renames)
{
    return name ? std::optional(renamed(*name, renames)) : std::nullopt;
}

template <class F>
QList<QString> mapped(const QList<QString> &items, F &&f)
{
    // One result per item in the same order, so duplicates and positions in the list survive.
    QList<QString> out;
    out.reserve(items.size());
    for (const QString &item : items)
        out.append(f(item));
    return out;
}

// A map rebuilt in its order with new keys; keys that meet keep the later
// value at the earlier place.
template <class V, class F>
OrderedMap<QString, V> withKeysMapped(const OrderedMap<QString, V> &map, F &&f)
{
    // With "a" renamed to "b", a map of a=1, b=2 becomes the single entry b=2 in the place of "a".
    OrderedMap<QString, V> out;
    map.forEach([&](const QString &key, const V &value) { out.insert(f(key), value); });
    return out;
}

int percentHexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Cannot be mistaken for a digit, whose values run from 0 to 15.
    return -1;
}

// The text decoded as a URI component ("+" stays "+"); the text itself when
// an escape is malformed or the bytes are no valid UTF-8.
QString decodedOrSelf(const QString &text)
{
    if (!text.contains(u'%'))
        return text;
    const QByteArray utf8 = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes += utf8[i];
            continue;
        }
        // Both hex digits must still follow: in "%2" the index is 0 and the size 2, so the escape
        // is cut short and the text is returned unchanged.
        if (i + 2 >= utf8.size())
            return text;
        const int high = percentHexValue(utf8[i + 1]);
        const int low = percentHexValue(utf8[i + 2]);
        if (high < 0 || low < 0)
            return text;
        // "%2C" gives 2 * 16 + 12 = 44, the comma. Bytes are gathered first and decoded together,
        // since one character may be spread over several escapes.
        bytes += char(high * 16 + low);
        i += 2;
    }
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes; the other flag keeps a leading byte order mark as part of the name.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Naming the type QString makes the conversion happen here. The decoder returns a lazy object,
    // and with auto the error check below would run before any decoding.
    const QString decoded = decoder.decode(bytes);
    return decoder.hasError() ? text : decoded;
}

// A proxy name as a fragment part: only what would split or break the
// entry is escaped, "%" first so that the other escapes stay whole.
QString encodedFragmentName(QString name)
{
    // The name "A, 50%" becomes "A%2C%2050%25". Were "%" replaced last, the "%2C" just written
    // would turn into "%252C".
    name.replace(u'%', QLatin1String("%25"));
    name.replace(u' ', QLatin1String("%20"));
    name.replace(u',', QLatin1String("%2C"));
    name.replace(u';', QLatin1String("%3B"));
    return name;
}

// A half-open stretch of a text: the character at end is no longer part of the name.
struct NameRange
{
    qsizetype start;
    qsizetype end;

    [[nodiscard]] qsizetype length() const { return end - start; }
};

// The host of an address whose scheme names a proxy in its host.
std::optional<NameRange> proxyHostRange(const QString &address)
{
    const qsizetype separator = address.indexOf(QLatin1String("://"));
    // No separator, or nothing in front of it, means there is no scheme to judge.
    if (separator <= 0)
        return std::nullopt;
    const QString scheme = address.left(separator).toLower();
    if (scheme != u"ts" && scheme != u"tailscale" && scheme != u"et" && scheme != u"easytier")
        return std::nullopt;
    const qsizetype start = separator + 3;
    qsizetype end = start;
    while (end < address.size() && address[end] != u'/' && address[end] != u'?')
        ++end;
    return NameRange{start, end};
}

// The address part of a DNS server entry and the position of its "#".
struct ServerEntry
{
    QString address;
    // Negative when the entry has no "#". The first "#" counts; later ones belong to the fragment.
    qsizetype hash;

    // The address is set in the body because it is declared before hash and would otherwise be
    // initialized before the position is known.
    explicit ServerEntry(const QString &entry)
        : hash(entry.indexOf(u'#'))
    {
        address = hash < 0 ? entry : entry.left(hash);
    }
};

QStringList policyServers(const QString &value)
{
    // Finder and renamer both split through here, so they agree on what one server is.
    return StringExtension::splitByMultipleSeparators(value);
}

QString renamedPolicyServers(const QString &value, const RenameMap &renames)
{
    // The text is rebuilt only if some server changed, because joining replaces the separators:
    // "x;y#A" with A renamed to B becomes "x, y#B", while an untouched value keeps its semicolon.
    bool changed = false;
    const QList<QString> servers = mapped(policyServers(value), [&](const QString &server) {
        QString result = renamedDnsServer(server, renames);
        changed = changed || result != server;
        return result;
    });
    return changed ? servers.join(QLatin1String(", ")) : value;
}

constexpr qsizetype ruleSetPrefixLength = 9; // "rule-set:"

// Locates the list of names after the prefix, which is matched in any letter case. Without the
// prefix there are no names to find.
std::optional<NameRange> ruleSetRange(const QString &text, bool policyKey)
{
    if (text.left(ruleSetPrefixLength).toLower() != u"rule-set:")
        return std::nullopt;
    const qsizetype start = ruleSetPrefixLength;
    // A policy key without a comma is a single name and may contain colons: "rule-set:a:b" gives
    // the range 9 to 12. With a comma, or outside a policy key, the names stop at the next colon,
    // here giving 9 to 10.
    if (policyKey && text.indexOf(u',', start) < 0)
        return NameRange{start, text.size()};
    const qsizetype colon = text.indexOf(u':', start);
    return NameRange{start, colon < 0 ? text.size() : colon};
}

QStringList ruleSetsIn(const QString &text, bool policyKey = false)
{
    // "rule-set:ads,cn" gives "ads" and "cn". The parts are not trimmed, so a blank after the
    // comma stays in the name.
    const auto range = ruleSetRange(text, policyKey);
    return range ? text.mid(range->start, range->length()).split(u',') : QStringList{};
}

QString renamedRuleSetsIn(const QString &text, const RenameMap &renames, bool policyKey = false)
{
    const auto range = ruleSetRange(text, policyKey);
    if (!range)
        return text;
    const QStringList names = text.mid(range->start, range->length()).split(u',');
    // Only the names are replaced, in a copy: "RULE-SET:ads,cn" with ads renamed to block becomes
    // "RULE-SET:block,cn", the prefix keeping its letter case and anything after the names staying
    // in place.
    return QString(text).replace(range->start, range->length(),
                                 mapped(names, [&](const QString &name) { return renamed(name, renames); })
                                     .join(u','));
}

QString renamedRuleText(const QRegularExpressionMatch &match, const RenameMap &renames)
{
    // Groups 1 and 3 go back unchanged, which keeps the spacing and letter case around the name.
    return match.captured(1) + renamed(match.captured(2), renames) + match.captured(3);
}

// The text with every match of `pattern` (or only the first) renamed.
QString renamedMatches(const QString &text, const QRegularExpression &pattern, const RenameMap &renames,
                       bool firstOnly = false)
{
    QString out;
    // Marks how much of the input has been copied. Each round adds the gap before the match and
    // then the renamed match, and the rest follows after the loop, so a text without a match comes
    // back as it was.
    qsizetype done = 0;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out += QStringView(text).mid(done, match.capturedStart() - done);
        out += renamedRuleText(match, renames);
        done = match.capturedEnd();
        if (firstOnly)
            break;
    }
    out += QStringView(text).mid(done);
    return out;
}

// Names are returned in the order of the text, repeated ones included.
QList<QString> nestedRuleSetsIn(const QString &text)
{
    QList<QString> names;
    auto matches = nestedRuleSet().globalMatch(text);
    while (matches.hasNext())
        names.append(matches.next().captured(2));
    return names;
}

} // namespace name_references_detail

using namespace name_references_detail;

QList<QString> dnsServerProxies(const QString &entry)
{
    // An entry can name a proxy in two places, the host of the address and the fragment after "#";
    // both are collected, the host first.
    const ServerEntry server(entry);
    QList<QString> names;
    if (const auto host = proxyHostRange(server.address); host && host->length() > 0)
        names.append(decodedOrSelf(server.address.mid(host->start, host->length())));
    if (server.hash >= 0) {
        const QStringList parts = decodedOrSelf(entry.mid(server.hash + 1)).split(u'&');
        // Read from the end, skipping options such as "h3=true", because the last part without "="
        // is the name: "#a&b&h3=true" gives "b". If that part is empty, the fragment names no
        // proxy and earlier parts are not tried.
        for (auto part = parts.crbegin(); part != parts.crend(); ++part) {
            if (part->contains(u'='))
                continue;
            if (!part->isEmpty())
                names.append(*part);
            break;
        }
    }
    return names;
}

QString renamedDnsServer(const QString &entry, const RenameMap &renames)
{
    const ServerEntry server(entry);
    QString address = server.address;
    if (const auto host = proxyHostRange(address)) {
        // The host is decoded before the lookup, since the map holds plain names. Without a match
        // the address keeps its original escapes.
        const auto name = renames.constFind(decodedOrSelf(address.mid(host->start, host->length())));
        if (name != renames.cend())
            address.replace(host->start, host->length(), name.value());
    }
    if (server.hash < 0)
        return address;
    // Options with "=" pass through untouched, and each other part is looked up. With "Node A"
    // renamed to "B,C", the fragment "#Node%20A&h3=true" becomes "#B%2CC&h3=true".
    const QStringList parts = mapped(entry.mid(server.hash + 1).split(u'&'), [&](const QString &part) {
        if (part.contains(u'='))
            return part;
        const auto name = renames.constFind(decodedOrSelf(part));
        // A part without a new name is returned in its written form, not decoded and encoded
        // again.
        return name == renames.cend() ? part : encodedFragmentName(name.value());
    });
    return address + u'#' + parts.join(u'&');
}

OrderedSet<QString> proxyNamesInUse(const OrderedSet<QString> &names, const QList<QString> &dialerTargets,
                                    const QList<ProxyGroup> &groups, const ProfileOverrides &overrides,
                                    const QList<QString> &ruleTargets)
{
    // Collects the names from groups, rules, dialer links, DNS and NTP first, whether or not they
    // are proxies; the loop at the end narrows them down to the names asked about.
    QSet<QString> used;
    for (const ProxyGroup &group : groups) {
        if (group.proxies)
            used.unite(QSet<QString>(group.proxies->cbegin(), group.proxies->cend()));
        // A default pick counts as a use even if the group does not list it among its members.
        if (group.defaultSelected)
            used.insert(*group.defaultSelected);
    }
    used.unite(QSet<QString>(ruleTargets.cbegin(), ruleTargets.cend()));
    used.unite(QSet<QString>(dialerTargets.cbegin(), dialerTargets.cend()));
    for (const QString &name : ProfileOverridesReferences::dnsProxies(overrides))
        used.insert(name);
    if (const auto ntp = ProfileOverridesReferences::ntpProxy(overrides))
        used.insert(*ntp);

    OrderedSet<QString> inUse;
    // Going through the given names, not the hash set, gives a result in their order and free of
    // group names or built-in targets that were not asked about.
    for (const QString &name : names) {
        if (used.contains(name))
            inUse.insert(name);
    }
    return inUse;
}

namespace RuleReferences {

QList<QString> ruleSets(const Rule &rule)
{
    // A plain RULE-SET rule keeps the name in its own field, while a logic rule carries it inside
    // the payload text. Other rules refer to no rule set.
    if (rule.ruleAction == RuleAction::RULE_SET)
        return rule.ruleProvider ? QList<QString>{*rule.ruleProvider} : QList<QString>{};
    if (nestsRules(rule.ruleAction))
        return nestedRuleSetsIn(rule.content.value_or(QString()));
    return {};
}

Rule renamedRuleSets(const Rule &rule, const RenameMap &renames)
{
    if (rule.ruleAction == RuleAction::RULE_SET)
        return rule.copyWith([&](Rule &r) { r.ruleProvider = renamed(r.ruleProvider, renames); });
    // Every nested item is renamed, so "((RULE-SET,a),(RULE-SET,b))" can change in two places. A
    // rule without content falls through and is returned as it is.
    if (nestsRules(rule.ruleAction) && rule.content)
        return rule.copyWith([&](Rule &r) { r.content = renamedMatches(*r.content, nestedRuleSet(), renames); });
    return rule;
}

} // namespace RuleReferences

namespace ProxyGroupReferences {

ProxyGroup renamedProxies(const ProxyGroup &group, const RenameMap &renames)
{
    // The member list and the two single picks change in the same copy, so a default that was a
    // member is still one afterwards. A missing list stays missing instead of becoming empty.
    return group.copyWith([&](ProxyGroup &g) {
        if (g.proxies)
            g.proxies = mapped(*g.proxies, [&](const QString &name) { return renamed(name, renames); });
        g.defaultSelected = renamed(g.defaultSelected, renames);
        g.emptyFallback = renamed(g.emptyFallback, renames);
    });
}

} // namespace ProxyGroupReferences

namespace ProfileOverridesReferences {

OrderedSet<QString> dnsProxies(const ProfileOverrides &overrides)
{
    OrderedSet<QString> names;
    const auto add = [&](const QString &server) {
        for (const QString &name : dnsServerProxies(server))
            names.insert(name);
    };
    for (const ServerList &list : serverLists) {
        // Servers stored under a key that is not overridden have no effect in this profile, so
        // their names do not count as used.
        if (overrides.dnsOverrideKeys.contains(list.key)) {
            for (const QString &entry : overrides.dns.*list.list)
                add(entry);
        }
    }
    for (const Policy &policy : policies) {
        if (!overrides.dnsOverrideKeys.contains(policy.key))
            continue;
        (overrides.dns.*policy.map).forEach([&](const QString &, const QString &value) {
            // A policy value is a list in one text and has to be split before each server can be
            // searched. The key is a pattern, not a server, and is ignored here.
            for (const QString &server : policyServers(value))
                add(server);
        });
    }
    return names;
}

std::optional<QString> ntpProxy(const ProfileOverrides &overrides)
{
    const QString &name = overrides.ntp.dialerProxy;
    // The name counts only while its override key is set; an empty one means that no proxy is
    // chosen.
    if (!overrides.ntpOverrideKeys.contains(NtpOverrideKey::dialerProxy) || name.isEmpty())
        return std::nullopt;
    return name;
}

OrderedSet<QString> ruleSets(const ProfileOverrides &overrides)
{
    OrderedSet<QString> names;
    const auto addAll = [&](const QList<QString> &found) {
        for (const QString &name : found)
            names.insert(name);
    };
    const auto &dnsKeys = overrides.dnsOverrideKeys;
    for (const Policy &policy : policies) {
        if (dnsKeys.contains(policy.key)) {
            // In the policy maps the rule sets are in the keys. The flag selects the reading in
            // which a single name may contain colons.
            for (const QString &key : (overrides.dns.*policy.map).keys())
                addAll(ruleSetsIn(key, true));
        }
    }
    if (dnsKeys.contains(DnsOverrideKey::fakeIpFilter)) {
        // The stored mode counts only when it is overridden itself. In rule mode an entry such as
        // "RULE-SET,ads,real-ip" is parsed as a rule; otherwise names are looked for after
        // "rule-set:".
        const bool ruleLines = dnsKeys.contains(DnsOverrideKey::fakeIpFilterMode)
                               && overrides.dns.fakeIpFilterMode == FakeIpFilterMode::rule;
        for (const QString &entry : overrides.dns.fakeIpFilter)
            addAll(ruleLines ? RuleReferences::ruleSets(Rule::parse(entry, 0)) : ruleSetsIn(entry));
    }
    for (const SnifferList &list : snifferMatchers) {
        if (overrides.snifferOverrideKeys.contains(list.key)) {
            for (const QString &entry : overrides.sniffer.*list.list)
                addAll(ruleSetsIn(entry));
        }
    }
    return names;
}

ProfileOverrides renamedProxies(const ProfileOverrides &overrides, const RenameMap &renames)
{
    // Override keys are not consulted, so a list that is switched off gets the new names too and
    // is still right when it is switched on later.
    return overrides.copyWith([&](ProfileOverrides &o) {
        for (const ServerList &list : serverLists) {
            o.dns.*list.list =
                mapped(o.dns.*list.list, [&](const QString &entry) { return renamedDnsServer(entry, renames); });
        }
        for (const Policy &policy : policies) {
            OrderedMap<QString, QString> &map = o.dns.*policy.map;
            // Filled separately, because the old map is being walked while the entries are added.
            // Keys stay the same, so the order and number of entries do too.
            OrderedMap<QString, QString> rewritten;
            map.forEach([&](const QString &key, const QString &value) {
                rewritten.insert(key, renamedPolicyServers(value, renames));
            });
            map = rewritten;
        }
        o.ntp.dialerProxy = renamed(o.ntp.dialerProxy, renames);
    });
}

ProfileOverrides renamedRuleSets(const ProfileOverrides &overrides, const RenameMap &renames)
{
    return overrides.copyWith([&](ProfileOverrides &o) {
        for (const Policy &policy : policies) {
            OrderedMap<QString, QString> &map = o.dns.*policy.map;
            // Renaming can make two keys equal, in which case the entries merge and the later
            // value remains.
            map = withKeysMapped(map, [&](const QString &key) { return renamedRuleSetsIn(key, renames, true); });
        }
        // Both spellings are handled whatever the filter mode. They do not get in each other's
        // way: the first form needs a colon after "rule-set", the other two a comma. An entry that
        // fits none of them passes through all three steps unchanged.
        o.dns.fakeIpFilter = mapped(o.dns.fakeIpFilter, [&](const QString &entry) {
            const QString listed = renamedRuleSetsIn(entry, renames);
            const QString leading = renamedMatches(listed, leadingRuleSet(), renames, true);
            return renamedMatches(leading, nestedRuleSet(), renames);
        });
        for (const SnifferList &list : snifferMatchers) {
            o.sniffer.*list.list =
                mapped(o.sniffer.*list.list, [&](const QString &entry) { return renamedRuleSetsIn(entry, renames); });
        }
    });
}

ProfileOverrides renamedProxyProviders(const ProfileOverrides &overrides, const RenameMap &renames)
{
    return overrides.copyWith([&](ProfileOverrides &o) {
        // The names are the keys of this map; the values move along with them unchanged.
        o.proxyProviders = withKeysMapped(o.proxyProviders, [&](const QString &key) { return renamed(key, renames); });
    });
}

} // namespace ProfileOverridesReferences

namespace ProfileReferences {

Profile renamedPicks(const Profile &profile, const RenameMap &renames, bool groupNames,
                     const QHash<QString, QList<QString>> &membersByGroup)
{
    // Group names change only on request. Otherwise the map applies to picks alone, and a group
    // that shares its name with a renamed proxy keeps it.
    const auto groupName = [&](const QString &name) { return groupNames ? renamed(name, renames) : name; };
    return profile.copyWith([&](Profile &p) {
        OrderedMap<QString, QString> selected;
        p.selectedMap.forEach([&](const QString &group, const QString &pick) {
            // Asked with the old group name and the old pick, so membersByGroup must describe the
            // groups as they were before the rename. With A renamed to B, a pick A becomes B if
            // the group lists A itself; otherwise it stays A, since it may be a proxy of the same
            // name from elsewhere.
            const bool listed = membersByGroup.value(group).contains(pick);
            selected.insert(groupName(group), listed ? renamed(pick, renames) : pick);
        });
        p.selectedMap = selected;
        if (groupNames)
            p.currentGroupName = renamed(p.currentGroupName, renames);
        // Rebuilt rather than edited in place, because the set is being walked; names that become
        // equal end up as one.
        OrderedSet<QString> unfolded;
        for (const QString &name : p.unfoldSet)
            unfolded.insert(groupName(name));
        p.unfoldSet = unfolded;
    });
}

} // namespace ProfileReferences
