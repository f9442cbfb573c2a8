#pragma once

// The one writer of the rule under edit in a rule form sheet: the form's
// controls and pickers change the sheet's working copy (`ruleProvider` of
// the sheet's scope) through it, and its save and delete reach the
// profile's stored rules. Nothing is stored before the save.
//
//   co_await showNestedFormSheet<Rule>(page, valueOf, builder, ruleFormScope(rule, profileId), profileId);
//   …
//   action(ruleFormActionProvider)->update([&](Rule r) { r.ruleTarget = picked; return r; });

#include "platform/cells/provider.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct Rule;

// What a save came to: stored, or refused with the reason to show.
struct RuleSaveResult
{
    bool stored = false;
    std::optional<QString> error;
    friend bool operator==(const RuleSaveResult &, const RuleSaveResult &) = default;
};

class RuleFormAction
{
public:
    RuleFormAction(cells::ProviderContainer &scope, qint64 profileId)
        : _scope(scope)
        , _profileId(profileId)
    {
    }
    virtual ~RuleFormAction() = default;
    RuleFormAction(const RuleFormAction &) = delete;
    RuleFormAction &operator=(const RuleFormAction &) = delete;

    [[nodiscard]] qint64 profileId() const { return _profileId; }

    // The working copy changed by `change`; an equal result notifies nobody.
    virtual void update(const std::function<Rule(Rule)> &change);
    // Stores the working copy unless the save checks refuse it (then the
    // copy is left as it was, a new rule keeping id -1). A new rule gets
    // its id here (the same one on a later save of the same form) and goes
    // first in the list, once the list has loaded.
    [[nodiscard]] virtual QCoro::Task<RuleSaveResult> save();
    // Deletes the stored rule under edit; a new one is not stored anyway.
    virtual void deleteRule();

private:
    cells::ProviderContainer &_scope;
    const qint64 _profileId;
    std::optional<qint64> _newId;
    // Expires with this writer, for a save that outlives it.
    const std::shared_ptr<const bool> _alive = std::make_shared<const bool>(true);
};

// Lives in the form sheet's scope (see ruleFormScope).
extern const cells::Provider<std::shared_ptr<RuleFormAction>> ruleFormActionProvider;

// The overrides of a rule form sheet: the working copy starting at `rule`,
// and its writer for the rules of `profileId` in the same scope.
[[nodiscard]] QList<cells::Override> ruleFormScope(const Rule &rule, qint64 profileId);
