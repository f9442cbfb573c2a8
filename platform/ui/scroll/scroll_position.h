#pragma once

// A scroll offset driven through a physics: wheel steps, drags and their
// releases, size changes, and the ballistic motion after a release, run on
// the frame ticker. It drives a QScrollBar (and so the list that follows
// it), keeping its own fractional offset; a change of the bar from
// elsewhere (its thumb dragged) is taken over.

#include "platform/ui/scroll/scroll_physics.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class QScrollBar;
class QWidget;

namespace ui {

class FrameTicker;
class Ticker;

using FrameTime = std::chrono::microseconds;

class ScrollPosition : public QObject
{
    Q_OBJECT

public:
    // Wheel events over `wheelSource` (a list's viewport), when given, are
    // taken as wheel steps. `frames` null: the frame ticker above the bar.
    ScrollPosition(QScrollBar *bar, std::shared_ptr<const ScrollPhysics> physics, FrameTicker *frames = nullptr,
                   QWidget *wheelSource = nullptr);
    ~ScrollPosition() override;

    [[nodiscard]] ScrollMetrics metrics() const { return {_pixels, _min, _max, _viewport}; }
    // The extents have been given (a range on the bar, or a new one since):
    // before that a target cannot be clamped to anything real.
    [[nodiscard]] bool hasDimensions() const { return _hasDimensions; }
    [[nodiscard]] FrameTicker &frames() const { return *_frames; }
    [[nodiscard]] double pixels() const { return _pixels; }
    [[nodiscard]] const ScrollPhysics &physics() const { return *_physics; }
    [[nodiscard]] ScrollDirection userScrollDirection() const { return _direction; }
    // A drag or a ballistic motion is under way.
    [[nodiscard]] bool isScrolling() const { return _activity == Activity::drag || _activity == Activity::ballistic; }
    [[nodiscard]] bool isDragging() const { return _activity == Activity::drag; }
    // An axis that runs upwards: the offset grows towards the top, so a wheel
    // step down lowers it.
    [[nodiscard]] bool axisReversed() const { return _reversed; }
    void setAxisReversed(bool reversed) { _reversed = reversed; }

    // One wheel or trackpad step: moves by `delta` within the extents, notes
    // the direction, then releases with no speed.
    virtual void pointerScroll(double delta);
    // A release at `velocity` pixels per second.
    virtual void goBallistic(double velocity);
    void goIdle();
    void jumpTo(double pixels);

    void dragStart();
    virtual void dragUpdate(double delta);
    void dragEnd(double velocity);

    // The extents changed (the bar's range, or a test's). The viewport's
    // length is the bar's page step, or `viewport` when given.
    void applyNewDimensions(double minExtent, double maxExtent, std::optional<double> viewport = std::nullopt);

signals:
    void pixelsChanged(double pixels);
    // Each wheel or drag step of the user, with its way.
    void userScrolled(ui::ScrollDirection direction);
    // A drag, a wheel step or a ballistic motion came to rest.
    void scrollEnded();

protected:
    // `settling` rests like `idle` and tells a position that something
    // around it (a sheet) is settling.
    enum class Activity { idle, drag, ballistic, settling };

    [[nodiscard]] Activity activity() const { return _activity; }

    virtual void beginActivity(Activity activity, std::unique_ptr<ScrollSimulation> simulation = nullptr);
    // The offset to hand the physics when the dimensions change, from the
    // metrics before and after (which carry the offset unchanged).
    [[nodiscard]] virtual double correctForNewDimensions(const ScrollMetrics &oldPosition,
                                                         const ScrollMetrics &newPosition) const;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setPixels(double pixels);
    void tick(FrameTime elapsed);
    void startActivity(Activity activity, std::unique_ptr<ScrollSimulation> simulation);

    QPointer<QScrollBar> _bar;
    std::shared_ptr<const ScrollPhysics> _physics;
    FrameTicker *_frames;
    QPointer<QWidget> _wheelSource;
    std::unique_ptr<Ticker> _ticker;
    std::unique_ptr<ScrollSimulation> _simulation;
    Activity _activity = Activity::idle;
    ScrollDirection _direction = ScrollDirection::idle;
    double _pixels = 0;
    double _min = 0;
    double _max = 0;
    double _viewport = 0;
    double _velocity = 0;
    bool _reversed = false;
    bool _hasDimensions = false;
    bool _writing = false;
    // Set while a finished motion hands over to what the physics does at
    // rest, so that the end is told once, after it.
    bool _endHeld = false;
};

// A position whose scroll bar thumb can be dragged: while `scrubbing` is
// set, the bar moves the offset and nothing around the list takes a step.
class ScrubbableScrollPosition : public ScrollPosition
{
public:
    using ScrollPosition::ScrollPosition;

    [[nodiscard]] bool scrubbing() const { return _scrubbing; }
    void setScrubbing(bool scrubbing) { _scrubbing = scrubbing; }

private:
    bool _scrubbing = false;
};

// A position over rows `rowExtent` apart, for RowSnapScrollPhysics (a
// scroll view's position, so a controller can make one): after a
// wheel burst it waits 200 ms (any new activity restarts the wait), then
// settles on the row stop in the direction of the burst.
class RowSnapScrollPosition final : public ScrubbableScrollPosition
{
public:
    using ScrubbableScrollPosition::ScrubbableScrollPosition;

    // Set by the owner on every layout; 0 switches snapping off.
    void setRowExtent(double extent) { _rowExtent = extent; }
    [[nodiscard]] double rowExtent() const { return _rowExtent; }
    [[nodiscard]] RowStops stops() const { return RowStops{metrics().minScrollExtent, metrics().maxScrollExtent, _rowExtent}; }
    [[nodiscard]] bool settlePending() const { return _settlePending; }

    void pointerScroll(double delta) override;
    void goBallistic(double velocity) override;

protected:
    void beginActivity(Activity activity, std::unique_ptr<ScrollSimulation> simulation = nullptr) override;

private:
    void cancelSettle();

    double _rowExtent = 0;
    bool _wheelActive = false;
    bool _settlePending = false;
    int _settleGeneration = 0;
};

} // namespace ui
