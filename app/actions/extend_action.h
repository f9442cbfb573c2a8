#pragma once

// The commands of a profile's extend view and of "Edit global rules": the
// extend mode, the MATCH target, the chosen script, the profile's added
// rules and their selection, and which global rules are in force for the
// profile.

#include "app/enum/settings_enums.h"

#include "platform/cells/provider.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

struct Rule;

// The selection of added rules, kept in an `itemsProvider` cell as rule ids
// in text form; pure, so that the view's content shares them.
namespace extendselection {

[[nodiscard]] QString selectionKeyOf(qint64 ruleId);
// Select all: none when every shown rule is selected already, else all of
// them.
[[nodiscard]] QSet<QString> selectAllToggled(const QList<Rule> &rules, const QSet<QString> &selection);
// The selection with the rule added, or taken out when it was in.
[[nodiscard]] QSet<QString> selectionToggled(const QSet<QString> &selection, qint64 ruleId);
// The ids of the selected rules among those shown, in their order.
[[nodiscard]] QList<qint64> selectedIds(const QList<Rule> &rules, const QSet<QString> &selection);
// A tap on a script's row or radio: the chosen one is cleared, another is
// chosen.
[[nodiscard]] std::optional<qint64> scriptIdAfterTap(const std::optional<qint64> &current, qint64 tapped);

} // namespace extendselection

class ExtendAction
{
public:
    explicit ExtendAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~ExtendAction() = default;
    ExtendAction(const ExtendAction &) = delete;
    ExtendAction &operator=(const ExtendAction &) = delete;

    virtual void setExtendType(qint64 profileId, ExtendType type);
    // None follows the profile's own.
    virtual void setMatchTarget(qint64 profileId, std::optional<QString> target);
    // Chooses the script, or clears it when it is the chosen one.
    virtual void tapScript(qint64 profileId, qint64 scriptId);

    // Stores a new or edited added rule (a new one goes first).
    virtual void putRule(qint64 profileId, const Rule &rule);
    // Puts the rules in front, in their order.
    virtual void putRules(qint64 profileId, const QList<Rule> &rules);
    virtual void moveRule(qint64 profileId, int from, int to);
    // Deletes the selected rules among the profile's and clears the
    // selection.
    virtual void deleteSelectedRules(qint64 profileId, const QString &selectionKey);

    virtual void toggleRuleSelected(const QString &selectionKey, qint64 ruleId);
    // Selects every rule of the profile, or none when all are selected.
    virtual void toggleAllRulesSelected(qint64 profileId, const QString &selectionKey);
    virtual void clearRuleSelection(const QString &selectionKey);

    // Keeps the global rule in force for the profile, or switches it off
    // there.
    virtual void setGlobalRuleEnabled(qint64 profileId, qint64 ruleId, bool enabled);

private:
    [[nodiscard]] QList<Rule> profileRules(qint64 profileId);

    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<ExtendAction>> extendActionProvider;
