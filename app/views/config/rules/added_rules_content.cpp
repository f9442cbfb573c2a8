/*
 * Joins the global rules and the page's selection into one comparable value, and converts between
 * rule ids and the text keys of rows.
 */
#include "app/views/config/rules/added_rules_content.h"

#include "app/providers/app_state_cells.h"
#include "app/providers/rules.h"

#include "platform/cells/cells.h"

AddedRulesPageContent addedRulesPageContent(cells::Ref &ref, const QString &selectionKey)
{
    const cells::AsyncValue<QList<Rule>> rules = ref.watch(globalRulesProvider);
    // A loaded empty list stays a set optional; nullopt means no value yet.
    return {.rules = rules.valueOrNull() ? std::optional(*rules.valueOrNull()) : std::nullopt,
            .selection = ref.watch(itemsProvider(selectionKey))};
}

namespace addedrulescontent {

QString keyOf(const Rule &rule)
{
    return QString::number(rule.id);
}

QList<qint64> idsOf(const QStringList &keys)
{
    QList<qint64> ids;
    for (const QString &key : keys) {
        bool ok = false;
        const qint64 id = key.toLongLong(&ok);
        // Keys "12", "x", "7" give 12, 7.
        if (ok)
            ids.append(id);
    }
    return ids;
}

} // namespace addedrulescontent
