#pragma once

// What the filters page shows (the named proxy-name filters of the
// settings document, in their order) and the pure list changes of its
// dialog, deletes and drags. Filters are keyed by label.

#include "app/models/app_setting_props.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace cells {
class Ref;
} // namespace cells

struct FiltersContent
{
    QList<Filter> filters;

    friend bool operator==(const FiltersContent &, const FiltersContent &) = default;
};

[[nodiscard]] FiltersContent filtersContent(cells::Ref &ref);

namespace filterscontent {

// The labels a new or edited filter may not take: every label but the one
// the edited filter had when its dialog opened.
[[nodiscard]] QStringList labelsTaken(const QList<Filter> &filters, const std::optional<QString> &openingLabel);
// The dialog's answer with both fields trimmed.
[[nodiscard]] Filter trimmed(const QString &label, const QString &regex);
// Adding appends; editing replaces, in place, every entry with the opening
// label.
[[nodiscard]] QList<Filter> afterAddOrUpdate(const QList<Filter> &filters, const Filter &filter,
                                             const std::optional<QString> &openingLabel);
[[nodiscard]] QList<Filter> afterDelete(const QList<Filter> &filters, const QSet<QString> &labels);
// `finalIndex` is the filter's place afterwards.
[[nodiscard]] QList<Filter> afterReorder(const QList<Filter> &filters, qsizetype oldIndex, qsizetype finalIndex);

} // namespace filterscontent
