/*
 * Turns the overhang of a dragged rectangle into a velocity and moves the scroll position by it on
 * each frame. The owner's rectangle is kept in _target; tick() asks speed() afresh every time, so
 * a run follows changes to the rectangle, the extents and the offset. It ends itself once speed()
 * gives 0 or the position is gone.
 */
#include "platform/ui/scroll/edge_auto_scroller.h"

#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/scroll/scroll_position.h"

#include <QWidget>

#include <algorithm>

namespace ui {

EdgeAutoScroller::EdgeAutoScroller(ScrollPosition *position, QWidget *viewport, FrameTicker &frames,
                                   double velocityScalar, std::function<void()> onScrolled, QObject *parent)
    : QObject(parent)
    , _position(position)
    , _viewport(viewport)
    , _velocityScalar(velocityScalar)
    , _onScrolled(std::move(onScrolled))
    , _ticker(std::make_unique<Ticker>(frames, [this](FrameTime elapsed) { tick(elapsed); }))
{
}

EdgeAutoScroller::~EdgeAutoScroller() = default;

void EdgeAutoScroller::startAutoScrollIfNecessary(const QRectF &dragTarget)
{
    _target = dragTarget;
    // The rectangle is stored before this test, so a running scroll picks it up at its next frame
    // without restarting the clock.
    if (_ticker->isActive() || speed() == 0)
        return;
    _last = FrameTime(0);
    _ticker->start();
}

void EdgeAutoScroller::stopAutoScroll()
{
    _ticker->stop();
}

bool EdgeAutoScroller::scrolling() const
{
    return _ticker->isActive();
}

double EdgeAutoScroller::speed() const
{
    if (!_position || !_viewport)
        return 0;
    const ScrollMetrics metrics = _position->metrics();
    const double start = 0;
    const double end = _viewport->height();
    // A top of -8 with a scalar of 50 gives -400 pixels a second: 6.4 pixels towards the start in
    // a 16 ms frame.
    if (_target.top() < start && metrics.pixels > metrics.minScrollExtent)
        return -std::min(start - _target.top(), kMaxOverhang) * _velocityScalar;
    if (_target.bottom() > end && metrics.pixels < metrics.maxScrollExtent)
        return std::min(_target.bottom() - end, kMaxOverhang) * _velocityScalar;
    return 0;
}

void EdgeAutoScroller::tick(FrameTime elapsed)
{
    const double seconds = double((elapsed - _last).count()) / 1e6;
    _last = elapsed;
    const double velocity = speed();
    if (velocity == 0 || !_position) {
        _ticker->stop();
        return;
    }
    // The first frame starts the clock; steps come with the frames after it.
    if (seconds <= 0)
        return;
    const ScrollMetrics metrics = _position->metrics();
    // The clamp lands the last step exactly on the extent, where speed() finds no room left in
    // that direction.
    _position->jumpTo(std::clamp(metrics.pixels + velocity * seconds, metrics.minScrollExtent, metrics.maxScrollExtent));
    if (_onScrolled)
        _onScrolled();
}

} // namespace ui
