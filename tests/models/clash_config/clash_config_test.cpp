/*
 * Checks how a whole profile document becomes a ClashConfig and how its map from names to types is
 * rebuilt. One shared sample feeds the reading, id and type map tests, so a change to it moves the
 * expectations of all three. Reading is strict: a part of the wrong shape fails the document.
 * Building the type map is a separate step on the record that was read.
 */
#include "app/models/clash_config/clash_config.h"
#include "app/foundation/records/record_json.h"
#include "tests/models/record_test_support.h"

namespace {

// X names both a proxy and a group, only the second group has an id, one rule has an unrecognised
// type, and proxyTypeMap holds an entry that matches nothing else. The tests below depend on each
// of these.
const char *const profileJson = R"({
    "proxies": [{"name": "X", "type": "ss", "server": "s.example", "port": 1}, {"name": "Y", "type": "vmess"}],
    "proxy-groups": [
        {"name": "X", "type": "url-test", "proxies": ["Y"], "url": "http://t.example", "unknown": 1},
        {"name": "Pick", "type": "select", "proxies": ["X", "DIRECT"], "id": 42}
    ],
    "rules": ["DOMAIN-SUFFIX,example.com,Pick", "NOT-A-TYPE,foo,DIRECT", "MATCH,X"],
    "proxy-providers": {"b": {"type": "http", "url": "http://b.example"}, "a": {"type": "file"}},
    "rule-providers": {"ads": {"behavior": "domain"}},
    "sub-rules": {"inner": ["MATCH,DIRECT"]},
    "proxyTypeMap": {"stale": "http"},
    "mode": "rule"
})";

TEST(ClashConfigRead, EmptyMapIsTheEmptyRecord)
{
    EXPECT_EQ(ClashConfig::fromJson(Json::object()), ClashConfig{});
    // A section set to null counts as missing.
    EXPECT_EQ(ClashConfig::fromJson(Json::parse(R"({"rules": null, "proxies": null})")), ClashConfig{});
    EXPECT_TRUE(ClashConfig{}.toString().startsWith(QStringLiteral("ClashConfig(proxyGroups: [], rules: [")));
}

TEST(ClashConfigRead, TakesGroupsRulesProxiesAndSectionNames)
{
    const ClashConfig config = ClashConfig::fromJson(Json::parse(profileJson));

    ASSERT_EQ(config.proxyGroups.size(), 2);
    EXPECT_EQ(config.proxyGroups[0].type, GroupType::URLTest);
    EXPECT_EQ(config.proxyGroups[0].url, QStringLiteral("http://t.example"));
    // An id in the document is kept; the first group has none and is given one on reading.
    EXPECT_EQ(config.proxyGroups[1].id, 42);

    ASSERT_EQ(config.rules.size(), 3);
    EXPECT_EQ(config.rules[0].ruleAction, RuleAction::DOMAIN_SUFFIX);
    // An unrecognised rule type does not fail the read: it becomes DOMAIN, and the target is still
    // taken from the text.
    EXPECT_EQ(config.rules[1].ruleAction, RuleAction::DOMAIN);
    EXPECT_EQ(config.rules[1].ruleTarget, QStringLiteral("DIRECT"));
    EXPECT_EQ(config.rules[2].ruleAction, RuleAction::MATCH);

    // A proxy is reduced to name and type; the server and port of X leave no trace in the record.
    EXPECT_EQ(config.proxies, (QList<Proxy>{{.name = QStringLiteral("X"), .type = QStringLiteral("ss")},
                                            {.name = QStringLiteral("Y"), .type = QStringLiteral("vmess")}}));
    // Section names keep document order, so "b" comes before "a".
    EXPECT_EQ(config.proxyProviders, (QList<QString>{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(config.ruleProviders, QList<QString>{QStringLiteral("ads")});
    EXPECT_EQ(config.subRules, QList<QString>{QStringLiteral("inner")});
    // The reader takes this map as written and does not work it out from the proxies and groups.
    EXPECT_EQ(config.proxyTypeMap, (OrderedMap<QString, QString>{{QStringLiteral("stale"), QStringLiteral("http")}}));
}

TEST(ClashConfigRead, EachReadingDrawsNewIds)
{
    const Json json = Json::parse(profileJson);
    const ClashConfig first = ClashConfig::fromJson(json);
    const ClashConfig second = ClashConfig::fromJson(json);
    EXPECT_NE(first.rules[0].id, second.rules[0].id);
    EXPECT_NE(first.proxyGroups[0].id, second.proxyGroups[0].id);
    EXPECT_EQ(first.proxyGroups[1].id, second.proxyGroups[1].id);
    // The drawn ids take part in equality, so two readings of the same document are unequal even
    // though group id 42 matches in both.
    EXPECT_NE(first, second);
}

TEST(ClashConfigRead, AnyPartOfTheWrongShapeFailsTheWhole)
{
    // A single bad element is enough, such as the 7 after a good rule. Group types are stricter
    // than rule types: "Selector" throws, while an unrecognised rule type is accepted.
    const char *cases[] = {
        R"([])",
        R"({"rules": ["MATCH,DIRECT", 7]})",
        R"({"rules": "MATCH,DIRECT"})",
        R"({"proxy-groups": [{"type": "select"}]})",
        R"({"proxy-groups": [{"name": "a", "type": "Selector"}]})",
        R"({"proxy-groups": {"a": {"type": "select"}}})",
        R"({"proxies": [{"name": "a"}]})",
        R"({"proxy-providers": ["a", "b"]})",
        R"({"rule-providers": "ads"})",
        R"({"sub-rules": []})",
        R"({"proxyTypeMap": {"a": 1}})",
    };
    for (const char *json : cases) {
        SCOPED_TRACE(json);
        EXPECT_THROW((void)ClashConfig::fromJson(Json::parse(json)), rec::DecodeError);
    }
}

TEST(ClashConfigTypeMap, ProxiesFirstThenGroupsWhichWin)
{
    // Proxies give X as ss and Y as vmess. The group X then replaces ss with url-test, and Pick is
    // added. The "stale" entry that was read is gone, because the map is built afresh.
    const ClashConfig config = ClashConfig::fromJson(Json::parse(profileJson)).withBuiltTypeMap();
    const OrderedMap<QString, QString> expected{{QStringLiteral("X"), QStringLiteral("url-test")},
                                                {QStringLiteral("Y"), QStringLiteral("vmess")},
                                                {QStringLiteral("Pick"), QStringLiteral("select")}};
    EXPECT_EQ(config.proxyTypeMap, expected);
    // Overwriting changes the value of X but not its place, so it still comes before Y.
    EXPECT_EQ(config.proxyTypeMap.keys(),
              (QList<QString>{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Pick")}));
}

} // namespace
