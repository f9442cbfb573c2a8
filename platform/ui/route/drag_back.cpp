/*
 * Lets a horizontal drag on a page pull its route back. The detector filters mouse events of the
 * page and its descendants and feeds them to a recognizer, whose callbacks become start, update
 * and end calls on DragBackGesture in shares of the page width. The gesture moves the route's
 * controller, then pops or settles back on release, and keeps the navigator told that a user
 * gesture is in progress until the settling ends. Page and route can go in either order, so each
 * side detaches from the other.
 */
#include "platform/ui/route/drag_back.h"

#include "platform/ui/controls/drag_recognizer.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/controls/horizontal_drag.h"
#include "platform/ui/route/navigator.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// During a drag the value never reaches 0 or 1, so the route's status stays
// running while the button is down.
constexpr double kLowest = 0.000001;
constexpr double kHighest = 0.999999;

} // namespace

// The event filter on a page and its descendants. Before a drag is
// accepted it only watches: the press and its moves still reach the
// widget under the pointer. Once accepted, that widget gets a release
// outside itself (so it does not click) and the page grabs the mouse.
class DragBackDetector final : public QObject
{
public:
    DragBackDetector(QWidget *page, DragBackGesture *gesture)
        : QObject(page)
        , _page(page)
        , _gesture(gesture)
    {
        _recognizer = new DragRecognizer(page, DragAxis::horizontal,
                                         {
                                             .onStart = [this] { handleDragStart(); },
                                             .onUpdate = [this](double dx) { handleDragUpdate(dx); },
                                             .onEnd = [this](double v) { handleDragEnd(v); },
                                             .onCancel = [this] { handleDragCancel(); },
                                         },
                                         nullptr, DragRecognizer::Feed::byOwner);
        _recognizer->setParent(this);
        watch(page);
    }

    // A page destroyed in mid-drag ends the gesture here, because no release will reach the
    // recognizer any more.
    ~DragBackDetector() override
    {
        if (_dragging && _gesture)
            _gesture->abortDragBack();
    }

    // The route goes before its page: nothing is reported to it any more.
    void forget() { _gesture = nullptr; }

protected:
    // Presses are watched but never swallowed. Moves and releases are swallowed only when feed
    // says so, and events sent by handleDragStart itself pass untouched because of _sending.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded: {
            // Children added later are watched as well, together with whatever they already
            // contain.
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType())
                watch(static_cast<QWidget *>(child));
            return false;
        }
        case QEvent::MouseButtonPress:
            if (!_sending)
                pressed(static_cast<QMouseEvent *>(event));
            return false;
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            // An ignored mouse event travels on to parent widgets, which are filtered too;
            // accepting it from the feeder alone keeps one move from being counted twice.
            return !_sending && watched == feeder() && _recognizer->isPressed() && feed(event);
        case QEvent::Hide:
            if (watched == _page && _recognizer->isPressed())
                _recognizer->handle(event);
            return false;
        case QEvent::UngrabMouse:
            if (watched == _page && _grabbing)
                _recognizer->handle(event);
            return false;
        default:
            return false;
        }
    }

private:
    void watch(QWidget *widget)
    {
        widget->installEventFilter(this);
        for (QObject *child : widget->children()) {
            if (child->isWidgetType())
                watch(static_cast<QWidget *>(child));
        }
    }

    // The widget whose events carry the press: the one under the pointer
    // until the page grabs the mouse.
    [[nodiscard]] QObject *feeder() const
    {
        if (_grabbing || !_under)
            return _page;
        return _under;
    }

    // Every widget that sees the press decides alike: the decision is made
    // from the widget under the pointer, not from the one told.
    void pressed(QMouseEvent *press)
    {
        // The same press can arrive again through a parent widget, and isPressed() stops it from
        // starting twice.
        if (press->button() != Qt::LeftButton || _recognizer->isPressed())
            return;
        QWidget *under = _page->childAt(_page->mapFromGlobal(press->globalPosition().toPoint()));
        if (!under)
            under = _page;
        if (!_gesture || _page->width() <= 0 || !_gesture->canDragBack())
            return;
        // A widget between the pointer and the page that handles horizontal drags itself keeps the
        // press. The page is not asked.
        for (const QWidget *w = under; w && w != _page; w = w->parentWidget()) {
            if (isHorizontalDragHandler(w))
                return;
        }
        _under = under;
        _recognizer->handle(press);
    }

    // Returns whether the event is withheld from its widget. Moves get through until the drag is
    // accepted. The release flag is needed because by then handleDragEnd and endPress have cleared
    // both _dragging and _grabbing.
    bool feed(QEvent *event)
    {
        const bool release = event->type() == QEvent::MouseButtonRelease;
        const bool taken = _recognizer->handle(event);
        if (release && !_recognizer->isPressed())
            endPress();
        return taken && (_dragging || _grabbing || release);
    }

    void endPress()
    {
        if (_grabbing) {
            // Cleared before releaseMouse so that an UngrabMouse event caused by it is not taken
            // for a cancelled drag.
            _grabbing = false;
            _page->releaseMouse();
        }
        _under = nullptr;
    }

    void handleDragStart()
    {
        if (!_gesture)
            return;
        _dragging = true;
        if (QWidget *under = _under; under) {
            // A release far outside the pressed control: it lets go unclicked.
            const QPointF outside(-1e5, -1e5);
            QMouseEvent release(QEvent::MouseButtonRelease, outside, under->mapToGlobal(outside), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            // The made-up release passes through this same filter; the flag keeps it from reaching
            // the recognizer and ending the drag that has just begun.
            _sending = true;
            QCoreApplication::sendEvent(under, &release);
            _sending = false;
        }
        _page->grabMouse();
        _grabbing = true;
        _gesture->startDragBack();
    }

    // Pixels toward the end side as a share of the page's width.
    [[nodiscard]] double share(double pixels) const
    {
        // On a page 400 wide, 100 pixels to the right give 0.25, or -0.25 in a right-to-left
        // layout. A positive share thus means dragging back in both.
        const double width = _page->width();
        if (width <= 0)
            return 0;
        return (_page->isRightToLeft() ? -pixels : pixels) / width;
    }

    void handleDragUpdate(double dx)
    {
        if (_dragging && _gesture && _page->width() > 0)
            _gesture->updateDragBack(share(dx));
    }

    void handleDragEnd(double velocity)
    {
        if (!_dragging)
            return;
        _dragging = false;
        if (_gesture)
            _gesture->endDragBack(share(velocity));
    }

    void handleDragCancel()
    {
        if (!_dragging)
            return;
        _dragging = false;
        // No release will follow a cancel, so the mouse grab is given up here. The zero velocity
        // below leaves the choice to the position alone.
        endPress();
        if (_gesture)
            _gesture->endDragBack(0);
    }

    QWidget *_page;
    DragBackGesture *_gesture;
    DragRecognizer *_recognizer = nullptr;
    // A guarded pointer, as the pressed widget may be deleted during the press; feeder() then
    // falls back to the page.
    QPointer<QWidget> _under;
    bool _dragging = false;
    bool _grabbing = false;
    bool _sending = false;
};

const Curve &dragBackSettleCurve()
{
    static const Curve curve =
        curves::twoSegmentCubic(0.056, 0.024, 0.108, 0.3085, 0.198, 0.541, 0.3655, 1.0, 0.5465, 0.989);
    return curve;
}

void paintDragBackSlide(QPainter &painter, const QRectF &box, double value, bool rightToLeft,
                        const std::function<void(QPainter &)> &paintPage)
{
    // The distance still missing: value 0.75 on a box 400 wide shifts the page by 100, to the
    // right or, in a right-to-left layout, to the left.
    const double dx = (1 - value) * box.width();
    painter.save();
    painter.translate(rightToLeft ? -dx : dx, 0);
    paintPage(painter);
    painter.restore();
}

DragBackGesture::DragBackGesture(Route &route, Hooks hooks)
    : _route(route)
    , _hooks(std::move(hooks))
{
}

// The status connection has the route as its context but captures this gesture, so it is cut by
// hand. The detector belongs to the page and may live on, hence forget(). An open gesture is still
// closed at the navigator, but after the frame and without calling didEnd.
DragBackGesture::~DragBackGesture()
{
    QObject::disconnect(_settled);
    if (_detector)
        _detector->forget();
    if (_draggingBack) {
        _draggingBack = false;
        stopGestureAfterFrame(_route.navigator());
    }
}

void DragBackGesture::attach(QWidget *page)
{
    // An earlier detector stays a child of its page, so it is told to stop reporting here before
    // the new one takes over.
    if (_detector)
        _detector->forget();
    _detector = new DragBackDetector(page, this);
}

// A drag may begin only on the current route, not the first, fully shown with nothing animating
// above it. It must also be free to pop as a whole, and no other user gesture may be running.
bool DragBackGesture::canDragBack() const
{
    const Navigator *navigator = _route.navigator();
    const Animation *animation = _route.animation();
    return navigator && animation && _route.isCurrent() && !_route.isFirst() && !_route.willHandlePopInternally()
           && _route.popDisposition() != RoutePopDisposition::doNotPop && animation->isCompleted()
           && _route.secondaryAnimation()->isDismissed() && !navigator->userGestureInProgress();
}

void DragBackGesture::startDragBack()
{
    _draggingBack = true;
    if (_hooks.didStart)
        _hooks.didStart();
    if (Navigator *navigator = _route.navigator())
        navigator->didStartUserGesture();
}

void DragBackGesture::updateDragBack(double delta)
{
    AnimationController *controller = _route.controller();
    if (!controller)
        return;
    // Dragging back lowers the value: 0.9 with a delta of 0.25 becomes 0.65. NaN is caught apart,
    // since clamp would let it through.
    const double value = controller->value() - delta;
    controller->setValue(std::isnan(value) ? kHighest : std::clamp(value, kLowest, kHighest));
}

void DragBackGesture::endDragBack(double velocity)
{
    AnimationController *controller = _route.controller();
    Navigator *navigator = _route.navigator();
    if (!controller || !navigator) {
        finishDragBack(navigator);
        return;
    }
    bool pop = false;
    if (_route.isCurrent())
        pop = std::abs(velocity) >= 1.0 ? velocity > 0 : controller->value() <= 0.5;
    else
        pop = !_route.isActive();
    if (pop && _route.isCurrent()) {
        navigator->pop();
        // A back layer taken since the press keeps the route: it settles
        // back instead of resting where the finger left it.
        pop = !_route.isCurrent();
    }
    if (!pop)
        controller->animateTo(1.0, kDragBackSettle, dragBackSettleCurve());
    else if (controller->isRunning())
        controller->animateBack(0.0, kDragBackSettle, dragBackSettleCurve());
    // Without a running animation no later status change would close the gesture, so it is closed
    // now.
    if (!controller->isRunning()) {
        finishDragBack(navigator);
        return;
    }
    // A connection left from an earlier settle would otherwise survive the assignment and could
    // finish this gesture too soon.
    QObject::disconnect(_settled);
    _settled = QObject::connect(controller, &Animation::statusChanged, &_route,
                                [this, navigator = QPointer<Navigator>(navigator)](AnimationStatus status) {
                                    if (status == AnimationStatus::forward || status == AnimationStatus::reverse)
                                        return;
                                    QObject::disconnect(_settled);
                                    finishDragBack(navigator);
                                });
}

void DragBackGesture::finishDragBack(Navigator *navigator)
{
    if (!_draggingBack)
        return;
    // Cleared before the hook runs, so didEnd and didStopUserGesture happen once even if the hook
    // leads back here.
    _draggingBack = false;
    if (_hooks.didEnd)
        _hooks.didEnd();
    if (navigator)
        navigator->didStopUserGesture();
}

// Ends the gesture without settling the controller: didEnd runs at once, while the navigator is
// told after the frame.
void DragBackGesture::abortDragBack()
{
    Navigator *navigator = _route.navigator();
    if (!_draggingBack || !navigator)
        return;
    _draggingBack = false;
    if (_hooks.didEnd)
        _hooks.didEnd();
    stopGestureAfterFrame(navigator);
}

void DragBackGesture::stopGestureAfterFrame(Navigator *navigator)
{
    if (!navigator)
        return;
    // The page is being torn down: the navigator hears of it after the frame,
    // and only while it is still there.
    QPointer<Navigator> guard(navigator);
    navigator->frames().addPostFrameCallback(
        [guard] {
            if (guard)
                guard->didStopUserGesture();
        },
        navigator);
}

} // namespace ui
