#pragma once

// The springs of the popup motion, given by duration and bounce, and their
// easing curves, each made once and shared by every popup route and menu.
// The route's opening springs overshoot; its closing springs and those the
// menu borrows for its own way back are critically damped.

#include "platform/ui/motion/curves.h"
#include "platform/ui/motion/spring.h"

namespace ui {

// A spring of `seconds` and `bounce` as a curve over `spanSeconds`.
[[nodiscard]] SpringCurve springCurve(double seconds, double bounce, double spanSeconds);
// A shared spring curve as a plain curve (it refers to `curve`, which must
// live for the program).
[[nodiscard]] Curve curveOf(const SpringCurve &curve);

namespace popupsprings {

// The route's progress runs 750 ms forward and 400 ms back; spring time
// follows real time over these spans.
inline constexpr double kOpenSeconds = 0.75;
inline constexpr double kCloseSeconds = 0.4;
// The menu's sub-menu motion runs 480 ms forward and 400 ms back.
inline constexpr double kMenuOpenSeconds = 0.48;

[[nodiscard]] const SpringDescription &grow();
[[nodiscard]] const SpringDescription &shrink();
[[nodiscard]] const SpringDescription &moveX();
[[nodiscard]] const SpringDescription &returnX();
[[nodiscard]] const SpringDescription &moveY();
[[nodiscard]] const SpringDescription &returnY();
[[nodiscard]] const SpringDescription &unfold();
[[nodiscard]] const SpringDescription &frame();

// Opening curves over 0.75 s, closing curves over 0.4 s.
[[nodiscard]] const SpringCurve &growCurve();
[[nodiscard]] const SpringCurve &shrinkCurve();
[[nodiscard]] const SpringCurve &moveXCurve();
[[nodiscard]] const SpringCurve &returnXCurve();
[[nodiscard]] const SpringCurve &moveYCurve();
[[nodiscard]] const SpringCurve &returnYCurve();
// The menu's: the unfold over 0.48 s, the frame over the first 30 % of it.
[[nodiscard]] const SpringCurve &unfoldCurve();
[[nodiscard]] const SpringCurve &frameCurve();

} // namespace popupsprings

} // namespace ui
