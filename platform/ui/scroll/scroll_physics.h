#pragma once

// The scroll behaviours of the application's own, each in front of a parent
// physics that does whatever it does not change:
// - FollowEndScrollPhysics keeps a growing list pinned to its end while it
//   was at its end (live logs, requests, DNS queries);
// - RowSnapScrollPhysics makes a list of equal rows come to rest on whole
//   rows after a wheel burst, a drag or a slow release;
// - NextClampingScrollPhysics flings within the scroll extents;
// - AlwaysScrollableScrollPhysics takes every drag, even over content that
//   fits its viewport.
//
// Without a parent, a physics falls back to the kit's base behaviour: a
// release out of range springs back to the violated extent, a release
// slower than the tolerance stops, anything else flings with friction,
// clamped to the extents.

#include "platform/ui/motion/spring.h"

#include <functional>
#include <memory>

namespace ui {

class ScrollPosition;

struct ScrollMetrics
{
    double pixels = 0;
    double minScrollExtent = 0;
    double maxScrollExtent = 0;
    // The viewport's length along the axis; 0 while unknown.
    double viewportDimension = 0;

    [[nodiscard]] bool outOfRange() const { return pixels < minScrollExtent || pixels > maxScrollExtent; }
};

// The way the user last scrolled: forward is towards the start (the offset
// falls), reverse towards the end.
enum class ScrollDirection { idle, forward, reverse };

// A ballistic motion of a scroll offset over seconds.
class ScrollSimulation
{
public:
    virtual ~ScrollSimulation() = default;
    [[nodiscard]] virtual double x(double seconds) const = 0;
    [[nodiscard]] virtual double dx(double seconds) const = 0;
    [[nodiscard]] virtual bool isDone(double seconds) const = 0;
};

// A spring to a target offset; once done it stands exactly on the target.
class ScrollSpringSimulation final : public ScrollSimulation
{
public:
    ScrollSpringSimulation(const SpringDescription &spring, double start, double end, double velocity,
                           Tolerance tolerance);

    [[nodiscard]] double x(double seconds) const override;
    [[nodiscard]] double dx(double seconds) const override;
    [[nodiscard]] bool isDone(double seconds) const override;
    [[nodiscard]] double end() const { return _spring.end(); }

private:
    SpringSimulation _spring;
};

// A fling that slows down by friction and stops at the extents.
class ClampingScrollSimulation final : public ScrollSimulation
{
public:
    ClampingScrollSimulation(double position, double velocity, double minExtent, double maxExtent,
                             Tolerance tolerance);

    [[nodiscard]] double x(double seconds) const override;
    [[nodiscard]] double dx(double seconds) const override;
    [[nodiscard]] bool isDone(double seconds) const override;

private:
    double _start;
    double _velocity;
    double _min;
    double _max;
    Tolerance _tolerance;
};

class ScrollPhysics
{
public:
    explicit ScrollPhysics(std::shared_ptr<const ScrollPhysics> parent = nullptr);
    virtual ~ScrollPhysics() = default;

    // This physics over `parent`.
    [[nodiscard]] virtual std::shared_ptr<const ScrollPhysics> applyTo(std::shared_ptr<const ScrollPhysics> parent) const;
    [[nodiscard]] const ScrollPhysics *parent() const { return _parent.get(); }

    // The offset to keep when the content or viewport size changes.
    [[nodiscard]] virtual double adjustPositionForNewDimensions(const ScrollMetrics &oldPosition,
                                                                const ScrollMetrics &newPosition, bool isScrolling,
                                                                double velocity) const;
    // The motion after a release at `velocity` (pixels per second), or none.
    [[nodiscard]] virtual std::unique_ptr<ScrollSimulation> createBallisticSimulation(const ScrollPosition &position,
                                                                                      double velocity) const;

    // Whether a drag over the position is taken at all. A refused one is
    // left to what lies beneath (an enclosing sheet or scroll view). The
    // base takes it when there is room to scroll or the offset is off its
    // start; a parent decides for the physics in front of it.
    [[nodiscard]] virtual bool shouldAcceptUserOffset(const ScrollPosition &position) const;

    [[nodiscard]] SpringDescription spring() const;
    [[nodiscard]] Tolerance tolerance() const;

private:
    std::shared_ptr<const ScrollPhysics> _parent;
};

class AlwaysScrollableScrollPhysics final : public ScrollPhysics
{
public:
    using ScrollPhysics::ScrollPhysics;

    [[nodiscard]] std::shared_ptr<const ScrollPhysics> applyTo(std::shared_ptr<const ScrollPhysics> parent) const override;
    [[nodiscard]] bool shouldAcceptUserOffset(const ScrollPosition &position) const override;
};

class FollowEndScrollPhysics final : public ScrollPhysics
{
public:
    explicit FollowEndScrollPhysics(std::function<bool()> shouldFollow,
                                    std::shared_ptr<const ScrollPhysics> parent = nullptr);

    [[nodiscard]] std::shared_ptr<const ScrollPhysics> applyTo(std::shared_ptr<const ScrollPhysics> parent) const override;
    // While following and at its end before the change: the new end.
    [[nodiscard]] double adjustPositionForNewDimensions(const ScrollMetrics &oldPosition,
                                                        const ScrollMetrics &newPosition, bool isScrolling,
                                                        double velocity) const override;

    [[nodiscard]] static bool isAtEnd(const ScrollMetrics &metrics);

private:
    std::function<bool()> _shouldFollow;
};

// The stops of a list of rows `rowExtent` apart between `min` and `max`:
// stop i lies at min + i × rowExtent, and the last stop is always the end.
struct RowStops
{
    double min = 0;
    double max = 0;
    double rowExtent = 0;

    [[nodiscard]] bool canSnap() const;
    [[nodiscard]] int lastStop() const;
    [[nodiscard]] double pixelsOf(int stop) const;
    // The fractional stop index of offset `x`; the stretch from the last
    // full row to the end maps onto the last stop interval.
    [[nodiscard]] double stopAt(double x) const;
    // The stop a motion in `direction` comes to rest on from `x`.
    [[nodiscard]] int stopFor(double x, ScrollDirection direction) const;
};

class RowSnapScrollPhysics final : public ScrollPhysics
{
public:
    using ScrollPhysics::ScrollPhysics;

    [[nodiscard]] std::shared_ptr<const ScrollPhysics> applyTo(std::shared_ptr<const ScrollPhysics> parent) const override;
    [[nodiscard]] std::unique_ptr<ScrollSimulation> createBallisticSimulation(const ScrollPosition &position,
                                                                              double velocity) const override;
    // A spring to the stop of `direction`, or none when the offset is on it.
    [[nodiscard]] std::unique_ptr<ScrollSimulation> springToStop(const ScrollPosition &position,
                                                                 ScrollDirection direction, double velocity) const;
    // The settle after a wheel burst.
    [[nodiscard]] std::unique_ptr<ScrollSimulation> settleWheel(const ScrollPosition &position,
                                                                ScrollDirection direction) const;
};

class NextClampingScrollPhysics final : public ScrollPhysics
{
public:
    using ScrollPhysics::ScrollPhysics;

    [[nodiscard]] std::shared_ptr<const ScrollPhysics> applyTo(std::shared_ptr<const ScrollPhysics> parent) const override;
    [[nodiscard]] std::unique_ptr<ScrollSimulation> createBallisticSimulation(const ScrollPosition &position,
                                                                              double velocity) const override;
};

} // namespace ui
