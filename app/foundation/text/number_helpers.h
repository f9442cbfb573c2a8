#pragma once

// Number formats shared by the screens: byte counts with their units,
// one-decimal and compact numbers.

#include "app/foundation/records/record.h"

#include <QString>

// Unit of a formatted byte count; the names are the unit texts.
enum class TrafficUnit { B, KB, MB, GB, TB };

constexpr auto enumTable(TrafficUnit)
{
    return EnumTable<TrafficUnit, 5>{"TrafficUnit",
                                     {{{TrafficUnit::B, "B"},
                                       {TrafficUnit::KB, "KB"},
                                       {TrafficUnit::MB, "MB"},
                                       {TrafficUnit::GB, "GB"},
                                       {TrafficUnit::TB, "TB"}}}};
}

// A formatted amount: the number and its unit as shown ("2" and "KB", or "2"
// and " KB" for the short form).
struct TrafficShow : Record<TrafficShow>
{
    QString value;
    QString unit;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&TrafficShow::value, "value"), field(&TrafficShow::unit, "unit")};
    }
    static constexpr std::string_view typeName = "TrafficShow";

    // The value directly followed by the unit.
    [[nodiscard]] QString show() const { return value + unit; }
};
REC_EXTERN(TrafficShow);

namespace NumExt {

// A byte count in its largest unit of 1024 (up to TB): "1.5" and "KB".
[[nodiscard]] TrafficShow traffic(double bytes);
// The same scaling, the value rounded to a whole number and a space before
// the unit: "2" and " KB".
[[nodiscard]] TrafficShow shortTraffic(double bytes);
// One decimal, trailing zeros and a trailing "." removed: 12.0 -> "12".
[[nodiscard]] QString fixed(double value);
// The current locale's compact form: 1200 -> "1.2K" in English.
[[nodiscard]] QString compact(double value);

} // namespace NumExt
