#pragma once

// Scrolls a scroll area while a dragged rectangle lies beyond its leading
// or trailing edge. The speed grows with how far the rectangle overhangs the
// edge, up to kMaxOverhang pixels: an overhang of d moves the offset by
// min(d, kMaxOverhang) × velocityScalar pixels a second, so a scalar of 50
// moves 20 pixels every 20 ms at the most. It runs on the frame ticker (a
// continued gesture, so reduced motion does not jump it), calls back after
// each step so the owner can follow the content that moved under the
// pointer, and stops at the ends of the extent, when the rectangle comes
// back inside, or when told to.
//
//   EdgeAutoScroller scroller(position, viewport, frames, 50, [this] { followPointer(); });
//   scroller.startAutoScrollIfNecessary(proxyRectInViewport);   // after each pointer move
//   scroller.stopAutoScroll();                                  // on the drop

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <chrono>
#include <functional>
#include <memory>

class QWidget;

namespace ui {

class FrameTicker;
class ScrollPosition;
class Ticker;

using FrameTime = std::chrono::microseconds;

class EdgeAutoScroller final : public QObject
{
public:
    static constexpr double kMaxOverhang = 20;

    // `viewport`: the widget whose top and bottom are the edges; rectangles
    // are given in its coordinates.
    EdgeAutoScroller(ScrollPosition *position, QWidget *viewport, FrameTicker &frames, double velocityScalar,
                     std::function<void()> onScrolled = {}, QObject *parent = nullptr);
    ~EdgeAutoScroller() override;

    // Takes `dragTarget` as the rectangle to watch (it stays where it is on
    // screen until the next call) and starts scrolling when it overhangs an
    // edge the offset can still move towards.
    void startAutoScrollIfNecessary(const QRectF &dragTarget);
    void stopAutoScroll();

    [[nodiscard]] bool scrolling() const;
    [[nodiscard]] double velocityScalar() const { return _velocityScalar; }
    [[nodiscard]] const QRectF &dragTarget() const { return _target; }

private:
    // The signed step speed in pixels per second for the rectangle now
    // (0: nothing to do).
    [[nodiscard]] double speed() const;
    void tick(FrameTime elapsed);

    QPointer<ScrollPosition> _position;
    QPointer<QWidget> _viewport;
    double _velocityScalar;
    std::function<void()> _onScrolled;
    std::unique_ptr<Ticker> _ticker;
    QRectF _target;
    FrameTime _last{0};
};

} // namespace ui
