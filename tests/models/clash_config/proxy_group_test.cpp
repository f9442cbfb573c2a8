/*
 * Checks the forms a ProxyGroup takes: the definition, with only the keys that count for its type,
 * the YAML text made from it, and the full JSON record. Cases are built from selectGroup() or
 * everythingSet() and changed with copyWith. Provider positions have tests of their own, because
 * only those that take effect reach the definition and the member order. The YAML tests rebuild a
 * group from changed text and check which stored values survive. Reserved names come last.
 */
#include "app/foundation/codec/yaml_loader.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/models/clash_config/proxy_group.h"
#include "app/foundation/records/format_exception.h"
#include "app/foundation/records/record_json.h"
#include "tests/models/record_test_support.h"

namespace {

// The id is fixed because a group read without one draws a new id, and two such groups would not
// compare equal.
ProxyGroup selectGroup()
{
    return ProxyGroup{.id = 11, .name = QStringLiteral("Proxy"), .type = GroupType::Selector};
}

ProxyGroup selectGroupOf(const std::optional<QList<QString>> &proxies, const std::optional<QList<QString>> &use,
                         const std::optional<UsePosition> &positions)
{
    return selectGroup().copyWith([&](ProxyGroup &g) {
        g.proxies = proxies;
        g.use = use;
        g.usePosition = positions;
    });
}

// Every option set, so that only the group type decides what is written.
ProxyGroup everythingSet(GroupType type)
{
    // Holds options of other types too, such as tolerance on a Selector, so a definition not
    // filtered by type would show them. Position 1 for p takes effect: p is in use and 1 is below
    // the proxy count of 2.
    return ProxyGroup{
        .profileId = 3,
        .id = 4,
        .name = QStringLiteral("G"),
        .type = type,
        .proxies = QStringList({"a", "b"}),
        .use = QStringList({"p"}),
        .usePosition = UsePosition{{QStringLiteral("p"), 1}},
        .interval = 300,
        .lazy = true,
        .disableUDP = false,
        .url = QStringLiteral("http://t.example"),
        .timeout = 5000,
        .maxFailedTimes = 3,
        .filter = QStringLiteral("HK"),
        .excludeFilter = QStringLiteral("x"),
        .excludeType = QStringLiteral("ss"),
        .expectedStatus = QStringLiteral("204"),
        .tolerance = 50,
        .strategy = LoadBalanceStrategy::stickySessions,
        .hashKey = QStringLiteral("in-user"),
        .defaultSelected = QStringLiteral("a"),
        .emptyFallback = QStringLiteral("DIRECT"),
        .includeAll = false,
        .includeAllProxies = true,
        .includeAllProviders = false,
        .hidden = false,
        .icon = QStringLiteral("i.png"),
        .order = QStringLiteral("a0"),
        .memberLayout = QStringList({"proxy"}),
    };
}

// Builds the expected definition of everythingSet(). typeKeys lands right behind the icon value,
// so it has to be empty or start with a comma. The key order here is the order the test demands.
std::string commonKeys(const char *typeText, const char *typeKeys)
{
    return std::string(R"({"name": "G", "type": ")") + typeText + R"(", "proxies": ["a", "b"], "use": ["p"],
        "use-position": {"p": 1}, "url": "http://t.example", "interval": 300, "timeout": 5000,
        "max-failed-times": 3, "empty-fallback": "DIRECT", "lazy": true, "disable-udp": false, "filter": "HK",
        "exclude-filter": "x", "exclude-type": "ss", "expected-status": "204", "include-all": false,
        "include-all-proxies": true, "include-all-providers": false, "hidden": false, "icon": "i.png")"
           + typeKeys + "}";
}

// Unset options, empty lists and empty texts drop out, while false stays. The type then adds its
// own keys: default-selected for select, tolerance for url-test, strategy and hash-key for
// load-balance, none for fallback and relay.
TEST(ProxyGroupDefinition, HoldsOnlyTheSetKeysInOrder)
{
    struct Case
    {
        const char *name;
        ProxyGroup group;
        std::string expected;
    };
    const Case cases[] = {
        {"empty lists and another type's tolerance",
         selectGroup().copyWith([](ProxyGroup &g) {
             g.proxies = QList<QString>{};
             g.use = QList<QString>{};
             g.tolerance = 100;
         }),
         R"({"name": "Proxy", "type": "select"})"},
        {"empty texts are left out, false is written",
         selectGroup().copyWith([](ProxyGroup &g) {
             // These optionals now hold an empty text, which differs from being unset, so the
             // definition has to look at the text and not just at whether there is a value.
             g.url = g.filter = g.excludeFilter = g.excludeType = g.expectedStatus = g.icon = QString();
             g.emptyFallback = g.defaultSelected = QString();
             g.lazy = g.hidden = false;
         }),
         R"({"name": "Proxy", "type": "select", "lazy": false, "hidden": false})"},
        {"select", everythingSet(GroupType::Selector), commonKeys("select", R"(, "default-selected": "a")")},
        {"url-test", everythingSet(GroupType::URLTest), commonKeys("url-test", R"(, "tolerance": 50)")},
        {"fallback", everythingSet(GroupType::Fallback), commonKeys("fallback", "")},
        {"relay", everythingSet(GroupType::Relay), commonKeys("relay", "")},
        {"load-balance", everythingSet(GroupType::LoadBalance),
         commonKeys("load-balance", R"(, "strategy": "sticky-sessions", "hash-key": "in-user")")},
        {"round-robin has no hash key",
         everythingSet(GroupType::LoadBalance).copyWith([](ProxyGroup &g) {
             g.strategy = LoadBalanceStrategy::roundRobin;
         }),
         commonKeys("load-balance", R"(, "strategy": "round-robin")")},
        {"no strategy allows a hash key",
         everythingSet(GroupType::LoadBalance).copyWith([](ProxyGroup &g) { g.strategy.reset(); }),
         commonKeys("load-balance", R"(, "hash-key": "in-user")")},
        {"an empty hash key is left out",
         everythingSet(GroupType::LoadBalance).copyWith([](ProxyGroup &g) { g.hashKey = QString(); }),
         commonKeys("load-balance", R"(, "strategy": "sticky-sessions")")},
        {"positions without effect are left out",
         everythingSet(GroupType::Fallback).copyWith([](ProxyGroup &g) {
             // Two proxies allow positions 0 and 1. At 2, p would stand behind b, where a provider
             // without a position stands anyway, so the whole key goes.
             g.usePosition = UsePosition{{QStringLiteral("p"), 2}};
         }),
         [] {
             Json expected = Json::parse(commonKeys("fallback", ""));
             expected.erase("use-position");
             return expected.dump();
         }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the dumped texts makes a key in the wrong place fail like a missing one. The
        // expected text is parsed first so that its line breaks and blanks do not count.
        EXPECT_EQ(c.group.definition().dump(), Json::parse(c.expected).dump());
    }
}

TEST(ProxyGroupDefinition, YamlIsTheDefinitionWritten)
{
    const ProxyGroup group = selectGroup().copyWith([](ProxyGroup &g) {
        g.proxies = QStringList({"DIRECT", "HK 01"});
        g.interval = 300;
    });
    EXPECT_EQ(group.definitionYaml(),
              QStringLiteral("name: \"Proxy\"\ntype: \"select\"\nproxies:\n  - \"DIRECT\"\n  - \"HK 01\"\n"
                             "interval: 300\n"));
}

// A stored position takes effect if its provider is in use and the position is below the number of
// proxies; a negative one counts as 0. With a, b and c the valid places are 0 to 2, so of p at 1
// and q at 3 only p is kept. When none is kept the result is unset, not an empty map.
TEST(ProxyGroupPositions, OnlyUsedProvidersBelowTheProxyCountTakeEffect)
{
    struct Case
    {
        const char *name;
        std::optional<QList<QString>> proxies;
        std::optional<QList<QString>> use;
        std::optional<UsePosition> positions;
        std::optional<UsePosition> expected;
    };
    const auto abc = QStringList({"a", "b", "c"});
    const auto pq = QStringList({"p", "q"});
    const Case cases[] = {
        {"past the last proxy", abc, pq, UsePosition{{"p", 1}, {"q", 3}}, UsePosition{{"p", 1}}},
        {"negative", abc, pq, UsePosition{{"p", -2}}, UsePosition{{"p", 0}}},
        {"not in use", abc, pq, UsePosition{{"r", 0}, {"q", 2}}, UsePosition{{"q", 2}}},
        {"nothing remains", abc, pq, UsePosition{{"r", 0}}, std::nullopt},
        {"no proxies listed", std::nullopt, pq, UsePosition{{"p", 0}}, std::nullopt},
        {"no providers used", abc, std::nullopt, UsePosition{{"p", 0}}, std::nullopt},
        {"no positions", abc, pq, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProxyGroup group = selectGroupOf(c.proxies, c.use, c.positions);
        EXPECT_EQ(group.effectiveUsePosition(), c.expected);
        EXPECT_EQ(group.definition().contains("use-position"), c.expected.has_value());
    }

    // The kept positions follow the order of `use`, not of the stored map.
    const ProxyGroup reordered = selectGroupOf(abc, QStringList({"q", "p"}), UsePosition{{"p", 0}, {"q", 1}});
    // UsePosition keeps the order in which entries were added; sorting by key or by value would
    // put p first here.
    EXPECT_EQ(reordered.effectiveUsePosition()->keys(), QStringList({"q", "p"}));
}

// A provider with position n stands before the proxy with index n, counted from 0. Providers
// without an effective position follow the last proxy in the order of use. For p at 1, q at 0 and
// r at 2 that gives q a p b r c.
TEST(ProxyGroupPositions, ProvidersStandBeforeTheProxyTheirPositionNames)
{
    struct Case
    {
        const char *name;
        std::optional<QList<QString>> proxies;
        QList<QString> use;
        UsePosition positions;
        const char *expected; // providers in brackets
    };
    const auto abc = QStringList({"a", "b", "c"});
    // A position equal to the proxy count, 3 here, has no effect and leaves p at the end, while -1
    // counts as 0 and puts q first.
    const Case cases[] = {
        {"no positions: after the last proxy", abc, QStringList({"p", "q"}), {}, "a b c [p] [q]"},
        {"each at its place", abc, QStringList({"p", "q", "r"}), {{"p", 1}, {"q", 0}, {"r", 2}}, "[q] a [p] b [r] c"},
        {"one place keeps the order of use", abc, QStringList({"q", "p"}), {{"p", 1}, {"q", 1}}, "a [q] [p] b c"},
        {"out of range goes last, negative first", abc, QStringList({"p", "q"}), {{"p", 3}, {"q", -1}}, "[q] a b c [p]"},
        {"providers only", std::nullopt, QStringList({"p", "q"}), {{"q", 0}}, "[p] [q]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProxyGroup group = selectGroupOf(c.proxies, c.use, c.positions);
        QStringList written;
        for (const GroupMemberEntry &entry : group.memberEntries())
            written.append(entry.kind == GroupMemberEntry::Kind::provider ? u'[' + entry.name + u']' : entry.name);
        EXPECT_EQ(written.join(u' '), QString::fromUtf8(c.expected));
    }
}

// Entries are judged one by one: an integer is taken, and so is a text that reads as one, but 1.5,
// a word, true and null are dropped without spoiling the rest. -1 stays as read, since only
// effectiveUsePosition() turns it into 0. A value that is no mapping gives nullopt, unlike an
// empty mapping.
TEST(ProxyGroupPositions, ReadFromAnyYamlValue)
{
    struct Case
    {
        const char *yaml;
        std::optional<UsePosition> expected;
    };
    const Case cases[] = {
        {"{p: 2, q: '3', r: 1.5, s: word, t: true, u: ~, v: -1}", UsePosition{{"p", 2}, {"q", 3}, {"v", -1}}},
        {"{}", UsePosition{}},
        {"[1, 2]", std::nullopt},
        {"2", std::nullopt},
        {"~", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.yaml);
        EXPECT_EQ(usePositionOf(loadPlainYaml(QString::fromUtf8(c.yaml))), c.expected);
    }
    // Keys found in the hash are replaced while reading; position and order stay as they were.
    const QHash<QString, QString> renames{{QStringLiteral("p"), QStringLiteral("P")}};
    const auto renamed = usePositionOf(loadPlainYaml(QStringLiteral("{p: 1, q: 2}")), renames);
    EXPECT_EQ(renamed->keys(), QStringList({"P", "q"}));
    EXPECT_EQ(renamed->value(QStringLiteral("P")), 1);
}

TEST(ProxyGroupYaml, UnchangedTextGivesTheSameGroup)
{
    // The text of a Selector group shows no tolerance, for instance. Equality still holds, because
    // the rebuild takes what the text could not show from the group itself.
    for (const GroupType type : enumValues<GroupType>()) {
        const ProxyGroup group = everythingSet(type);
        SCOPED_TRACE(group.definitionYaml().toStdString());
        EXPECT_EQ(group.withDefinitionYaml(group.definitionYaml()), group);
    }
    // gone is not in use, so its position is missing from the text. Positions that are shown come
    // from the text, which leaves p alone.
    const ProxyGroup idle = everythingSet(GroupType::Selector).copyWith([](ProxyGroup &g) {
        g.usePosition = UsePosition{{QStringLiteral("p"), 1}, {QStringLiteral("gone"), 0}};
    });
    EXPECT_EQ(idle.withDefinitionYaml(idle.definitionYaml()).usePosition, (UsePosition{{QStringLiteral("p"), 1}}));
}

// A key missing from the new text is reset if the old definition showed it, and kept from the
// stored group if it did not.
TEST(ProxyGroupYaml, RebuildKeepsWhatTheTextDoesNotShow)
{
    const ProxyGroup group = selectGroup().copyWith([](ProxyGroup &g) {
        g.profileId = 5;
        g.order = QStringLiteral("a1");
        g.memberLayout = QStringList({"provider", "proxy"});
        // A Selector writes url but not tolerance. The new text has neither, so url is cleared and
        // 80 stays, although url-test is the type that writes tolerance.
        g.url = QStringLiteral("http://t.example");
        g.tolerance = 80;
        g.use = QStringList({"p"});
        g.proxies = QStringList({"a"});
        // Position 0 is below the proxy count of 1, so the old text has a use-position key, and
        // its absence from the new text removes the position.
        g.usePosition = UsePosition{{QStringLiteral("p"), 0}};
    });
    // id, profileId and order in the text must not reach the record; the group keeps 11, 5 and a1.
    const ProxyGroup rebuilt = group.withDefinitionYaml(
        QStringLiteral("name: Other\ntype: url-test\nproxies: [a]\nuse: [p]\nid: 99\nprofileId: 6\norder: zz\n"));
    const ProxyGroup expected = group.copyWith([](ProxyGroup &g) {
        g.name = QStringLiteral("Other");
        g.type = GroupType::URLTest;
        g.url.reset();
        g.usePosition.reset();
    });
    EXPECT_EQ(rebuilt, expected);

    // A stored position without effect does not come back to life when the
    // text adds the proxy it would stand before.
    const ProxyGroup idle = group.copyWith([](ProxyGroup &g) { g.usePosition = UsePosition{{"p", 1}}; });
    // With only a listed, position 1 is not below the proxy count of 1. With a and b it would be,
    // and carrying it over would put p before b.
    EXPECT_EQ(idle.withDefinitionYaml(QStringLiteral("name: Proxy\ntype: select\nproxies: [a, b]\nuse: [p]"))
                  .usePosition,
              std::nullopt);
}

// YAML loads 7, 1.5 and true as numbers or booleans, but these fields hold texts, so scalars are
// converted, list items one by one. Null leaves the field unset.
TEST(ProxyGroupYaml, NumbersBecomeTextsWhereTheRecordHoldsTexts)
{
    struct Case
    {
        const char *yaml;
        ProxyGroup expected;
    };
    const ProxyGroup base = selectGroup();
    const auto with = [&](auto change) { return base.copyWith(change); };
    const Case cases[] = {
        {"name: 7\ntype: select", with([](ProxyGroup &g) { g.name = QStringLiteral("7"); })},
        {"name: Proxy\ntype: select\nexpected-status: 204",
         with([](ProxyGroup &g) { g.expectedStatus = QStringLiteral("204"); })},
        {"name: Proxy\ntype: select\nproxies: [1, a, 2.5, true]",
         with([](ProxyGroup &g) { g.proxies = QStringList({"1", "a", "2.5", "true"}); })},
        {"name: Proxy\ntype: select\nuse: [7]", with([](ProxyGroup &g) { g.use = QStringList({"7"}); })},
        {"name: Proxy\ntype: select\nurl: 12\nfilter: 1.5\nexclude-filter: true\nexclude-type: 3\nhash-key: 4\n"
         "default-selected: 5\nempty-fallback: 6\nicon: 8",
         with([](ProxyGroup &g) {
             g.url = QStringLiteral("12");
             g.filter = QStringLiteral("1.5");
             g.excludeFilter = QStringLiteral("true");
             g.excludeType = QStringLiteral("3");
             // Read even though a select group does not write hash-key: the filter by type applies
             // to writing only.
             g.hashKey = QStringLiteral("4");
             g.defaultSelected = QStringLiteral("5");
             g.emptyFallback = QStringLiteral("6");
             g.icon = QStringLiteral("8");
         })},
        {"name: Proxy\ntype: select\nurl: ~", base},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.yaml);
        EXPECT_EQ(base.withDefinitionYaml(QString::fromUtf8(c.yaml)), c.expected);
    }
}

// Faults show at three stages, each with its own exception: the loader refuses broken syntax, a
// shape check refuses what is not a mapping with a name and a type, and decoding refuses single
// values.
TEST(ProxyGroupYaml, BadTextFailsAndNamesTheFault)
{
    // The type has to be a text, so 3 fails here, whereas a number as the name is accepted and
    // becomes text.
    const char *notMappings[] = {
        "- name: a\n  type: select",
        "select",
        "",
        "# only a comment",
        "type: select",
        "name: [a]\ntype: select",
        "name: a",
        "name: a\ntype: 3",
    };
    for (const char *yaml : notMappings) {
        SCOPED_TRACE(yaml);
        // Caught by hand because the message is checked too; ADD_FAILURE reports a text that gets
        // through.
        try {
            (void)selectGroup().withDefinitionYaml(QString::fromUtf8(yaml));
            ADD_FAILURE() << "accepted";
        } catch (const FormatException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Not a proxy group mapping"));
        }
    }
    // These pass the shape check, as they have a name and a text as type. Enum texts have to match
    // exactly, so "Select" fails as well as "selector".
    const char *refused[] = {
        "name: a\ntype: selector",
        "name: a\ntype: Select",
        "name: a\ntype: load-balance\nstrategy: random",
        "name: a\ntype: select\ninterval: soon",
        "name: a\ntype: select\nproxies: a",
        "name: a\ntype: select\nlazy: yes please",
    };
    for (const char *yaml : refused) {
        SCOPED_TRACE(yaml);
        EXPECT_THROW((void)selectGroup().withDefinitionYaml(QString::fromUtf8(yaml)), rec::DecodeError);
    }
    EXPECT_THROW((void)selectGroup().withDefinitionYaml(QStringLiteral("name: [a\ntype: select")), YamlException);
}

TEST(ProxyGroupJson, WritesEveryKeyAndDrawsMissingIds)
{
    const ProxyGroup group = everythingSet(GroupType::LoadBalance);
    expectRoundTrip(group);
    expectRoundTrip(selectGroup());
    // The record keeps what the definition filters out: tolerance and default-selected are there
    // although the type is LoadBalance. The order differs as well, with interval ahead of url.
    EXPECT_EQ(keysOf(group.toJson()),
              (std::vector<std::string>{"profileId",
                                        "id",
                                        "name",
                                        "type",
                                        "proxies",
                                        "use",
                                        "use-position",
                                        "interval",
                                        "lazy",
                                        "disable-udp",
                                        "url",
                                        "timeout",
                                        "max-failed-times",
                                        "filter",
                                        "exclude-filter",
                                        "exclude-type",
                                        "expected-status",
                                        "tolerance",
                                        "strategy",
                                        "hash-key",
                                        "default-selected",
                                        "empty-fallback",
                                        "include-all",
                                        "include-all-proxies",
                                        "include-all-providers",
                                        "hidden",
                                        "icon",
                                        "order",
                                        "memberLayout"}));
    EXPECT_EQ(group.toJson()["strategy"], "sticky-sessions");
    EXPECT_TRUE(selectGroup().toString().startsWith(QStringLiteral("ProxyGroup(profileId: null, id: 11, name: Proxy")));

    // A null id counts as missing. Each read draws a new positive id, so the same JSON read twice
    // gives two different groups.
    const Json withoutId = Json::parse(R"({"name": "a", "type": "fallback", "id": null})");
    const qint64 first = ProxyGroup::fromJson(withoutId).id;
    EXPECT_GT(first, 0);
    EXPECT_NE(ProxyGroup::fromJson(withoutId).id, first);
    EXPECT_THROW((void)ProxyGroup::fromJson(Json::parse(R"({"name": "a", "type": "fallback", "id": "7"})")),
                 rec::DecodeError);
}

// The two checks differ only for GLOBAL, which is reserved for proxies but not for groups. The
// match is exact: lower case, an underscore for the hyphen or a trailing blank makes a name
// unreserved.
TEST(ReservedNames, GroupsMayBeNamedGlobalProxiesMayNot)
{
    struct Case
    {
        const char *name;
        bool group;
        bool proxy;
    };
    const Case cases[] = {
        {"DIRECT", true, true},     {"REJECT", true, true},       {"REJECT-DROP", true, true},
        {"PASS", true, true},       {"PASS-RULE", true, true},    {"COMPATIBLE", true, true},
        {"GLOBAL", false, true},    {"direct", false, false},     {"REJECT_DROP", false, false},
        {"DIRECT ", false, false},  {"Proxy", false, false},      {"", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProxyGroup::isReservedName(QString::fromUtf8(c.name)), c.group);
        EXPECT_EQ(CustomProxy::isReservedName(QString::fromUtf8(c.name)), c.proxy);
    }
}

} // namespace
