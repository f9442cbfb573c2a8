/*
 * Works out how a rule row looks: its fixed height, and a marking with the shown texts, a colour
 * role and, for an invalid rule, a tip. ruleMarking first fills in the texts, then lets a built-in
 * target settle the colour, and otherwise falls back on the checker's answer.
 */
#include "app/views/shared/form/rule_rows.h"

#include "app/foundation/records/enum_table.h"
#include "app/l10n/l10n.h"

#include "platform/ui/look/look.h"
#include "platform/ui/look/measure.h"

double ruleItemHeight(const ui::Look &look)
{
    // The 14 is split as 7 above and 7 below the two text lines.
    return look.measure().listTitleHeight() + look.measure().listSubtitleHeight() + 14;
}

namespace {

bool isMatch(const std::optional<QString> &target)
{
    return target && target->toUpper() == u"MATCH";
}

// Step one of the marking: the colour a built-in target gives, if any.
std::optional<RuleColorRole> builtInRole(const QString &upper, bool allowMatchTarget)
{
    // These comparisons are exact, so the caller must pass the name in upper case.
    if (upper == u"DIRECT" || upper == u"COMPATIBLE")
        return RuleColorRole::success;
    if (upper == u"REJECT" || upper == u"REJECT-DROP")
        return RuleColorRole::warning;
    if (upper == u"PASS" || upper == u"PASS-RULE" || upper == u"GLOBAL" || (allowMatchTarget && upper == u"MATCH"))
        return RuleColorRole::tertiary;
    return std::nullopt;
}

} // namespace

RuleMarking ruleMarking(const Rule &rule, bool allowMatchTarget, const RuleChecker &checker,
                        const AppLocalizations &texts)
{
    RuleMarking marking;
    marking.typeName = enumName(rule.ruleAction);
    const std::optional<QString> payload = rule.payload();
    if (payload && !payload->isEmpty())
        marking.payload = payload;
    const std::optional<QString> target = rule.target();
    // Only the shown text is translated; the colour below is chosen from rule.ruleTarget itself.
    if (target && !target->isEmpty())
        marking.target = allowMatchTarget && isMatch(target) ? texts.matchTarget() : *target;

    const std::optional<QString> problem = checker ? checker(rule) : std::nullopt;
    const bool subRule = rule.ruleAction == RuleAction::SUB_RULE;
    // A problem found by the checker outranks a built-in target, so even DIRECT can end up
    // invalid. A sub-rule never takes this shortcut.
    if (!problem && !subRule) {
        if (const auto role = builtInRole(rule.ruleTarget.value_or(QString()).toUpper(), allowMatchTarget)) {
            marking.role = *role;
            return marking;
        }
    }
    // With no checker, a name that is not built in cannot be confirmed and counts as invalid: a
    // target "Proxy" gets the error role and the invalidPolicy tip. With a checker that finds no
    // problem, it gets the tertiary role.
    marking.invalid = !checker || problem.has_value();
    marking.role = marking.invalid ? RuleColorRole::error : RuleColorRole::tertiary;
    if (marking.invalid) {
        if (problem)
            marking.tip = *problem;
        else if (subRule)
            marking.tip = texts.invalidSubRule(rule.subRule.value_or(QString()));
        else
            marking.tip = texts.invalidPolicy(rule.ruleTarget.value_or(QString()));
    }
    return marking;
}
