/*
 * Turns each edit of a profile's rules into a call on the notifier of
 * `profileRulesProvider(profileId)`, so this class holds no rules itself. Duplication and the
 * quick edit first read the held list through `rulesOf` and build their result from it. The other
 * edits pass their arguments on, some of them only when there is something to change.
 */
#include "app/actions/custom_rules_action.h"

#include "app/foundation/base/snowflake.h"
#include "app/models/clash_config/rule.h"
#include "app/actions/rule_checks.h"
#include "app/providers/rules.h"

#include <QHash>
#include <QSet>

const cells::Provider<std::shared_ptr<CustomRulesAction>> customRulesActionProvider{
    "customRulesActionProvider", [](cells::Ref &ref) { return std::make_shared<CustomRulesAction>(ref.container()); },
    cells::Lifetime::keepAlive};

void CustomRulesAction::putRule(qint64 profileId, const Rule &rule)
{
    _container.notifier(profileRulesProvider(profileId)).put(rule);
}

void CustomRulesAction::putRules(qint64 profileId, const QList<Rule> &rules)
{
    if (!rules.isEmpty())
        _container.notifier(profileRulesProvider(profileId)).putAll(rules);
}

void CustomRulesAction::deleteRules(qint64 profileId, const QList<qint64> &ids)
{
    if (!ids.isEmpty())
        _container.notifier(profileRulesProvider(profileId)).delAll(ids);
}

void CustomRulesAction::moveRule(qint64 profileId, qsizetype oldIndex, qsizetype newIndex)
{
    if (oldIndex != newIndex)
        _container.notifier(profileRulesProvider(profileId)).order(oldIndex, newIndex);
}

void CustomRulesAction::duplicateRules(qint64 profileId, const QList<qint64> &ids)
{
    const QSet<qint64> wanted(ids.begin(), ids.end());
    // Keyed by the source's id, not the copy's: with 7 and 9 asked for and only 7 held, the map
    // has the single key 7, whose rule carries a fresh id.
    QHash<qint64, Rule> copies;
    for (const Rule &rule : rulesOf(profileId)) {
        if (!wanted.contains(rule.id))
            continue;
        copies.insert(rule.id, rule.copyWith([](Rule &r) {
            r.id = Snowflake::shared().id();
            // The list keys the copy between its source and the next rule.
            r.order = std::nullopt;
        }));
    }
    if (!copies.isEmpty())
        _container.notifier(profileRulesProvider(profileId)).insertAfterEach(copies);
}

void CustomRulesAction::applyQuickEdit(qint64 profileId, const QString &text)
{
    // Parsed before the notifier is reached, so an exception from a refused line leaves the held
    // list untouched.
    const QList<Rule> rules = quickEditRules(text, rulesOf(profileId));
    _container.notifier(profileRulesProvider(profileId)).setAll(rules);
}

QList<Rule> CustomRulesAction::rulesOf(qint64 profileId) const
{
    const cells::AsyncValue<QList<Rule>> rules = _container.read(profileRulesProvider(profileId));
    return rules.valueOrNull() ? *rules.valueOrNull() : QList<Rule>();
}
