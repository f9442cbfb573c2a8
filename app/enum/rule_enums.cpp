/*
 * Answers questions about rule types, rule targets and payload failures from constant tables and
 * from the enum names. The three yes-or-no questions about a rule type go through traitsOf, which
 * uses the enum value as an index, so the rows of traits must stay in step with RuleAction;
 * targetValues has the same bond with RuleTarget. The lists and sets of targets build on one
 * another, each made on its first call and then handed out by reference.
 */
#include "app/enum/rule_enums.h"

#include <array>

namespace rule_enums_detail {

struct RuleActionTraits
{
    // Set for the three regex types and for the four types that nest rules.
    bool commaPayload;
    // A row that sets this also sets commaPayload, because nested rules bring commas of their own.
    bool nests;
    // Set for the destination address types and RULE_SET; the SRC_ counterparts leave it false.
    bool params;
    bool added;
};

// One row per type, in declared order.
constexpr std::array<RuleActionTraits, 37> traits{{
    {false, false, false, true}, // DOMAIN
    {false, false, false, true}, // DOMAIN_SUFFIX
    {false, false, false, true}, // DOMAIN_KEYWORD
    {true, false, false, true}, // DOMAIN_REGEX
    {false, false, false, true}, // DOMAIN_WILDCARD
    {false, false, false, true}, // GEOSITE
    {false, false, true, true}, // IP_CIDR
    {false, false, true, true}, // IP_CIDR6
    {false, false, true, true}, // IP_SUFFIX
    {false, false, true, true}, // IP_ASN
    {false, false, true, true}, // GEOIP
    {false, false, false, true}, // SRC_GEOIP
    {false, false, false, true}, // SRC_IP_ASN
    {false, false, false, true}, // SRC_IP_CIDR
    {false, false, false, true}, // SRC_IP_SUFFIX
    {false, false, false, true}, // DST_PORT
    {false, false, false, true}, // SRC_PORT
    {false, false, false, true}, // IN_PORT
    {false, false, false, true}, // IN_TYPE
    {false, false, false, true}, // IN_USER
    {false, false, false, true}, // IN_NAME
    {false, false, false, true}, // REMATCH_NAME
    {false, false, false, true}, // PROCESS_PATH
    {true, false, false, true}, // PROCESS_PATH_REGEX
    {false, false, false, true}, // PROCESS_PATH_WILDCARD
    {false, false, false, true}, // PROCESS_NAME
    {true, false, false, true}, // PROCESS_NAME_REGEX
    {false, false, false, true}, // PROCESS_NAME_WILDCARD
    {false, false, false, true}, // UID
    {false, false, false, true}, // NETWORK
    {false, false, false, true}, // DSCP
    {false, false, true, false}, // RULE_SET
    {true, true, false, true}, // AND
    {true, true, false, true}, // OR
    {true, true, false, true}, // NOT
    {true, true, false, false}, // SUB_RULE
    {false, false, false, false}, // MATCH
}};

// Indexed by RuleTarget: REJECT_DROP has the value 2 and finds "REJECT-DROP".
constexpr std::array<std::string_view, 6> targetValues{"DIRECT", "REJECT",    "REJECT-DROP",
                                                       "PASS",   "PASS-RULE", "COMPATIBLE"};

const RuleActionTraits &traitsOf(RuleAction action)
{
    // An action beyond the 37 rows throws std::out_of_range instead of reading past the table.
    return traits.at(std::size_t(action));
}

} // namespace rule_enums_detail

using namespace rule_enums_detail;

QString coreValue(RuleAction action)
{
    return enumName(action).replace(u'_', u'-');
}

bool hasCommaPayload(RuleAction action)
{
    return traitsOf(action).commaPayload;
}

bool nestsRules(RuleAction action)
{
    return traitsOf(action).nests;
}

bool hasParams(RuleAction action)
{
    return traitsOf(action).params;
}

const QList<RuleAction> &addedRuleActions()
{
    static const QList<RuleAction> values = [] {
        QList<RuleAction> out;
        for (const RuleAction action : enumValues<RuleAction>()) {
            // Three rows have the flag off, so 34 of the 37 types remain.
            if (traitsOf(action).added)
                out.append(action);
        }
        return out;
    }();
    return values;
}

QString descMessageKey(RuleAction action)
{
    QString key = QStringLiteral("ruleAction");
    // Each word keeps its first letter and has the rest lowered: IP_CIDR6 splits into "IP" and
    // "CIDR6" and gives "ruleActionIpCidr6Desc".
    for (const QString &word : enumName(action).split(u'_'))
        key += word.left(1) + word.mid(1).toLower();
    return key + QLatin1String("Desc");
}

QString getDesc(RuleAction action)
{
    return lookupMessage(descMessageKey(action));
}

QString coreValue(RuleTarget target)
{
    const auto text = targetValues.at(std::size_t(target));
    // The length is passed along because a string_view does not promise a terminating zero.
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

const QStringList &baseTargetNames()
{
    static const QStringList names = [] {
        QStringList out;
        for (const RuleTarget target : enumValues<RuleTarget>())
            out.append(coreValue(target));
        return out;
    }();
    return names;
}

const QStringList &ruleTargetNames()
{
    // Seven names: the six of RuleTarget, then GLOBAL, which has no enumerator.
    static const QStringList names = baseTargetNames() + QStringList{QStringLiteral("GLOBAL")};
    return names;
}

const QSet<QString> &baseTargets()
{
    // Both iterators must come from one list, which holds because baseTargetNames returns a
    // reference to its static.
    static const QSet<QString> set(baseTargetNames().cbegin(), baseTargetNames().cend());
    return set;
}

const QSet<QString> &ruleTargets()
{
    static const QSet<QString> set(ruleTargetNames().cbegin(), ruleTargetNames().cend());
    return set;
}

QString messageKey(RulePayloadError error)
{
    switch (error) {
    case RulePayloadError::network:
        return QStringLiteral("invalidNetworkContent");
    case RulePayloadError::numberRange:
        return QStringLiteral("invalidRangeContent");
    case RulePayloadError::dscpRange:
        return QStringLiteral("invalidDscpContent");
    }
    // Reached only by a value outside the enum; getMessage then looks up an empty key.
    return {};
}

QString getMessage(RulePayloadError error)
{
    return lookupMessage(messageKey(error));
}
