/*
 * Defers a view's work until the route around it stands still. RouteMotionHold finds the route,
 * listens to both of its animations and to its navigator, and on each signal checks whether the
 * held update may run. RouteSettled instead waits in a coroutine that starts with the view's first
 * polish or show and calls back once. Both watch the view through an event filter and hold it
 * weakly, since it may go while they wait.
 */
#include "platform/ui/route/route_motion.h"

#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"

#include <QCoroTask>
#include <QEvent>
#include <QWidget>

namespace ui {

namespace {

// The events after which a view may lie under another route.
bool mayHaveMoved(const QEvent *event)
{
    return event->type() == QEvent::ParentChange || event->type() == QEvent::Polish
           || event->type() == QEvent::Show;
}

} // namespace

RouteMotionHold::RouteMotionHold(QWidget *view)
    : _view(view)
{
    view->installEventFilter(this);
    refreshRoute();
}

RouteMotionHold::~RouteMotionHold()
{
    detach();
    _held = nullptr;
}

Route *RouteMotionHold::route() const
{
    return _route;
}

bool RouteMotionHold::isRouteMoving() const
{
    if (!_route)
        return false;
    if (_route->animation() && _route->animation()->isAnimating())
        return true;
    if (_route->secondaryAnimation() && _route->secondaryAnimation()->isAnimating())
        return true;
    return _navigator && _navigator->userGestureInProgress();
}

void RouteMotionHold::updateWhenRouteSettled(std::function<void()> update)
{
    refreshRoute();
    // Updates A, B and C given during one transition leave only C held; A and B do not run.
    if (isRouteMoving()) {
        _held = std::move(update);
        return;
    }
    // Cleared before the update runs, so an update that asks for another one does not lose it.
    _held = nullptr;
    if (update)
        update();
}

void RouteMotionHold::refreshRoute()
{
    Route *route = _view ? Route::of(_view) : nullptr;
    // Polish and show events can come again for the same route; returning here keeps the listeners
    // from being connected twice.
    if (route == _route && (!route || !_listeners.empty()))
        return;
    detach();
    _route = route;
    if (!route)
        return;
    _navigator = route->navigator();
    const auto onStatus = [this](AnimationStatus) { releaseHeld(); };
    if (Animation *animation = route->animation())
        _listeners.push_back(connect(animation, &Animation::statusChanged, this, onStatus));
    _listeners.push_back(connect(route->secondaryAnimation(), &Animation::statusChanged, this, onStatus));
    if (_navigator) {
        _listeners.push_back(
            connect(_navigator, &Navigator::userGestureInProgressChanged, this, [this](bool) { releaseHeld(); }));
        // A route above that has left unlinks the secondary animation
        // within its own last status change, before that change reaches the
        // secondary's listeners: the history change tells instead.
        _listeners.push_back(connect(_navigator, &Navigator::historyChanged, this, [this] { releaseHeld(); }));
    }
}

void RouteMotionHold::releaseHeld()
{
    // Status changes also come when a motion starts, or when one animation ends while the other
    // still runs, so the whole state is asked again each time.
    if (!_held || !_view || isRouteMoving())
        return;
    // A route on its way out takes its view with it: nothing more is shown.
    if (_route && !_route->isActive())
        return;
    // Taken out first: the update may hold a new one or set off another signal, and must not run
    // twice.
    const auto update = std::exchange(_held, nullptr);
    update();
}

void RouteMotionHold::detach()
{
    for (const auto &listener : std::exchange(_listeners, {}))
        disconnect(listener);
    _route = nullptr;
    _navigator = nullptr;
}

bool RouteMotionHold::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _view && mayHaveMoved(event))
        refreshRoute();
    return false;
}

RouteSettled::RouteSettled(QWidget *view, std::function<void()> didSettleRoute)
    : _view(view)
    , _didSettleRoute(std::move(didSettleRoute))
{
    view->installEventFilter(this);
}

RouteSettled::~RouteSettled() = default;

void RouteSettled::start()
{
    if (_started || !_view)
        return;
    // Not reset anywhere, so hiding and showing the view again starts no second wait.
    _started = true;
    // Captures nothing: the closure is gone when the coroutine resumes, while its parameters live
    // on in the coroutine frame. They are weak because the view or this object may be destroyed
    // during the wait.
    const auto wait = [](QPointer<QWidget> view, QPointer<RouteSettled> self) -> QCoro::Task<> {
        co_await whenRouteSettled(view);
        if (!self || !view)
            co_return;
        // Never inside the call that started the wait, even for a route
        // already at rest.
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self && self->_view)
                    self->settle();
            },
            Qt::QueuedConnection);
    };
    static_cast<void>(wait(_view, this));
}

void RouteSettled::settle()
{
    // Set first, so that the callback already sees routeSettled() as true.
    _settled = true;
    if (_didSettleRoute)
        _didSettleRoute();
}

bool RouteSettled::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _view && (event->type() == QEvent::Polish || event->type() == QEvent::Show))
        start();
    return false;
}

} // namespace ui
