/*
 * Reads the texts under one key of the watched proxy and computes the list that follows an entry
 * or a delete, returning a new list each time and leaving the given one unchanged.
 */
#include "app/views/profiles/custom/proxy_values_content.h"

#include "app/providers/editor_cells.h"

#include "platform/cells/cells.h"

namespace proxyvalues {

QStringList proxyValuesOf(cells::Ref &ref, const QString &key)
{
    return ref.watch(customProxyProvider).stringsOf(key);
}

QStringList valuesAfterEntry(const QStringList &values, const QStringList &entered,
                             const std::optional<QString> &edited)
{
    if (!edited)
        return values + entered;
    // An edit needs exactly one replacement; with none or several the values stay as they are.
    if (entered.size() != 1)
        return values;
    QStringList next = values;
    // Duplicates change together: editing "a" to "c" in ["a", "b", "a"] gives ["c", "b", "c"].
    for (QString &value : next) {
        if (value == *edited)
            value = entered.first();
    }
    return next;
}

QStringList valuesAfterDelete(const QStringList &values, const QSet<QString> &removed)
{
    QStringList next;
    for (const QString &value : values) {
        if (!removed.contains(value))
            next.append(value);
    }
    return next;
}

} // namespace proxyvalues
