/*
 * Computes where a popup goes in its overlay and watches for the moments when that has to be
 * computed again. positionPopup() takes the pinned corner if the pin still applies, otherwise asks
 * PopupLayout for a fresh place, then clamps the result and pins a fresh one. PopupAnchorTracker
 * caches the anchor: a resize or screen change of the window schedules one new read, and
 * anchorChanged() is emitted only if the rectangle differs.
 */
#include "app/widgets/popups/popup_placement.h"

#include "platform/ui/motion/frame_ticker.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

// The style is not compared, so a change of `st` alone does not drop a pin.
bool PopupLayout::placesLike(const PopupLayout &other) const
{
    return anchor == other.anchor && viewInsets == other.viewInsets && placement == other.placement
           && avoid == other.avoid;
}

QMarginsF PopupLayout::insets() const
{
    return viewInsets + QMarginsF(st.clearance, st.clearance, st.clearance, st.clearance);
}

QSizeF PopupLayout::maxSize(QSizeF overlay) const
{
    const QMarginsF m = insets();
    // An overlay smaller than its insets gives 0 rather than a negative size.
    return {std::max(0.0, overlay.width() - (m.left() + m.right())),
            std::max(0.0, overlay.height() - (m.top() + m.bottom()))};
}

QPointF PopupLayout::place(QSizeF overlay, QSizeF popup) const
{
    const QMarginsF m = insets();
    const double w = popup.width();
    const double h = popup.height();
    // Returns without looking at the room or at `avoid`; positionPopup() clamps the result.
    if (placement == PopupPlacement::overAnchorEnd)
        return {anchor.right() - w, anchor.top() - st.gap};
    // The lowest top edge that still fits: overlay height 800, bottom inset 16 and popup height
    // 200 give 584.
    const double yMax = overlay.height() - m.bottom() - h;
    // Above the avoided rectangle is tried first, then below it. If neither fits, the anchor alone
    // decides.
    if (avoid) {
        if (avoid->top() - st.gap - h >= m.top())
            return {anchor.left(), avoid->top() - st.gap - h};
        if (avoid->bottom() + st.gap <= yMax)
            return {anchor.left(), avoid->bottom() + st.gap};
    }
    double y = anchor.bottom();
    // Flips above only when below does not fit and above does. With yMax 584, top inset 16 and
    // height 200, an anchor from 680 to 700 puts the popup at 480. If neither side fits, y stays
    // below and is left to the clamp.
    if (y > yMax && anchor.top() - h >= m.top())
        y = anchor.top() - h;
    return {anchor.left(), y};
}

void PopupPin::hold(const PopupLayout &layout, QSizeF overlay, QPointF topRight)
{
    _layout = layout;
    _overlay = overlay;
    _topRight = topRight;
}

std::optional<QPointF> PopupPin::topRightFor(const PopupLayout &layout, QSizeF overlay) const
{
    if (!_layout || _overlay != overlay || !_layout->placesLike(layout))
        return std::nullopt;
    return _topRight;
}

QPointF positionPopup(const PopupLayout &layout, QSizeF overlay, QSizeF popup, PopupPin &pin)
{
    const std::optional<QPointF> pinned = pin.topRightFor(layout, overlay);
    // The right edge is what stays: pinned at 390, a popup 200 wide starts at 190 and one 260 wide
    // at 130.
    QPointF p = pinned ? QPointF(pinned->x() - popup.width(), pinned->y()) : layout.place(overlay, popup);
    const QMarginsF m = layout.insets();
    const double yMax = overlay.height() - m.bottom() - popup.height();
    // The inner max keeps the bounds in order, which std::clamp requires. A popup larger than the
    // room then sits at the left or top inset.
    p.setX(std::clamp(p.x(), m.left(), std::max(m.left(), overlay.width() - m.right() - popup.width())));
    p.setY(std::clamp(p.y(), m.top(), std::max(m.top(), yMax)));
    // Recorded after clamping, and not when pinned: a popup pushed aside while large returns to
    // its first corner once it is small again.
    if (!pinned)
        pin.hold(layout, overlay, QPointF(p.x() + popup.width(), p.y()));
    return p;
}

PopupAnchorTracker::PopupAnchorTracker(QWidget *host, AnchorGetter getter)
    : QObject(host)
    , _host(host)
    , _getter(std::move(getter))
{
    if (host)
        host->installEventFilter(this);
    hookWindow();
}

void PopupAnchorTracker::hookWindow()
{
    QWidget *window = _host ? _host->window() : nullptr;
    if (window == _window)
        return;
    if (_window)
        _window->removeEventFilter(this);
    _window = window;
    // A host that is its own window already has the filter from the constructor.
    if (_window && _window != _host)
        _window->installEventFilter(this);
}

QRectF PopupAnchorTracker::anchor()
{
    if (!_anchor)
        _anchor = (_getter ? _getter() : std::nullopt).value_or(QRectF());
    return *_anchor;
}

void PopupAnchorTracker::scheduleSync()
{
    if (_scheduled || !_host)
        return;
    hookWindow();
    _scheduled = true;
    ui::FrameTicker::of(_host).addPostFrameCallback([this] { sync(); }, this);
}

void PopupAnchorTracker::sync()
{
    _scheduled = false;
    if (!_host || !_getter)
        return;
    const std::optional<QRectF> now = _getter();
    // No answer from the getter keeps the last known anchor, and an equal rectangle emits nothing.
    if (!now || (_anchor && *now == *_anchor))
        return;
    // Stored before the signal, so a slot calling anchor() reads the new rectangle.
    _anchor = *now;
    emit anchorChanged();
}

bool PopupAnchorTracker::eventFilter(QObject *watched, QEvent *event)
{
    // A host moved to another parent may now be in another window, whose events are the ones to
    // watch.
    if (watched == _host && event->type() == QEvent::ParentChange)
        hookWindow();
    if (watched == _window) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::ScreenChangeInternal:
            scheduleSync();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
