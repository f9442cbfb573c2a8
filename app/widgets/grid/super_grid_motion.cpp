/*
 * Pure functions hold the edit grid's arithmetic; they share no state, so they can be called in
 * any order. The list functions match items by key alone, with a linear search, and return new
 * vectors. The shake and lift functions take their sizes from `defaultSuperGrid`, while the flight
 * functions hold their numbers here.
 */
#include "app/widgets/grid/super_grid_motion.h"
#include "app/widgets/style/grid_style.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace supergrid {

int indexOfKey(const std::vector<GridItem> &items, const QString &key)
{
    const auto found = std::ranges::find(items, key, &GridItem::key);
    return found == items.end() ? -1 : int(found - items.begin());
}

bool sameKeys(const std::vector<GridItem> &a, const std::vector<GridItem> &b)
{
    return std::ranges::equal(a, b, {}, &GridItem::key, &GridItem::key);
}

std::optional<std::vector<GridItem>> movedOnHover(const std::vector<GridItem> &items, const QString &dragged,
                                                  const QString &hovered)
{
    if (dragged == hovered)
        return std::nullopt;
    const int from = indexOfKey(items, dragged);
    const int to = indexOfKey(items, hovered);
    if (from < 0 || to < 0)
        return std::nullopt;
    std::vector<GridItem> moved = items;
    const GridItem item = moved[from];
    moved.erase(moved.begin() + from);
    // `to` was found before the erase and still fits. In A B C D, dragging A onto C erases index 0
    // and inserts at 2, giving B C A D; dragging D onto B inserts at 1, giving A D B C.
    moved.insert(moved.begin() + to, item);
    return moved;
}

std::vector<GridItem> refreshedInOrder(const std::vector<GridItem> &working, const std::vector<GridItem> &incoming)
{
    std::vector<GridItem> refreshed;
    refreshed.reserve(working.size());
    for (const GridItem &item : working) {
        const int at = indexOfKey(incoming, item.key);
        refreshed.push_back(at < 0 ? item : incoming[at]);
    }
    return refreshed;
}

ShakeRhythm shakeRhythm(int index)
{
    static constexpr std::array<int, 3> kCycles{6, 7, 5};
    // `%` keeps the sign of a negative index; adding 3 brings it back into 0..2, so −1 gives slot
    // 2.
    const int slot = ((index % 3) + 3) % 3;
    return {kCycles[slot], 1.7 * index};
}

ShakePose shakePose(int index, double value, QSizeF bound)
{
    const ShakeRhythm rhythm = shakeRhythm(index);
    const double half = std::max(bound.width(), bound.height()) / 2;
    // The angle is a reach divided by the half side, so a card twice as long rocks half as far in
    // radians. An infinite or zero side gives 0.
    const double k = std::isfinite(half) && half > 0 ? defaultSuperGrid.rockReach / half : 0;
    // `cycles` is whole, so the pose at value 1 equals the one at 0 and the loop repeats without a
    // jump.
    const double theta = 2 * std::numbers::pi * rhythm.cycles * value + rhythm.phase;
    return {k * std::sin(theta), defaultSuperGrid.bobAmplitude * std::cos(theta)};
}

std::array<ui::BoxShadow, 3> liftedShadows(double t)
{
    const double s = std::clamp(t, 0.0, 1.0);
    const auto shadow = [s](double alpha, double dy, double blur, double spread) {
        return ui::BoxShadow{QColor::fromRgbF(0, 0, 0, float(alpha * s)), QPointF(0, dy * s), blur * s, spread * s};
    };
    return {shadow(0x33 / 255.0, 5, 5, -3), shadow(0x24 / 255.0, 8, 10, 1), shadow(0x1F / 255.0, 3, 14, 2)};
}

double liftedScale(double t)
{
    return 1 + defaultSuperGrid.liftedGrowth * std::clamp(t, 0.0, 1.0);
}

ui::SpringDescription flightSpring()
{
    return {1, 180, 18};
}

ui::Tolerance flightTolerance()
{
    return {0.001, 0.01};
}

FlightFrame flightFrame(const QRectF &start, const QRectF &target, double t)
{
    // Values of t above 1 pass the target: from 0 to 100, t = 1.1 gives 110.
    const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    const QRectF rect(QPointF(lerp(start.left(), target.left()), lerp(start.top(), target.top())),
                      QPointF(lerp(start.right(), target.right()), lerp(start.bottom(), target.bottom())));
    const double scale = target.width() > 0 ? rect.width() / target.width() : 1;
    return {rect, scale};
}

std::optional<double> revealOffset(const RevealScroll &scroll, double slotTop, double slotBottom)
{
    const double top = slotTop;
    const double bottom = slotBottom - scroll.viewportExtent;
    // Offsets from `bottom` to `top` show the whole slot. With a viewport of 400 and a slot at
    // 500..700 that is 300..500: offset 0 moves to 300, 600 moves to 500 and 350 stays. For a
    // taller slot the bounds cross, which `std::clamp` does not allow, so that case is split off.
    double target = top < bottom ? top : std::clamp(scroll.offset, bottom, top);
    target = std::clamp(target, scroll.minExtent, std::max(scroll.minExtent, scroll.maxExtent));
    if (std::abs(target - scroll.offset) < kRevealEpsilon)
        return std::nullopt;
    return target;
}

} // namespace supergrid
