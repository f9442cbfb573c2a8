/*
 * Checks how the text of a profile file becomes the lists of a custom profile, given what the app
 * already stores. A test writes YAML, passes it with an optional CustomImportApp through importOf
 * or importFailure, and compares the lists and overrides that come back, or the issue, key and
 * detail of the exception. Much of it concerns names: one that clashes gets a suffix, and whatever
 * refers to it in the same file has to follow. The tests share nothing but constant text and
 * helpers, so each one sets up the stored data it needs.
 */
#include "app/foundation/codec/yaml_loader.h"
#include "app/models/clash_config/name_references.h"
#include "app/providers/state/custom_import.h"
#include "tests/providers/providers_test_support.h"
#include "tests/support/await_task.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

JsonMap importMap(const char *json)
{
    return JsonMap(Json::parse(json));
}

// With the default `app` nothing is stored, so names can clash just inside the file or with
// built-in ones.
CustomProfileImport importOf(const QByteArray &yaml, const CustomImportApp &app = {})
{
    return readCustomProfileImport(CustomImportArgs{.app = app, .bytes = yaml});
}

// The failure of an import that must fail; the test fails when it succeeds.
std::optional<CustomImportException> importFailure(const QByteArray &yaml, const CustomImportApp &app = {})
{
    try {
        (void)importOf(yaml, app);
    } catch (const CustomImportException &e) {
        return e;
    }
    // ADD_FAILURE records the failure and lets the function go on to return, which an ASSERT macro
    // could not do in a function with a result. The callers then stop at their own
    // ASSERT_TRUE(failure) before they read the empty optional. The text is cut to 200 bytes
    // because one of the inputs is larger than 32 MiB.
    ADD_FAILURE() << "imported: " << yaml.left(200).toStdString();
    return std::nullopt;
}

// A proxy without a name yields an empty string and keeps its place, so the positions still match
// the list.
QStringList importedNames(const QList<JsonMap> &proxies)
{
    QStringList out;
    for (const JsonMap &p : proxies)
        out.append(QString::fromStdString(p.json().value("name", std::string())));
    return out;
}

// The fields of one proxy without braces or name, so that a test can put its own name before them
// and more fields after. The tests that match a file's proxy against a stored one repeat these
// values in JSON and change just the field they are about.
const char *const ssProxy = "type: ss, server: s.example, port: 443, cipher: aes-128-gcm, password: pw";

// A "proxies" section of shadowsocks proxies of those names, each of its
// own server, followed by `rest`.
QByteArray withSsProxies(const QByteArray &rest, const QStringList &names)
{
    QByteArray out = "proxies:\n";
    // The index goes into the server: the names {A, C, C} give s0, s1 and s2. Without it the two
    // proxies named C would be the same definition, and a test could not tell numbering from
    // merging.
    for (qsizetype i = 0; i < names.size(); ++i)
        out += "  - {name: \"" + names.at(i).toUtf8() + "\", type: ss, server: s" + QByteArray::number(i) +
               ".example, port: 443, cipher: aes-128-gcm, password: pw}\n";
    return out + rest;
}

// An input that must be refused as a whole, with no entry to blame; `label` tells in a failed
// assertion which one it was.
struct UnreadableCase
{
    const char *label;
    QByteArray bytes;
};

class CustomImportUnreadableTest : public testing::TestWithParam<UnreadableCase>
{
};

TEST_P(CustomImportUnreadableTest, RaisesUnreadableWithoutKeyOrDetail)
{
    const std::optional<CustomImportException> failure = importFailure(GetParam().bytes);
    ASSERT_TRUE(failure) << GetParam().label;
    EXPECT_EQ(failure->issue(), CustomImportIssue::unreadable) << GetParam().label;
    // The text lists issue, key and detail in that order, so the two empty places show that
    // neither of the others was set.
    EXPECT_EQ(failure->toString(), QStringLiteral("CustomImportException(unreadable, , )")) << GetParam().label;
}

// Depth 2 gives `rules: [[]]`. The brackets are balanced, so the depth is the sole reason to
// refuse the text.
QByteArray nestedLists(int depth)
{
    return "rules: " + QByteArray(depth, '[') + QByteArray(depth, ']') + "\n";
}

// The cases fall into three groups: readable YAML without a section that makes it importable, text
// that does not parse or decode, and input past a limit. In the last one the bulk is a YAML
// comment after a usable `rules: []`, which leaves the size as the reason: the text is 12 bytes
// longer than customImportMaxBytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, CustomImportUnreadableTest,
    testing::Values(UnreadableCase{"a list", "- rules\n- proxies\n"},
                    UnreadableCase{"no section key", "mode: rule\nport: 7890\n"},
                    UnreadableCase{"a TUN section alone", "tun:\n  exclude-interface: [en1]\n"},
                    UnreadableCase{"empty text", ""}, UnreadableCase{"a scalar", "rules\n"},
                    UnreadableCase{"bad YAML", "rules: [a\nproxies: {\n"},
                    UnreadableCase{"bad UTF-8", "rules:\n  - \"MATCH,\xff\xfe\"\n"},
                    UnreadableCase{"nested past the loader's depth", nestedLists(yamlMaxDepth + 10)},
                    UnreadableCase{"above 32 MiB",
                                   "rules: []\n#" + QByteArray(customImportMaxBytes, 'x') + "\n"}));

TEST(CustomImportTest, AnyOneSectionMakesTheFileImportable)
{
    const CustomProfileImport read = importOf("mode: rule\nport: 7890\nrules:\n  - MATCH,DIRECT\n");
    ASSERT_EQ(read.rules.size(), 1);
    EXPECT_EQ(read.rules.at(0), Rule::parse(u"MATCH,DIRECT", 0));
    EXPECT_TRUE(read.proxies.isEmpty());
    // `mode` and `port` are not imported, but they do no harm either: they raise nothing and leave
    // no trace in the overrides.
    EXPECT_EQ(read.overrides, ProfileOverrides{});
}

TEST(CustomImportTest, AnUnknownRuleTypeNamesTheWholeLine)
{
    const std::optional<CustomImportException> failure =
        importFailure("rules:\n  - DOMAIN,a.example,DIRECT\n  - FOO,bar,DIRECT\n");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->issue(), CustomImportIssue::ruleType);
    // The key is the full line and not just FOO, so the entry can be found in the file. The valid
    // rule before it does not save the import: one bad line refuses the whole file.
    EXPECT_EQ(failure->key(), QStringLiteral("FOO,bar,DIRECT"));
    EXPECT_EQ(failure->toString(), QStringLiteral("CustomImportException(ruleType, FOO,bar,DIRECT, )"));
}

// The profile writes each rule for the core as its own line: a line whose
// written form would read as another rule is refused, naming the line.
TEST(CustomImportTest, ARuleLineThatWouldBeWrittenAsAnotherRuleIsRefused)
{
    // `item` is YAML source with its quotes, `line` the text YAML makes of it. In the third case
    // YAML receives a backslash and an f inside double quotes and turns them into a form feed, the
    // character the expected line holds. The first case is quoted so that it is an empty text and
    // not a null.
    const struct
    {
        QByteArray item;
        QString line;
        CustomImportIssue issue;
    } cases[] = {
        {"''", QString(), CustomImportIssue::ruleType},
        {"'AND,,,'", QStringLiteral("AND,,,"), CustomImportIssue::ruleText},
        {"\"AND,\\f,<\"", QStringLiteral("AND,\f,<"), CustomImportIssue::ruleText},
        {"'IP-CIDR,10.0.0.0/8,,no-resolve'", QStringLiteral("IP-CIDR,10.0.0.0/8,,no-resolve"),
         CustomImportIssue::ruleText},
    };
    for (const auto &c : cases) {
        // The line under test comes second, after a valid one, so the key shows that the failing
        // line is named and not simply the first.
        const std::optional<CustomImportException> failure =
            importFailure("rules:\n  - DOMAIN,a.example,DIRECT\n  - " + c.item + "\n");
        ASSERT_TRUE(failure) << c.item.constData();
        EXPECT_EQ(failure->issue(), c.issue) << c.item.constData();
        EXPECT_EQ(failure->key(), c.line) << c.item.constData();
        EXPECT_TRUE(failure->detail().isEmpty());
    }
    // What the core reads alike stays importable.
    const CustomProfileImport read = importOf("rules:\n  - domain , lan , DIRECT , no-resolve\n  - DOMAIN,b,\n");
    ASSERT_EQ(read.rules.size(), 2);
    // The type is put in capitals, the spaces go, and `no-resolve` is dropped from this DOMAIN
    // rule. In the next rule the trailing comma goes together with the empty target behind it.
    EXPECT_EQ(read.rules.at(0).rawValue(), QStringLiteral("DOMAIN,lan,DIRECT"));
    EXPECT_EQ(read.rules.at(1).rawValue(), QStringLiteral("DOMAIN,b"));
}

TEST(CustomImportTest, AProxyWithABuiltInNameIsNumberedAndItsUsersFollow)
{
    const CustomProfileImport read = importOf(withSsProxies("proxy-groups:\n"
                                                            "  - {name: G, type: select, proxies: [DIRECT, GLOBAL]}\n"
                                                            "rules:\n  - MATCH,DIRECT\n",
                                                            {QStringLiteral("DIRECT"), QStringLiteral("GLOBAL")}));
    EXPECT_EQ(importedNames(read.proxies), (QStringList{QStringLiteral("DIRECT-01"), QStringLiteral("GLOBAL-01")}));
    // Inside the file, DIRECT and GLOBAL mean its own proxies and not the built-in policies. The
    // group members and the target of MATCH must therefore take the new names; left alone they
    // would silently point at the built-in ones.
    EXPECT_EQ(read.groups.at(0).proxies, (QList<QString>{QStringLiteral("DIRECT-01"), QStringLiteral("GLOBAL-01")}));
    EXPECT_EQ(read.rules.at(0).ruleTarget, QStringLiteral("DIRECT-01"));
}

TEST(CustomImportTest, TwoProxiesOfOneNameAreNumberedAndMembersMeanTheFirst)
{
    const CustomProfileImport read = importOf(withSsProxies(
        "proxy-groups:\n  - {name: G, type: select, proxies: [A]}\n", {QStringLiteral("A"), QStringLiteral("A")}));
    // The two have servers s0 and s1, so they are separate definitions and both are kept; the
    // first keeps its plain name. A member is a bare name that cannot tell them apart, and it goes
    // to the first, A.
    EXPECT_EQ(importedNames(read.proxies), (QStringList{QStringLiteral("A"), QStringLiteral("A-01")}));
    EXPECT_EQ(read.groups.at(0).proxies, QList<QString>{QStringLiteral("A")});
}

TEST(CustomImportTest, AProxyEqualToAStoredOneButItsNameIsNotAdded)
{
    // The port is text in the stored definition and a number in the file.
    const CustomImportApp app{.proxies = {importMap(R"({"name": "Stored", "type": "ss", "server": "s.example",
        "port": "443", "cipher": "aes-128-gcm", "password": "pw", "dialer-proxy": "D"})")}};
    const CustomProfileImport read =
        importOf(QByteArray("proxies:\n  - {name: New, ") + ssProxy +
                     "}\nproxy-groups:\n  - {name: G, type: select, proxies: [New]}\nrules:\n  - MATCH,New\n",
                 app);
    // The name and the stored `dialer-proxy` are left out of the comparison, and port "443" equals
    // 443, so the definitions match. New is not added, and the group and the rule that used it now
    // name Stored.
    EXPECT_TRUE(read.proxies.isEmpty());
    EXPECT_EQ(read.groups.at(0).proxies, QList<QString>{QStringLiteral("Stored")});
    EXPECT_EQ(read.rules.at(0).ruleTarget, QStringLiteral("Stored"));
}

TEST(CustomImportTest, ABooleanAndItsTextDoNotCompareEqual)
{
    const CustomImportApp app{.proxies = {importMap(R"({"name": "Stored", "type": "ss", "server": "s.example",
        "port": 443, "cipher": "aes-128-gcm", "password": "pw", "udp": "true"})")}};
    const CustomProfileImport read =
        importOf(QByteArray("proxies:\n  - {name: New, ") + ssProxy + ", udp: true}\n", app);
    // A number equals its text, as the port did above, but `true` does not equal "true". The
    // definitions differ in `udp` and the names differ too, so New is kept as a proxy of its own.
    EXPECT_EQ(importedNames(read.proxies), QStringList{QStringLiteral("New")});
}

TEST(CustomImportTest, AProxyOfTheSameServerAndCredentialsKeepsItsStoredSelf)
{
    const CustomImportApp app{.proxies = {importMap(R"({"name": "X", "type": "ss", "server": "s.example",
        "port": 443, "cipher": "chacha20-ietf-poly1305", "password": "pw"})")}};
    const CustomProfileImport same = importOf(QByteArray("proxies:\n  - {name: X, ") + ssProxy + ", udp: true}\n", app);
    // Cipher and `udp` differ, so the definitions are not equal. The same name, server and
    // password are still enough to take X for the stored proxy, whose definition wins over the one
    // in the file.
    EXPECT_TRUE(same.proxies.isEmpty());

    const CustomProfileImport otherPassword =
        importOf("proxies:\n  - {name: X, type: ss, server: s.example, port: 443, password: other}\n", app);
    // Another password makes it another proxy: the stored X keeps its name and the new one is
    // numbered.
    EXPECT_EQ(importedNames(otherPassword.proxies), QStringList{QStringLiteral("X-01")});
}

TEST(CustomImportTest, NamesClashWithStoredProxiesButNotWithOtherProfilesGroups)
{
    const CustomImportApp app{
        .groupNames = {QStringLiteral("Other")},
        .proxies = {importMap(R"({"name": "Shared", "type": "socks5", "server": "x", "port": 1})")}};
    const CustomProfileImport read = importOf(withSsProxies("proxy-groups:\n"
                                                            "  - {name: Shared, type: select, proxies: [P]}\n"
                                                            "  - {name: Other, type: select, proxies: [Shared]}\n",
                                                            {QStringLiteral("P"), QStringLiteral("Other")}),
                                              app);
    // Both a proxy and a group of the file are called Other. The proxy gives way and is numbered.
    EXPECT_EQ(importedNames(read.proxies), (QStringList{QStringLiteral("P"), QStringLiteral("Other-01")}));
    ASSERT_EQ(read.groups.size(), 2);
    // A group also gives way to a stored proxy, here Shared. The group Other keeps its name
    // although `groupNames` already holds it.
    EXPECT_EQ(read.groups.at(0).name, QStringLiteral("Shared-01"));
    EXPECT_EQ(read.groups.at(1).name, QStringLiteral("Other"));
    // Shared now exists twice, as a stored proxy and as a group of the file that was renamed. A
    // member means the one in its own file, so it becomes Shared-01 and does not fall to the
    // stored proxy.
    EXPECT_EQ(read.groups.at(1).proxies, QList<QString>{QStringLiteral("Shared-01")});
}

TEST(CustomImportTest, GroupsIncludeNoProvidersWholesaleAndListEachMemberOnce)
{
    const CustomProfileImport read = importOf(withSsProxies(
        "proxy-groups:\n"
        "  - {name: G, type: select, include-all: true, include-all-providers: true, proxies: [A, B, A, C]}\n"
        "  - {name: H, type: url-test, include-all-providers: true, interval: 300, url: 5, proxies: [G]}\n",
        {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("C")}));
    ASSERT_EQ(read.groups.size(), 2);
    const ProxyGroup &g = read.groups.at(0);
    EXPECT_EQ(g.id, 0);
    EXPECT_FALSE(g.includeAll);
    EXPECT_FALSE(g.includeAllProviders);
    // `include-all` asks for proxies and providers alike. The proxy half is carried over, the
    // provider half is not. H asked for the providers alone, so none of its include flags remain.
    EXPECT_EQ(g.includeAllProxies, true);
    // The second A is dropped and the first keeps its place. B names nothing in the file and stays
    // in the list: an unknown member does not fail the import.
    EXPECT_EQ(g.proxies, (QList<QString>{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    const ProxyGroup &h = read.groups.at(1);
    EXPECT_EQ(h.type, GroupType::URLTest);
    EXPECT_FALSE(h.includeAllProviders);
    EXPECT_FALSE(h.includeAllProxies);
    // A number where text is expected is taken as its text, so `url: 5` is no error.
    EXPECT_EQ(h.url, QStringLiteral("5"));
    EXPECT_EQ(h.interval, 300);
}

TEST(CustomImportTest, AProviderOfAKnownSourceIsReusedUnderItsLabel)
{
    // A label and a source are separate things here. Sub has a known source, url and key together,
    // and can be reused; `fresh` is a label already taken, with no source to match.
    const CustomImportApp app{
        .profileLabels = {QStringLiteral("Sub"), QStringLiteral("fresh")},
        .profileSources = {{CustomImportSource{.ageSecretKey = QStringLiteral("AGE-KEY"),
                                               .url = QStringLiteral("https://sub.example/a")},
                            QStringLiteral("Sub")}}};
    const CustomProfileImport read = importOf(
        "proxy-providers:\n"
        "  known: {type: http, url: ' https://sub.example/a ', age-secret-key: AGE-KEY}\n"
        "  otherKey: {type: http, url: 'https://sub.example/a', age-secret-key: OTHER}\n"
        "  fresh: {type: http, url: 'https://new.example/b'}\n"
        "  again: {type: http, url: 'https://new.example/b'}\n"
        "  local: {type: file, path: ./p.yaml, url: 'https://ignored.example'}\n"
        "  '  ': {type: http, url: 'https://blank.example'}\n"
        "proxy-groups:\n"
        "  - {name: G, type: select, use: [known, fresh, again, local, missing], use-position: {fresh: 0, known: x}}\n",
        app);
    // `known` is absent because its url, once trimmed, and its key match Sub. `otherKey` has that
    // url with another key and counts as new. `fresh` is numbered because its label is taken, and
    // `again`, with the same url, adds no second entry. A file provider carries no url even when
    // the file states one, and the provider with a blank name is left out.
    const QList<CustomImportProvider> expected{
        {.ageSecretKey = QStringLiteral("OTHER"), .label = QStringLiteral("otherKey"),
         .url = QStringLiteral("https://sub.example/a")},
        {.label = QStringLiteral("fresh(1)"), .url = QStringLiteral("https://new.example/b")},
        {.label = QStringLiteral("local")}};
    EXPECT_EQ(read.proxyProviders, expected);
    // `known` turns into Sub. `fresh` and `again` both turn into fresh(1), which is listed once.
    // `missing` names no provider and is kept as written.
    EXPECT_EQ(read.groups.at(0).use, (QList<QString>{QStringLiteral("Sub"), QStringLiteral("fresh(1)"),
                                                     QStringLiteral("local"), QStringLiteral("missing")}));
    // No listed proxies: no position takes effect.
    EXPECT_FALSE(read.groups.at(0).usePosition);
}

TEST(CustomImportTest, AnInlineRuleProviderCarriesItsPayloadAsContent)
{
    const CustomImportApp app{.ruleProviderLabels = {QStringLiteral("ads")},
                              .ruleProviderSources = {{CustomImportSource{.url = QStringLiteral("https://r.example")},
                                                       QStringLiteral("remote")}}};
    const CustomProfileImport read = importOf("rule-providers:\n"
                                              "  ads: {type: inline, behavior: domain,"
                                              " payload: [a.example, b.example]}\n"
                                              "  rem: {type: http, url: 'https://r.example', age-secret-key: K}\n"
                                              "rules:\n"
                                              "  - RULE-SET,ads,REJECT\n"
                                              "  - AND,((RULE-SET,rem),(NETWORK,udp)),DIRECT\n",
                                              app);
    // `rem` has the url of the stored provider and is replaced by it, although it adds a key the
    // stored source lacks: for rule providers the key does not set two sources apart, as it does
    // for proxy providers.
    ASSERT_EQ(read.ruleProviders.size(), 1);
    const CustomImportProvider &ads = read.ruleProviders.at(0);
    EXPECT_EQ(ads.label, QStringLiteral("ads(1)"));
    EXPECT_TRUE(ads.url.isEmpty());
    EXPECT_TRUE(ads.ageSecretKey.isEmpty());
    // The content is compared after parsing, so the layout of the written YAML is free to change.
    EXPECT_EQ(loadPlainYaml(ads.content), Json::parse(R"({"payload": ["a.example", "b.example"]})"));
    EXPECT_EQ(read.rules.at(0).ruleProvider, QStringLiteral("ads(1)"));
    // The reference sits inside a logical AND rule, so renaming has to reach the nested conditions
    // and not just the rule's own provider field.
    EXPECT_EQ(RuleReferences::ruleSets(read.rules.at(1)), QList<QString>{QStringLiteral("remote")});
}

TEST(CustomImportTest, DialersAndNewDefinitionsUseFinalNames)
{
    // The stored proxy takes the name Chain, which forces the file's group of that name to become
    // Chain-01.
    const CustomImportApp app{
        .proxies = {importMap(R"({"name": "Chain", "type": "socks5", "server": "x", "port": 1})")}};
    const CustomProfileImport read = importOf(QByteArray("proxies:\n"
                                                         "  - {name: P, dialer-proxy: Chain, ") +
                                                  ssProxy +
                                                  "}\n"
                                                  "  - {name: Q, type: socks5, server: q, port: 2, dialer-proxy: P}\n"
                                                  "  - {name: R, type: socks5, server: r, port: 3, dialer-proxy: ''}\n"
                                                  "proxy-groups:\n  - {name: Chain, type: select, proxies: [P]}\n",
                                              app);
    // P dials the file's group under its new name and not the stored proxy that still holds Chain.
    // The empty dialer of R counts as none and gets no entry.
    EXPECT_EQ(read.dialers, (OrderedMap<QString, QString>{{QStringLiteral("P"), QStringLiteral("Chain-01")},
                                                          {QStringLiteral("Q"), QStringLiteral("P")}}));
    // The dialer lives in `dialers`, keyed by proxy name, and is taken out of the definition. Left
    // in both places, the copy in the definition would miss later changes to the table.
    EXPECT_EQ(read.proxies.at(1), importMap(R"({"name": "Q", "type": "socks5", "server": "q", "port": 2})"));
    for (const JsonMap &p : read.proxies)
        EXPECT_FALSE(p.json().contains("dialer-proxy"));
}

TEST(CustomImportTest, OverridesTakeOnlyOverrideKeysAndFollowRenames)
{
    // These two stored names cause the renames that the overrides must follow: the file's proxy
    // Shared becomes Shared-01 and its rule provider `cn` becomes cn(1).
    const CustomImportApp app{
        .proxies = {importMap(R"({"name": "Shared", "type": "socks5", "server": "x", "port": 1})")},
        .ruleProviderLabels = {QStringLiteral("cn")}};
    const CustomProfileImport read = importOf(withSsProxies("rule-providers:\n  cn: {type: file, path: ./cn.yaml}\n"
                                                            "dns:\n"
                                                            "  enable: true\n"
                                                            "  not-a-dns-key: 1\n"
                                                            "  nameserver: ['tls://1.1.1.1#Shared']\n"
                                                            "  fallback-filter: {geoip: false, nonsense: 1}\n"
                                                            "  nameserver-policy:"
                                                            " {'rule-set:cn': 'https://d.example'}\n"
                                                            "ntp: {enable: true, dialer-proxy: Shared, extra: 1}\n"
                                                            "sniffer: {enable: true, sniff: {http: {ports: [80]}}}\n"
                                                            "tun: {exclude-interface: [en1], stack: gvisor}\n",
                                                            {QStringLiteral("Shared")}),
                                              app);
    const ProfileOverrides &o = read.overrides;
    // A key is recorded because the file states it, whatever its value: `geoip: false` counts. The
    // entries of `fallback-filter` are recorded one by one, and the unknown keys are passed over
    // without an error.
    EXPECT_EQ(o.dnsOverrideKeys, (OrderedSet<DnsOverrideKey>{DnsOverrideKey::enable, DnsOverrideKey::nameserver,
                                                             DnsOverrideKey::fallbackFilterGeoip,
                                                             DnsOverrideKey::nameserverPolicy}));
    // The name behind the # is a proxy reference inside a longer text, and just that part is
    // rewritten.
    EXPECT_EQ(o.dns.nameserver, QList<QString>{QStringLiteral("tls://1.1.1.1#Shared-01")});
    // The rename reaches the keys of the policy map as well, behind the `rule-set:` prefix.
    EXPECT_EQ(o.dns.nameserverPolicy.keys(), QList<QString>{QStringLiteral("rule-set:cn(1)")});
    EXPECT_EQ(o.ntpOverrideKeys, (OrderedSet<NtpOverrideKey>{NtpOverrideKey::enable, NtpOverrideKey::dialerProxy}));
    EXPECT_EQ(o.ntp.dialerProxy, QStringLiteral("Shared-01"));
    // `sniff` gives one key per protocol, so ports for http set sniffHttp and leave the other
    // protocols alone.
    EXPECT_EQ(o.snifferOverrideKeys,
              (OrderedSet<SnifferOverrideKey>{SnifferOverrideKey::enable, SnifferOverrideKey::sniffHttp}));
    // The excluded interfaces are taken from the TUN section; `stack` is not.
    EXPECT_EQ(o.tunOverrideKeys, OrderedSet<TunOverrideKey>{TunOverrideKey::excludeInterface});
    EXPECT_EQ(o.tun.excludeInterface, QList<QString>{QStringLiteral("en1")});
}

TEST(CustomImportTest, ProviderOptionsAreKeptUnderTheLabelWhenTheyAreNotTheDefault)
{
    const CustomImportApp app{.profileLabels = {QStringLiteral("pp")}};
    const CustomProfileImport read = importOf("proxy-providers:\n"
                                              "  pp:\n"
                                              "    type: http\n"
                                              "    url: https://p.example\n"
                                              "    health-check: {enable: true, url: 204, interval: 300}\n"
                                              "    filter: 12\n"
                                              "    override: {additional-prefix: 1, udp: true}\n"
                                              "  plain:\n"
                                              "    type: http\n"
                                              "    url: https://q.example\n"
                                              "    health-check: {enable: false, url: https://x.example}\n",
                                              app);
    // The numbers 204, 12 and 1 become text because these options are text, while the interval
    // stays a number.
    const ProxyProviderOptions expected{
        .healthCheck = {.url = QStringLiteral("204"), .interval = 300},
        .filter = QStringLiteral("12"),
        .proxyOverride = {.additionalPrefix = QStringLiteral("1"), .udp = true}};
    // The options are filed under the final label, since `pp` was taken. `plain` has no entry: a
    // health check that is switched off counts as the default even when it has a url.
    EXPECT_EQ(read.overrides.proxyProviders,
              (OrderedMap<QString, ProxyProviderOptions>{{QStringLiteral("pp(1)"), expected}}));
}

// A file with one entry that cannot be read, and the `key` by which the failure must name it.
struct EntryCase
{
    const char *label;
    QByteArray yaml;
    const char *key;
};

class CustomImportEntryTest : public testing::TestWithParam<EntryCase>
{
};

TEST_P(CustomImportEntryTest, AnEntryThatCannotBeReadIsNamed)
{
    const std::optional<CustomImportException> failure = importFailure(GetParam().yaml);
    ASSERT_TRUE(failure) << GetParam().label;
    EXPECT_EQ(failure->issue(), CustomImportIssue::entry) << GetParam().label;
    // A named entry is reported exactly as written, so ' G ' keeps its spaces. Sections without
    // names of their own are reported by a title such as DNS.
    EXPECT_EQ(failure->key(), QString::fromUtf8(GetParam().key)) << GetParam().label;
    // The wording of the detail is left open; it just has to be there, unlike in the unreadable
    // cases.
    EXPECT_FALSE(failure->detail().isEmpty()) << GetParam().label;
}

// The TUN case needs `rules: []`, because a file with nothing but a TUN section is refused as
// unreadable and would never be blamed on TUN. TLS in capitals must still be recognised: passed
// over as an unknown key, its bad ports would raise nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CustomImportEntryTest,
    testing::Values(EntryCase{"group option of the wrong kind",
                              "proxy-groups:\n  - {name: ' G ', type: select, interval: soon}\n", " G "},
                    EntryCase{"group of an unknown type", "proxy-groups:\n  - {name: G, type: magic}\n", "G"},
                    EntryCase{"provider options",
                              "proxy-providers:\n  pp: {type: http, url: u, override: [1]}\n", "pp"},
                    EntryCase{"DNS", "dns: {ipv6: [1]}\n", "DNS"}, EntryCase{"NTP", "ntp: {port: many}\n", "NTP"},
                    EntryCase{"Sniffer", "sniffer: {sniff: {TLS: {ports: {a: 1}}}}\n", "Sniffer"},
                    EntryCase{"TUN", "rules: []\ntun: {exclude-interface: 7}\n", "TUN"}));

TEST(CustomImportTest, RunsOnAWorkerWithTheSameResultAndFailure)
{
    const QByteArray yaml = withSsProxies("rules:\n  - MATCH,A\n", {QStringLiteral("A")});
    // The direct call on the same bytes is the measure, so the two ways of reading cannot drift
    // apart.
    EXPECT_EQ(awaitTask(readCustomProfileImportTask(CustomImportArgs{.bytes = yaml})), importOf(yaml));
    // The exception has to travel from the worker through the task and arrive with its own type.
    EXPECT_THROW(awaitTask(readCustomProfileImportTask(CustomImportArgs{.bytes = "rules: [BAD]\n"})),
                 CustomImportException);
}

} // namespace
