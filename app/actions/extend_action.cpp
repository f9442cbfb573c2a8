/*
 * Applies the extend view's commands to four pieces of state: the profile itself, its added rules,
 * the selection cell and the profile's disabled global rules. The pure functions in
 * `extendselection` compute the next selection or script from the current one, and the
 * `ExtendAction` methods read the cells, call them and write the result back. A selection is named
 * by its key and holds rule ids as decimal text, so every lookup has to go through
 * `selectionKeyOf`.
 */
#include "app/actions/extend_action.h"

#include "app/models/clash_config/rule.h"
#include "app/models/profile.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/rules.h"
#include "app/providers/state/profile_state.h"

namespace extendselection {

QString selectionKeyOf(qint64 ruleId)
{
    return QString::number(ruleId);
}

QSet<QString> selectAllToggled(const QList<Rule> &rules, const QSet<QString> &selection)
{
    QSet<QString> all;
    for (const Rule &rule : rules)
        all.insert(selectionKeyOf(rule.id));
    // Tests whether the selection covers the rules, not whether the two are equal. For rules 1 and
    // 2, the selection {1, 2, 5} gives the empty set, while {1, 5} gives {1, 2}: an id outside the
    // rules is dropped either way.
    if (!all.isEmpty() && selection.contains(all))
        return {};
    return all;
}

QSet<QString> selectionToggled(const QSet<QString> &selection, qint64 ruleId)
{
    QSet<QString> next = selection;
    const QString key = selectionKeyOf(ruleId);
    // `remove` answers false when the key was not in the set, which is the case where the tap has
    // to add it.
    if (!next.remove(key))
        next.insert(key);
    return next;
}

QList<qint64> selectedIds(const QList<Rule> &rules, const QSet<QString> &selection)
{
    QList<qint64> out;
    // Walks the rules instead of the set, which has no order of its own; a selected id whose rule
    // is gone is thereby skipped.
    for (const Rule &rule : rules) {
        if (selection.contains(selectionKeyOf(rule.id)))
            out.append(rule.id);
    }
    return out;
}

std::optional<qint64> scriptIdAfterTap(const std::optional<qint64> &current, qint64 tapped)
{
    // An empty `current` equals no id, so the first tap always chooses. With 4 chosen, tapping 4
    // gives none and tapping 6 gives 6.
    if (current == tapped)
        return std::nullopt;
    return tapped;
}

} // namespace extendselection

const cells::Provider<std::shared_ptr<ExtendAction>> extendActionProvider{
    "extendActionProvider", [](cells::Ref &ref) { return std::make_shared<ExtendAction>(ref.container()); },
    cells::Lifetime::keepAlive};

void ExtendAction::setExtendType(qint64 profileId, ExtendType type)
{
    _container.notifier(profilesProvider).updateProfile(profileId, [type](const Profile &p) {
        return p.copyWith([type](Profile &q) { q.extendType = type; });
    });
}

void ExtendAction::setMatchTarget(qint64 profileId, std::optional<QString> target)
{
    _container.notifier(profilesProvider).updateProfile(profileId, [target](const Profile &p) {
        return p.copyWith([&](Profile &q) { q.matchTarget = target; });
    });
}

void ExtendAction::tapScript(qint64 profileId, qint64 scriptId)
{
    // The next choice is settled from the profile as read here, before the update runs; a profile
    // that is not found counts as having no script chosen.
    const std::optional<Profile> profile = _container.read(profileProvider(profileId));
    const std::optional<qint64> next =
        extendselection::scriptIdAfterTap(profile ? profile->scriptId : std::nullopt, scriptId);
    _container.notifier(profilesProvider).updateProfile(profileId, [next](const Profile &p) {
        return p.copyWith([&](Profile &q) { q.scriptId = next; });
    });
}

void ExtendAction::putRule(qint64 profileId, const Rule &rule)
{
    _container.notifier(profileRulesProvider(profileId)).put(rule);
}

void ExtendAction::putRules(qint64 profileId, const QList<Rule> &rules)
{
    _container.notifier(profileRulesProvider(profileId)).putAll(rules);
}

void ExtendAction::moveRule(qint64 profileId, int from, int to)
{
    _container.notifier(profileRulesProvider(profileId)).order(from, to);
}

QList<Rule> ExtendAction::profileRules(qint64 profileId)
{
    const cells::AsyncValue<QList<Rule>> rules = _container.read(profileRulesProvider(profileId));
    return rules.valueOrNull() ? *rules.valueOrNull() : QList<Rule>();
}

void ExtendAction::deleteSelectedRules(qint64 profileId, const QString &selectionKey)
{
    // The ids are taken while the selection still stands, since the clearing below would leave
    // nothing to delete.
    const QList<qint64> ids =
        extendselection::selectedIds(profileRules(profileId), _container.read(itemsProvider(selectionKey)));
    _container.notifier(profileRulesProvider(profileId)).delAll(ids);
    clearRuleSelection(selectionKey);
}

void ExtendAction::toggleRuleSelected(const QString &selectionKey, qint64 ruleId)
{
    _container.notifier(itemsProvider(selectionKey))
        .setValue(extendselection::selectionToggled(_container.read(itemsProvider(selectionKey)), ruleId));
}

void ExtendAction::toggleAllRulesSelected(qint64 profileId, const QString &selectionKey)
{
    _container.notifier(itemsProvider(selectionKey))
        .setValue(extendselection::selectAllToggled(profileRules(profileId),
                                                    _container.read(itemsProvider(selectionKey))));
}

void ExtendAction::clearRuleSelection(const QString &selectionKey)
{
    _container.notifier(itemsProvider(selectionKey)).setValue({});
}

void ExtendAction::setGlobalRuleEnabled(qint64 profileId, qint64 ruleId, bool enabled)
{
    // The cell keeps the rules that are switched off, so enabling one deletes its id and disabling
    // one records it.
    ProfileDisabledRuleIds &disabled = _container.notifier(profileDisabledRuleIdsProvider(profileId));
    if (enabled)
        disabled.del(ruleId);
    else
        disabled.put(ruleId);
}
