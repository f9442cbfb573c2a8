#pragma once

// Number formats shared by the screens: sizes that follow the text scale,
// byte counts with their units, one-decimal and compact numbers.

#include "app/models/traffic.h"

#include <QString>

#include <functional>

namespace NumExt {

// The value times (1 + (text scale - 1) * 0.5): sizes grow half as fast as
// the text.
[[nodiscard]] double ap(double value);
// `ap`, but never above the value itself.
[[nodiscard]] double mAp(double value);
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

// The text scale factor of the current theme. The theme installs its
// source; without one the scale is 1.
void setTextScaleSource(std::function<double()> source);
