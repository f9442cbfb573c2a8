#pragma once

// The geometry of the floating navigation bar and its dock as plain numbers:
// slot positions under a pointer, the lens at a lift and speed, the label
// fit, the fling of a release, the dock's height and insets, the grown hit
// area and the trailing slot's pop.
//
//   const double p = dock::positionAt(150, 296, 4, false); // 1.5: between slots 1 and 2
//   dock::indexAt(p);                                       // 2
//   dock::lensRect(72, 54, 0, 0, 0);                        // QRectF(0, 0, 72, 54)

#include "app/widgets/style/navigation_style.h"
#include "platform/ui/shapes/box_shadow.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <chrono>
#include <limits>
#include <optional>

namespace dock {

// The last slot's index; 0 without destinations.
[[nodiscard]] int lastIndex(int count);
// `p` rounded to the nearest slot (halves away from zero) and clamped to the slots.
[[nodiscard]] int indexAt(double p, int count);
// The slot under `p`, leaning a fifth of the way towards `p`.
[[nodiscard]] double leanAt(double p, int count);
// Where the lens rests: leaning towards a hovering mouse over the selected
// slot, else on the selected slot (clamped).
[[nodiscard]] double lensRest(std::optional<double> hoverPosition, int selected, int count);
// The slot position under a local x of a bar `barWidth` wide with `count`
// slots: 0 at the first slot's centre, mirrored right to left, rubber-banded
// past the ends. 0 for a bar of 8 px or less, or without slots.
[[nodiscard]] double positionAt(double x, double barWidth, int count, bool rightToLeft);
// The pull of the bar for a pointer at local x: only the part beyond its ends,
// rubber-banded to 0.21875 of its shortest side.
[[nodiscard]] double stretchAt(double x, QSizeF bar);
// Whether a press that moved by `dx` from where it went down slides the lens.
[[nodiscard]] bool slides(double dx);
// The slot a release commits to: the lens's goal carried by `velocityX`
// (px/s) over 100 ms, at most one slot past `candidate` and within the slots.
// `candidate` itself when the bar is too narrow or has no slots.
[[nodiscard]] int flingTarget(double lensGoal, double velocityX, int candidate, double barWidth, int count,
                              bool rightToLeft);

// The lens for a slot `slot` wide and `height` tall, at `lift` (0..1),
// `offset` slots from the slot's centre and `speed` slots per second;
// measured from the slot's start edge.
[[nodiscard]] QRectF lensRect(double slot, double height, double lift, double offset, double speed);
// The hover pill at slot position `position` in an item area `slot` wide
// per slot and `height` tall, from the start edge.
[[nodiscard]] QRectF hoverRect(double position, double slot, double height);
[[nodiscard]] double hoverOpacity(double show);
// The item's content shift as a part of its width for a hover position.
[[nodiscard]] double parallaxTarget(std::optional<double> hoverPosition, int index);

struct LabelFit
{
    // The slot width and the width a label may take.
    double slot = 0;
    double available = 0;
    // One scale for every label: 1 when the widest fits, else down to 0.9.
    double scale = 1;

    friend bool operator==(const LabelFit &, const LabelFit &) = default;

    [[nodiscard]] double labelSize() const { return defaultDock.labelSize * scale; }
    // A label `width` wide at scale 1 is cut with an ellipsis (and gets a tooltip).
    [[nodiscard]] bool overflows(double width) const { return width * scale > available; }
};

// The fit of labels in an item area `areaWidth` wide with `count` slots,
// the widest label being `widest` at scale 1.
[[nodiscard]] LabelFit labelFit(double areaWidth, int count, double widest);

// The two shadows of the bar and the trailing action, three times as strong on dark.
[[nodiscard]] std::array<ui::BoxShadow, 2> dockShadows(QColor shadow, bool dark);

// The dock's height for a linear text scale: 62 at 1.
[[nodiscard]] double heightOf(double textScale);
// The margin below the dock: at least 21, else the system's bottom inset.
[[nodiscard]] double bottomMarginOf(double bottomInset);
// The space page content leaves at the bottom for the dock.
[[nodiscard]] double insetOf(double textScale, double bottomInset);
// The widest the bar grows: 72 px per slot below five slots, else no cap.
[[nodiscard]] double barWidthCap(int count);

// Where a press at `p` on a box of `size` lands: `p` inside it, the spine
// point within 8 px around it, none elsewhere or on an empty box.
[[nodiscard]] std::optional<QPointF> hitSlopTarget(QPointF p, QSizeF size);

struct Materialize
{
    double scale = 1;
    double opacity = 1;
    // The blur's σ; 0 when it is too small to show.
    double blurSigma = 0;
};

// The trailing slot's content at `t` (0..1) of its switch, entering when
// `forward`, leaving otherwise.
[[nodiscard]] Materialize materialize(double t, bool forward);

} // namespace dock
