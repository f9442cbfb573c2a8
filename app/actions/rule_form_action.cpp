#include "app/actions/rule_form_action.h"

#include "app/foundation/base/snowflake.h"
#include "app/models/clash_config/rule.h"
#include "app/actions/rule_checks.h"
#include "app/providers/editor_cells.h"
#include "app/providers/rules.h"

// Each sheet overrides it with the writer of its own scope and profile.
const cells::Provider<std::shared_ptr<RuleFormAction>> ruleFormActionProvider{
    "ruleFormActionProvider", [](cells::Ref &ref) -> std::shared_ptr<RuleFormAction> { cells::mustBeOverridden(ref); },
    cells::Lifetime::keepAlive};

QList<cells::Override> ruleFormScope(const Rule &rule, qint64 profileId)
{
    return {ruleProvider.overrideWithValue(rule),
            ruleFormActionProvider.overrideWith([profileId](cells::Ref &ref) {
                return std::make_shared<RuleFormAction>(ref.container(), profileId);
            })};
}

void RuleFormAction::update(const std::function<Rule(Rule)> &change)
{
    _scope.notifier(ruleProvider).update([&](const Rule &rule) { return change(rule); });
}

QCoro::Task<RuleSaveResult> RuleFormAction::save()
{
    const Rule rule = _scope.read(ruleProvider);
    if (std::optional<QString> error = ruleSaveError(rule))
        co_return RuleSaveResult{.error = std::move(error)};
    // A new rule is keyed before the first held one: the list must be known.
    QCoro::Task<QList<Rule>> loading = _scope.future(profileRulesProvider(_profileId));
    // The sheet's scope, and this writer with it, may go while the list
    // loads (the program ends): then nothing is left to store into.
    const std::weak_ptr<const bool> alive = _alive;
    (void)co_await std::move(loading);
    if (alive.expired())
        co_return RuleSaveResult{};
    Rule stored = rule;
    if (stored.id == -1) {
        // A second save of the same new rule replaces the first one's.
        if (!_newId)
            _newId = Snowflake::shared().id();
        stored.id = *_newId;
    }
    _scope.notifier(profileRulesProvider(_profileId)).put(stored);
    co_return RuleSaveResult{.stored = true};
}

void RuleFormAction::deleteRule()
{
    const Rule rule = _scope.read(ruleProvider);
    if (rule.id != -1)
        _scope.notifier(profileRulesProvider(_profileId)).delAll({rule.id});
}
