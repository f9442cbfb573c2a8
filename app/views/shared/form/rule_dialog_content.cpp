/*
 * Converts between a Rule and the draft the dialog edits, and holds the dialog's rules that need
 * no widgets. ruleDraftOf() opens a draft and ruleOfDraft() turns it back into a rule, taking from
 * the edited rule the fields the draft does not carry. The rest supplies the target choices and
 * decides which content fits on a rule line.
 */
#include "app/views/shared/form/rule_dialog_content.h"

#include "app/foundation/base/snowflake.h"
#include "app/l10n/l10n.h"

RuleDraft ruleDraftOf(const std::optional<Rule> &edited)
{
    // The defaults are the first entries of two lists, so neither list may be empty, and
    // reordering one changes what a new rule starts with.
    if (!edited)
        return RuleDraft{.type = addedRuleActions().first(), .target = ruleTargetNames().first()};
    // Missing content or a missing target becomes an empty string, since the draft has no state
    // for "none".
    return RuleDraft{.type = edited->ruleAction,
                     .content = edited->content.value_or(QString()),
                     .target = edited->ruleTarget.value_or(QString()),
                     .noResolve = edited->noResolve,
                     .src = edited->src};
}

Rule ruleOfDraft(const RuleDraft &draft, const std::optional<Rule> &edited)
{
    return Rule{.id = edited ? edited->id : Snowflake::buildId(),
                .profileId = edited ? edited->profileId : std::nullopt,
                .ruleAction = draft.type,
                .content = draft.content,
                .ruleTarget = draft.target,
                .noResolve = draft.noResolve,
                .src = draft.src,
                .order = edited ? edited->order : std::nullopt};
}

QList<RuleTargetEntry> ruleTargetEntries(const AppLocalizations &texts)
{
    QList<RuleTargetEntry> entries;
    for (const QString &name : ruleTargetNames())
        entries.append({name, name});
    // The built-in names serve as both value and label. MATCH needs the two apart: the draft
    // stores the fixed value while the label follows the language.
    entries.append({QStringLiteral("MATCH"), texts.matchTarget()});
    return entries;
}

QString ruleTargetLabel(const QList<RuleTargetEntry> &entries, const QString &value)
{
    for (const RuleTargetEntry &entry : entries) {
        if (entry.value == value)
            return entry.label;
    }
    return value;
}

namespace {

// The number-list types, whose commas the line form writes as "/".
bool writesCommasAsSlashes(RuleAction type)
{
    switch (type) {
    case RuleAction::DST_PORT:
    case RuleAction::SRC_PORT:
    case RuleAction::IN_PORT:
    case RuleAction::UID:
    case RuleAction::DSCP:
        return true;
    default:
        return false;
    }
}

} // namespace

bool ruleContentWritable(RuleAction type, QStringView content)
{
    if (content.contains(u'\n') || content.contains(u'\r'))
        return false;
    // For example, "80,443" passes for DST_PORT because its comma can be written as a slash.
    if (content.contains(u',') && !hasCommaPayload(type) && !writesCommasAsSlashes(type))
        return false;
    return true;
}
