/*
 * Flies a card snapshot over the window on a spring towards a slot that may move. Each controller
 * value runs `tick`, which reads the slot again and places the view; the end of the spring runs
 * `land`, which removes the view before calling back. The last slot seen is kept, so the card
 * still has a goal when the slot cannot be read.
 */
#include "app/widgets/grid/super_grid_flight.h"

#include "app/widgets/grid/super_grid_motion.h"
#include "app/widgets/grid/super_grid_paint.h"

#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/unbounded_animation.h"
#include "platform/ui/route/window_overlay.h"

#include <QWidget>


namespace supergrid {

Flight::Flight(QWidget *anchor, QPixmap card, const QRectF &fromGlobal, TargetOf target,
               std::function<void()> onLanded, QColor surface)
    : _anchor(anchor)
    , _card(std::move(card))
    , _from(fromGlobal)
    , _targetOf(std::move(target))
    , _onLanded(std::move(onLanded))
    , _surface(surface)
{
}

Flight::~Flight()
{
    delete _view.data();
    if (!_controller)
        return;
    _controller->stop();
    // Destroyed from `onLanded`: the controller is still inside its frame.
    if (_landing)
        _controller.release()->deleteLater();
}

void Flight::start()
{
    if (_controller || !_anchor)
        return;
    _controller = std::make_unique<ui::UnboundedAnimationController>(ui::FrameTicker::of(_anchor), 0);
    connect(_controller.get(), &ui::UnboundedAnimationController::valueChanged, this, [this] { tick(); });
    connect(_controller.get(), &ui::UnboundedAnimationController::finished, this, [this] { land(); });
    auto *view = new LiftedView(_card, _surface);
    _view = view;
    ui::WindowOverlay::of(_anchor).insert(view, this, {.takesPointer = false});
    // Places the view for value 0 now, before the spring's first frame.
    tick();
    _controller->animateWith(
        std::make_unique<ui::ScrollSpringSimulation>(flightSpring(), 0, 1, 0, flightTolerance()));
}

bool Flight::isRunning() const
{
    return _controller && _controller->isAnimating();
}

double Flight::progress() const
{
    return _controller ? _controller->value() : 0;
}

std::optional<QRectF> Flight::shownRect() const
{
    if (!_lastTarget)
        return std::nullopt;
    const FlightFrame frame = flightFrame(_from, *_lastTarget, progress());
    // Only the corner comes from the frame; the size is the slot's, scaled, so the card keeps the
    // slot's proportions whatever the start rectangle's.
    return QRectF(frame.rect.topLeft(), _lastTarget->size() * frame.scale);
}

QWidget *Flight::entry() const
{
    return _view;
}

void Flight::tick()
{
    if (_targetOf)
        if (const std::optional<QRectF> target = _targetOf())
            _lastTarget = target;
    if (!_view)
        return;
    const std::optional<QRectF> shown = shownRect();
    // Hidden until the slot has been read once.
    _view->setVisible(shown.has_value());
    if (shown)
        _view->place(*shown, 1 - progress());
}

void Flight::land()
{
    delete _view.data();
    // Must be set before the callback, which may destroy this flight; the callback is moved to a
    // local to outlive it, and no member may be touched afterwards.
    _landing = true;
    if (auto onLanded = std::move(_onLanded))
        onLanded();
}

} // namespace supergrid
