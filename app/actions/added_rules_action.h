#pragma once

// The writes of the added-rules page: the global rules and the page's
// selection (rule ids in text form, in an `itemsProvider` cell).

#include "platform/cells/provider.h"

#include <QList>
#include <QString>

#include <memory>

struct Rule;

class AddedRulesAction
{
public:
    explicit AddedRulesAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~AddedRulesAction() = default;
    AddedRulesAction(const AddedRulesAction &) = delete;
    AddedRulesAction &operator=(const AddedRulesAction &) = delete;

    // Replaces the rule with its id in place; a new rule goes first.
    virtual void put(const Rule &rule);
    // The rules in front of every held one, in their order.
    virtual void putAll(const QList<Rule> &rules);
    virtual void deleteRules(const QList<qint64> &ids);
    // Indices of the list as shown; `newIndex` is the rule's place afterwards.
    virtual void move(qsizetype oldIndex, qsizetype newIndex);
    // Replaces the selection kept under `key`.
    virtual void select(const QString &key, const QList<qint64> &ids);

private:
    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<AddedRulesAction>> addedRulesActionProvider;
