#pragma once

// The writes of a custom profile's rules list: one rule, the presets, a
// deletion, a move, copies below their sources and the quick edit's text.

#include "platform/cells/provider.h"

#include <QList>
#include <QString>

#include <memory>

struct Rule;

class CustomRulesAction
{
public:
    explicit CustomRulesAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~CustomRulesAction() = default;
    CustomRulesAction(const CustomRulesAction &) = delete;
    CustomRulesAction &operator=(const CustomRulesAction &) = delete;

    // Replaces the rule with its id in place; a new rule goes first.
    virtual void putRule(qint64 profileId, const Rule &rule);
    // The rules in front of every held one, in their order.
    virtual void putRules(qint64 profileId, const QList<Rule> &rules);
    virtual void deleteRules(qint64 profileId, const QList<qint64> &ids);
    // Indices of the list as shown; `newIndex` is the rule's place afterwards.
    virtual void moveRule(qint64 profileId, qsizetype oldIndex, qsizetype newIndex);
    // A copy of each held rule with a fresh id, right below its source.
    virtual void duplicateRules(qint64 profileId, const QList<qint64> &ids);
    // Replaces the list by the rules of `text` in text order (a line that
    // reads as a held rule keeps its id). Raises MessageException at the
    // first refused line and then changes nothing.
    virtual void applyQuickEdit(qint64 profileId, const QString &text);

    // The profile's rules as held now; empty while they load.
    [[nodiscard]] QList<Rule> rulesOf(qint64 profileId) const;

private:
    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<CustomRulesAction>> customRulesActionProvider;
