/*
 * Pins the fixed tables behind the rule enums: spellings for the core, payload flags, description
 * and error keys, and target names. The tests hand enumerators to free functions and compare the
 * answers with literals. They share no state, so their order does not matter. Two of them walk
 * enumValues, so an enumerator added later is checked without being named here.
 */
#include "app/enum/rule_enums.h"

#include <gtest/gtest.h>

namespace {

TEST(RuleAction, CoreSpellingAndJson)
{
    // An enumerator cannot contain a hyphen, so coreValue has to supply it: DOMAIN_SUFFIX must
    // come out as DOMAIN-SUFFIX.
    EXPECT_EQ(coreValue(RuleAction::DOMAIN_SUFFIX), QStringLiteral("DOMAIN-SUFFIX"));
    EXPECT_EQ(coreValue(RuleAction::SRC_IP_CIDR), QStringLiteral("SRC-IP-CIDR"));
    EXPECT_EQ(coreValue(RuleAction::RULE_SET), QStringLiteral("RULE-SET"));
    EXPECT_EQ(coreValue(RuleAction::SUB_RULE), QStringLiteral("SUB-RULE"));
    // With no underscore in the name there is nothing to respell, so the core spelling and the
    // JSON form have to agree.
    for (const RuleAction same :
         {RuleAction::GEOSITE, RuleAction::GEOIP, RuleAction::UID, RuleAction::NETWORK, RuleAction::DSCP,
          RuleAction::AND, RuleAction::OR, RuleAction::NOT, RuleAction::MATCH}) {
        EXPECT_EQ(coreValue(same), enumJson(same)) << enumName(same).toStdString();
    }
}

TEST(RuleAction, FlagSets)
{
    using A = RuleAction;
    // The three lists name the actions that must answer true; the loop expects false from the
    // rest. A new action that needs a flag has to be added here too.
    const QList<A> comma{A::DOMAIN_REGEX, A::PROCESS_PATH_REGEX, A::PROCESS_NAME_REGEX, A::AND, A::OR, A::NOT,
                         A::SUB_RULE};
    // Each of these is in the comma list as well, since a nested rule brings its own commas. The
    // regex actions take commas without nesting anything.
    const QList<A> nests{A::AND, A::OR, A::NOT, A::SUB_RULE};
    const QList<A> params{A::IP_CIDR, A::IP_CIDR6, A::IP_SUFFIX, A::IP_ASN, A::GEOIP, A::RULE_SET};
    for (const A action : enumValues<A>()) {
        const auto name = enumName(action).toStdString();
        EXPECT_EQ(hasCommaPayload(action), comma.contains(action)) << name;
        EXPECT_EQ(nestsRules(action), nests.contains(action)) << name;
        EXPECT_EQ(hasParams(action), params.contains(action)) << name;
    }
}

TEST(RuleAction, AddedRuleActions)
{
    const auto &added = addedRuleActions();
    // The enum has 37 actions, as the key table in DescriptionKeys shows; leaving out MATCH,
    // RULE_SET and SUB_RULE gives 34.
    EXPECT_EQ(added.size(), 34);
    EXPECT_EQ(added.first(), RuleAction::DOMAIN);
    // NOT comes last because the two actions declared after it, SUB_RULE and MATCH, are left out.
    EXPECT_EQ(added.last(), RuleAction::NOT);
    for (const RuleAction left : {RuleAction::MATCH, RuleAction::RULE_SET, RuleAction::SUB_RULE})
        EXPECT_FALSE(added.contains(left));
}

TEST(RuleAction, DescriptionKeys)
{
    // Keys stand in the order of enumValues and are matched by index, so a new action needs its
    // key at the same position.
    const char *keys[] = {
        "ruleActionDomainDesc",
        "ruleActionDomainSuffixDesc",
        "ruleActionDomainKeywordDesc",
        "ruleActionDomainRegexDesc",
        "ruleActionDomainWildcardDesc",
        "ruleActionGeositeDesc",
        "ruleActionIpCidrDesc",
        "ruleActionIpCidr6Desc",
        "ruleActionIpSuffixDesc",
        "ruleActionIpAsnDesc",
        "ruleActionGeoipDesc",
        "ruleActionSrcGeoipDesc",
        "ruleActionSrcIpAsnDesc",
        "ruleActionSrcIpCidrDesc",
        "ruleActionSrcIpSuffixDesc",
        "ruleActionDstPortDesc",
        "ruleActionSrcPortDesc",
        "ruleActionInPortDesc",
        "ruleActionInTypeDesc",
        "ruleActionInUserDesc",
        "ruleActionInNameDesc",
        "ruleActionRematchNameDesc",
        "ruleActionProcessPathDesc",
        "ruleActionProcessPathRegexDesc",
        "ruleActionProcessPathWildcardDesc",
        "ruleActionProcessNameDesc",
        "ruleActionProcessNameRegexDesc",
        "ruleActionProcessNameWildcardDesc",
        "ruleActionUidDesc",
        "ruleActionNetworkDesc",
        "ruleActionDscpDesc",
        "ruleActionRuleSetDesc",
        "ruleActionAndDesc",
        "ruleActionOrDesc",
        "ruleActionNotDesc",
        "ruleActionSubRuleDesc",
        "ruleActionMatchDesc",
    };
    const auto actions = enumValues<RuleAction>();
    // Must stop the test on a mismatch: the loop runs to actions.size() and would read past the
    // end of a shorter key array.
    ASSERT_EQ(std::size(keys), actions.size());
    for (std::size_t i = 0; i < actions.size(); ++i)
        EXPECT_EQ(descMessageKey(actions[i]), QLatin1String(keys[i]));
}

TEST(RuleTarget, NameListsAndSets)
{
    const QStringList base{QStringLiteral("DIRECT"), QStringLiteral("REJECT"),    QStringLiteral("REJECT-DROP"),
                           QStringLiteral("PASS"),   QStringLiteral("PASS-RULE"), QStringLiteral("COMPATIBLE")};
    // QStringList equality includes the order, so this pins the sequence of the names and not just
    // their presence.
    EXPECT_EQ(baseTargetNames(), base);
    EXPECT_EQ(ruleTargetNames(), base + QStringList{QStringLiteral("GLOBAL")});
    EXPECT_FALSE(baseTargets().contains(QStringLiteral("GLOBAL")));
    EXPECT_TRUE(ruleTargets().contains(QStringLiteral("GLOBAL")));
    EXPECT_TRUE(baseTargets().contains(QStringLiteral("PASS-RULE")));
    EXPECT_FALSE(baseTargets().contains(QStringLiteral("PASS_RULE"))) << "sets hold the core spelling";
}

TEST(RulePayloadError, MessageKeys)
{
    EXPECT_EQ(messageKey(RulePayloadError::network), QStringLiteral("invalidNetworkContent"));
    // The key does not follow from the enumerator's name: numberRange maps to invalidRangeContent.
    EXPECT_EQ(messageKey(RulePayloadError::numberRange), QStringLiteral("invalidRangeContent"));
    EXPECT_EQ(messageKey(RulePayloadError::dscpRange), QStringLiteral("invalidDscpContent"));
}

} // namespace
