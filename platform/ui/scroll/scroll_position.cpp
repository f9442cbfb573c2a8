/*
 * Keeps a fractional scroll offset in step with an integer scroll bar and moves it for wheel
 * steps, drags and ballistic motions. A release goes to the physics, whose simulation becomes the
 * current activity; the ticker then samples it and setPixels() passes each offset to the bar and
 * the listeners. One activity holds at a time, and starting another ends the one before.
 * RowSnapScrollPosition changes this path for the wheel: it waits for the burst to end before it
 * settles on a row.
 */
#include "platform/ui/scroll/scroll_position.h"

#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace ui {

namespace {

constexpr auto wheelSettleDelay = std::chrono::milliseconds(200);

// Where a motion comes to rest, for a position whose motion is reduced.
double restingPoint(const ScrollSimulation &simulation)
{
    double t = 0;
    // Steps through the motion in sixtieths of a second; the 60 s cap ends the loop for a
    // simulation that never reports being done.
    while (!simulation.isDone(t) && t < 60)
        t += 1.0 / 60;
    return simulation.x(t);
}

} // namespace

// The bar must exist, as its values seed the offset and extents. An empty range counts as no
// dimensions yet, so the first real range skips correctForNewDimensions().
ScrollPosition::ScrollPosition(QScrollBar *bar, std::shared_ptr<const ScrollPhysics> physics, FrameTicker *frames,
                               QWidget *wheelSource)
    : QObject(bar)
    , _bar(bar)
    , _physics(std::move(physics))
    , _frames(frames ? frames : &FrameTicker::of(bar))
    , _wheelSource(wheelSource)
    , _ticker(std::make_unique<Ticker>(*_frames, [this](FrameTime elapsed) { tick(elapsed); }))
    , _pixels(bar->value())
    , _min(bar->minimum())
    , _max(bar->maximum())
    , _viewport(bar->pageStep())
    , _hasDimensions(bar->maximum() > bar->minimum())
{
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        // The bar holds whole pixels: for an offset of 10.4 it shows 10, and hearing 10 back must
        // not wipe out the fraction.
        if (!_writing && value != int(std::lround(_pixels))) {
            _pixels = value;
            emit pixelsChanged(_pixels);
        }
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this](int min, int max) { applyNewDimensions(min, max); });
    if (wheelSource)
        wheelSource->installEventFilter(this);
}

ScrollPosition::~ScrollPosition() = default;

void ScrollPosition::pointerScroll(double delta)
{
    if (delta == 0) {
        // A zero step moves nothing but lets the physics settle the offset.
        goBallistic(0);
        return;
    }
    const double target = std::clamp(_pixels + delta, _min, _max);
    // At an extent the step changes nothing, so a running motion is left alone and no signal is
    // sent.
    if (target == _pixels)
        return;
    goIdle();
    // Set before the offset moves, so listeners and the goBallistic() call below see the direction
    // of this step.
    _direction = delta < 0 ? ScrollDirection::forward : ScrollDirection::reverse;
    setPixels(target);
    emit userScrolled(_direction);
    goBallistic(0);
    // The step itself went from idle to idle, which beginActivity() does not report, so the end is
    // announced here unless a motion took over.
    if (!isScrolling())
        emit scrollEnded();
}

void ScrollPosition::goBallistic(double velocity)
{
    auto simulation = _physics->createBallisticSimulation(*this, velocity);
    if (simulation)
        beginActivity(Activity::ballistic, std::move(simulation));
    else
        goIdle();
}

void ScrollPosition::goIdle()
{
    beginActivity(Activity::idle);
}

void ScrollPosition::jumpTo(double pixels)
{
    // Ends a running motion first, which would otherwise overwrite the offset at its next frame.
    // The value is not clamped here; callers keep it within the extents.
    goIdle();
    setPixels(pixels);
}

void ScrollPosition::dragStart()
{
    beginActivity(Activity::drag);
}

void ScrollPosition::dragUpdate(double delta)
{
    // Updates count only while the drag still holds; a jump or wheel step in between has ended it.
    if (_activity != Activity::drag || delta == 0)
        return;
    _direction = delta < 0 ? ScrollDirection::forward : ScrollDirection::reverse;
    setPixels(std::clamp(_pixels + delta, _min, _max));
    emit userScrolled(_direction);
}

void ScrollPosition::dragEnd(double velocity)
{
    if (_activity == Activity::drag)
        goBallistic(velocity);
}

void ScrollPosition::applyNewDimensions(double minExtent, double maxExtent, std::optional<double> viewport)
{
    const ScrollMetrics before = metrics();
    const double viewportDimension = viewport ? *viewport : _bar ? double(_bar->pageStep()) : _viewport;
    const ScrollMetrics after{_pixels, minExtent, maxExtent, viewportDimension};
    // The correction runs first and the physics then judges its result, so following the end can
    // override it.
    const double corrected = _hasDimensions ? correctForNewDimensions(before, after) : after.pixels;
    _min = minExtent;
    _max = maxExtent;
    _viewport = viewportDimension;
    _hasDimensions = true;
    ScrollMetrics given = after;
    given.pixels = corrected;
    const double adjusted = _physics->adjustPositionForNewDimensions(before, given, isScrolling(), _velocity);
    // Only a result other than the offset the metrics carried moves the
    // offset (and so lays the content out again).
    if (adjusted != after.pixels)
        setPixels(adjusted);
}

double ScrollPosition::correctForNewDimensions(const ScrollMetrics &, const ScrollMetrics &newPosition) const
{
    return newPosition.pixels;
}

void ScrollPosition::beginActivity(Activity activity, std::unique_ptr<ScrollSimulation> simulation)
{
    const bool wasScrolling = isScrolling();
    startActivity(activity, std::move(simulation));
    // Reports only the change from scrolling to rest. tick() holds this back while it asks the
    // physics for a follow-up motion.
    if (wasScrolling && !isScrolling() && !_endHeld)
        emit scrollEnded();
}

void ScrollPosition::startActivity(Activity activity, std::unique_ptr<ScrollSimulation> simulation)
{
    _ticker->stop();
    _simulation = std::move(simulation);
    _activity = activity;
    _velocity = 0;
    if (activity != Activity::ballistic || !_simulation)
        return;
    // With reduced motion the offset goes straight to where the simulation would rest, and the
    // activity is already idle when listeners hear of it.
    if (reduceMotion()) {
        const double rest = restingPoint(*_simulation);
        _simulation.reset();
        _activity = Activity::idle;
        setPixels(rest);
        return;
    }
    _ticker->start();
}

void ScrollPosition::setPixels(double pixels)
{
    if (pixels == _pixels)
        return;
    _pixels = pixels;
    if (_bar) {
        // The flag keeps the valueChanged handler from taking the bar's rounded value as a move by
        // the user.
        _writing = true;
        _bar->setValue(int(std::lround(pixels)));
        _writing = false;
    }
    emit pixelsChanged(pixels);
}

void ScrollPosition::tick(FrameTime elapsed)
{
    const double t = double(elapsed.count()) / 1e6;
    // The limits widen to include the current offset: at -30 with a range from 0 they start at
    // -30, so a spring can come back from outside but not go further out.
    setPixels(std::clamp(_simulation->x(t), std::min(_min, _pixels), std::max(_max, _pixels)));
    _velocity = _simulation->dx(t);
    if (_simulation->isDone(t)) {
        // At rest, the physics may still snap the offset somewhere.
        _endHeld = true;
        // Idle first, then the physics is asked again; with the signal held, a fling followed by a
        // snap announces one end, not two.
        beginActivity(Activity::idle);
        goBallistic(0);
        _endHeld = false;
        if (!isScrolling())
            emit scrollEnded();
    }
}

bool ScrollPosition::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _wheelSource || event->type() != QEvent::Wheel)
        return false;
    const auto *wheel = static_cast<QWheelEvent *>(event);
    double delta = -wheel->pixelDelta().y();
    // Without pixel deltas, a notch counts 120: one notch up with 3 lines and a single step of 20
    // gives -60, towards the start.
    if (delta == 0 && _bar)
        delta = -wheel->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * _bar->singleStep();
    pointerScroll(_reversed ? -delta : delta);
    // Consumes the event, so the watched widget does not scroll by it as well.
    return true;
}

void RowSnapScrollPosition::pointerScroll(double delta)
{
    // Tells goBallistic() that the call comes from the wheel. It is cleared on an exception too,
    // or a later drag release would be treated as a wheel step.
    _wheelActive = true;
    try {
        ScrollPosition::pointerScroll(delta);
    } catch (...) {
        _wheelActive = false;
        throw;
    }
    _wheelActive = false;
}

void RowSnapScrollPosition::goBallistic(double velocity)
{
    // Only a position whose physics is exactly the row snap waits for the burst to end.
    if (!_wheelActive || typeid(physics()) != typeid(RowSnapScrollPhysics)) {
        ScrollPosition::goBallistic(velocity);
        return;
    }
    const auto *snap = static_cast<const RowSnapScrollPhysics *>(&physics());
    const ScrollDirection direction = userScrollDirection();
    // Must come before the pending flag is set, because beginActivity() cancels a waiting settle
    // and clears it.
    goIdle();
    _settlePending = true;
    const int generation = ++_settleGeneration;
    frames().singleShot(wheelSettleDelay, this, [this, snap, direction, generation] {
        // Each wheel step takes a new number: of two steps 50 ms apart, the first timer finds its
        // number outdated and only the second settles the list.
        if (generation != _settleGeneration)
            return;
        _settlePending = false;
        if (auto simulation = snap->settleWheel(*this, direction))
            beginActivity(Activity::ballistic, std::move(simulation));
    });
}

void RowSnapScrollPosition::beginActivity(Activity activity, std::unique_ptr<ScrollSimulation> simulation)
{
    // A drag, jump or fling within the delay takes over, so the old settle must not pull the
    // offset away from it.
    cancelSettle();
    ScrollPosition::beginActivity(activity, std::move(simulation));
}

void RowSnapScrollPosition::cancelSettle()
{
    // The timer itself still fires; the changed number makes its callback return without effect.
    ++_settleGeneration;
    _settlePending = false;
}

} // namespace ui
