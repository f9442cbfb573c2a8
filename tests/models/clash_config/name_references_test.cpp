/*
 * Checks that renaming a proxy, group, rule set or proxy provider rewrites the references of that
 * kind and leaves texts that look alike as they were. The broad test builds one configuration from
 * a set of names, renames in it, and compares the outcome with the configuration built directly
 * from the new names, so the builder also supplies the expected value. Table tests then pin the
 * text forms that carry names: DNS servers, policy keys, fake-IP entries and rule lines. The last
 * tests cover picks, which depend on group membership, and the selection of proxy names in use.
 */
#include "app/models/clash_config/name_references.h"
#include "app/models/clash_config/proxy_group.h"
#include "app/models/clash_config/rule.h"
#include "app/models/profile.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Builds the map of one rename call. Its pairs apply together, so {A to B, B to A} is a swap and
// not a chain that ends with both names equal.
RenameMap renames(std::initializer_list<std::pair<const char *, const char *>> items)
{
    RenameMap map;
    for (const auto &[from, to] : items)
        map.insert(text(from), text(to));
    return map;
}

// ---- one configuration whose every reference is named by its kind ----------

// The two names of each kind of reference. Proxies and groups share the
// members' namespace, so they never share names; rule sets and providers
// reuse proxy and group names to show that a rename keeps to its kind.
struct Names
{
    QString proxy1, proxy2, group1, group2, ruleSet1, ruleSet2, provider1, provider2;
};

// In field order: proxies A and B, groups G and H, rule sets A and G, providers B and H. Renaming
// proxy A must therefore leave rule set A alone, and renaming group G must leave rule set G alone.
const Names initialNames{"A", "B", "G", "H", "A", "G", "B", "H"};

// Gathers all that a rename may change as plain values. The helpers below take it by const
// reference and return a changed copy, so the old names stay available for lookups during the
// rename.
struct Configuration
{
    QList<ProxyGroup> groups;
    QList<Rule> rules;
    Profile profile;
};

// The options differ only in their filter text, which lets a test tell whose options ended up
// under a provider name.
ProxyProviderOptions optionsFiltering(const char *filter)
{
    return ProxyProviderOptions{.filter = text(filter)};
}

// Every reference kind once or more. Texts that merely look like names
// (rule targets, payloads, `use`, filters) are fixed: no rename here may
// touch them.
Configuration configurationNaming(const Names &n)
{
    // The first group has the second as a member, so renaming H must change a group's own name and
    // another group's member list. Its emptyFallback is a proxy outside its own members, so that
    // field has to be rewritten without regard to membership.
    const QList<ProxyGroup> groups{
        ProxyGroup{.id = 1,
                   .name = n.group1,
                   .type = GroupType::Selector,
                   .proxies = QList<QString>{n.proxy1, n.group2, "DIRECT"},
                   .use = QStringList({"B"}),
                   .usePosition = UsePosition{{"B", 1}},
                   .filter = text("A|G"),
                   .defaultSelected = n.proxy1,
                   .emptyFallback = n.proxy2},
        ProxyGroup{.id = 2,
                   .name = n.group2,
                   .type = GroupType::URLTest,
                   .proxies = QList<QString>{n.proxy2, n.proxy1},
                   .defaultSelected = n.proxy2,
                   .emptyFallback = text("REJECT")},
    };
    // With the initial names the logic payload reads ((RULE-SET,G),(NOT,((rule-set, A )))). One
    // set stands at the first level, the other is nested, in lower case and between blanks that
    // must survive the rename.
    const QList<Rule> rules{
        Rule{.id = 1, .ruleAction = RuleAction::RULE_SET, .ruleTarget = text("A"), .ruleProvider = n.ruleSet1},
        Rule{.id = 2,
             .ruleAction = RuleAction::AND,
             .content = "((RULE-SET," + n.ruleSet2 + "),(NOT,((rule-set, " + n.ruleSet1 + " ))))",
             .ruleTarget = text("G")},
        Rule{.id = 3, .ruleAction = RuleAction::DOMAIN, .content = text("A"), .ruleTarget = text("B")},
        Rule{.id = 4, .ruleAction = RuleAction::MATCH, .ruleTarget = text("H")},
    };

    // Only the nameserver key is marked as overridden, yet the expected configuration carries the
    // new names in every list below. A rename thus reaches stored values whose key is off, while
    // the readers tested further down skip them.
    ProfileOverrides overrides;
    overrides.dnsOverrideKeys = {DnsOverrideKey::nameserver};
    Dns &dns = overrides.dns;
    dns.defaultNameserver = {"ts://" + n.proxy1};
    dns.nameserver = {"https://dns.example/dns-query#" + n.proxy2 + "&h3=true", "223.5.5.5"};
    dns.fallback = {"tls://1.1.1.1#" + n.proxy1};
    dns.proxyServerNameserver = {"et://" + n.proxy2 + "/path"};
    // A fragment part with an equals sign is a parameter, so `A=B` must stay as it is even when A
    // or B is renamed.
    dns.directNameserver = {"system#" + n.proxy1 + "&A=B"};
    // One policy entry holds both kinds: rule sets in the key, proxies in the value. Renaming
    // proxy A changes the value and must leave the key `rule-set:A,G` untouched. The servers are
    // joined by a comma and a blank because a rewritten value is joined that way; another
    // separator would make the comparison fail.
    dns.nameserverPolicy = {{"rule-set:" + n.ruleSet1 + "," + n.ruleSet2,
                             "https://a.example#" + n.proxy1 + ", https://b.example#" + n.proxy2},
                            {"+.A", "system"}};
    dns.proxyServerNameserverPolicy = {{"rule-set:" + n.ruleSet2, "ts://" + n.proxy2}};
    // Three shapes of reference stand side by side: a prefixed list, a rule line and a logic rule
    // line. The `DOMAIN,A` inside the last one is a payload and must outlive a rename of rule set
    // A.
    dns.fakeIpFilter = {"rule-set:" + n.ruleSet1 + "," + n.ruleSet2, "RULE-SET," + n.ruleSet2 + ",fake-ip",
                        "AND,((RULE-SET," + n.ruleSet1 + "),(DOMAIN,A)),real-ip", "+.A"};
    overrides.sniffer.forceDomain = {"rule-set:" + n.ruleSet1};
    overrides.sniffer.skipDomain = {"rule-set:" + n.ruleSet2};
    overrides.sniffer.skipSrcAddress = {"rule-set:" + n.ruleSet1 + "," + n.ruleSet2};
    // Without the `rule-set:` prefix the text is no reference, so this A stays.
    overrides.sniffer.skipDstAddress = {"A"};
    overrides.ntp.dialerProxy = n.proxy1;
    overrides.proxyProviders = {{n.provider1, optionsFiltering("one")}, {n.provider2, optionsFiltering("two")}};

    // Each picked proxy is a member of its group, A in G and B in H. This matters because a pick
    // is renamed only when its group lists the old name as a member.
    const Profile profile{
        .id = 7,
        .type = ProfileType::custom,
        .label = text("Custom"),
        .currentGroupName = n.group2,
        .autoUpdateDuration = Profile::defaultAutoUpdateDuration,
        .selectedMap = {{n.group1, n.proxy1}, {n.group2, n.proxy2}},
        .unfoldSet = {n.group1},
        .overrides = overrides,
    };
    return Configuration{groups, rules, profile};
}

// A proxy or group renamed in one profile: every group's references, then
// the overrides and the picks, the picks seeing the members as they were.
// A renamed group is also saved under its new name.
Configuration renameProxies(const Configuration &setup, const RenameMap &map, bool groupNames)
{
    QHash<QString, QList<QString>> members;
    Configuration out = setup;
    out.groups.clear();
    for (const ProxyGroup &group : setup.groups) {
        // Keyed by the old group name and holding the old members, since the picks still use both
        // when renamedPicks looks them up. Filled from `renamed`, the list would already say X and
        // a pick of A would not be found in it.
        members.insert(group.name, group.proxies.value_or(QList<QString>{}));
        ProxyGroup renamed = ProxyGroupReferences::renamedProxies(group, map);
        if (groupNames)
            renamed.name = map.value(group.name, group.name);
        // The fallback argument keeps a group that the map does not mention: with {G to X}, H
        // stays H.
        out.groups.append(renamed);
    }
    const Profile withOverrides = setup.profile.copyWith(
        [&](Profile &p) { p.overrides = ProfileOverridesReferences::renamedProxies(p.overrides, map); });
    // Starts from the copy whose overrides are already rewritten, so the final profile carries
    // both changes. Passing setup.profile here would lose the first one.
    out.profile = ProfileReferences::renamedPicks(withOverrides, map, groupNames, members);
    return out;
}

// Rules and overrides are the places rewritten for rule sets. Groups and picks are copied through,
// so a member that happens to share the text A is not offered to the rename.
Configuration renameRuleSets(const Configuration &setup, const RenameMap &map)
{
    Configuration out = setup;
    out.rules.clear();
    for (const Rule &rule : setup.rules)
        out.rules.append(RuleReferences::renamedRuleSets(rule, map));
    out.profile = setup.profile.copyWith(
        [&](Profile &p) { p.overrides = ProfileOverridesReferences::renamedRuleSets(p.overrides, map); });
    return out;
}

// Only the overrides are handed to the rename. The groups keep their `use` entry B even when
// provider B becomes X, as the fixed text in configurationNaming expects.
Configuration renameProxyProviders(const Configuration &setup, const RenameMap &map)
{
    Configuration out = setup;
    out.profile = setup.profile.copyWith(
        [&](Profile &p) { p.overrides = ProfileOverridesReferences::renamedProxyProviders(p.overrides, map); });
    return out;
}

// Compares part by part with non-fatal checks, so one run reports every part that differs and
// prints its content.
void expectSame(const Configuration &actual, const Configuration &expected)
{
    EXPECT_EQ(actual.groups, expected.groups) << rec::textOf(actual.groups).toStdString();
    EXPECT_EQ(actual.rules, expected.rules) << rec::textOf(actual.rules).toStdString();
    EXPECT_EQ(actual.profile, expected.profile) << actual.profile.toString().toStdString();
    // Renamed selections keep their place; equality alone ignores order.
    EXPECT_EQ(actual.profile.selectedMap.keys(), expected.profile.selectedMap.keys());
}

// Both sides come from configurationNaming and differ only in the name fields of one kind, so a
// missed reference and a wrongly touched text show up alike. The swap rows fail if the pairs are
// applied one after another. The letter-case rows leave the expected names unchanged, because
// names match by exact case.
TEST(RenamePropagation, ReachesEveryReferenceOfItsKindAndNothingElse)
{
    using Rename = std::function<Configuration(const Configuration &, const RenameMap &)>;
    const Rename proxies = [](const Configuration &s, const RenameMap &m) { return renameProxies(s, m, false); };
    // Groups share the proxy rewrite because they can be members too. The flag adds what belongs
    // to groups alone: the group's own name, the keys of selectedMap, the current group and the
    // unfolded set.
    const Rename groups = [](const Configuration &s, const RenameMap &m) { return renameProxies(s, m, true); };
    const Rename ruleSets = renameRuleSets;
    const Rename providers = renameProxyProviders;
    struct Case
    {
        const char *name;
        Rename rename;
        RenameMap map;
        std::function<void(Names &)> expect;
    };
    // In the group swap, selectedMap {G: A, H: B} has to become {H: A, G: B}, with neither entry
    // overwriting the other. Renaming only G to X must change the group's name, its pick key and
    // the unfolded set, but not rule set G or the rule target G.
    const Case cases[] = {
        {"a proxy", proxies, renames({{"A", "X"}}), [](Names &n) { n.proxy1 = "X"; }},
        {"two proxies swapped", proxies, renames({{"A", "B"}, {"B", "A"}}),
         [](Names &n) { std::swap(n.proxy1, n.proxy2); }},
        {"a group", groups, renames({{"G", "X"}}), [](Names &n) { n.group1 = "X"; }},
        {"two groups swapped", groups, renames({{"G", "H"}, {"H", "G"}}),
         [](Names &n) { std::swap(n.group1, n.group2); }},
        {"a rule set", ruleSets, renames({{"A", "X"}}), [](Names &n) { n.ruleSet1 = "X"; }},
        {"two rule sets swapped", ruleSets, renames({{"A", "G"}, {"G", "A"}}),
         [](Names &n) { std::swap(n.ruleSet1, n.ruleSet2); }},
        {"a proxy provider", providers, renames({{"B", "X"}}), [](Names &n) { n.provider1 = "X"; }},
        {"two proxy providers swapped", providers, renames({{"B", "H"}, {"H", "B"}}),
         [](Names &n) { std::swap(n.provider1, n.provider2); }},
        {"a proxy in other letter case", proxies, renames({{"a", "X"}}), [](Names &) {}},
        {"a group in other letter case", groups, renames({{"g", "X"}}), [](Names &) {}},
        {"a rule set in other letter case", ruleSets, renames({{"a", "X"}}), [](Names &) {}},
        {"a proxy provider in other letter case", providers, renames({{"b", "X"}}), [](Names &) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Names expected = initialNames;
        c.expect(expected);
        expectSame(c.rename(configurationNaming(initialNames), c.map), configurationNaming(expected));
    }
}

// ---- DNS server entries --------------------------------------------------------

TEST(DnsServerProxies, ReadsTheHostAndTheLastFragmentName)
{
    struct Case
    {
        const char *entry;
        QList<QString> expected;
    };
    // The host counts as a name for the ts, tailscale, et and easytier schemes, and it comes
    // before the fragment's name. The fragment is cut at `&`; parts with an equals sign are
    // parameters, and the last of the others wins, so `#first&h3=true&second` gives only second.
    // Escapes that do not decode properly leave the text as written, as with `100%` and
    // `bad%FFutf8`, and a plus is not a blank. An empty host gives no name, and a name in both
    // places is listed twice.
    const Case cases[] = {
        {"8.8.8.8", {}},
        {"https://dns.example/dns-query", {}},
        {"https://dns.example/dns-query#proxy", QStringList({"proxy"})},
        {"tls://1.1.1.1#h3=true&skip-cert-verify=true", {}},
        {"tls://1.1.1.1#first&h3=true&second", QStringList({"second"})},
        {"tls://1.1.1.1#second&h3=true", QStringList({"second"})},
        {"tls://1.1.1.1#h3=true&", {}},
        {"tls://1.1.1.1#my%20proxy", QStringList({"my proxy"})},
        {"tls://1.1.1.1#100%", QStringList({"100%"})},
        {"tls://1.1.1.1#a%zzb", QStringList({"a%zzb"})},
        {"tls://1.1.1.1#bad%FFutf8", QStringList({"bad%FFutf8"})},
        {"tls://1.1.1.1#a+b", QStringList({"a+b"})},
        {"tls://1.1.1.1#%E9%A6%99%E6%B8%AF", QStringList({"香港"})},
        {"ts://node", QStringList({"node"})},
        {"TAILSCALE://node/dns?x=1", QStringList({"node"})},
        {"et://node?x=1", QStringList({"node"})},
        {"EasyTier://my%20node#relay", QStringList({"my node", "relay"})},
        {"tailscale:///path", {}},
        {"://node", {}},
        {"tsx://node", {}},
        {"ts://node#node", QStringList({"node", "node"})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dnsServerProxies(text(c.entry)), c.expected) << c.entry;
}

// Renaming goes further than reading: it changes each matching bare fragment part, not just the
// last one. Thus `#old&h3=true&old` changes twice and `#a&b` becomes `#b&a`, although the reader
// would report one name for either.
TEST(DnsServerProxies, RenamedEntriesKeepEverythingButTheNames)
{
    struct Case
    {
        const char *entry;
        RenameMap map;
        const char *expected;
    };
    const Case cases[] = {
        {"tls://1.1.1.1#old", renames({{"old", "new, one"}}), "tls://1.1.1.1#new%2C%20one"},
        {"tls://1.1.1.1#old", renames({{"old", "50%;x"}}), "tls://1.1.1.1#50%25%3Bx"},
        {"tls://1.1.1.1#my%20old", renames({{"my old", "new"}}), "tls://1.1.1.1#new"},
        {"tls://1.1.1.1#old&h3=true&old", renames({{"old", "new"}}), "tls://1.1.1.1#new&h3=true&new"},
        {"tls://1.1.1.1#a&b", renames({{"a", "b"}, {"b", "a"}}), "tls://1.1.1.1#b&a"},
        {"tls://1.1.1.1#h3=old", renames({{"old", "new"}}), "tls://1.1.1.1#h3=old"},
        {"tls://1.1.1.1#Old", renames({{"old", "new"}}), "tls://1.1.1.1#Old"},
        {"tailscale://old/dns", renames({{"old", "new node"}}), "tailscale://new node/dns"},
        {"ts://old#old", renames({{"old", "new node"}}), "ts://new node#new%20node"},
        {"ts://my%20old", renames({{"my old", "new"}}), "ts://new"},
        {"https://old/dns-query", renames({{"old", "new"}}), "https://old/dns-query"},
        {"old", renames({{"old", "new"}}), "old"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(renamedDnsServer(text(c.entry), c.map), text(c.expected)) << c.entry;
}

// A policy value may hold several servers separated by commas or semicolons. Once a server
// changes, the value is joined again with a comma and a blank, so the semicolon of the first row
// is gone. With nothing to rename the text comes back exactly, including the semicolon and two
// blanks of the second row.
TEST(DnsServerProxies, PolicyValuesAreRewrittenServerByServer)
{
    struct Case
    {
        const char *value;
        const char *expected;
    };
    const Case cases[] = {
        {"https://a.example#old; tls://b.example#old", "https://a.example#new, tls://b.example#new"},
        {"https://a.example#other;  tls://b.example", "https://a.example#other;  tls://b.example"},
        {"ts://old", "ts://new"},
    };
    for (const Case &c : cases) {
        ProfileOverrides overrides;
        overrides.dns.nameserverPolicy = {{"+.example", text(c.value)}};
        overrides.dns.proxyServerNameserverPolicy = {{"+.example", text(c.value)}};
        const auto renamed = ProfileOverridesReferences::renamedProxies(overrides, renames({{"old", "new"}}));
        EXPECT_EQ(renamed.dns.nameserverPolicy.value("+.example"), text(c.expected)) << c.value;
        EXPECT_EQ(renamed.dns.proxyServerNameserverPolicy.value("+.example"), text(c.expected)) << c.value;
    }
}

// ---- readers over the overrides ----------------------------------------------------

ProfileOverrides everyDnsListNaming()
{
    // Nearly every place has a name of its own, so an expected list shows which lists were read
    // and in what order. Only `main` stands twice, to show that duplicates collapse. No override
    // key is set here; the calling test chooses them.
    ProfileOverrides overrides;
    Dns &dns = overrides.dns;
    dns.defaultNameserver = {"ts://default"};
    dns.nameserver = {"tls://x#main", "tls://y#main"};
    dns.fallback = {"tls://x#fallback"};
    dns.proxyServerNameserver = {"ts://proxied#relay"};
    dns.directNameserver = {"tls://x#direct"};
    dns.nameserverPolicy = {{"+.a", "tls://x#policy1; ts://policy2"}};
    dns.proxyServerNameserverPolicy = {{"+.b", "tls://x#policy3"}};
    overrides.ntp.dialerProxy = text("clock");
    return overrides;
}

// Names stored under a key that is not overridden do not count.
TEST(OverrideReferences, DnsProxiesCountOnlyOverriddenLists)
{
    struct Case
    {
        const char *name;
        OrderedSet<DnsOverrideKey> keys;
        QList<QString> expected;
    };
    using K = DnsOverrideKey;
    const Case cases[] = {
        {"nothing overridden", {}, {}},
        {"unrelated keys", {K::enable, K::fakeIpFilter}, {}},
        {"every list, in table order",
         {K::proxyServerNameserverPolicy, K::directNameserver, K::nameserverPolicy, K::fallback, K::nameserver,
          K::defaultNameserver, K::proxyServerNameserver},
         QStringList({"default", "main", "fallback", "proxied", "relay", "direct", "policy1", "policy2", "policy3"})},
        {"one policy", {K::nameserverPolicy}, QStringList({"policy1", "policy2"})},
    };
    for (const Case &c : cases) {
        const ProfileOverrides overrides =
            everyDnsListNaming().copyWith([&](ProfileOverrides &o) { o.dnsOverrideKeys = c.keys; });
        EXPECT_EQ(ProfileOverridesReferences::dnsProxies(overrides).items(), c.expected) << c.name;
    }
}

// An empty dialer name reads as no proxy at all, so a caller gets nullopt and not an empty name,
// even while the key is overridden.
TEST(OverrideReferences, NtpProxyNeedsItsKeyAndAName)
{
    struct Case
    {
        const char *name;
        OrderedSet<NtpOverrideKey> keys;
        const char *dialer;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"not overridden", {NtpOverrideKey::enable}, "clock", std::nullopt},
        {"overridden", {NtpOverrideKey::dialerProxy}, "clock", text("clock")},
        {"overridden but empty", {NtpOverrideKey::dialerProxy}, "", std::nullopt},
    };
    for (const Case &c : cases) {
        const ProfileOverrides overrides = ProfileOverrides{}.copyWith([&](ProfileOverrides &o) {
            o.ntpOverrideKeys = c.keys;
            o.ntp.dialerProxy = text(c.dialer);
        });
        EXPECT_EQ(ProfileOverridesReferences::ntpProxy(overrides), c.expected) << c.name;
    }
}

// Policy keys, fake-IP entries and sniffer lists each have their own override key and their own
// reading of a second colon, so the rows take them one at a time. The names come back as an
// ordered set without duplicates.
TEST(OverrideReferences, RuleSetsOfPolicyKeysFakeIpFilterAndSnifferLists)
{
    using K = DnsOverrideKey;
    struct Case
    {
        const char *name;
        std::function<void(ProfileOverrides &)> setUp;
        QList<QString> expected;
    };
    const Case cases[] = {
        {"a policy key lists names up to the end",
         [](ProfileOverrides &o) {
             o.dnsOverrideKeys = {K::nameserverPolicy};
             // Without a comma, all that follows the prefix is one name, so `rule-set:c:d` names
             // `c:d`. The prefix matches in either letter case, and `+.x` names nothing.
             o.dns.nameserverPolicy = {{"RULE-SET:a,b", "system"}, {"rule-set:c:d", "system"}, {"+.x", "system"}};
         },
         QStringList({"a", "b", "c:d"})},
        {"a policy key with a comma stops at the colon",
         [](ProfileOverrides &o) {
             o.dnsOverrideKeys = {K::proxyServerNameserverPolicy};
             // The comma makes this a list, which ends at the next colon: `a,b:c` gives a and b,
             // and `c` is dropped.
             o.dns.proxyServerNameserverPolicy = {{"rule-set:a,b:c", "system"}};
         },
         QStringList({"a", "b"})},
        {"a fake-IP entry stops at the colon",
         [](ProfileOverrides &o) {
             o.dnsOverrideKeys = {K::fakeIpFilter};
             // Here `c:d` gives only c, even without a comma. Empty names are kept:
             // `Rule-Set:e,,f` gives e, an empty name and f, and the bare `rule-set:` gives the
             // empty name again, which the set already holds.
             o.dns.fakeIpFilter = {"rule-set:c:d", "Rule-Set:e,,f", "rule-set:", "+.x"};
         },
         QStringList({"c", "e", "", "f"})},
        {"fake-IP entries read as rule lines in the rule mode",
         [](ProfileOverrides &o) {
             o.dnsOverrideKeys = {K::fakeIpFilter, K::fakeIpFilterMode};
             o.dns.fakeIpFilterMode = FakeIpFilterMode::rule;
             // In this mode each entry is parsed as a rule line, so `rule-set:d` is no longer a
             // reference.
             o.dns.fakeIpFilter = {"RULE-SET,a,fake-ip", "OR,((RULE-SET,b),(RULE-SET,c)),real-ip", "rule-set:d"};
         },
         QStringList({"a", "b", "c"})},
        {"the rule mode counts only while its key is overridden",
         [](ProfileOverrides &o) {
             o.dnsOverrideKeys = {K::fakeIpFilter};
             o.dns.fakeIpFilterMode = FakeIpFilterMode::rule;
             // The stored mode is the same as above but its key is off, so the reading turns
             // round: the rule line names nothing and `rule-set:d` counts.
             o.dns.fakeIpFilter = {"RULE-SET,a,fake-ip", "rule-set:d"};
         },
         QStringList({"d"})},
        {"sniffer lists",
         [](ProfileOverrides &o) {
             o.snifferOverrideKeys = {SnifferOverrideKey::skipDstAddress, SnifferOverrideKey::forceDomain};
             o.sniffer.forceDomain = {"rule-set:a"};
             o.sniffer.skipDomain = {"rule-set:hidden"};
             // The key of skipDomain is missing, so `hidden` must not appear. forceDomain is read
             // first although its key was given second, which puts a before b; the second a adds
             // nothing.
             o.sniffer.skipDstAddress = {"rule-set:b,a"};
         },
         QStringList({"a", "b"})},
        {"lists whose keys are not overridden",
         [](ProfileOverrides &o) {
             o.dns.nameserverPolicy = {{"rule-set:a", "system"}};
             o.dns.fakeIpFilter = {"rule-set:b"};
             o.sniffer.forceDomain = {"rule-set:c"};
         },
         {}},
    };
    for (const Case &c : cases) {
        ProfileOverrides overrides;
        c.setUp(overrides);
        EXPECT_EQ(ProfileOverridesReferences::ruleSets(overrides).items(), c.expected) << c.name;
    }
}

TEST(OverrideReferences, RenamedRuleSetsInFakeIpEntriesAndPolicyKeys)
{
    const RenameMap map = renames({{"a", "x"}, {"hk list", "asia"}});
    struct Case
    {
        const char *entry;
        const char *expected;
    };
    // Both shapes of entry are rewritten without the rule mode being set. Just the name changes:
    // prefix case, blanks and a trailing `:suffix` stay, as in `RULE-SET:b,a:suffix` to
    // `RULE-SET:b,x:suffix`. `RULE-SET,A` stays because the map holds a lower-case a.
    const Case fakeIp[] = {
        {"rule-set:a,b", "rule-set:x,b"},
        {"RULE-SET:b,a:suffix", "RULE-SET:b,x:suffix"},
        {"RULE-SET,a,fake-ip", "RULE-SET,x,fake-ip"},
        {" rule-set , a ", " rule-set , x "},
        {"AND,((RULE-SET, hk list ),(DOMAIN,a)),real-ip", "AND,((RULE-SET, asia ),(DOMAIN,a)),real-ip"},
        {"RULE-SET,A,fake-ip", "RULE-SET,A,fake-ip"},
        {"a", "a"},
    };
    for (const Case &c : fakeIp) {
        const ProfileOverrides overrides =
            ProfileOverrides{}.copyWith([&](ProfileOverrides &o) { o.dns.fakeIpFilter = {text(c.entry)}; });
        EXPECT_EQ(ProfileOverridesReferences::renamedRuleSets(overrides, map).dns.fakeIpFilter,
                  QList<QString>{text(c.expected)})
            << c.entry;
    }

    ProfileOverrides overrides;
    // Renaming a to x makes the first key equal to the second. One entry remains, at the first
    // place but with the later value, "second". `rule-set:b:a` has no comma, so its name is `b:a`
    // and does not match a.
    overrides.dns.nameserverPolicy = {
        {"rule-set:a", "first"}, {"rule-set:x", "second"}, {"rule-set:b:a", "third"}, {"+.a", "fourth"}};
    const auto renamed = ProfileOverridesReferences::renamedRuleSets(overrides, map).dns.nameserverPolicy;
    EXPECT_EQ(renamed.keys(), QStringList({"rule-set:x", "rule-set:b:a", "+.a"}));
    EXPECT_EQ(renamed.values(), QStringList({"second", "third", "fourth"}));
}

// Renaming `old` runs into an existing `new`. The two become one entry at the place of `old`, and
// the options with filter 1 are dropped in favour of those with filter 3.
TEST(OverrideReferences, RenamedProxyProvidersKeepTheLaterOptionsAtTheEarlierPlace)
{
    ProfileOverrides overrides;
    overrides.proxyProviders = {
        {"old", optionsFiltering("1")}, {"other", optionsFiltering("2")}, {"new", optionsFiltering("3")}};
    const auto renamed =
        ProfileOverridesReferences::renamedProxyProviders(overrides, renames({{"old", "new"}})).proxyProviders;
    EXPECT_EQ(renamed.keys(), QStringList({"new", "other"}));
    EXPECT_EQ(renamed.value("new"), optionsFiltering("3"));
}

// ---- rules -------------------------------------------------------------------------

TEST(RuleReferences, RuleSetsOfOneRule)
{
    struct Case
    {
        const char *line;
        QList<QString> expected;
    };
    // The result is a plain list, so a set named twice in a logic rule appears twice. Payloads are
    // searched in rules that hold other rules, such as AND, NOT and SUB-RULE; the bracketed
    // payload of a DOMAIN rule is plain text, and so is the word RULE-SET where a payload belongs.
    const Case cases[] = {
        {"RULE-SET,ads,REJECT", QStringList({"ads"})},
        {"RULE-SET", {}},
        {"AND,((RULE-SET,a),(NOT,((rule-set , b , no-resolve))),(RULE-SET,a)),DIRECT", QStringList({"a", "b", "a"})},
        {"SUB-RULE,(RULE-SET,a),sub", QStringList({"a"})},
        {"AND,((DOMAIN,RULE-SET)),DIRECT", {}},
        {"DOMAIN,(RULE-SET,a),DIRECT", {}},
        {"MATCH,DIRECT", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RuleReferences::ruleSets(Rule::parse(text(c.line), 0)), c.expected) << c.line;

    // A logic rule record can exist without content, and the reader must then return no names.
    EXPECT_TRUE(RuleReferences::ruleSets(Rule{.ruleAction = RuleAction::NOT}).isEmpty());
}

TEST(RuleReferences, RenamedRuleSetsKeepBlanksAndOtherItems)
{
    const RenameMap map = renames({{"a", "b"}, {"b", "a"}, {"hk", "asia"}});
    struct Case
    {
        const char *line;
        const char *expected;
    };
    // The map swaps a and b, so the AND row shows that both names change in a single pass. In the
    // OR row the last `a` is the target and `DOMAIN,a` a payload, so neither changes.
    const Case cases[] = {
        {"RULE-SET,a,DIRECT,no-resolve", "RULE-SET,b,DIRECT,no-resolve"},
        {"RULE-SET,A,DIRECT", "RULE-SET,A,DIRECT"},
        {"AND,((RULE-SET,a),(RULE-SET,b)),DIRECT", "AND,((RULE-SET,b),(RULE-SET,a)),DIRECT"},
        {"OR,(( rule-set ,  hk  ,src),(DOMAIN,a)),a", "OR,(( rule-set ,  asia  ,src),(DOMAIN,a)),a"},
        {"DOMAIN,a,a", "DOMAIN,a,a"},
    };
    for (const Case &c : cases) {
        const Rule rule = Rule::parse(text(c.line), 0);
        const Rule expected = Rule::parse(text(c.expected), 0);
        EXPECT_EQ(RuleReferences::renamedRuleSets(rule, map), expected) << c.line;
    }
    // The reader keeps the blanks of a logic payload that the line reader
    // would trim, so the record is built directly.
    const Rule spaced{.ruleAction = RuleAction::NOT, .content = text("((RULE-SET ,  hk  ))")};
    // `RULE-SET ` still counts as the type despite its trailing blank. The name is matched without
    // its surrounding blanks and replaced between them.
    EXPECT_EQ(RuleReferences::renamedRuleSets(spaced, map).content, text("((RULE-SET ,  asia  ))"));
}

// ---- picks and names in use --------------------------------------------------------

TEST(ProfileReferences, RenamedPicksFollowTheGroupsMembers)
{
    // A pick follows a rename only if its group lists the old name. Auto does, so its pick becomes
    // new. Manual has only `other`, and Gone has no member list at all, so both keep `old`.
    const QHash<QString, QList<QString>> members{{"Auto", QStringList({"old"})}, {"Manual", QStringList({"other"})}};
    const Profile profile = Profile::custom(text("p")).copyWith([](Profile &p) {
        p.selectedMap = {{"Auto", "old"}, {"Manual", "old"}, {"Gone", "old"}};
        p.currentGroupName = text("Auto");
        p.unfoldSet = {"Manual", "Auto"};
    });

    const Profile proxyRenamed = ProfileReferences::renamedPicks(profile, renames({{"old", "new"}}), false, members);
    EXPECT_EQ(proxyRenamed.selectedMap,
              (OrderedMap<QString, QString>{{"Auto", "new"}, {"Manual", "old"}, {"Gone", "old"}}));
    EXPECT_EQ(proxyRenamed.currentGroupName, profile.currentGroupName);
    EXPECT_EQ(proxyRenamed.unfoldSet, profile.unfoldSet);

    // Auto's pick becomes x and moves to the key Manual, where Manual's own unchanged pick `old`
    // then replaces it. The unfolded set {Manual, Auto} shrinks to one name for the same reason.
    const Profile groupRenamed =
        ProfileReferences::renamedPicks(profile, renames({{"Auto", "Manual"}, {"old", "x"}}), true, members);
    // "Auto" becomes "Manual": the later entry's pick stays at the first place.
    EXPECT_EQ(groupRenamed.selectedMap.keys(), QStringList({"Manual", "Gone"}));
    EXPECT_EQ(groupRenamed.selectedMap.value("Manual"), text("old"));
    EXPECT_EQ(groupRenamed.currentGroupName, text("Manual"));
    EXPECT_EQ(groupRenamed.unfoldSet.items(), QStringList({"Manual"}));
}

// The result keeps the order of `names`, whichever source refers to a name, and leaves out names
// that no source mentions.
TEST(NameReferences, ProxyNamesInUse)
{
    const QList<ProxyGroup> groups{
        ProxyGroup{.name = text("g1"), .proxies = QStringList({"member"}), .use = QStringList({"provided"})},
        ProxyGroup{.name = text("g2"), .defaultSelected = text("picked"), .emptyFallback = text("emptied")},
    };
    ProfileOverrides overrides = everyDnsListNaming();
    // Only the fallback list is overridden, so `main` does not count although the nameserver list
    // still stores it.
    overrides.dnsOverrideKeys = {DnsOverrideKey::fallback};
    overrides.ntpOverrideKeys = {NtpOverrideKey::dialerProxy};
    const OrderedSet<QString> names{"unused", "clock",   "fallback", "ruled", "dialed", "picked",
                                    "member", "provided", "emptied", "main",  "Member"};

    // `provided` and `emptied` are missing because a mention in `use` or emptyFallback does not
    // count here. `Member` is missing because names are compared with their letter case.
    EXPECT_EQ(proxyNamesInUse(names, QStringList({"dialed"}), groups, overrides, QStringList({"ruled"})).items(),
              QStringList({"clock", "fallback", "ruled", "dialed", "picked", "member"}));
    EXPECT_TRUE(proxyNamesInUse(names, {}, {}, ProfileOverrides{}, {}).isEmpty());
}

} // namespace
