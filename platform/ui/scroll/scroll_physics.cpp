/*
 * Decides how a scroll offset moves after a release and where it goes when the content changes
 * size. A physics either answers itself or passes the question to its parent, and the base rules
 * apply at the end of that chain. The answer to a release is a simulation, a function of time that
 * the position samples on each frame, or null when the offset should stay put. Row snapping also
 * needs the stops of a RowSnapScrollPosition and does nothing special for other positions.
 */
#include "platform/ui/scroll/scroll_physics.h"

#include "platform/ui/scroll/scroll_position.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// How fast a fling loses its speed: e^(−k t).
constexpr double flingDecay = 4.0;

std::unique_ptr<ScrollSimulation> springBack(const ScrollPhysics &physics, double from, double to, double velocity)
{
    return std::make_unique<ScrollSpringSimulation>(physics.spring(), from, to, velocity, physics.tolerance());
}

// A release within range: nothing below the tolerance or outwards at an
// extent, else a fling clamped to the extents.
std::unique_ptr<ScrollSimulation> clampedFling(const ScrollMetrics &m, double velocity, Tolerance tolerance)
{
    if (std::abs(velocity) < tolerance.velocity)
        return nullptr;
    // A fling outwards from an extent could not move, so none is started; one pointing back into
    // the range is allowed.
    if ((velocity > 0 && m.pixels >= m.maxScrollExtent) || (velocity < 0 && m.pixels <= m.minScrollExtent))
        return nullptr;
    return std::make_unique<ClampingScrollSimulation>(m.pixels, velocity, m.minScrollExtent, m.maxScrollExtent,
                                                      tolerance);
}

// Meant for an offset out of range: one that is not past the maximum is taken to be below the
// minimum, so callers test outOfRange() first.
double violatedExtent(const ScrollMetrics &m)
{
    return m.pixels > m.maxScrollExtent ? m.maxScrollExtent : m.minScrollExtent;
}

} // namespace

ScrollSpringSimulation::ScrollSpringSimulation(const SpringDescription &spring, double start, double end,
                                               double velocity, Tolerance tolerance)
    : _spring(spring, start, end, velocity, tolerance)
{
}

double ScrollSpringSimulation::x(double seconds) const
{
    // A spring counts as done while still a fraction off its end. Returning the end itself lets
    // springToStop() find the offset equal to its target afterwards and start no further spring.
    return _spring.isDone(seconds) ? _spring.end() : _spring.x(seconds);
}

double ScrollSpringSimulation::dx(double seconds) const
{
    return _spring.isDone(seconds) ? 0.0 : _spring.dx(seconds);
}

bool ScrollSpringSimulation::isDone(double seconds) const
{
    return _spring.isDone(seconds);
}

ClampingScrollSimulation::ClampingScrollSimulation(double position, double velocity, double minExtent,
                                                   double maxExtent, Tolerance tolerance)
    : _start(position)
    , _velocity(velocity)
    , _min(minExtent)
    , _max(maxExtent)
    , _tolerance(tolerance)
{
}

double ClampingScrollSimulation::x(double seconds) const
{
    // The integral of the decaying velocity: the travel approaches velocity / 4, so 1000 pixels a
    // second covers at most 250 pixels before the clamp to the extents.
    const double free = _start + _velocity * (1 - std::exp(-flingDecay * seconds)) / flingDecay;
    return std::clamp(free, _min, _max);
}

double ClampingScrollSimulation::dx(double seconds) const
{
    const double at = x(seconds);
    // Standing at an extent and pushing outwards counts as no speed, which makes isDone() true
    // there instead of letting the fling run on unseen.
    if ((at <= _min && _velocity < 0) || (at >= _max && _velocity > 0))
        return 0;
    return _velocity * std::exp(-flingDecay * seconds);
}

bool ClampingScrollSimulation::isDone(double seconds) const
{
    // At 1000 pixels a second and a tolerance of 20, the fling is done after about 0.98 s, having
    // covered some 245 pixels.
    return std::abs(dx(seconds)) < _tolerance.velocity;
}

ScrollPhysics::ScrollPhysics(std::shared_ptr<const ScrollPhysics> parent)
    : _parent(std::move(parent))
{
}

std::shared_ptr<const ScrollPhysics> ScrollPhysics::applyTo(std::shared_ptr<const ScrollPhysics> parent) const
{
    // The copy stands in front of the given parent alone; the parent this object already has is
    // not carried over. Subclasses override this to keep their own type.
    return std::make_shared<ScrollPhysics>(std::move(parent));
}

double ScrollPhysics::adjustPositionForNewDimensions(const ScrollMetrics &oldPosition,
                                                     const ScrollMetrics &newPosition, bool isScrolling,
                                                     double velocity) const
{
    if (_parent)
        return _parent->adjustPositionForNewDimensions(oldPosition, newPosition, isScrolling, velocity);
    return newPosition.pixels;
}

std::unique_ptr<ScrollSimulation> ScrollPhysics::createBallisticSimulation(const ScrollPosition &position,
                                                                           double velocity) const
{
    if (_parent)
        return _parent->createBallisticSimulation(position, velocity);
    // Out of range, spring back to the extent.
    const ScrollMetrics m = position.metrics();
    if (m.outOfRange())
        return springBack(*this, m.pixels, violatedExtent(m), velocity);
    return clampedFling(m, velocity, tolerance());
}

bool ScrollPhysics::shouldAcceptUserOffset(const ScrollPosition &position) const
{
    if (_parent)
        return _parent->shouldAcceptUserOffset(position);
    const ScrollMetrics m = position.metrics();
    // Refuses only when the range is empty and the offset sits on it, where a drag has nothing to
    // move.
    return m.minScrollExtent != m.maxScrollExtent || m.pixels != m.minScrollExtent;
}

std::shared_ptr<const ScrollPhysics> AlwaysScrollableScrollPhysics::applyTo(
    std::shared_ptr<const ScrollPhysics> parent) const
{
    return std::make_shared<AlwaysScrollableScrollPhysics>(std::move(parent));
}

bool AlwaysScrollableScrollPhysics::shouldAcceptUserOffset(const ScrollPosition &) const
{
    // Answers without asking the parent, whose base rule would refuse content that fits its
    // viewport.
    return true;
}

SpringDescription ScrollPhysics::spring() const
{
    // Mass 0.5, stiffness 100, damped a little past critical (ratio 1.1).
    return SpringDescription{0.5, 100, 1.1 * 2 * std::sqrt(0.5 * 100)};
}

Tolerance ScrollPhysics::tolerance() const
{
    // A pixel, and a pixel per 50 ms.
    return Tolerance{1.0, 20.0};
}

FollowEndScrollPhysics::FollowEndScrollPhysics(std::function<bool()> shouldFollow,
                                               std::shared_ptr<const ScrollPhysics> parent)
    : ScrollPhysics(std::move(parent))
    , _shouldFollow(std::move(shouldFollow))
{
}

std::shared_ptr<const ScrollPhysics> FollowEndScrollPhysics::applyTo(std::shared_ptr<const ScrollPhysics> parent) const
{
    return std::make_shared<FollowEndScrollPhysics>(_shouldFollow, std::move(parent));
}

double FollowEndScrollPhysics::adjustPositionForNewDimensions(const ScrollMetrics &oldPosition,
                                                              const ScrollMetrics &newPosition, bool isScrolling,
                                                              double velocity) const
{
    // The old metrics are tested because the new end has already moved away: at 500 of 500 growing
    // to 540, the result is 540, while an offset of 480 is left to the parent. An empty predicate
    // means not following.
    if (_shouldFollow && _shouldFollow() && isAtEnd(oldPosition))
        return newPosition.maxScrollExtent;
    return ScrollPhysics::adjustPositionForNewDimensions(oldPosition, newPosition, isScrolling, velocity);
}

bool FollowEndScrollPhysics::isAtEnd(const ScrollMetrics &metrics)
{
    // The small margin absorbs floating-point error; an offset past the end counts as being at it.
    return metrics.pixels >= metrics.maxScrollExtent - 1e-10;
}

bool RowStops::canSnap() const
{
    // Must hold before the other methods are used: they divide by rowExtent and by the length of
    // the last interval.
    return rowExtent > 0 && max > min;
}

int RowStops::lastStop() const
{
    // With rows of 40, a range of 210 gives 5.25 and so 5 stops after the first, the last at 210
    // instead of 200. A range of 230 gives 6. The minimum of 1 keeps both start and end as stops
    // when the range is shorter than half a row.
    return std::max(1, int(std::lround((max - min) / rowExtent)));
}

double RowStops::pixelsOf(int stop) const
{
    // Indexes outside the list are tolerated: negative ones give the start, those past the last
    // stop give the end.
    return stop < lastStop() ? min + std::max(stop, 0) * rowExtent : max;
}

double RowStops::stopAt(double x) const
{
    const int n = lastStop();
    const double off = x - min;
    const double lastFull = (n - 1) * rowExtent;
    if (off <= lastFull)
        return off / rowExtent;
    // With rows of 40 and a range of 0 to 210, the last interval runs from 160 to 210, so 185 maps
    // to 4.5. Rounding in lastStop() leaves this interval at least half a row long, so the divisor
    // is not zero.
    return (n - 1) + (off - lastFull) / (max - min - lastFull);
}

int RowStops::stopFor(double x, ScrollDirection direction) const
{
    // At 4.5, forward gives stop 4, reverse gives 5 and idle rounds to 5. The 0.001 keeps an
    // offset that is a hair off a stop on it: 3.0005 in reverse stays at 3 instead of going on to
    // 4.
    const double s = stopAt(x);
    switch (direction) {
    case ScrollDirection::forward:
        return int(std::floor(s + 0.001));
    case ScrollDirection::reverse:
        return int(std::ceil(s - 0.001));
    case ScrollDirection::idle:
        break;
    }
    return int(std::lround(s));
}

std::shared_ptr<const ScrollPhysics> RowSnapScrollPhysics::applyTo(std::shared_ptr<const ScrollPhysics> parent) const
{
    return std::make_shared<RowSnapScrollPhysics>(std::move(parent));
}

std::unique_ptr<ScrollSimulation> RowSnapScrollPhysics::springToStop(const ScrollPosition &position,
                                                                     ScrollDirection direction, double velocity) const
{
    const auto *rows = dynamic_cast<const RowSnapScrollPosition *>(&position);
    if (!rows)
        return nullptr;
    // springToStop() does not check canSnap() itself; both callers here do so before the call.
    const RowStops stops = rows->stops();
    const double pixels = position.pixels();
    const double target = stops.pixelsOf(stops.stopFor(pixels, direction));
    // Ends the chain of motions: the position asks again after each finished simulation, and an
    // offset already on its stop needs none.
    if (target == pixels)
        return nullptr;
    return std::make_unique<ScrollSpringSimulation>(spring(), pixels, target, velocity, position.physics().tolerance());
}

std::unique_ptr<ScrollSimulation> RowSnapScrollPhysics::createBallisticSimulation(const ScrollPosition &position,
                                                                                  double velocity) const
{
    const auto *rows = dynamic_cast<const RowSnapScrollPosition *>(&position);
    // A slow release goes to the nearest stop. A fast one flings through the base rules first, and
    // when it ends the position asks again with velocity 0 and arrives here.
    if (rows && rows->stops().canSnap() && !position.metrics().outOfRange()
        && std::abs(velocity) < position.physics().tolerance().velocity)
        return springToStop(position, ScrollDirection::idle, velocity);
    return ScrollPhysics::createBallisticSimulation(position, velocity);
}

std::unique_ptr<ScrollSimulation> RowSnapScrollPhysics::settleWheel(const ScrollPosition &position,
                                                                    ScrollDirection direction) const
{
    const auto *rows = dynamic_cast<const RowSnapScrollPosition *>(&position);
    if (!rows || !rows->stops().canSnap())
        return nullptr;
    // The direction of the wheel picks the stop, so a small step carries on to the next row
    // instead of falling back to the nearest one.
    return springToStop(position, direction, 0);
}

std::shared_ptr<const ScrollPhysics> NextClampingScrollPhysics::applyTo(std::shared_ptr<const ScrollPhysics> parent) const
{
    return std::make_shared<NextClampingScrollPhysics>(std::move(parent));
}

// Neither case asks the parent, so a parent's snapping has no effect on releases. Out of range, a
// positive velocity is dropped and a negative one kept: 300 becomes 0, -300 stays.
std::unique_ptr<ScrollSimulation> NextClampingScrollPhysics::createBallisticSimulation(const ScrollPosition &position,
                                                                                       double velocity) const
{
    const ScrollMetrics m = position.metrics();
    // Start and end on the violated extent: back on it at once.
    if (m.outOfRange())
        return springBack(*this, violatedExtent(m), violatedExtent(m), std::min(0.0, velocity));
    return clampedFling(m, velocity, position.physics().tolerance());
}

} // namespace ui
