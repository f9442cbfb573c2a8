/*
 * Checks how a rule line is read into a Rule and written back, which payload forms pass, and how
 * order keys, search fields, JSON and equality behave. Text enters through Rule::parse and leaves
 * through rawValue, so the line cases exercise both directions at once, while the record cases
 * fill the fields directly to reach states such as an unused field holding text. Payload checks
 * share one parameterized fixture, with a suite for each group of rule types. A rule line is
 * positional, so a dropped part changes the role of the parts after it, and several cases turn on
 * that.
 */
#include "app/models/clash_config/rule.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using enum RuleAction;

struct WriteCase
{
    const char *line;
    // Equal to the input line where the line must survive untouched, different where reading or
    // writing normalizes it.
    const char *written;
};

// GoogleTest finds this overload through the argument's type and uses it to show the parameter, so
// a failing case is identified by its rule line instead of raw bytes.
void PrintTo(const WriteCase &c, std::ostream *out)
{
    *out << '"' << c.line << '"';
}

class RuleWriteBack : public testing::TestWithParam<WriteCase>
{
};

TEST_P(RuleWriteBack, WritesTheCanonicalLine)
{
    const Rule rule = Rule::parse(QString::fromUtf8(GetParam().line), 1);
    EXPECT_EQ(rule.rawValue(), QString::fromUtf8(GetParam().written));
}

// Flags come out in a fixed order, src before no-resolve, whatever order they came in, and are
// dropped for types that take none, such as DOMAIN and MATCH. An unknown type falls back to
// DOMAIN, so "FOO,lan,Proxy" is written "DOMAIN,lan,Proxy". Blanks around commas go, also inside a
// logic payload, and an empty payload vanishes with its comma.
INSTANTIATE_TEST_SUITE_P(
    Lines, RuleWriteBack,
    testing::Values(WriteCase{"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve,src", "IP-CIDR,10.0.0.0/8,DIRECT,src,no-resolve"},
                    WriteCase{"DOMAIN,lan,DIRECT,no-resolve", "DOMAIN,lan,DIRECT"},
                    WriteCase{"AND, ((DOMAIN, lan), (NETWORK, udp)), REJECT", "AND,((DOMAIN,lan),(NETWORK,udp)),REJECT"},
                    WriteCase{"domain-suffix, lan ,DIRECT", "DOMAIN-SUFFIX,lan,DIRECT"},
                    WriteCase{"RULE-SET,ads,REJECT,src", "RULE-SET,ads,REJECT,src"},
                    WriteCase{"GEOIP,CN,DIRECT,foo,no-resolve", "GEOIP,CN,DIRECT,no-resolve"},
                    WriteCase{"MATCH,Proxy,no-resolve", "MATCH,Proxy"},
                    WriteCase{"SUB-RULE,(NETWORK,tcp),inner", "SUB-RULE,(NETWORK,tcp),inner"},
                    WriteCase{"NOT,((DOMAIN,a)),REJECT,no-resolve", "NOT,((DOMAIN,a)),REJECT,no-resolve"},
                    WriteCase{"DOMAIN,,Proxy", "DOMAIN,Proxy"},
                    WriteCase{"FOO,lan,Proxy", "DOMAIN,lan,Proxy"},
                    WriteCase{"DST-PORT,80/443,Proxy", "DST-PORT,80/443,Proxy"}));

struct RecordWriteCase
{
    const char *name;
    Rule rule;
    const char *written;
};

TEST(RuleRawValue, TakesPayloadAndTargetFromTheFieldsOfTheType)
{
    // Put into the field that the rule type must not read: a rule set takes its payload from
    // ruleProvider, a sub-rule its target from subRule, and MATCH has no payload at all. If
    // rawValue picked the wrong field, this word would show up in the result.
    const QString ignored = QStringLiteral("ignored");
    const RecordWriteCase cases[] = {
        {"blank rule", Rule::init(), "DOMAIN,DIRECT"},
        {"provider of a rule set",
         Rule{.ruleAction = RULE_SET, .content = ignored, .ruleTarget = "REJECT", .ruleProvider = "ads"},
         "RULE-SET,ads,REJECT"},
        {"sub-rule", Rule{.ruleAction = SUB_RULE, .content = "(DOMAIN,a)", .ruleTarget = ignored, .subRule = "s"},
         "SUB-RULE,(DOMAIN,a),s"},
        {"match has no payload", Rule{.ruleAction = MATCH, .content = ignored, .ruleTarget = "Proxy"}, "MATCH,Proxy"},
        {"empty parts", Rule{.ruleAction = DOMAIN, .content = "", .ruleTarget = ""}, "DOMAIN"},
        {"flags of a type without parameters", Rule{.ruleAction = DOMAIN, .content = "a", .noResolve = true, .src = true},
         "DOMAIN,a"},
        // Comma lists of numbers keep their target once written.
        {"port list", Rule{.ruleAction = DST_PORT, .content = "80,443", .ruleTarget = "Proxy"},
         "DST-PORT,80/443,Proxy"},
        {"source ports", Rule{.ruleAction = SRC_PORT, .content = "1000-2000,3000", .ruleTarget = "DIRECT"},
         "SRC-PORT,1000-2000/3000,DIRECT"},
        {"uid list", Rule{.ruleAction = UID, .content = "1000,1001", .ruleTarget = "DIRECT"}, "UID,1000/1001,DIRECT"},
        {"dscp list", Rule{.ruleAction = DSCP, .content = "4,8", .ruleTarget = "DIRECT"}, "DSCP,4/8,DIRECT"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.rule.rawValue(), QString::fromUtf8(c.written)) << c.name;
}

TEST(RuleRawValue, PortListWithCommasReadsBackWithItsTarget)
{
    // The comma also separates the parts of a rule line, so a port list stored as "80,443" is
    // written with slashes. Read back, "DST-PORT,80/443,Proxy" has one payload and its target; the
    // content therefore changes form across the trip, from "80,443" to "80/443".
    const Rule stored{.id = 3, .ruleAction = DST_PORT, .content = "80,443", .ruleTarget = "Proxy"};
    EXPECT_EQ(stored.payloadError(), std::nullopt) << "the comma form stays accepted";
    const Rule back = Rule::parse(stored.rawValue(), 3);
    EXPECT_EQ(back.content, "80/443");
    EXPECT_EQ(back.ruleTarget, "Proxy");
}

TEST(RuleInit, IsTheBlankDomainRule)
{
    const Rule blank = Rule::init();
    // The parentheses around the braced Rule are needed because the preprocessor would split the
    // macro argument at the commas inside the braces.
    EXPECT_EQ(blank, (Rule{.id = -1, .ruleAction = DOMAIN, .ruleTarget = "DIRECT"}));
    // A blank rule does not survive the trip through text. Its unset content leaves no gap in
    // "DOMAIN,DIRECT", so the parser takes DIRECT for the payload and finds no target.
    const Rule back = Rule::parse(blank.rawValue(), -1);
    EXPECT_EQ(back.content, "DIRECT");
    EXPECT_EQ(back.ruleTarget, std::nullopt);
}

struct PayloadCase
{
    RuleAction action;
    const char *payload;
    // Unset means the payload is accepted.
    std::optional<RulePayloadError> error;
};

void PrintTo(const PayloadCase &c, std::ostream *out)
{
    *out << enumName(c.action).toStdString() << " \"" << c.payload << '"';
}

class RulePayload : public testing::TestWithParam<PayloadCase>
{
};

TEST_P(RulePayload, ChecksTheFormOfThePayload)
{
    const PayloadCase &c = GetParam();
    const Rule rule{.ruleAction = c.action, .content = QString::fromUtf8(c.payload), .ruleTarget = "DIRECT"};
    EXPECT_EQ(rule.payloadError(), c.error);
}

// Builds the numbers from 1 to count joined by slashes: slashNumbers(3) gives "1/2/3".
const QByteArray slashNumbers(int count)
{
    QStringList numbers;
    for (int i = 1; i <= count; ++i)
        numbers.append(QString::number(i));
    return numbers.join(u'/').toUtf8();
}

// These two sit on either side of the limit on list entries: 28 pass and 29 are refused.
// PayloadCase keeps only a pointer to the characters, so the arrays need static storage to outlive
// the test parameters.
const QByteArray twentyEight = slashNumbers(28);
const QByteArray twentyNine = slashNumbers(29);
constexpr auto range = RulePayloadError::numberRange;
constexpr auto dscp = RulePayloadError::dscpRange;
constexpr auto network = RulePayloadError::network;
// Default-constructed, hence empty: the expected result when payloadError finds nothing wrong.
constexpr std::optional<RulePayloadError> valid;

// The check covers the form of the numbers, not port bounds or order, so 70000 and 9000-8000 pass.
// Empty entries are tolerated next to a real one, as in "80//443" and "80/", but "/" alone is
// refused, while an empty or blank payload passes. The twenty-digit number is refused because it
// does not fit in 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Ports, RulePayload,
    testing::Values(PayloadCase{DST_PORT, "80/443", valid}, PayloadCase{DST_PORT, "8000-9000", valid},
                    PayloadCase{DST_PORT, "[80-90]", valid}, PayloadCase{DST_PORT, "80,443", valid},
                    PayloadCase{DST_PORT, "80//443", valid}, PayloadCase{DST_PORT, "80/", valid},
                    PayloadCase{DST_PORT, " 80 / 443 ", valid}, PayloadCase{DST_PORT, "70000", valid},
                    PayloadCase{DST_PORT, "9000-8000", valid}, PayloadCase{DST_PORT, twentyEight.constData(), valid},
                    PayloadCase{DST_PORT, "", valid}, PayloadCase{DST_PORT, "  ", valid},
                    PayloadCase{DST_PORT, "1-2-3", range}, PayloadCase{DST_PORT, "*", range},
                    PayloadCase{DST_PORT, "80-", range}, PayloadCase{DST_PORT, "-80", range},
                    PayloadCase{DST_PORT, "abc", range}, PayloadCase{DST_PORT, "/", range},
                    PayloadCase{DST_PORT, "[]", range}, PayloadCase{DST_PORT, "99999999999999999999", range},
                    PayloadCase{DST_PORT, twentyNine.constData(), range}, PayloadCase{SRC_PORT, "1-x", range},
                    PayloadCase{SRC_PORT, "22", valid}, PayloadCase{IN_PORT, "7890", valid},
                    PayloadCase{IN_PORT, "a", range}, PayloadCase{UID, "1000/1001", valid},
                    PayloadCase{UID, "root", range}));

// Two errors are told apart: text that is no number gives numberRange, a well-formed number above
// 63 gives dscpRange. In "4/0-64" the first entry is fine, so the case shows that later entries
// and the upper end of a range are checked too.
INSTANTIATE_TEST_SUITE_P(Dscp, RulePayload,
                         testing::Values(PayloadCase{DSCP, "63", valid}, PayloadCase{DSCP, "0-63", valid},
                                         PayloadCase{DSCP, "64", dscp}, PayloadCase{DSCP, "4/0-64", dscp},
                                         PayloadCase{DSCP, "x", range}, PayloadCase{DSCP, "*", range}));

// Case and surrounding blanks do not matter, but the payload must be a single network name; the
// slash list that ports allow is refused here.
INSTANTIATE_TEST_SUITE_P(Network, RulePayload,
                         testing::Values(PayloadCase{NETWORK, "TCP", valid}, PayloadCase{NETWORK, " udp ", valid},
                                         PayloadCase{NETWORK, "icmp", network}, PayloadCase{NETWORK, "tcp/udp", network}));

// For these types payloadError accepts text that is plainly no valid address or port, so an unset
// error does not vouch for the payload.
INSTANTIATE_TEST_SUITE_P(Unchecked, RulePayload,
                         testing::Values(PayloadCase{DOMAIN, "*", valid}, PayloadCase{IP_CIDR, "abc", valid},
                                         PayloadCase{AND, "80-", valid}));

TEST(RulePayload, ChecksThePayloadOfTheType)
{
    EXPECT_EQ((Rule{.ruleAction = MATCH, .content = "x"}.payloadError()), std::nullopt);
    // Only ruleProvider is set, which a port rule does not use; its own payload is unset, and that
    // is no error.
    EXPECT_EQ((Rule{.ruleAction = DST_PORT, .ruleProvider = "x"}.payloadError()), std::nullopt);
}

TEST(RuleAutoOrder, GivesAKeyOnlyToRulesWithout)
{
    // A rule that already has a key comes back unchanged, even when another key is passed.
    const Rule ordered = Rule::init().copyWith([](Rule &r) { r.order = "a5"; });
    EXPECT_EQ(ordered.autoOrder(QStringLiteral("a0")), ordered);

    EXPECT_EQ(Rule::init().autoOrder().order, "a0") << "the first key of an empty list";
    // An empty key counts as none, just like an unset one. The argument is the key that the new
    // one must sort before, hence the comparison with "a0" below.
    const Rule emptyKey = Rule::init().copyWith([](Rule &r) { r.order = ""; });
    const auto before = emptyKey.autoOrder(QStringLiteral("a0")).order;
    ASSERT_TRUE(before.has_value());
    EXPECT_LT(*before, QStringLiteral("a0"));
    EXPECT_EQ(emptyKey.autoOrder(QStringLiteral("a0")).copyWith([](Rule &r) { r.order = ""; }), emptyKey)
        << "only the order changes";

    EXPECT_THROW((void)Rule::init().autoOrder(QStringLiteral("!")), OrderKeyError);
}

TEST(RuleSearchFields, AreTheTypeNameAndTheLine)
{
    const Rule rule = Rule::parse(u"DOMAIN-SUFFIX,lan,DIRECT", 1);
    // The type appears under its enum name with an underscore and again in the line with a hyphen,
    // so a search can match either spelling.
    EXPECT_EQ(rule.searchFields(), (QStringList{"DOMAIN_SUFFIX", "DOMAIN-SUFFIX,lan,DIRECT"}));
}

TEST(RuleRecord, WritesJsonWithoutTheProfileId)
{
    const Rule rule{.id = 12, .profileId = 4, .ruleAction = DOMAIN_SUFFIX, .content = "lan", .ruleTarget = "DIRECT",
                    .noResolve = true, .order = "a1"};
    // Unset ruleProvider and subRule are written as null instead of being left out. The profile id
    // is missing from the JSON only: toString and equality below still include it.
    const Json expected = Json::parse(R"({"id":12,"ruleAction":"DOMAIN_SUFFIX","content":"lan","ruleTarget":"DIRECT",
        "ruleProvider":null,"subRule":null,"noResolve":true,"src":false,"order":"a1"})");
    EXPECT_EQ(rule.toJson().dump(), expected.dump());
    EXPECT_TRUE(rule.toString().startsWith(u"Rule(id: 12, profileId: 4, ruleAction: RuleAction.DOMAIN_SUFFIX"));
    EXPECT_NE(rule, rule.copyWith([](Rule &r) { r.profileId.reset(); })) << "equality covers the profile id";
}

} // namespace
