#pragma once

// The arithmetic of the dashboard's edit grid, kept apart from its widgets:
// where a hovered card moves the dragged one, how each card shakes, how a
// lifted card looks, where a flying card is drawn on each frame and how far
// the page scrolls to show a new slot.

#include "app/widgets/grid/grid.h"

#include "platform/ui/shapes/box_shadow.h"
#include "platform/ui/motion/spring.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <chrono>
#include <optional>
#include <vector>

namespace supergrid {

// A reveal that moves the page by less than this does not scroll.
inline constexpr double kRevealEpsilon = 1e-10;

// Index of the first item with `key`, −1 when none.
[[nodiscard]] int indexOfKey(const std::vector<GridItem> &items, const QString &key);
// Same length and equal keys at every index.
[[nodiscard]] bool sameKeys(const std::vector<GridItem> &a, const std::vector<GridItem> &b);

// The order after the dragged card rested over the hovered one: the dragged
// card takes the hovered card's index and the cards between shift by one
// towards its old place. None when either key is missing or both are equal.
[[nodiscard]] std::optional<std::vector<GridItem>> movedOnHover(const std::vector<GridItem> &items,
                                                                const QString &dragged, const QString &hovered);

// The working order kept when the owner hands over a new list with the same
// keys: each working item is replaced by the incoming one of its key (the
// working item stays when the incoming list lacks it).
[[nodiscard]] std::vector<GridItem> refreshedInOrder(const std::vector<GridItem> &working,
                                                     const std::vector<GridItem> &incoming);

// A card's shake: bobs per loop and its phase, out of step with neighbours.
struct ShakeRhythm
{
    int cycles = 0;
    double phase = 0;

    bool operator==(const ShakeRhythm &) const = default;
};
[[nodiscard]] ShakeRhythm shakeRhythm(int index);

// The shake at loop value `value` (0..1) of a card whose largest allowed
// size is `bound` (a side may be infinite): a rotation about the card's
// centre in radians (clockwise when positive), then a vertical move in
// pixels (down when positive). Only a card bounded on its longer side rocks.
struct ShakePose
{
    double rotation = 0;
    double dy = 0;
};
[[nodiscard]] ShakePose shakePose(int index, double value, QSizeF bound);

// The look of a lifted card at lift t (clamped to 0..1): the three shadows
// of elevation 8, each scaled by t, and the scale about its centre.
[[nodiscard]] std::array<ui::BoxShadow, 3> liftedShadows(double t);
[[nodiscard]] double liftedScale(double t);

// The spring a card flies on, and when its flight counts as landed.
[[nodiscard]] ui::SpringDescription flightSpring();
[[nodiscard]] ui::Tolerance flightTolerance();

// Where a flying card is drawn at controller value t (not clamped): each
// edge from the start towards the target, and the uniform scale about the
// top-left that fits a card laid out at the target's size into it.
struct FlightFrame
{
    QRectF rect;
    double scale = 1;
};
[[nodiscard]] FlightFrame flightFrame(const QRectF &start, const QRectF &target, double t);

// The scroll offset that shows a slot: `slotTop`/`slotBottom` are the edges
// of the slot grown by the reveal insets, in content coordinates (offset 0).
// A slot taller than the viewport aligns its top; otherwise the least move
// that shows it all, within the scroll range. None when no scroll is needed.
struct RevealScroll
{
    double offset = 0;
    double viewportExtent = 0;
    double minExtent = 0;
    double maxExtent = 0;
};
[[nodiscard]] std::optional<double> revealOffset(const RevealScroll &scroll, double slotTop, double slotBottom);

} // namespace supergrid
