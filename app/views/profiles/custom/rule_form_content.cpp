/*
 * Turns the rule under edit into plain section and row values, and builds the choice lists of its
 * pickers. The functions taking a cells::Ref watch providers and hand what they read to functions
 * that work from their arguments, so the form's layout depends on the rule, the validity flags and
 * the texts alone. The rule's action selects which rows exist, its id tells a new rule from a
 * stored one, and the validity flags mark names that do not hold in the profile.
 */
#include "app/views/profiles/custom/rule_form_content.h"

#include "app/enum/core_enums.h"
#include "app/views/shared/form/rule_dialog_content.h"
#include "app/l10n/l10n.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/editor_cells.h"
#include "app/providers/state/custom_profile_data_cells.h"
#include "app/providers/state/profile_state.h"

#include "platform/cells/cells.h"

#include <QHash>
#include <QSet>

namespace {

// The content row's problem: the payload's form, else a content the rule
// line would read otherwise.
std::optional<QString> contentProblem(const AppLocalizations &texts, const Rule &rule)
{
    // The payload error comes first, so the row carries at most one message.
    if (const std::optional<RulePayloadError> error = rule.payloadError())
        return getMessage(*error);
    // An absent content is not tested here; whether a missing payload is an error is for
    // payloadError to say.
    if (rule.content && !ruleContentWritable(rule.ruleAction, *rule.content))
        return texts.ruleContentNotWritable();
    return std::nullopt;
}

RuleFormRow typeRow(const AppLocalizations &texts, const Rule &rule)
{
    return {.kind = RuleFormRowKind::type, .title = texts.proxyType(), .value = ruleTypeName(rule.ruleAction)};
}

RuleFormRow payloadRow(const AppLocalizations &texts, const Rule &rule, const RuleFormValidity &validity)
{
    if (rule.ruleAction == RuleAction::RULE_SET) {
        // A rule set not chosen yet is no error: the row shows the prompt without a mark. Only a
        // chosen name can be invalid, which is also what makes the dereference in the message
        // below valid.
        const bool invalid = rule.ruleProvider.has_value() && !validity.ruleSet;
        return {.kind = RuleFormRowKind::ruleSet,
                .title = texts.ruleSet(),
                .value = rule.ruleProvider.value_or(texts.selectRuleSet()),
                .info = invalid ? std::optional<QString>(texts.invalidRuleSet(*rule.ruleProvider)) : std::nullopt,
                .invalid = invalid,
                .inError = invalid};
    }
    const std::optional<QString> problem = contentProblem(texts, rule);
    // inError keeps its default, unlike in the rule set and target rows: the view shows the
    // content in an edit field and uses only the mark and the message.
    return {.kind = RuleFormRowKind::content,
            .title = texts.content(),
            .value = rule.content.value_or(QString()),
            .info = problem,
            .invalid = problem.has_value()};
}

RuleFormRow targetRow(const AppLocalizations &texts, const Rule &rule, const RuleFormValidity &validity)
{
    // A SUB_RULE rule points to a sub-rule in place of a target, so validity.target is not
    // consulted and the row has no mark.
    if (rule.ruleAction == RuleAction::SUB_RULE)
        return {.kind = RuleFormRowKind::subRule,
                .title = texts.subRule(),
                .value = rule.subRule.value_or(texts.selectSubRule())};
    // An unset target can be invalid too. The row then has the error mark and shows its prompt in
    // the error colour, but has no message, since there is no name to put into it.
    const bool invalid = !validity.target;
    return {.kind = RuleFormRowKind::target,
            .title = texts.splitStrategy(),
            .value = rule.ruleTarget.value_or(texts.selectSplitStrategy()),
            .info = invalid && rule.ruleTarget ? std::optional<QString>(texts.invalidPolicy(*rule.ruleTarget))
                                               : std::nullopt,
            .invalid = invalid,
            .inError = invalid};
}

} // namespace

QString ruleTypeName(RuleAction action)
{
    return enumName(action);
}

std::optional<RuleAction> ruleTypeOfName(const QString &name)
{
    // The type picker answers with the name it showed, so this has to stay the inverse of
    // ruleTypeName.
    return enumFromName<RuleAction>(name);
}

RuleFormContent ruleFormRows(const AppLocalizations &texts, const Rule &rule, const RuleFormValidity &validity)
{
    // An id of -1 marks a rule not stored yet. It selects the title here and leaves out the Delete
    // section at the end.
    RuleFormContent out{.title = rule.id == -1 ? texts.addRule() : texts.editRule(),
                        .isNew = rule.id == -1,
                        .contentText = rule.content.value_or(QString())};
    RuleFormSection basic{.title = texts.basicInfo(), .rows = {typeRow(texts, rule)}};
    // MATCH has no payload, so its section holds two rows, type and target; a RULE_SET rule gets
    // three: type, rule set and target.
    if (rule.ruleAction != RuleAction::MATCH)
        basic.rows.append(payloadRow(texts, rule, validity));
    basic.rows.append(targetRow(texts, rule, validity));
    out.sections.append(std::move(basic));
    // With src on, the noResolve switch shows on and disabled even if rule.noResolve is false. The
    // flag itself is not changed, so turning src off shows its own value again.
    if (hasParams(rule.ruleAction)) {
        // Matching the source IP resolves nothing, so the switch shows on.
        out.sections.append({.title = texts.additionalParameters(),
                             .rows = {{.kind = RuleFormRowKind::noResolve,
                                       .title = texts.noResolveHostname(),
                                       .on = rule.noResolve || rule.src,
                                       .enabled = !rule.src},
                                      {.kind = RuleFormRowKind::src, .title = texts.matchSourceIp(), .on = rule.src}}});
    }
    if (rule.id != -1)
        out.sections.append({.title = texts.action(),
                             .rows = {{.kind = RuleFormRowKind::remove, .title = texts.delete_(), .inError = true}}});
    return out;
}

RuleFormContent ruleFormContent(cells::Ref &ref, qint64 profileId)
{
    const Rule rule = ref.watch(ruleProvider);
    RuleFormValidity validity;
    if (rule.ruleAction != RuleAction::SUB_RULE)
        validity.target = ref.watch(customProfileTargetIsValidProvider(CustomNameKey{profileId, rule.ruleTarget}));
    // Without a chosen rule set there is no name to check, and validity.ruleSet stays true.
    if (rule.ruleAction == RuleAction::RULE_SET && rule.ruleProvider)
        validity.ruleSet =
            ref.watch(customProfileRuleProviderIsValidProvider(CustomNameKey{profileId, rule.ruleProvider}));
    return ruleFormRows(currentAppLocalizations(), rule, validity);
}

QList<RuleChoiceSection> ruleTypeChoices()
{
    RuleChoiceSection section;
    for (const RuleAction action : enumValues<RuleAction>()) {
        // The picker cannot turn a rule into a SUB_RULE one, yet ruleFormRows still shows a rule
        // that already has that type.
        if (action != RuleAction::SUB_RULE)
            section.choices.append({ruleTypeName(action), getDesc(action)});
    }
    return {section};
}

QList<RuleChoiceSection> ruleTargetChoices(const AppLocalizations &texts, const std::optional<CustomProfileData> &data,
                                           const QList<CustomProxy> &proxies)
{
    QSet<QString> groupNames;
    RuleChoiceSection groups{.title = texts.ruleTarget(), .choices = {}};
    RuleChoiceSection local{.title = texts.localProxies(), .choices = {}};
    if (data) {
        for (const ProxyGroup &group : data->proxyGroups) {
            groupNames.insert(group.name);
            groups.choices.append({group.name, enumName(group.type)});
        }
        const OrderedSet<QString> &named = data->namedProxies();
        QSet<QString> listed;
        for (const CustomProxy &proxy : proxies) {
            // The two sets do different work: `named` keeps only proxies the groups refer to,
            // `listed` drops repeats. With proxies a, b, a and groups naming only a, the section
            // gets a single a, with the type of the first.
            const QString name = proxy.name();
            // A later proxy of the same name is the same choice.
            if (named.contains(name) && !listed.contains(name)) {
                listed.insert(name);
                local.choices.append({name, proxy.type()});
            }
        }
    }
    RuleChoiceSection basic{.title = texts.basicStrategy(), .choices = {}};
    // A built-in name that a group also bears is skipped, so it appears once, under the groups.
    // This needs the full set of group names, which is why the section is filled last although it
    // is returned first.
    for (const QString &name : ruleTargetNames())
        if (!groupNames.contains(name))
            basic.choices.append({name, std::nullopt});
    return {basic, groups, local};
}

QList<RuleChoiceSection> ruleTargetChoices(cells::Ref &ref, qint64 profileId)
{
    const std::optional<CustomProfileData> data = ref.watch(customProfileDataProvider(profileId));
    // While the proxies have no value they count as an empty list, and the picker still offers the
    // built-in targets and the groups.
    const cells::AsyncValue<QList<CustomProxy>> proxies = ref.watch(customProxiesProvider);
    return ruleTargetChoices(currentAppLocalizations(), data,
                             proxies.valueOrNull() ? *proxies.valueOrNull() : QList<CustomProxy>());
}

QList<RuleChoiceSection> ruleSetChoices(cells::Ref &ref)
{
    RuleChoiceSection section;
    for (const QString &name : ref.watch(appProviderNamesProvider(ProviderKind::rule)))
        section.choices.append({name, std::nullopt});
    return {section};
}

QList<RuleChoiceSection> subRuleChoices()
{
    return {RuleChoiceSection{}};
}
