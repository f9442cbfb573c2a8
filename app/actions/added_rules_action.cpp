/*
 * Forwards the page's edits to notifiers read from the container: rule changes go to the global
 * rules, the selection to a cell chosen by key. The action holds no state besides the container
 * reference.
 */
#include "app/actions/added_rules_action.h"

#include "app/models/clash_config/rule.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/rules.h"

#include <QSet>

const cells::Provider<std::shared_ptr<AddedRulesAction>> addedRulesActionProvider{
    "addedRulesActionProvider", [](cells::Ref &ref) { return std::make_shared<AddedRulesAction>(ref.container()); },
    cells::Lifetime::keepAlive};

void AddedRulesAction::put(const Rule &rule)
{
    _container.notifier(globalRulesProvider).put(rule);
}

void AddedRulesAction::putAll(const QList<Rule> &rules)
{
    _container.notifier(globalRulesProvider).putAll(rules);
}

void AddedRulesAction::deleteRules(const QList<qint64> &ids)
{
    _container.notifier(globalRulesProvider).delAll(ids);
}

void AddedRulesAction::move(qsizetype oldIndex, qsizetype newIndex)
{
    _container.notifier(globalRulesProvider).order(oldIndex, newIndex);
}

void AddedRulesAction::select(const QString &key, const QList<qint64> &ids)
{
    // A set, so a repeated id counts once: ids 7, 7, 12 store "7" and "12". An empty list stores
    // an empty set, which clears the selection.
    QSet<QString> selection;
    for (const qint64 id : ids)
        selection.insert(QString::number(id));
    _container.notifier(itemsProvider(key)).setValue(std::move(selection));
}
