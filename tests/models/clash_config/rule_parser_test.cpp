#include "app/models/clash_config/rule.h"
#include "app/models/clash_config/rule_parser.h"

#include <gtest/gtest.h>

namespace ruleparsertest {

using Text = std::optional<QString>;

Text text(const char *value)
{
    return value ? Text(QString::fromUtf8(value)) : std::nullopt;
}

struct ParseCase
{
    const char *line;
    RuleAction action;
    const char *content;
    const char *target;
    const char *provider;
    const char *subRule;
    bool noResolve;
    bool src;
};

void PrintTo(const ParseCase &c, std::ostream *out)
{
    *out << '"' << c.line << '"';
}

class RuleParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(RuleParse, FillsTheFieldsOfTheLine)
{
    const ParseCase &c = GetParam();
    const Rule rule = Rule::parse(QString::fromUtf8(c.line), 7);
    EXPECT_EQ(rule.id, 7);
    EXPECT_EQ(rule.ruleAction, c.action);
    EXPECT_EQ(rule.content, text(c.content));
    EXPECT_EQ(rule.ruleTarget, text(c.target));
    EXPECT_EQ(rule.ruleProvider, text(c.provider));
    EXPECT_EQ(rule.subRule, text(c.subRule));
    EXPECT_EQ(rule.noResolve, c.noResolve);
    EXPECT_EQ(rule.src, c.src);
    EXPECT_FALSE(rule.profileId.has_value());
    EXPECT_FALSE(rule.order.has_value());
}

using enum RuleAction;

INSTANTIATE_TEST_SUITE_P(
    Lines, RuleParse,
    testing::Values(
        ParseCase{"", DOMAIN, nullptr, "DIRECT", nullptr, nullptr, false, false},
        ParseCase{"   ", DOMAIN, nullptr, "DIRECT", nullptr, nullptr, false, false},
        ParseCase{",x,y", DOMAIN, nullptr, "DIRECT", nullptr, nullptr, false, false},
        ParseCase{",DOMAIN,a,DIRECT", DOMAIN, nullptr, "DIRECT", nullptr, nullptr, false, false},
        ParseCase{"domain-suffix, lan ,DIRECT", DOMAIN_SUFFIX, "lan", "DIRECT", nullptr, nullptr, false, false},
        ParseCase{"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve", IP_CIDR, "10.0.0.0/8", "DIRECT", nullptr, nullptr, true,
                  false},
        ParseCase{"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve,src", IP_CIDR, "10.0.0.0/8", "DIRECT", nullptr, nullptr, true,
                  true},
        // Parameters are case-sensitive: NO-RESOLVE is dropped.
        ParseCase{"IP-CIDR,10.0.0.0/8,DIRECT,src,NO-RESOLVE", IP_CIDR, "10.0.0.0/8", "DIRECT", nullptr, nullptr, false,
                  true},
        // Parameters are read for types that do not write them.
        ParseCase{"DOMAIN,lan,DIRECT,no-resolve", DOMAIN, "lan", "DIRECT", nullptr, nullptr, true, false},
        ParseCase{"RULE-SET,ads,REJECT", RULE_SET, nullptr, "REJECT", "ads", nullptr, false, false},
        ParseCase{"AND,((DOMAIN, a), (NETWORK, UDP)),REJECT", AND, "((DOMAIN,a),(NETWORK,UDP))", "REJECT", nullptr,
                  nullptr, false, false},
        ParseCase{"AND, ((DOMAIN, lan), (NETWORK, udp)), REJECT", AND, "((DOMAIN,lan),(NETWORK,udp))", "REJECT",
                  nullptr, nullptr, false, false},
        // Blanks inside an item stay.
        ParseCase{"OR,((PROCESS-NAME,my app)),DIRECT", OR, "((PROCESS-NAME,my app))", "DIRECT", nullptr, nullptr,
                  false, false},
        ParseCase{"SUB-RULE,(NETWORK,tcp),sub1", SUB_RULE, "(NETWORK,tcp)", nullptr, nullptr, "sub1", false, false},
        ParseCase{"DOMAIN-REGEX,^a{1,3}$,DIRECT", DOMAIN_REGEX, "^a{1,3}$", "DIRECT", nullptr, nullptr, false, false},
        ParseCase{"DOMAIN-REGEX,Proxy", DOMAIN_REGEX, nullptr, "Proxy", nullptr, nullptr, false, false},
        ParseCase{"DOMAIN,Proxy", DOMAIN, "Proxy", nullptr, nullptr, nullptr, false, false},
        ParseCase{"MATCH,PROXY", MATCH, nullptr, "PROXY", nullptr, nullptr, false, false},
        ParseCase{"match,Proxy", MATCH, nullptr, "Proxy", nullptr, nullptr, false, false},
        ParseCase{"MATCH", MATCH, nullptr, nullptr, nullptr, nullptr, false, false},
        ParseCase{"MATCH,Proxy,no-resolve", MATCH, nullptr, "Proxy", nullptr, nullptr, false, false},
        ParseCase{"GEOIP,CN", GEOIP, "CN", nullptr, nullptr, nullptr, false, false},
        ParseCase{"DOMAIN,,DIRECT", DOMAIN, nullptr, "DIRECT", nullptr, nullptr, false, false},
        ParseCase{"DOMAIN,lan,", DOMAIN, "lan", nullptr, nullptr, nullptr, false, false},
        ParseCase{"FOO,bar,DIRECT", DOMAIN, "bar", "DIRECT", nullptr, nullptr, false, false},
        ParseCase{"dömain,bar,DIRECT", DOMAIN, "bar", "DIRECT", nullptr, nullptr, false, false},
        // Full Unicode upper-casing: the long s upper-cases to S.
        ParseCase{"\u017Frc-port,80,DIRECT", SRC_PORT, "80", "DIRECT", nullptr, nullptr, false, false},
        // A comma-payload type takes no parameters: the last item is the target.
        ParseCase{"NOT,((DOMAIN,a)),REJECT,no-resolve", NOT, "((DOMAIN,a)),REJECT", "no-resolve", nullptr, nullptr,
                  false, false},
        ParseCase{"IP-CIDR6,::1/128,DIRECT,src", IP_CIDR6, "::1/128", "DIRECT", nullptr, nullptr, false, true},
        ParseCase{"PROCESS-PATH-REGEX,.*/a,b,c", PROCESS_PATH_REGEX, ".*/a,b", "c", nullptr, nullptr, false, false}));

TEST(RuleParse, DrawsANewIdWhenNoneIsGiven)
{
    const Rule a = Rule::parse(u"DOMAIN,lan,DIRECT");
    const Rule b = Rule::parse(u"DOMAIN,lan,DIRECT");
    EXPECT_GT(a.id, 0);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.copyWith([&](Rule &r) { r.id = b.id; }), b) << "only the ids differ";
}

TEST(RuleParse, EveryKeywordNamesItsType)
{
    for (const RuleAction action : enumValues<RuleAction>()) {
        const QString keyword = coreValue(action);
        EXPECT_EQ(ruleKeyword(action), keyword);
        EXPECT_EQ(ruleActionOfKeyword(keyword), action) << keyword.toStdString();
        EXPECT_EQ(Rule::parse(keyword.toLower() + QLatin1String(",x,y"), 0).ruleAction, action) << keyword.toStdString();
    }
    EXPECT_EQ(ruleActionOfKeyword(u"domain"), std::nullopt) << "the keyword test is exact";
    EXPECT_EQ(ruleActionOfKeyword(u"DOMAIN_SUFFIX"), std::nullopt) << "names are not keywords";
}

TEST(RuleParse, TypeTextIsTheTrimmedUpperCasedFirstItem)
{
    EXPECT_EQ(ruleTypeText(u"  domain-suffix , lan"), u"DOMAIN-SUFFIX");
    EXPECT_EQ(ruleTypeText(u"match"), u"MATCH");
    EXPECT_EQ(ruleTypeText(u",DOMAIN"), u"");
}

} // namespace ruleparsertest
