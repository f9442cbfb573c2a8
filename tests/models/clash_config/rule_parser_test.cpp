/*
 * Checks Rule::parse, which turns even an empty line or an unknown type into a rule, and
 * ruleLineFault, which refuses lines that would not survive being written. One table maps lines to
 * their parsed fields, a second maps them to a fault or to their written form. Taken lines go on
 * to expectTakenAsWritten(), which reads, writes and reads again. The last tests run these checks
 * on input files and on the rules of whole configurations, so they need the test data directory.
 */
#include "app/models/clash_config/rule.h"
#include "app/models/clash_config/rule_parser.h"

#include "app/foundation/codec/yaml_loader.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ruleparsertest {

using Text = std::optional<QString>;

// A null pointer gives an unset text, so nullptr in the tables means that the field has no value,
// which is not the same as "".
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

// GoogleTest finds PrintTo through the namespace of its argument, so it has to stay beside
// ParseCase. Without it a failing case would be shown as raw bytes and not as its line.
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
    // Profile and order are not part of a line, so parsing has to leave them unset.
    EXPECT_FALSE(rule.profileId.has_value());
    EXPECT_FALSE(rule.order.has_value());
}

using enum RuleAction;

// The upper-cased first item picks the type, and an unknown one falls back to DOMAIN. For types
// such as DOMAIN the second item is the content, the third the target, and the rest are
// parameters. Types whose payload may hold commas take the last item as the target and join what
// lies between, so ^a{1,3}$ stays whole. A single item after the type is the target for
// DOMAIN-REGEX but the content for DOMAIN. An empty first item gives DOMAIN with target DIRECT and
// ignores the rest.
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

// The table cases run under the suite name Lines/RuleParse, so a plain TEST may use the name
// RuleParse without clashing with the fixture.
TEST(RuleParse, DrawsANewIdWhenNoneIsGiven)
{
    const Rule a = Rule::parse(u"DOMAIN,lan,DIRECT");
    const Rule b = Rule::parse(u"DOMAIN,lan,DIRECT");
    EXPECT_GT(a.id, 0);
    EXPECT_NE(a.id, b.id);
    // Giving a the id of b lets one comparison cover the remaining fields.
    EXPECT_EQ(a.copyWith([&](Rule &r) { r.id = b.id; }), b) << "only the ids differ";
}

TEST(RuleParse, EveryKeywordNamesItsType)
{
    // ruleActionOfKeyword takes the keyword exactly as spelled, while Rule::parse upper-cases the
    // first item beforehand, so the lower-cased keyword has to lead to the same type there.
    // Looping over the enum covers an added type without a change here.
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

// A line is either refused with its fault, or taken as written: its rule,
// written, reads back as the same rule and is written the same again, and
// that written line is taken too.
void expectTakenAsWritten(const QString &line)
{
    SCOPED_TRACE(line.toStdString());
    // ASSERT_EQ leaves only this function, not the calling test, so a refused line skips the steps
    // below while the caller goes on with its next line.
    ASSERT_EQ(ruleLineFault(line), std::nullopt);
    const Rule rule = keptRule(line);
    const QString written = rule.rawValue();
    const Rule again = keptRule(written);
    // The comparison includes the id, so keptRule has to give equal ids for both reads, unlike
    // Rule::parse called without one.
    EXPECT_EQ(again, rule) << written.toStdString() << " reads as " << again.toString().toStdString();
    // One writing has to settle the form: "domain-suffix, lan ,DIRECT" becomes
    // "DOMAIN-SUFFIX,lan,DIRECT" and must not change again.
    EXPECT_EQ(again.rawValue(), written);
    EXPECT_EQ(ruleLineFault(written), std::nullopt) << written.toStdString();
}

struct LineCase
{
    const char *line;
    // Unset for a line that is taken.
    std::optional<RuleLineFault> fault;
    // The written line of a line that is taken.
    const char *written;
};

void PrintTo(const LineCase &c, std::ostream *out)
{
    *out << '"' << c.line << '"';
}

class RuleLineTaken : public testing::TestWithParam<LineCase>
{
};

TEST_P(RuleLineTaken, IsRefusedWithItsFaultOrReadsBackAsWritten)
{
    const LineCase &c = GetParam();
    const QString line = QString::fromUtf8(c.line);
    EXPECT_EQ(ruleLineFault(line), c.fault);
    // A refused line has no written form to compare, and expectTakenAsWritten() would fail on it.
    if (c.fault)
        return;
    EXPECT_EQ(keptRule(line).rawValue(), QString::fromUtf8(c.written));
    expectTakenAsWritten(line);
}

constexpr auto missingType = RuleLineFault::missingType;
constexpr auto unknownType = RuleLineFault::unknownType;
constexpr auto emptyItem = RuleLineFault::emptyItem;
constexpr auto changesWhenWritten = RuleLineFault::changesWhenWritten;

// The type is judged before the items, so ",x,y" lacks a type. An empty last item is fine for
// DOMAIN, where "DOMAIN,lan," just loses its comma, but not for AND, whose last item is the
// target. NO-RESOLVE is refused because the parser drops it, and the written line would then lack
// the flag. Taken lines may still change their look: src is written before no-resolve, and
// "DST-PORT,80,443,Proxy" ends at 443, its third item.
INSTANTIATE_TEST_SUITE_P(
    Lines, RuleLineTaken,
    testing::Values(
        // No type: the empty line would be written "DOMAIN,DIRECT", a payload
        // where the target was.
        LineCase{"", missingType, nullptr}, LineCase{" \t", missingType, nullptr},
        LineCase{",x,y", missingType, nullptr}, LineCase{"\f,DOMAIN,a,DIRECT", missingType, nullptr},
        LineCase{"FOO,bar,DIRECT", unknownType, nullptr}, LineCase{"d\xc3\xb6main,bar,DIRECT", unknownType, nullptr},
        // An empty item would be dropped, moving what follows it: "AND,,,"
        // once became "AND,," and then "AND"; "AND,<FF>,<" became "AND,<",
        // whose "<" the core reads as the payload.
        LineCase{"AND,,,", emptyItem, nullptr}, LineCase{"AND,\f,<", emptyItem, nullptr},
        LineCase{"AND,,<", emptyItem, nullptr}, LineCase{"OR,,,", emptyItem, nullptr},
        LineCase{"AND,((DOMAIN,a)),", emptyItem, nullptr}, LineCase{"SUB-RULE,(OR,,", emptyItem, nullptr},
        LineCase{"DOMAIN,,DIRECT", emptyItem, nullptr}, LineCase{"DOMAIN, ,DIRECT", emptyItem, nullptr},
        LineCase{"IP-CIDR,10.0.0.0/8,,no-resolve", emptyItem, nullptr},
        // The parser's flags are case-sensitive, the core's are not.
        LineCase{"IP-CIDR,10.0.0.0/8,DIRECT,src,NO-RESOLVE", changesWhenWritten, nullptr},
        // Taken: case, blanks, parameters a type does not write and items
        // past a fixed-place target are what the core ignores too.
        LineCase{"domain-suffix, lan ,DIRECT", std::nullopt, "DOMAIN-SUFFIX,lan,DIRECT"},
        LineCase{"DOMAIN , lan , DIRECT , no-resolve", std::nullopt, "DOMAIN,lan,DIRECT"},
        LineCase{"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve,src", std::nullopt, "IP-CIDR,10.0.0.0/8,DIRECT,src,no-resolve"},
        LineCase{"IP-CIDR6,::1/128,DIRECT,src", std::nullopt, "IP-CIDR6,::1/128,DIRECT,src"},
        LineCase{"GEOIP,LAN,DIRECT,no-resolve", std::nullopt, "GEOIP,LAN,DIRECT,no-resolve"},
        LineCase{"RULE-SET,ads,REJECT", std::nullopt, "RULE-SET,ads,REJECT"},
        LineCase{"AND, ((DOMAIN, lan), (NETWORK, udp)), REJECT", std::nullopt,
                 "AND,((DOMAIN,lan),(NETWORK,udp)),REJECT"},
        LineCase{"NOT,((DOMAIN,a)),REJECT,no-resolve", std::nullopt, "NOT,((DOMAIN,a)),REJECT,no-resolve"},
        LineCase{"SUB-RULE,(NETWORK,tcp),sub1", std::nullopt, "SUB-RULE,(NETWORK,tcp),sub1"},
        LineCase{"DOMAIN-REGEX,^a{1,3}$,DIRECT", std::nullopt, "DOMAIN-REGEX,^a{1,3}$,DIRECT"},
        LineCase{"PROCESS-PATH-REGEX,.*/a,b,c", std::nullopt, "PROCESS-PATH-REGEX,.*/a,b,c"},
        LineCase{"DOMAIN-REGEX,Proxy", std::nullopt, "DOMAIN-REGEX,Proxy"},
        LineCase{"DST-PORT,80,443,Proxy", std::nullopt, "DST-PORT,80,443"},
        LineCase{"DOMAIN,lan,", std::nullopt, "DOMAIN,lan"}, LineCase{"GEOIP,CN", std::nullopt, "GEOIP,CN"},
        LineCase{"match,Proxy", std::nullopt, "MATCH,Proxy"}, LineCase{"MATCH", std::nullopt, "MATCH"},
        LineCase{"MATCH,Proxy,no-resolve", std::nullopt, "MATCH,Proxy"},
        LineCase{"\xc5\xbfrc-port,80,DIRECT", std::nullopt, "SRC-PORT,80,DIRECT"}));

// The three lines of the fuzz findings, as the files hold them.
TEST(RuleLineTaken, TheFindingsAreRefusedWithTheirFaults)
{
    const std::pair<const char *, RuleLineFault> inputs[] = {
        {"rule-line-empty.txt", missingType},
        {"rule-line-and-commas.txt", emptyItem},
        {"rule-line-and-empty-part.txt", emptyItem},
    };
    for (const auto &[name, fault] : inputs) {
        // The directory macro has to be a string literal, since it is joined with "/" at compile
        // time.
        QFile file(QStringLiteral(LARKMOOR_OUTSIDE_INPUT_DIR "/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        // The whole content is judged as one line, with any line ending the file holds.
        EXPECT_EQ(ruleLineFault(QString::fromUtf8(file.readAll())), fault) << name;
    }
}

// Every rule of the real configurations among the test data, the rule
// lists of their sub-rules included, is taken as written.
TEST(RuleLineTaken, EveryRuleOfTheTestConfigurationsReadsBackAsWritten)
{
    const QDir configs(QStringLiteral(LARKMOOR_OUTSIDE_INPUT_DIR "/../clash-configs"));
    qsizetype rules = 0;
    for (const QString &name : configs.entryList({QStringLiteral("*.yaml")}, QDir::Files)) {
        QFile file(configs.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const Json config = loadPlainYamlUtf8(file.readAll());
        std::vector<Json> lists;
        if (config.contains("rules"))
            lists.push_back(config["rules"]);
        // A sub-rules key without a value loads as null and is skipped. In the mapping each value
        // is a rule list, and the names play no part.
        if (config.contains("sub-rules") && config["sub-rules"].is_object()) {
            for (const Json &list : config["sub-rules"])
                lists.push_back(list);
        }
        for (const Json &list : lists) {
            for (const Json &line : list) {
                ++rules;
                // An entry that is not a text makes get throw, which fails the test and does not
                // pass over the rule.
                expectTakenAsWritten(QString::fromStdString(line.get<std::string>()));
            }
        }
    }
    // A wrong path or an empty directory gives no file names, and the loops would then pass
    // without checking a single rule.
    EXPECT_GT(rules, 0);
}

} // namespace ruleparsertest
