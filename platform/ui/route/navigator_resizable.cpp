/*
 * Turns the measured content of pages into the size of the box around their navigator, and moves
 * that size along with page transitions. ResizableContent measures a page and reports to
 * RouteSizes, which the route hooks switch between a settled page and a running size animation.
 * Its changed() signal makes NavigatorResizable clip the navigator and offer a new size hint. Each
 * animation starts from the value read just before it, so the box does not jump. The registry
 * keeps bare route pointers, so didDispose must run before a route is freed.
 */
#include "platform/ui/route/navigator_resizable.h"

#include "platform/ui/motion/curves.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/route/navigator.h"

#include <QEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

namespace {

bool isFinite(QSizeF size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height());
}

// The end size that makes a linear interpolation from `start` pass through
// `from` at `x`.
QSizeF lerpEndSize(QSizeF start, QSizeF from, double x)
{
    // Solves start + (end - start) * x = from for the end, so x must not be 0. With start 200,
    // from 350 and x 0.75 the end is (350 - 50) / 0.75 = 400, and 200 + 200 * 0.75 is 350 again.
    return QSizeF((from.width() - start.width() * (1 - x)) / x, (from.height() - start.height() * (1 - x)) / x);
}

// Null means no entry; an entry may itself hold a null route, so callers check both. The pointer
// goes into the vector and is good only until entries are added or erased.
template <class Map, class Key>
auto *findIn(Map &map, const Key *key)
{
    const auto it = std::find_if(map.begin(), map.end(), [key](const auto &entry) { return entry.first == key; });
    return it == map.end() ? nullptr : &it->second;
}

template <class Map>
void eraseFrom(Map &map, const Route *key)
{
    std::erase_if(map, [key](const auto &entry) { return entry.first == key; });
}

// Overwrites in place, which keeps one entry per route for the searches that stop at the first
// match.
template <class Map, class Value>
void setIn(Map &map, Route *key, Value value)
{
    if (auto *slot = findIn(map, key))
        *slot = value;
    else
        map.emplace_back(key, value);
}

// A route's animation, held at 0 while the route is offstage.
class TransitionProgress final : public Animation
{
public:
    explicit TransitionProgress(Route *route)
        : _route(route)
        , _source(route->animation())
    {
        connect(_source, &Animation::valueChanged, this, [this] { emit valueChanged(value()); });
        connect(_source, &Animation::statusChanged, this, &Animation::statusChanged);
        // Going offstage or back changes value() without a tick of the source, so listeners have
        // to be told here.
        connect(route, &Route::offstageChanged, this, [this] { emit valueChanged(value()); });
    }

    [[nodiscard]] double value() const override
    {
        return !_route || !_source || _route->offstage() ? 0.0 : _source->value();
    }
    // The status passes through even while offstage, when the value is held at 0; didPush
    // therefore checks offstage() itself before it takes completed as the end.
    [[nodiscard]] AnimationStatus status() const override
    {
        return _source ? _source->status() : AnimationStatus::dismissed;
    }

private:
    QPointer<Route> _route;
    QPointer<Animation> _source;
};

} // namespace

// A size tween whose ends are read at every evaluation, driven by an
// animation through an optional curve.
class RouteSizes::SizeAnimation
{
public:
    using Getter = std::function<QSizeF()>;

    // `owned` may be null when the driver belongs to someone else, as in a drag; otherwise it is
    // the driver itself, kept alive here.
    SizeAnimation(Animation *driver, std::unique_ptr<Animation> owned, Getter begin, Getter end,
                  std::optional<Curve> curve)
        : _owned(std::move(owned))
        , _driver(driver)
        , _begin(std::move(begin))
        , _end(std::move(end))
        , _curve(std::move(curve))
    {
    }

    [[nodiscard]] Animation *driver() const { return _driver; }

    [[nodiscard]] std::optional<QSizeF> evaluate() const
    {
        // Without a driver or with an unmeasured end there is no size, and value() falls back to
        // the last finite one.
        if (!_driver)
            return std::nullopt;
        const QSizeF begin = _begin();
        const QSizeF end = _end();
        if (!isFinite(begin) || !isFinite(end))
            return std::nullopt;
        const double t = _curve ? (*_curve)(_driver->value()) : _driver->value();
        return begin + (end - begin) * t;
    }

private:
    std::unique_ptr<Animation> _owned;
    QPointer<Animation> _driver;
    Getter _begin;
    Getter _end;
    std::optional<Curve> _curve;
};

RouteSizes::RouteSizes(QObject *parent)
    : QObject(parent)
{
}

RouteSizes::~RouteSizes() = default;

QSizeF RouteSizes::unmeasured()
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    return QSizeF(inf, inf);
}

QSizeF RouteSizes::sizeOf(const Route *route) const
{
    const auto it =
        std::find_if(_sizes.begin(), _sizes.end(), [route](const auto &entry) { return entry.first == route; });
    return it == _sizes.end() ? unmeasured() : it->second;
}

// A running animation takes precedence even when it yields nothing: the current route's size is
// not used in its place. Each finite result is remembered, so the fallback is the size last read.
QSizeF RouteSizes::value() const
{
    std::optional<QSizeF> size;
    if (_animation)
        size = _animation->evaluate();
    else if (_current)
        size = sizeOf(_current);
    if (size && isFinite(*size)) {
        _last = *size;
        return *size;
    }
    return _last.value_or(unmeasured());
}

// Ends any size animation and rests on `route`. A null route is allowed and leaves the last finite
// size in place.
void RouteSizes::settle(Route *route)
{
    const QSizeF before = value();
    disconnect(_tick);
    _animation.reset();
    _current = route;
    if (value() != before)
        emit changed();
}

// Emits nothing itself: the first changed() comes with the driver's next tick. The old tick is cut
// first, so one driver at a time moves the size.
void RouteSizes::interpolate(std::unique_ptr<SizeAnimation> animation)
{
    disconnect(_tick);
    _animation = std::move(animation);
    if (Animation *driver = _animation->driver())
        _tick = connect(driver, &Animation::valueChanged, this, &RouteSizes::changed);
}

void RouteSizes::listenUntil(Animation *animation, std::function<bool(AnimationStatus)> onStatus)
{
    // The lambda needs its own connection, which exists only once connect has returned, hence the
    // shared slot filled afterwards.
    auto link = std::make_shared<QMetaObject::Connection>();
    *link = connect(animation, &Animation::statusChanged, this,
                    [link, onStatus = std::move(onStatus)](AnimationStatus status) {
                        // Copied first: the disconnect below ends this lambda.
                        const auto stillLink = link;
                        if (onStatus(status))
                            disconnect(*stillLink);
                    });
}

void RouteSizes::didInstall(Route *route)
{
    // The infinite entry also lets didEndDragBack find a route that has not been measured yet.
    setIn(_sizes, route, unmeasured());
}

void RouteSizes::didAdd(Route *route)
{
    if (route->isCurrent())
        settle(route);
}

void RouteSizes::didPush(Route *route)
{
    if (route->animation()->isCompleted()) {
        settle(route);
        return;
    }
    // The start is frozen at the size shown now, while the end is read at every tick, so a page
    // measured during its entrance still steers the animation.
    const QSizeF from = value();
    QPointer<Route> pushed(route);
    auto progress = std::make_unique<TransitionProgress>(route);
    Animation *driver = progress.get();
    interpolate(std::make_unique<SizeAnimation>(
        driver, std::move(progress), [from] { return from; },
        [this, pushed] { return pushed ? sizeOf(pushed) : unmeasured(); }, curves::easeInOutCubic()));
    // Listens to the route's own animation, not to the progress object, which dies as soon as
    // another size animation takes over. Completion offstage is passed over and the wait goes on;
    // a route no longer current ends the wait without settling.
    listenUntil(route->animation(), [this, pushed](AnimationStatus status) {
        if (!pushed)
            return true;
        if (status == AnimationStatus::completed && !pushed->offstage()) {
            if (pushed->isCurrent())
                settle(pushed);
            return true;
        }
        return status == AnimationStatus::dismissed;
    });
}

void RouteSizes::didReplace(Route *route, Route *old)
{
    if (old == _current)
        settle(route);
}

// Kept for didStartDragBack, which needs the page below to shrink or grow towards it.
void RouteSizes::didChangePrevious(Route *route, Route *previous)
{
    setIn(_previous, route, previous);
}

void RouteSizes::didChangeNext(Route *route, Route *next)
{
    Route **had = findIn(_next, route);
    Route *oldNext = had ? *had : nullptr;
    // Only a current route that loses the one above it is being uncovered; other changes just
    // record the link.
    if (next || !oldNext || !route->isCurrent()) {
        setIn(_next, route, next);
        return;
    }
    // The topmost of the routes that were above and now leave in reverse.
    Route *covering = nullptr;
    // The count bounds the walk should the links ever form a ring. With links A to B to C and only
    // C in reverse, uncovering A walks B, then C, and gives C.
    std::size_t steps = 0;
    for (Route *r = oldNext; r && steps <= _next.size(); ++steps) {
        if (r->animation() && r->animation()->status() == AnimationStatus::reverse)
            covering = r;
        Route **above = findIn(_next, r);
        r = above ? *above : nullptr;
    }
    setIn(_next, route, next);
    uncover(route, covering);
}

void RouteSizes::uncover(Route *route, Route *covering)
{
    // A drag already moves the size with this route, and didEndDragBack settles it.
    if (covering && _drag && covering == _drag->route)
        return;
    if (!route->isCurrent())
        return;
    if (!covering || !covering->animation() || covering->animation()->isDismissed()) {
        settle(route);
        return;
    }
    const double a = covering->animation()->value();
    const QSizeF from = value();
    QPointer<Route> uncovered(route);
    const auto below = [this, uncovered] { return uncovered ? sizeOf(uncovered) : unmeasured(); };
    auto progress = std::make_unique<TransitionProgress>(covering);
    Animation *driver = progress.get();
    // The covering page had fully arrived, so the curve can run its whole way: at 1 it gives
    // `from`, at 0 the size of the page below.
    if (a == 1) {
        interpolate(std::make_unique<SizeAnimation>(driver, std::move(progress), below, [from] { return from; },
                                                    curves::easeInOutCubic()));
    } else if (a <= 1e-6) {
        // Nothing left of the covering route to move through.
        settle(route);
        return;
    } else {
        // The exit starts midway, so the line is stretched to pass through the present size. With
        // 200 below, 350 shown and a at 0.75 the end is 400: the size goes 350, 300 at 0.5, then
        // 200 at 0. No curve is used, as it would break that match.
        const QSizeF end = lerpEndSize(below(), from, a);
        interpolate(std::make_unique<SizeAnimation>(driver, std::move(progress), below, [end] { return end; },
                                                    std::nullopt));
    }
    listenUntil(covering->animation(), [this, uncovered](AnimationStatus status) {
        if (status != AnimationStatus::dismissed)
            return false;
        if (uncovered && uncovered->isCurrent())
            settle(uncovered);
        return true;
    });
}

// The page below is the size at 0 and the present size is that at 1, without a curve, so the box
// keeps to the finger: from 400 over a page of 200, progress 0.5 shows 300.
void RouteSizes::didStartDragBack(Route *route)
{
    Route **previous = findIn(_previous, route);
    if (!previous || !*previous)
        return;
    const QSizeF from = value();
    QPointer<Route> below(*previous);
    interpolate(std::make_unique<SizeAnimation>(
        route->animation(), nullptr, [this, below] { return below ? sizeOf(below) : unmeasured(); },
        [from] { return from; }, std::nullopt));
    // The animation's address is kept only for comparing, to tell later whether another one has
    // replaced it.
    _drag = Drag{_animation.get(), route};
}

void RouteSizes::didEndDragBack(Route *route)
{
    if (!_drag || _drag->route != route)
        return;
    // If a push or pop has started its own size animation meanwhile, that one goes on and the end
    // of the drag changes nothing.
    const bool stillDragging = _animation.get() == _drag->animation;
    _drag.reset();
    if (!stillDragging)
        return;
    const auto current =
        std::find_if(_sizes.begin(), _sizes.end(), [](const auto &entry) { return entry.first->isCurrent(); });
    settle(current == _sizes.end() ? nullptr : current->first);
}

void RouteSizes::didChangeContentSize(Route *route, QSizeF size, bool fromLayout)
{
    const QSizeF before = value();
    setIn(_sizes, route, size);
    // A report from a page that does not affect the shown size, such as one resting below, is
    // stored silently.
    if (value() == before)
        return;
    // The flag holds only while changed() is emitted, and the former value is put back so that
    // nested reports keep theirs.
    const bool was = std::exchange(_reportingFromLayout, fromLayout);
    emit changed();
    _reportingFromLayout = was;
}

void RouteSizes::didDispose(Route *route)
{
    // The entries go first, so the search in didEndDragBack below cannot settle on the route that
    // is leaving.
    eraseFrom(_sizes, route);
    eraseFrom(_previous, route);
    eraseFrom(_next, route);
    if (_current == route)
        _current = nullptr;
    // A page popped by its drag back goes before its drag is told to end:
    // the size settles on the page now current as that end would.
    if (_drag && _drag->route == route)
        didEndDragBack(route);
}

// The content becomes a child of this widget, which then owns it.
ResizableContent::ResizableContent(QWidget *content, std::function<void(QSizeF)> report, QWidget *parent)
    : QWidget(parent)
    , _content(content)
    , _report(std::move(report))
{
    content->setParent(this);
}

bool ResizableContent::event(QEvent *event)
{
    // A child that changed its size hint asks its parent for a layout.
    if (event->type() == QEvent::LayoutRequest)
        layOut();
    return QWidget::event(event);
}

void ResizableContent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void ResizableContent::layOut()
{
    if (!_content)
        return;
    const int w = width();
    // A negative height means the content has no height for width, so its size hint serves.
    // Content 900 high in a page of 600 is laid out and reported as 600.
    int h = _content->heightForWidth(w);
    if (h < 0)
        h = _content->sizeHint().height();
    h = std::clamp(h, 0, height());
    _content->setGeometry(0, 0, w, h);
    const QSizeF size(w, h);
    if (_reported == size)
        return;
    // Stored before the report, so a layout caused by the report stops at the check above if the
    // size is the same.
    _reported = size;
    if (_report)
        _report(size);
}

NavigatorResizable::NavigatorResizable(QWidget *parent)
    : QWidget(parent)
    , _sizes(std::make_unique<RouteSizes>())
    , _clip(new QWidget(this))
{
    connect(_sizes.get(), &RouteSizes::changed, this, &NavigatorResizable::sizesChanged);
}

// Left to QWidget, the navigator would be deleted as a child only after the members, the registry
// among them, were gone.
NavigatorResizable::~NavigatorResizable()
{
    // The routes leave while the registry is still there.
    delete _navigator;
}

// Made here rather than in the constructor, where the virtual createNavigator would not reach a
// subclass.
Navigator &NavigatorResizable::navigator()
{
    if (!_navigator) {
        _navigator = createNavigator(_clip);
        _navigator->setGeometry(rect());
    }
    return *_navigator;
}

Navigator *NavigatorResizable::createNavigator(QWidget *parent)
{
    return new Navigator(parent);
}

QSize NavigatorResizable::sizeHint() const
{
    return QSize(qRound(_shown.width()), qRound(_shown.height()));
}

// Only the nearest box above counts, so a plain navigator nested in a page gets null instead of
// the outer registry. _navigator is set after createNavigator returns, so a route installed inside
// that call finds no registry, and routes look it up only once, on install.
RouteSizes *NavigatorResizable::sizesOf(const Navigator *navigator)
{
    for (QWidget *w = navigator ? navigator->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *box = qobject_cast<NavigatorResizable *>(w))
            return box->_navigator == navigator ? box->_sizes.get() : nullptr;
    }
    return nullptr;
}

void NavigatorResizable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The only layout of the navigator: its bounds are the box's.
    navigator().setGeometry(rect());
    apply();
}

void NavigatorResizable::showEvent(QShowEvent *event)
{
    // A box shown before any resize still gets its navigator here.
    QWidget::showEvent(event);
    static_cast<void>(navigator());
    apply();
}

void NavigatorResizable::sizesChanged()
{
    if (!_sizes->reportingFromLayout()) {
        apply();
        return;
    }
    // A size reported while pages lay out shows with the next frame, not
    // by a second layout in this one.
    if (_applyPending)
        return;
    // Further reports before that frame share this one callback, which reads the value when it
    // runs and so shows the latest.
    _applyPending = true;
    FrameTicker::of(this).addPostFrameCallback(
        [this] {
            _applyPending = false;
            apply();
        },
        this);
}

void NavigatorResizable::apply()
{
    const QSizeF value = _sizes->value();
    const QSizeF bounds = size();
    // An unmeasured side takes the whole bound, and a finite one is limited to it: 700 in a box
    // 600 high gives 600.
    const auto within = [](double v, double max) { return std::isfinite(v) ? std::clamp(v, 0.0, max) : max; };
    const QSizeF shown(within(value.width(), bounds.width()), within(value.height(), bounds.height()));
    // The clip rounds up so a fractional size does not cut the last pixel: 300.4 clips at 301
    // while the hint says 300.
    _clip->setGeometry(0, 0, int(std::ceil(shown.width())), int(std::ceil(shown.height())));
    if (shown == _shown)
        return;
    _shown = shown;
    // Asks the parent layout to read the new hint. The check above keeps a resize that leaves the
    // shown size as it was from asking again.
    updateGeometry();
}

} // namespace ui
