#pragma once

// What the account card's plan picker lists: one row per usable
// subscription, in the service's order, with "剩余 " and the remaining bytes
// under its name and a check at the end of the current plan.

#include <QList>
#include <QString>

namespace cells {
class Ref;
} // namespace cells

struct PlanPickerRow
{
    QString id;
    QString title;
    QString subtitle;
    bool current = false;

    friend bool operator==(const PlanPickerRow &, const PlanPickerRow &) = default;
};

struct PlanPickerContent
{
    QList<PlanPickerRow> rows;

    friend bool operator==(const PlanPickerContent &, const PlanPickerContent &) = default;
};

[[nodiscard]] PlanPickerContent planPickerContent(cells::Ref &ref);
