/*
 * Keeps a stack of routes, bottom first, and turns changes to it into page visibility and painted
 * transitions. Adding, pushing, popping and moving run inside operate, which holds back reactions
 * to animation changes until the bookkeeping is done and then calls settle. Settle ends finished
 * entrances, finalizes routes that have left and calls updatePresentation; an animation status
 * change outside an operation leads there too. While a route that does not animate live is moving,
 * pages are grabbed into snapshots, and a surface above them paints these and relays the mouse.
 * Routes on their way out stay in the history until finalized, so lookups for the current route
 * skip them.
 */
#include "platform/ui/route/navigator.h"

#include "platform/ui/controls/view.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/look.h"
#include "platform/ui/scope/scopes.h"

#include <QCoreApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace ui {

// The surface above the pages that paints their snapshots while routes move.
class TransitionSurface final : public QWidget
{
public:
    // Hidden until updatePresentation finds motion that needs snapshots.
    explicit TransitionSurface(Navigator *navigator)
        : QWidget(navigator)
        , _navigator(navigator)
    {
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor fill = _navigator->palette().color(QPalette::Window);
        // The live pages stay visible underneath, so the surface covers them completely before
        // painting their snapshots.
        painter.fillRect(rect(), fill);
        for (const Route *route : _navigator->shownRoutes()) {
            if (route->_snapshot.isNull())
                continue;
            const RouteFrame frame{QRectF(rect()),
                                   &route->_snapshot,
                                   fill,
                                   route->animation()->value(),
                                   route->secondaryAnimation()->value(),
                                   _navigator->userGestureInProgress()};
            // Each route may move or clip the painter; the next one must start from a clean state.
            painter.save();
            route->paintTransition(painter, frame);
            painter.restore();
        }
    }

    // A press goes to the widget that the topmost route answering for its
    // point names; the moves and the release that follow go there too.
    void mousePressEvent(QMouseEvent *event) override
    {
        const auto shown = _navigator->shownRoutes();
        // shownRoutes runs from bottom to top, so the reverse walk asks the topmost route first.
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            const TransitionHit hit = (*it)->hitTestTransition(event->position());
            if (hit.widget) {
                _pressed = hit.widget;
                // The route may paint the widget away from where it lies
                // (a page growing from a card): later events keep the shift.
                _shift = hit.position - hit.widget->mapFromGlobal(event->globalPosition());
                deliver(event, hit.position);
                return;
            }
        }
        _pressed = nullptr;
        event->ignore();
    }
    void mouseMoveEvent(QMouseEvent *event) override { forward(event); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        forward(event);
        _pressed = nullptr;
    }

private:
    void forward(QMouseEvent *event)
    {
        if (!_pressed) {
            event->ignore();
            return;
        }
        // If the press landed at (30, 10) in the widget while its real place gave (50, 40), the
        // shift is (-20, -30). A later move that maps to (55, 42) is then delivered at (35, 12).
        deliver(event, _pressed->mapFromGlobal(event->globalPosition()) + _shift);
    }
    void deliver(QMouseEvent *event, const QPointF &local)
    {
        QWidget *target = _pressed;
        // Window and global positions are derived from the local one, so all three agree for the
        // widget even where it is painted away from its real place.
        QMouseEvent relayed(event->type(), local, target->window()->mapFromGlobal(target->mapToGlobal(local)),
                            target->mapToGlobal(local), event->button(), event->buttons(), event->modifiers(),
                            event->pointingDevice());
        QCoreApplication::sendEvent(target, &relayed);
        // The target's answer becomes the surface's own, so Qt passes on an event that the target
        // ignored.
        event->setAccepted(relayed.isAccepted());
    }

    Navigator *_navigator;
    QPointer<QWidget> _pressed;
    QPointF _shift;
};

namespace {

QPixmap grabPage(QWidget *page)
{
    // A page that was never shown may be unstyled and not laid out yet; both are done before its
    // picture is taken.
    page->ensurePolished();
    if (page->layout())
        page->layout()->activate();
    return page->grab();
}

// Navigator operations run their bookkeeping first and settle lifecycles
// once at the end, so that a transition that ends at once (motion reduced)
// is handled after the history is consistent again.
class BusyScope
{
public:
    // The previous value is kept so that an operation inside another leaves the flag set, and only
    // the outermost one gets to settle.
    explicit BusyScope(bool &busy)
        : _busy(busy)
        , _previous(busy)
    {
        busy = true;
    }
    ~BusyScope() { _busy = _previous; }

private:
    bool &_busy;
    bool _previous;
};

} // namespace

Navigator::Navigator(QWidget *parent, FrameTicker *frames)
    : QWidget(parent)
    , _frames(frames)
    , _surface(new TransitionSurface(this))
{
    setAutoFillBackground(true);
}

Navigator::~Navigator()
{
    // The history is emptied first, so code that runs during the teardown and asks the navigator
    // finds no routes.
    const auto held = std::exchange(_history, {});
    for (Route *route : held) {
        // A route on its way out was left before the navigator's end; the
        // active ones go with the navigator and are not left.
        if (route->_lifecycle == Route::Lifecycle::popping || route->_lifecycle == Route::Lifecycle::removing)
            leavePage(route->_page);
        route->complete({});
        if (route->_lifecycle != Route::Lifecycle::disposed) {
            route->_lifecycle = Route::Lifecycle::disposed;
            route->dispose();
        }
        delete route;
    }
}

Navigator *Navigator::of(const QWidget *context)
{
    // The search starts above the context, so a navigator passed in finds the one around it, not
    // itself.
    for (QWidget *w = context ? context->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(w))
            return navigator;
    }
    return nullptr;
}

FrameTicker &Navigator::frames() const
{
    // Looked up on first use when the constructor was given none, and remembered from then on.
    if (!_frames)
        _frames = &FrameTicker::of(this);
    return *_frames;
}

bool Navigator::tickersEnabled()
{
    _tickersEnabled = TickerModeScope::enabledOf(this);
    return _tickersEnabled;
}

void Navigator::reportWrongResult(const std::any &result)
{
    qWarning("a route was popped with a result of type %s, which its pusher does not take", result.type().name());
}

// The Qt parent owns the route from here on, until finalize or the destructor deletes it. The
// navigator is set before install so that the route can reach it there, and attach comes last
// because it uses the route's controller and page.
Route *Navigator::adopt(std::unique_ptr<Route> owned)
{
    Route *route = owned.release();
    route->setParent(this);
    route->_navigator = this;
    route->install();
    attach(route);
    return route;
}

// Both connections have this navigator as receiver, which lets moveRoutes cut them with one
// disconnect and call attach again on the new navigator. The page stays hidden until
// updatePresentation decides whether it shows.
void Navigator::attach(Route *route)
{
    connect(route->_controller.get(), &Animation::valueChanged, this, [this] {
        if (_inMotion)
            _surface->update();
    });
    connect(route->_controller.get(), &Animation::statusChanged, this,
            [this, route](AnimationStatus status) { routeStatusChanged(route, status); });
    route->_controller->ticker().setMuted(!tickersEnabled());
    if (QWidget *page = route->_page) {
        page->setParent(this);
        page->setGeometry(rect());
        page->hide();
    }
}

namespace {

// A page moved into another tree: its parts read the scopes of their new
// place (the page itself hears of its new parent from Qt).
void rescopeBelow(QWidget *page)
{
    const QList<View *> parts = page->findChildren<View *>();
    for (View *part : parts) {
        // Sent by hand because Qt tells only the reparented widget itself, not the widgets below
        // it.
        QEvent moved(QEvent::ParentChange);
        QCoreApplication::sendEvent(part, &moved);
    }
}

} // namespace

// Works in two operations: the first takes the routes out here and closes the gaps, the second
// inserts them in the other navigator. Each navigator settles after its own part, and the pages
// read their new scopes only when both are consistent.
void Navigator::moveRoutes(const std::vector<Route *> &moving, Navigator &to, Route *below)
{
    if (&to == this)
        return;
    std::vector<Route *> taken;
    operate([&] {
        for (Route *route : moving) {
            // Routes held elsewhere or already leaving are passed over, so the move may take fewer
            // routes than asked.
            if (!holds(route) || !route->isActive())
                continue;
            // Read anew for each route, since those taken before it have changed who its
            // neighbours are.
            const std::vector<Route *> active = routes();
            const auto at = std::find(active.begin(), active.end(), route);
            Route *under = at == active.begin() ? nullptr : *std::prev(at);
            Route *over = std::next(at) == active.end() ? nullptr : *std::next(at);
            std::erase(_history, route);
            // From here on the route's animation no longer repaints or settles this navigator.
            disconnect(route->_controller.get(), nullptr, this, nullptr);
            if (under && over)
                link(under, over);
            else if (under && under->_secondary->source() == route->animation())
                under->_secondary->setSource(nullptr);
            route->_snapshot = QPixmap();
            taken.push_back(route);
        }
        if (!taken.empty())
            emitHistoryChanged();
    });
    if (taken.empty())
        return;
    to.operate([&] {
        // Without a usable `below` the routes land on top of the history, otherwise directly above
        // it.
        auto at = to._history.end();
        if (below && to.holds(below))
            at = std::next(std::find(to._history.begin(), to._history.end(), below));
        for (Route *route : taken) {
            route->setParent(&to);
            route->_navigator = &to;
            // An entrance under way ends where it was going.
            if (route->_lifecycle == Route::Lifecycle::pushing) {
                // Done while neither navigator is connected to the controller, so the jump to the
                // end sets off no settle.
                route->_controller->stop();
                route->_controller->setValue(1);
            }
            route->_lifecycle = Route::Lifecycle::idle;
            to.attach(route);
            // Stepping past the inserted route keeps the given order: A and B moved above X give
            // X, A, B.
            at = std::next(to._history.insert(at, route));
        }
        // Each moved route and the routes either side of it learn their
        // neighbours; a route on its way out above still drives the one
        // below it.
        const auto isTaken = [&taken](const Route *route) {
            return std::find(taken.begin(), taken.end(), route) != taken.end();
        };
        // With A and B moved between X and Y, this links X to A, A to B and B to Y; pairs without
        // a moved route keep the links they have.
        Route *previous = nullptr;
        for (Route *route : to._history) {
            if (!route->isActive())
                continue;
            if (isTaken(route) || (previous && isTaken(previous)))
                to.link(previous, route);
            previous = route;
        }
        for (std::size_t i = 0; i < to._history.size(); ++i) {
            Route *route = to._history[i];
            if (!isTaken(route))
                continue;
            Route *next = i + 1 < to._history.size() ? to._history[i + 1] : nullptr;
            if (!next)
                route->didChangeNext(nullptr);
            else if (!next->isActive())
                route->didPopNext(next);
        }
        to.emitHistoryChanged();
    });
    for (Route *route : taken) {
        if (QWidget *page = route->_page)
            rescopeBelow(page);
        // Told last, when the route has its new neighbours and its page has read its new scopes.
        route->didMove();
    }
}

// `previous` may be null, which tells the route that it is now the lowest.
void Navigator::link(Route *previous, Route *route)
{
    route->didChangePrevious(previous);
    if (previous)
        previous->didChangeNext(route);
}

// Puts a route on top without the pushing state, so it is idle at once and no replaced route waits
// for it.
Route *Navigator::add(std::unique_ptr<Route> owned)
{
    Route *route = nullptr;
    operate([&] {
        Route *previous = currentRoute();
        route = adopt(std::move(owned));
        _history.push_back(route);
        route->_lifecycle = Route::Lifecycle::adding;
        route->didAdd();
        route->_lifecycle = Route::Lifecycle::idle;
        link(previous, route);
        emitHistoryChanged();
    });
    return route;
}

Route *Navigator::pushRoute(std::unique_ptr<Route> owned)
{
    return pushOver(std::move(owned), false, {});
}

Route *Navigator::pushReplacementRoute(std::unique_ptr<Route> owned, std::any oldResult)
{
    return pushOver(std::move(owned), true, std::move(oldResult));
}

// The previous route is read before the new one joins the history, since afterwards currentRoute
// would find the new one. With `replace`, the old route turns to removing here and settle
// finalizes it later.
Route *Navigator::pushOver(std::unique_ptr<Route> owned, bool replace, std::any oldResult)
{
    Route *route = nullptr;
    operate([&] {
        Route *previous = currentRoute();
        route = adopt(std::move(owned));
        _history.push_back(route);
        route->_lifecycle = Route::Lifecycle::pushing;
        route->didPush();
        link(previous, route);
        if (replace && previous) {
            route->didReplace(previous);
            // The old page stays under the new one until the entrance ends.
            previous->_lifecycle = Route::Lifecycle::removing;
            previous->didComplete(oldResult);
        }
        frames().scheduleFrame();
        emitHistoryChanged();
    });
    return route;
}

// True means that there was a current route to ask, not that it has left: didPop may turn the pop
// down, and then nothing changes.
bool Navigator::pop(std::any result)
{
    Route *route = currentRoute();
    if (!route)
        return false;
    operate([&] {
        if (!route->didPop(result))
            return;
        // Once popping, the route is no longer active, so currentRoute below finds the route under
        // it. It stays in the history until its animation has run back and settle finalizes it.
        route->_lifecycle = Route::Lifecycle::popping;
        route->notifyPopInvoked(true, result);
        if (Route *below = currentRoute())
            below->didPopNext(route);
        frames().scheduleFrame();
        emitHistoryChanged();
    });
    return true;
}

// True means that the request was dealt with here, including when the route refused it; false
// leaves it to the caller, either because there is no route or because the route lets it bubble.
bool Navigator::maybePop(std::any result)
{
    Route *route = currentRoute();
    if (!route)
        return false;
    switch (route->popDisposition()) {
    case RoutePopDisposition::bubble:
        return false;
    case RoutePopDisposition::pop:
        pop(std::move(result));
        return true;
    case RoutePopDisposition::doNotPop:
        route->notifyPopInvoked(false, result);
        return true;
    }
    return true;
}

// In a stack A, B, C, D popped until A, the routes C and B are finalized at once and only D
// animates away, directly over A. If the predicate accepts none, all of them leave, the first one
// included.
void Navigator::popUntil(const std::function<bool(const Route &)> &predicate)
{
    operate([&] {
        std::vector<Route *> leaving;
        const auto active = routes();
        for (auto it = active.rbegin(); it != active.rend() && !predicate(**it); ++it)
            leaving.push_back(*it);
        if (leaving.empty())
            return;
        // The top route is still active during this loop, so each finalize links it to the next
        // route down; in the end it drives the one that stays.
        for (std::size_t i = 1; i < leaving.size(); ++i) {
            leaving[i]->didComplete({});
            leaving[i]->_lifecycle = Route::Lifecycle::removing;
            finalize(leaving[i]);
        }
        Route *top = leaving.front();
        top->didComplete({});
        top->_lifecycle = Route::Lifecycle::popping;
        top->_controller->reverse();
        top->notifyPopInvoked(true, {});
        if (Route *below = currentRoute())
            below->didPopNext(top);
        frames().scheduleFrame();
        emitHistoryChanged();
    });
}

bool Navigator::canPop() const
{
    // Routes on their way out do not count: with two routes and the upper one popping, the answer
    // is already false.
    return routes().size() > 1;
}

Route *Navigator::currentRoute() const
{
    for (auto it = _history.rbegin(); it != _history.rend(); ++it) {
        if ((*it)->isActive())
            return *it;
    }
    return nullptr;
}

Route *Navigator::firstRoute() const
{
    for (Route *route : _history) {
        if (route->isActive())
            return route;
    }
    return nullptr;
}

std::vector<Route *> Navigator::routes() const
{
    std::vector<Route *> active;
    std::copy_if(_history.begin(), _history.end(), std::back_inserter(active), [](Route *r) { return r->isActive(); });
    return active;
}

Route *Navigator::routeOfPage(const QWidget *page) const
{
    // Unlike routes(), this also finds the route of a page that is on its way out.
    for (Route *route : _history) {
        if (route->_page == page)
            return route;
    }
    return nullptr;
}

bool Navigator::holds(const Route *route) const
{
    return std::find(_history.begin(), _history.end(), route) != _history.end();
}

void Navigator::didStartUserGesture()
{
    // Gestures are counted, so overlapping ones give one signal when the first starts and one when
    // the last stops.
    if (++_userGestures == 1)
        emit userGestureInProgressChanged(true);
}

void Navigator::didStopUserGesture()
{
    // A stop without a start is ignored, which keeps the count from falling below zero.
    if (_userGestures == 0)
        return;
    if (--_userGestures == 0)
        emit userGestureInProgressChanged(false);
}

void Navigator::routeStatusChanged(Route *, AnimationStatus)
{
    // During an operation nothing is lost by returning, since its own settle reads the animation's
    // state afterwards.
    if (!_busy)
        settle();
}

void Navigator::operate(const std::function<void()> &operation)
{
    {
        // The inner block ends before settle is called, because settle returns at once while the
        // flag is set.
        BusyScope busy(_busy);
        operation();
    }
    settle();
}

void Navigator::settle()
{
    if (_busy)
        return;
    // Finalizing and presenting may change animations in turn; the flag keeps those changes from
    // starting a settle inside this one.
    BusyScope busy(_busy);
    // A copy, because finalize erases from the history. Its routes stay readable through both
    // loops, as finalize deletes them later.
    const auto held = _history;
    bool entering = false;
    for (Route *route : held) {
        if (route->_lifecycle == Route::Lifecycle::pushing && route->animation()->isCompleted())
            route->_lifecycle = Route::Lifecycle::idle;
        else if (route->_lifecycle == Route::Lifecycle::popping && route->animation()->isDismissed())
            finalize(route);
        entering = entering || route->_lifecycle == Route::Lifecycle::pushing;
    }
    // Replaced routes leave once no entrance runs over them.
    if (!entering) {
        // A replaced route waits for every entrance under way, not just that of its own
        // replacement.
        for (Route *route : held) {
            if (holds(route) && route->_lifecycle == Route::Lifecycle::removing)
                finalize(route);
        }
    }
    updatePresentation();
}

// Takes a route out for good. Its active neighbours are looked up while its place in the history
// is still known, and linked to each other once it is gone.
void Navigator::finalize(Route *route)
{
    const auto it = std::find(_history.begin(), _history.end(), route);
    if (it == _history.end())
        return;
    Route *below = nullptr;
    // A reverse iterator made from `it` starts at the element before it, so the route itself is
    // not looked at.
    for (auto b = std::make_reverse_iterator(it); b != _history.rend(); ++b) {
        if ((*b)->isActive()) {
            below = *b;
            break;
        }
    }
    Route *above = nullptr;
    for (auto a = std::next(it); a != _history.end(); ++a) {
        if ((*a)->isActive()) {
            above = *a;
            break;
        }
    }
    _history.erase(it);
    route->_lifecycle = Route::Lifecycle::disposed;
    route->dispose();
    if (below && above)
        link(below, above);
    else if (below && below->_secondary->source() == route->animation())
        below->_secondary->setSource(nullptr);
    // The page must vanish now, since the route itself lives until the event loop runs again.
    if (QWidget *page = route->_page)
        page->hide();
    route->_snapshot = QPixmap();
    // Only a route that was popped, replaced or removed gets here.
    leavePage(route->_page);
    // Not deleted on the spot, since the call may come from a signal of the route's own animation.
    route->deleteLater();
    emitHistoryChanged();
}

std::vector<Route *> Navigator::shownRoutes() const
{
    std::vector<Route *> shown;
    for (auto it = _history.rbegin(); it != _history.rend(); ++it) {
        Route *route = *it;
        if (route->_lifecycle == Route::Lifecycle::disposed || route->_offstage)
            continue;
        shown.push_back(route);
        // An opaque route hides what lies below only when it is active and fully in. With opaque
        // pages A and B under a dialog C, the walk stops at B and gives B, C; while B still enters
        // or leaves, A is included.
        if (route->opaque() && route->isActive() && route->animation()->isCompleted())
            break;
    }
    std::reverse(shown.begin(), shown.end());
    return shown;
}

void Navigator::updatePresentation()
{
    const auto shown = shownRoutes();
    const auto isShown = [&shown](const Route *route) {
        return std::find(shown.begin(), shown.end(), route) != shown.end();
    };
    // The history runs from bottom to top, so raising each shown page in turn stacks them in that
    // order.
    for (Route *route : _history) {
        if (QWidget *page = route->_page) {
            page->setGeometry(rect());
            page->setVisible(isShown(route));
            if (isShown(route))
                page->raise();
        }
    }
    // Tells whether the route's secondary animation comes from a route that animates live; such
    // movement needs no snapshot.
    const auto drivenLive = [this](const Route *route) {
        const Animation *source = route->_secondary->source();
        return std::any_of(_history.begin(), _history.end(), [source](const Route *other) {
            return other->animation() == source && other->animatesLive();
        });
    };
    // A dialog opening over a page is no motion in this sense: it animates live, and the page
    // below is driven by it, so the surface stays hidden.
    const bool motion = std::any_of(shown.begin(), shown.end(), [&drivenLive](const Route *route) {
        return (route->animation()->isAnimating() && !route->animatesLive())
               || (route->secondaryAnimation()->isAnimating() && !drivenLive(route));
    });
    if (motion) {
        // Read with a dependency: snapshots are taken again in a new look.
        static_cast<void>(LookScope::of(this));
    }
    // A snapshot is taken once and reused until the motion ends or its route is no longer shown.
    // The pages have their final size by now, as the loop above set it.
    for (Route *route : _history) {
        if (!motion || !isShown(route))
            route->_snapshot = QPixmap();
        else if (route->_snapshot.isNull() && route->_page)
            route->_snapshot = grabPage(route->_page);
    }
    _inMotion = motion;
    if (motion) {
        _surface->setGeometry(rect());
        _surface->show();
        // The pages were raised above, so the surface has to be raised after them to cover them.
        _surface->raise();
        _surface->update();
    } else {
        _surface->hide();
    }
}

void Navigator::applyTickerMode()
{
    // Asked once for all routes, since the mode depends on where the navigator lies, not on the
    // route.
    const bool enabled = tickersEnabled();
    for (Route *route : _history)
        route->_controller->ticker().setMuted(!enabled);
}

void Navigator::emitHistoryChanged()
{
    emit historyChanged();
}

bool Navigator::event(QEvent *event)
{
    // A new parent can bring a different ticker mode, even though no scope has changed its value.
    if (ScopeChangeEvent::is<TickerModeScope>(event) || event->type() == QEvent::ParentChange)
        applyTickerMode();
    if (ScopeChangeEvent::is<LookScope>(event) && _inMotion) {
        // updatePresentation grabs only pages whose snapshot is null, so the old ones are dropped
        // first.
        for (Route *route : _history)
            route->_snapshot = QPixmap();
        updatePresentation();
    }
    return QWidget::event(event);
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Snapshots of the old size are taken again at the new one.
    for (Route *route : _history)
        route->_snapshot = QPixmap();
    // Also gives the pages their new size, before any new snapshot is grabbed.
    updatePresentation();
}

} // namespace ui
