#pragma once

// What the added-rules page shows: the global rules in their order (none
// until the first load) and the page's selection of rule ids, kept in an
// `itemsProvider` cell under the page's key. Read only.

#include "app/models/clash_config/rule.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace cells {
class Ref;
} // namespace cells

struct AddedRulesPageContent
{
    std::optional<QList<Rule>> rules;
    // Rule ids in text form, stale ones included.
    QSet<QString> selection;

    friend bool operator==(const AddedRulesPageContent &, const AddedRulesPageContent &) = default;
};

[[nodiscard]] AddedRulesPageContent addedRulesPageContent(cells::Ref &ref, const QString &selectionKey);

namespace addedrulescontent {

// The key of a rule in the list and in the selection.
[[nodiscard]] QString keyOf(const Rule &rule);
// The ids of `keys` (rule ids in text form), in order; keys that are not
// ids are left out.
[[nodiscard]] QList<qint64> idsOf(const QStringList &keys);

} // namespace addedrulescontent
