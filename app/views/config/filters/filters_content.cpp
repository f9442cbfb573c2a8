/*
 * Reads the filter list from the settings and computes changed copies of it for adding, editing,
 * deleting and moving. The change functions store nothing: each takes the current list and returns
 * a new one, leaving it to the caller to save the result.
 */
#include "app/views/config/filters/filters_content.h"

#include "app/foundation/base/collection_helpers.h"
#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

FiltersContent filtersContent(cells::Ref &ref)
{
    return {.filters = ref.watch(appSettingProvider).filters};
}

namespace filterscontent {

QStringList labelsTaken(const QList<Filter> &filters, const std::optional<QString> &openingLabel)
{
    QStringList out;
    for (const Filter &filter : filters) {
        // Without an opening label no label compares equal to it, so a new filter gets every label
        // as taken.
        if (filter.label != openingLabel)
            out.append(filter.label);
    }
    return out;
}

Filter trimmed(const QString &label, const QString &regex)
{
    return Filter{.label = label.trimmed(), .regex = regex.trimmed()};
}

QList<Filter> afterAddOrUpdate(const QList<Filter> &filters, const Filter &filter,
                               const std::optional<QString> &openingLabel)
{
    QList<Filter> out = filters;
    if (!openingLabel) {
        out.append(filter);
        return out;
    }
    // An opening label that is no longer in the list matches nothing, and the copy is returned
    // unchanged.
    for (Filter &entry : out) {
        if (entry.label == *openingLabel)
            entry = filter;
    }
    return out;
}

QList<Filter> afterDelete(const QList<Filter> &filters, const QSet<QString> &labels)
{
    QList<Filter> out;
    for (const Filter &filter : filters) {
        if (!labels.contains(filter.label))
            out.append(filter);
    }
    return out;
}

QList<Filter> afterReorder(const QList<Filter> &filters, qsizetype oldIndex, qsizetype finalIndex)
{
    return ListExt::copyAndReorder(filters, oldIndex, finalIndex);
}

} // namespace filterscontent
