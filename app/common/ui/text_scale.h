#pragma once

// Sizes that follow the text scale of the current theme.

#include <functional>

namespace NumExt {

// The value times (1 + (text scale - 1) * 0.5): sizes grow half as fast as
// the text.
[[nodiscard]] double ap(double value);
// `ap`, but never above the value itself.
[[nodiscard]] double mAp(double value);

} // namespace NumExt

// The text scale factor of the current theme. The theme installs its
// source; without one the scale is 1.
void setTextScaleSource(std::function<double()> source);
