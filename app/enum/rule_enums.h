#pragma once

// Rule types, the built-in rule targets and the failures of rule payloads.

#include "app/enum/enum_support.h"

#include <QList>
#include <QSet>
#include <QStringList>

// The rule types. The JSON text is the name ("DOMAIN_SUFFIX"); a rule line
// uses the core spelling, the name with hyphens ("DOMAIN-SUFFIX").
enum class RuleAction {
    DOMAIN,
    DOMAIN_SUFFIX,
    DOMAIN_KEYWORD,
    DOMAIN_REGEX,
    DOMAIN_WILDCARD,
    GEOSITE,
    IP_CIDR,
    IP_CIDR6,
    IP_SUFFIX,
    IP_ASN,
    GEOIP,
    SRC_GEOIP,
    SRC_IP_ASN,
    SRC_IP_CIDR,
    SRC_IP_SUFFIX,
    DST_PORT,
    SRC_PORT,
    IN_PORT,
    IN_TYPE,
    IN_USER,
    IN_NAME,
    REMATCH_NAME,
    PROCESS_PATH,
    PROCESS_PATH_REGEX,
    PROCESS_PATH_WILDCARD,
    PROCESS_NAME,
    PROCESS_NAME_REGEX,
    PROCESS_NAME_WILDCARD,
    UID,
    NETWORK,
    DSCP,
    RULE_SET,
    AND,
    OR,
    NOT,
    SUB_RULE,
    MATCH,
};

constexpr auto enumTable(RuleAction)
{
    return EnumTable<RuleAction, 37>{"RuleAction",
                                     {{{RuleAction::DOMAIN, "DOMAIN"},
                                       {RuleAction::DOMAIN_SUFFIX, "DOMAIN_SUFFIX"},
                                       {RuleAction::DOMAIN_KEYWORD, "DOMAIN_KEYWORD"},
                                       {RuleAction::DOMAIN_REGEX, "DOMAIN_REGEX"},
                                       {RuleAction::DOMAIN_WILDCARD, "DOMAIN_WILDCARD"},
                                       {RuleAction::GEOSITE, "GEOSITE"},
                                       {RuleAction::IP_CIDR, "IP_CIDR"},
                                       {RuleAction::IP_CIDR6, "IP_CIDR6"},
                                       {RuleAction::IP_SUFFIX, "IP_SUFFIX"},
                                       {RuleAction::IP_ASN, "IP_ASN"},
                                       {RuleAction::GEOIP, "GEOIP"},
                                       {RuleAction::SRC_GEOIP, "SRC_GEOIP"},
                                       {RuleAction::SRC_IP_ASN, "SRC_IP_ASN"},
                                       {RuleAction::SRC_IP_CIDR, "SRC_IP_CIDR"},
                                       {RuleAction::SRC_IP_SUFFIX, "SRC_IP_SUFFIX"},
                                       {RuleAction::DST_PORT, "DST_PORT"},
                                       {RuleAction::SRC_PORT, "SRC_PORT"},
                                       {RuleAction::IN_PORT, "IN_PORT"},
                                       {RuleAction::IN_TYPE, "IN_TYPE"},
                                       {RuleAction::IN_USER, "IN_USER"},
                                       {RuleAction::IN_NAME, "IN_NAME"},
                                       {RuleAction::REMATCH_NAME, "REMATCH_NAME"},
                                       {RuleAction::PROCESS_PATH, "PROCESS_PATH"},
                                       {RuleAction::PROCESS_PATH_REGEX, "PROCESS_PATH_REGEX"},
                                       {RuleAction::PROCESS_PATH_WILDCARD, "PROCESS_PATH_WILDCARD"},
                                       {RuleAction::PROCESS_NAME, "PROCESS_NAME"},
                                       {RuleAction::PROCESS_NAME_REGEX, "PROCESS_NAME_REGEX"},
                                       {RuleAction::PROCESS_NAME_WILDCARD, "PROCESS_NAME_WILDCARD"},
                                       {RuleAction::UID, "UID"},
                                       {RuleAction::NETWORK, "NETWORK"},
                                       {RuleAction::DSCP, "DSCP"},
                                       {RuleAction::RULE_SET, "RULE_SET"},
                                       {RuleAction::AND, "AND"},
                                       {RuleAction::OR, "OR"},
                                       {RuleAction::NOT, "NOT"},
                                       {RuleAction::SUB_RULE, "SUB_RULE"},
                                       {RuleAction::MATCH, "MATCH"}}}};
}

// The core spelling of a rule type, as written into a rule line.
[[nodiscard]] QString coreValue(RuleAction action);
// The payload may itself contain commas; the rule-line reader keeps it whole.
[[nodiscard]] bool hasCommaPayload(RuleAction action);
// The logic types and SUB_RULE, whose payload holds further rules.
[[nodiscard]] bool nestsRules(RuleAction action);
// The rule line carries "src" and "no-resolve" after the target when set.
[[nodiscard]] bool hasParams(RuleAction action);
// The types offered when adding a rule: declared order without RULE_SET,
// SUB_RULE and MATCH.
[[nodiscard]] const QList<RuleAction> &addedRuleActions();
// The message key of the type's description: "ruleActionDomainSuffixDesc".
[[nodiscard]] QString descMessageKey(RuleAction action);
// The localised description of the type.
[[nodiscard]] QString getDesc(RuleAction action);

// The built-in rule targets. The JSON text is the name; `coreValue` is the
// spelling in rule lines and configurations ("REJECT-DROP").
enum class RuleTarget { DIRECT, REJECT, REJECT_DROP, PASS, PASS_RULE, COMPATIBLE };

constexpr auto enumTable(RuleTarget)
{
    return EnumTable<RuleTarget, 6>{"RuleTarget",
                                    {{{RuleTarget::DIRECT, "DIRECT"},
                                      {RuleTarget::REJECT, "REJECT"},
                                      {RuleTarget::REJECT_DROP, "REJECT_DROP"},
                                      {RuleTarget::PASS, "PASS"},
                                      {RuleTarget::PASS_RULE, "PASS_RULE"},
                                      {RuleTarget::COMPATIBLE, "COMPATIBLE"}}}};
}

[[nodiscard]] QString coreValue(RuleTarget target);
// The core spelling of every target in declared order.
[[nodiscard]] const QStringList &baseTargetNames();
// `baseTargetNames` followed by "GLOBAL".
[[nodiscard]] const QStringList &ruleTargetNames();
[[nodiscard]] const QSet<QString> &baseTargets();
[[nodiscard]] const QSet<QString> &ruleTargets();

// Why a rule payload is invalid.
enum class RulePayloadError { network, numberRange, dscpRange };

constexpr auto enumTable(RulePayloadError)
{
    return EnumTable<RulePayloadError, 3>{"RulePayloadError",
                                          {{{RulePayloadError::network, "network"},
                                            {RulePayloadError::numberRange, "numberRange"},
                                            {RulePayloadError::dscpRange, "dscpRange"}}}};
}

// "invalidNetworkContent", "invalidRangeContent", "invalidDscpContent".
[[nodiscard]] QString messageKey(RulePayloadError error);
// The localised message of the failure.
[[nodiscard]] QString getMessage(RulePayloadError error);
