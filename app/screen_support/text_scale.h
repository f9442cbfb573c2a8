#pragma once

// Sizes that follow the text scale of the current look (ui::Look::current(),
// published by the window's theme); at scale 1 without one.

namespace NumExt {

// The value times (1 + (text scale - 1) * 0.5): sizes grow half as fast as
// the text.
[[nodiscard]] double ap(double value);
// `ap`, but never above the value itself.
[[nodiscard]] double mAp(double value);

} // namespace NumExt

