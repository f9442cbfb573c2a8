#pragma once

// What the value list of a custom proxy's list-valued field shows, read
// only, and the pure steps of its edits.

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace cells {
class Ref;
} // namespace cells

namespace proxyvalues {

// The texts under `key` of the proxy under edit (the sheet's working copy).
[[nodiscard]] QStringList proxyValuesOf(cells::Ref &ref, const QString &key);

// After the entry dialog: adding appends every entered value; editing
// replaces each value equal to `edited` by the single entry.
[[nodiscard]] QStringList valuesAfterEntry(const QStringList &values, const QStringList &entered,
                                           const std::optional<QString> &edited);
// The values not in `removed`, in order.
[[nodiscard]] QStringList valuesAfterDelete(const QStringList &values, const QSet<QString> &removed);

} // namespace proxyvalues
