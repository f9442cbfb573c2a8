/*
 * Turns rules, scripts, profile and config data into plain content for the extend views. The work
 * is done by functions on plain values; their overloads taking a `cells::Ref` watch the providers,
 * so that a change runs the caller again, and pass the values on. Data that has not arrived is
 * treated case by case: as an empty list, as a null config, or as a loading state. An unset match
 * target travels through the selection as an empty string and is turned back when picked.
 */
#include "app/views/profiles/extend/extend_content.h"

#include "app/foundation/text/search_query.h"
#include "app/enum/core_enums.h"
#include "app/enum/rule_enums.h"
#include "app/l10n/l10n.h"
#include "app/providers/rules.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/scripts.h"
#include "app/providers/state/profile_state.h"

namespace extendview {

TitleContent titleContent(const AppLocalizations &texts, ExtendType current)
{
    return TitleContent{
        .header = texts.extendMode(),
        .cards = {{ExtendType::standard, texts.standard(), current == ExtendType::standard},
                  {ExtendType::script, texts.script(), current == ExtendType::script}},
        .description = current == ExtendType::script ? texts.scriptModeDesc() : texts.standardModeDesc(),
    };
}

// The localized target is set on a copy and serves display only; the rule itself keeps its stored
// target. Case is ignored, so "match" is replaced as well as "MATCH".
QString ruleRowText(const AppLocalizations &texts, const Rule &rule)
{
    if (rule.ruleTarget && rule.ruleTarget->compare(QLatin1String("MATCH"), Qt::CaseInsensitive) == 0)
        return rule.copyWith([&](Rule &r) { r.ruleTarget = texts.matchTarget(); }).rawValue();
    return rule.rawValue();
}

AddedRulesContent addedRulesContent(const AppLocalizations &texts, const QList<Rule> &rules,
                                    const QSet<QString> &selection, bool presetsAvailable)
{
    AddedRulesContent out;
    for (const Rule &rule : rules) {
        const bool selected = selection.contains(selectionKeyOf(rule.id));
        // Only rules in the list can set this, so it is worked out here and not from whether
        // `selection` is empty.
        out.selecting = out.selecting || selected;
        out.rows.append({rule.id, ruleRowText(texts, rule), selected, rule});
    }
    out.rules = rules;
    // A selection of rules no longer shown offers nothing to delete.
    if (out.selecting)
        out.actions = {HeaderAction::remove, HeaderAction::selectAll};
    else if (presetsAvailable)
        out.actions = {HeaderAction::quickActions, HeaderAction::add};
    else
        out.actions = {HeaderAction::add};
    return out;
}

// A blank target counts as unset: " DIRECT " gives "DIRECT", while "   " gives none.
std::optional<QString> effectiveMatchTarget(const std::optional<QString> &stored)
{
    if (!stored)
        return std::nullopt;
    QString trimmed = stored->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

namespace content_detail {

bool namesGroup(const ClashConfig &config, const QString &name)
{
    return std::any_of(config.proxyGroups.cbegin(), config.proxyGroups.cend(),
                       [&](const ProxyGroup &group) { return group.name == name; });
}

bool namesProxy(const ClashConfig &config, const QString &name)
{
    return std::any_of(config.proxies.cbegin(), config.proxies.cend(),
                       [&](const Proxy &proxy) { return proxy.name == name; });
}

} // namespace content_detail

using content_detail::namesGroup;
using content_detail::namesProxy;

MatchTargetContent matchTargetContent(const AppLocalizations &texts, const std::optional<QString> &stored,
                                      const ClashConfig *config)
{
    const std::optional<QString> target = effectiveMatchTarget(stored);
    if (!target)
        return {texts.followProfile(), false};
    // Without a config a target cannot be looked up, so it passes as known; otherwise a valid
    // group name would be flagged until the config arrives.
    const bool known =
        !config || ruleTargets().contains(*target) || namesGroup(*config, *target) || namesProxy(*config, *target);
    return {*target, !known};
}

QList<SelectionSectionContent> matchTargetSections(const AppLocalizations &texts, const ClashConfig *config)
{
    // The empty string is the value of the "follow" item: `markedMatchTarget()` yields it for an
    // unset target, and `matchTargetOfPick()` turns it back into none.
    SelectionSectionContent follow{std::nullopt, {{QString(), std::nullopt}}};
    SelectionSectionContent basic{texts.basicStrategy(), {}};
    SelectionSectionContent groups{texts.ruleTarget(), {}};
    SelectionSectionContent proxies{texts.proxies(), {}};
    for (const QString &name : ruleTargetNames()) {
        // A config group with the same name as a basic target replaces it, so the name is offered
        // under the groups and not in both sections.
        if (!config || !namesGroup(*config, name))
            basic.items.append({name, std::nullopt});
    }
    if (config) {
        for (const ProxyGroup &group : config->proxyGroups)
            groups.items.append({group.name, enumName(group.type)});
        for (const Proxy &proxy : config->proxies)
            proxies.items.append({proxy.name, proxy.type});
    }
    // The four sections are returned in this order whatever the config; without one, the last two
    // are simply empty.
    return {follow, basic, groups, proxies};
}

QString markedMatchTarget(const std::optional<QString> &stored)
{
    return stored.value_or(QString());
}

std::optional<QString> matchTargetOfPick(const QString &picked)
{
    if (picked.isEmpty())
        return std::nullopt;
    return picked;
}

// Caches the search text by rule id, so typing does not rebuild it for unchanged rules. The entry
// keeps a copy of the rule, and a rule edited under the same id compares unequal and replaces it.
// The result refers into the cache, so use it before the next call.
const QString &RuleSearchTexts::textOf(const Rule &rule)
{
    auto it = _entries.find(rule.id);
    if (it == _entries.end() || !(it->rule == rule)) {
        const QStringList fields = rule.searchFields();
        it = _entries.insert(rule.id, Entry{rule, SearchQuery::textOf(SearchFields(fields.cbegin(), fields.cend()))});
    }
    return it->text;
}

GlobalRulesContent globalRulesContent(const QList<Rule> *rules, const QList<qint64> *disabled,
                                      const SearchQuery &query, RuleSearchTexts &texts)
{
    GlobalRulesContent out;
    out.searching = query.isNotEmpty();
    // Both lists are needed: without the disabled ids, every rule would appear switched on. An
    // empty list is different from a missing one and counts as loaded.
    if (!rules || !disabled) {
        out.loading = true;
        return out;
    }
    // With rules 1, 2, 3 and disabled ids 2, 8, the rows are on, off, on; id 8 matches no rule and
    // has no effect.
    const QSet<qint64> off(disabled->cbegin(), disabled->cend());
    for (const Rule &rule : *rules) {
        // The query is tested first so that no search texts are built when there is nothing to
        // search for.
        if (query.isNotEmpty() && !query.matchesText(texts.textOf(rule)))
            continue;
        out.rows.append({rule.id, rule.rawValue(), !off.contains(rule.id), rule});
    }
    return out;
}

QList<ScriptOptionContent> scriptOptions(const QList<Script> &scripts, const std::optional<qint64> &scriptId)
{
    QList<ScriptOptionContent> out;
    // An unset `scriptId` equals no id, so no option is marked; the same holds for an id whose
    // script is not in the list.
    for (const Script &script : scripts)
        out.append({script.id, script.label, scriptId == script.id});
    return out;
}

ExtendType extendTypeOf(cells::Ref &ref, qint64 profileId)
{
    return ref.watch(extendTypeProvider(profileId));
}

TitleContent titleContent(cells::Ref &ref, qint64 profileId)
{
    return titleContent(currentAppLocalizations(), extendTypeOf(ref, profileId));
}

AddedRulesContent addedRulesContent(cells::Ref &ref, qint64 profileId, const QString &selectionKey,
                                    bool presetsAvailable)
{
    const cells::AsyncValue<QList<Rule>> rules = ref.watch(profileRulesProvider(profileId));
    const QSet<QString> selection = ref.watch(itemsProvider(selectionKey));
    // Rules without a value count as an empty list, so there are no rows and the header offers no
    // delete, even if the selection still holds keys.
    return addedRulesContent(currentAppLocalizations(), rules.valueOrNull() ? *rules.valueOrNull() : QList<Rule>(),
                             selection, presetsAvailable);
}

namespace content_detail {

std::optional<QString> storedMatchTarget(cells::Ref &ref, qint64 profileId)
{
    const std::optional<Profile> profile = ref.watch(profileProvider(profileId));
    // A missing profile and a profile without a target both give none, which callers show as
    // following the profile.
    return profile ? profile->matchTarget : std::nullopt;
}

} // namespace content_detail

MatchTargetContent matchTargetContent(cells::Ref &ref, qint64 profileId)
{
    const std::optional<QString> stored = content_detail::storedMatchTarget(ref, profileId);
    const cells::AsyncValue<ClashConfig> config = ref.watch(clashConfigProvider(profileId));
    // The pointer is null while the config has no value, which selects the unflagged case above.
    return matchTargetContent(currentAppLocalizations(), stored, config.valueOrNull());
}

QList<SelectionSectionContent> matchTargetSections(cells::Ref &ref, qint64 profileId)
{
    const cells::AsyncValue<ClashConfig> config = ref.watch(clashConfigProvider(profileId));
    return matchTargetSections(currentAppLocalizations(), config.valueOrNull());
}

QString markedMatchTarget(cells::Ref &ref, qint64 profileId)
{
    return markedMatchTarget(content_detail::storedMatchTarget(ref, profileId));
}

GlobalRulesLists globalRulesLists(cells::Ref &ref, qint64 profileId)
{
    const cells::AsyncValue<QList<Rule>> rules = ref.watch(globalRulesProvider);
    const cells::AsyncValue<QList<qint64>> disabled = ref.watch(profileDisabledRuleIdsProvider(profileId));
    // A list without a value stays none instead of becoming empty, because `globalRulesContent()`
    // tells loading from empty by it. The lists are copied out, so the caller can keep them and
    // filter again without another read.
    return {rules.valueOrNull() ? std::optional(*rules.valueOrNull()) : std::nullopt,
            disabled.valueOrNull() ? std::optional(*disabled.valueOrNull()) : std::nullopt};
}

QList<ScriptOptionContent> scriptOptions(cells::Ref &ref, qint64 profileId)
{
    const cells::AsyncValue<QList<Script>> scripts = ref.watch(scriptsProvider);
    const std::optional<Profile> profile = ref.watch(profileProvider(profileId));
    // Without a profile the options are still listed, with none marked.
    return scriptOptions(scripts.valueOrNull() ? *scripts.valueOrNull() : QList<Script>(),
                         profile ? profile->scriptId : std::nullopt);
}

} // namespace extendview
