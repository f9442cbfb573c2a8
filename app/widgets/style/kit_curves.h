/*
 * Declares accessors that lend out shared, immutable curves. The four numbers beside each one are
 * the control points x1, y1, x2, y2; they repeat the arguments in the source file, which are the
 * ones that take effect, so change both together.
 */
#pragma once

// The named easing curves of the kit's transitions, as their cubic Béziers.

#include "platform/ui/motion/curves.h"

namespace kitcurves {

[[nodiscard]] const ui::Curve &easeIn();               // 0.42, 0, 1, 1
[[nodiscard]] const ui::Curve &easeOut();              // 0, 0, 0.58, 1
[[nodiscard]] const ui::Curve &easeInOut();            // 0.42, 0, 0.58, 1
[[nodiscard]] const ui::Curve &easeInCubic();          // 0.55, 0.055, 0.675, 0.19
[[nodiscard]] const ui::Curve &easeOutCubic();         // 0.215, 0.61, 0.355, 1
// With y2 at 1.275 the curve passes 1 and comes back, so the animated value must tolerate
// overshoot.
[[nodiscard]] const ui::Curve &easeOutBack();          // 0.175, 0.885, 0.32, 1.275
// With y1 at -0.28 the curve first dips below 0, which matters for sizes and opacities.
[[nodiscard]] const ui::Curve &easeInBack();           // 0.6, -0.28, 0.735, 0.045
[[nodiscard]] const ui::Curve &legacy();               // 0.4, 0, 0.2, 1
[[nodiscard]] const ui::Curve &legacyDecelerate();     // 0, 0, 0.2, 1
[[nodiscard]] const ui::Curve &legacyAccelerate();     // 0.4, 0, 1, 1
[[nodiscard]] const ui::Curve &emphasizedDecelerate(); // 0.05, 0.7, 0.1, 1
[[nodiscard]] const ui::Curve &emphasizedAccelerate(); // 0.3, 0, 0.8, 0.15
[[nodiscard]] const ui::Curve &standardDecelerate();   // 0, 0, 0, 1
[[nodiscard]] const ui::Curve &standardAccelerate();   // 0.3, 0, 1, 1

} // namespace kitcurves
