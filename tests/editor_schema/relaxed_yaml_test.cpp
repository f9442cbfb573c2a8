#include "app/editor_schema/relaxed_yaml.h"

#include "app/foundation/codec/yaml_loader.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct RelaxCase
{
    const char *name;
    EditorSchema schema;
    QString text;
    QString expected;
};

TEST(RelaxedYamlTest, RewritesAlmostYamlByTheContextsSchema)
{
    const RelaxCase cases[] = {
        {"group with full-width colon, no space and a comma list", EditorSchema::proxyGroup,
         u"NAME：g1\ntype:select\nproxies: a,b，c"_s, u"name: g1\ntype: select\nproxies:\n  - a\n  - b\n  - c\n"_s},
        {"dns heading dropped", EditorSchema::dns, u"DNS：\n  Enable: true\n  ipv6:false"_s,
         u"enable: true\nipv6: false\n"_s},
        {"dns heading in lower case", EditorSchema::dns, u"dns:\nenable: true"_s, u"enable: true\n"_s},
        {"a heading after the first key is not skipped", EditorSchema::dns, u"enable: true\ndns:"_s,
         u"enable: true\ndns:\n"_s},
        {"group entry with a copied marker", EditorSchema::proxyGroup, u"- name: g\n  type: select"_s,
         u"name: g\ntype: select\n"_s},
        {"marker after the first key stays a value line", EditorSchema::proxyGroup,
         u"name: g\n- type: select"_s, u"name: g\n  - type: select\n"_s},
        {"scalar list entries made safe", EditorSchema::proxyGroup,
         u"proxies:\n- a: b\n- 'q: x'\n-it's: here\n- plain # note"_s,
         u"proxies:\n  - 'a: b'\n  - 'q: x'\n  - 'it''s: here'\n  - plain\n"_s},
        {"tab-indented nested map keeps its nesting", EditorSchema::dns,
         u"fallback-filter:\n\tgeoip: true\n\tgeoip-code: CN\nipv6: true"_s,
         u"fallback-filter:\n  geoip: true\n  geoip-code: CN\nipv6: true\n"_s},
        {"nested key picks the frame by indentation", EditorSchema::sniffer,
         u"sniff:\n\tHTTP:\n\t\tports: 80, 8080\n\t\toverride-destination: true\noverride-destination: false"_s,
         u"sniff:\n  HTTP:\n    ports:\n      - 80\n      - 8080\n    override-destination: true\n"
         u"override-destination: false\n"_s},
        {"free names under an item map", EditorSchema::dns,
         u"nameserver-policy:\n  'geosite:cn': 223.5.5.5, system"_s,
         u"nameserver-policy:\n  'geosite:cn':\n    - 223.5.5.5\n    - system\n"_s},
        {"flow values stay on the key's line", EditorSchema::ntp, u"Server:time.example\nenable: [true] # x"_s,
         u"server: time.example\nenable: [true] # x\n"_s},
    };
    for (const RelaxCase &c : cases) {
        const std::optional<QString> out = relaxYaml(c.text, c.schema);
        ASSERT_TRUE(out) << c.name;
        EXPECT_EQ(out->toStdString(), c.expected.toStdString()) << c.name;
    }
}

TEST(RelaxedYamlTest, ContextsWithoutAMapRootAreNotRewritten)
{
    EXPECT_FALSE(relaxYaml(u"- MATCH,DIRECT"_s, EditorSchema::rules));
    EXPECT_FALSE(relaxYaml(u"ss://x"_s, EditorSchema::shareLinks));
}

Json strictParse(const QString &text)
{
    const Json json = loadPlainYaml(text);
    if (!json.is_object())
        throw YamlException(u"not a map"_s);
    return json;
}

TEST(RelaxedYamlTest, ReadRelaxedParsesAsTypedThenTheRewrite)
{
    int calls = 0;
    const std::function<Json(const QString &)> counted = [&calls](const QString &text) {
        ++calls;
        return strictParse(text);
    };

    // Accepted as typed: parsed once, not rewritten.
    const Json typed = readRelaxed<Json>(u"name: g\nproxies: [a]"_s, EditorSchema::proxyGroup, counted);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(typed["proxies"], Json::array({"a"}));

    calls = 0;
    const Json relaxed = readRelaxed<Json>(u"NAME：g1\ntype:select\nproxies: a,b，c"_s, EditorSchema::proxyGroup, counted);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(relaxed["name"], "g1");
    EXPECT_EQ(relaxed["proxies"], Json::array({"a", "b", "c"}));
}

TEST(RelaxedYamlTest, AFailureAfterTheRewriteReportsTheTextAsTyped)
{
    const QString typed = u"name: [g\ntype:select"_s;
    std::string asTyped;
    try {
        (void)strictParse(typed);
    } catch (const std::exception &e) {
        asTyped = e.what();
    }
    ASSERT_FALSE(asTyped.empty());
    const std::function<Json(const QString &)> parse = strictParse;
    try {
        (void)readRelaxed<Json>(typed, EditorSchema::proxyGroup, parse);
        FAIL() << "expected a failure";
    } catch (const std::exception &e) {
        EXPECT_EQ(std::string(e.what()), asTyped);
    }
}

} // namespace
