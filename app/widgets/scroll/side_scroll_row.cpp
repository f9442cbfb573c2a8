/*
 * Places a list of widgets side by side, shifted left by one shared offset that wheel, drag and
 * focus all change through setOffset. layOut turns the offset into child geometry and clamps it to
 * the current range, so it runs after each change of content or size. Input over the children
 * arrives through an event filter, as they cover the row. A widget asked into view is remembered
 * and shown again on resize, until a wheel turn, a drag or a new set of widgets clears it.
 */
#include "app/widgets/scroll/side_scroll_row.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {

// How far a press moves before it drags the row instead of pressing a child.
constexpr double kDragSlop = 8;

// A widget's width in the row: its size hint within its limits.
int widthOf(const QWidget *widget)
{
    // A widget with no size hint reports -1, which the clamp raises to its minimum width.
    return std::clamp(widget->sizeHint().width(), widget->minimumWidth(), widget->maximumWidth());
}

} // namespace

SideScrollRow::SideScrollRow(QWidget *parent, int spacing, int padding)
    : View(parent)
    , _spacing(spacing)
    , _padding(padding)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SideScrollRow::setWidgets(const QList<QWidget *> &widgets)
{
    // The old widgets are hidden at once because deleteLater waits for the event loop. The new
    // list must not hold any of them, since their deletion is already scheduled.
    for (const QPointer<QWidget> &widget : std::as_const(_widgets)) {
        if (widget) {
            widget->hide();
            widget->deleteLater();
        }
    }
    _widgets.clear();
    for (QWidget *widget : widgets) {
        widget->setParent(this);
        widget->installEventFilter(this);
        // Mouse events go to the innermost widget under the pointer, so the filter has to sit on
        // the descendants as well.
        for (QWidget *child : widget->findChildren<QWidget *>())
            child->installEventFilter(this);
        widget->show();
        _widgets.append(widget);
    }
    _offset = 0;
    _kept = nullptr;
    updateGeometry();
    layOut();
}

int SideScrollRow::contentWidth() const
{
    int total = 2 * _padding;
    bool first = true;
    for (const QPointer<QWidget> &widget : _widgets) {
        if (!widget)
            continue;
        // Spacing goes between widgets only: three of width 100 with spacing 8 and padding 4 make
        // 8 + 100 + 108 + 108 = 324. Widgets deleted elsewhere leave null entries, which take no
        // room.
        total += widthOf(widget) + (first ? 0 : _spacing);
        first = false;
    }
    return total;
}

int SideScrollRow::maxOffset() const
{
    return std::max(0, contentWidth() - width());
}

void SideScrollRow::setOffset(int offset)
{
    const int clamped = std::clamp(offset, 0, maxOffset());
    if (clamped == _offset)
        return;
    _offset = clamped;
    layOut();
}

void SideScrollRow::bringIntoView(QWidget *widget)
{
    if (!widget || !_widgets.contains(widget))
        return;
    _kept = widget;
    scrollToShow(widget);
}

void SideScrollRow::scrollToShow(QWidget *widget)
{
    // The positions must match the current offset and width before the widget's box is measured.
    layOut();
    // The box is in row coordinates, so its overshoot is the distance to scroll. In a row 300 wide
    // with no padding, a widget at 216 to 315 adds 315 - 300 + 1 = 16; the 1 is there because
    // QRect::right() is the last pixel inside.
    const QRect box = widget->geometry().adjusted(-_padding, 0, _padding, 0);
    if (box.left() < 0)
        setOffset(_offset + box.left());
    else if (box.right() >= width())
        setOffset(_offset + box.right() - width() + 1);
}

void SideScrollRow::layOut()
{
    // The range may have shrunk since the offset was set, by a wider row or narrower widgets.
    _offset = std::clamp(_offset, 0, maxOffset());
    int x = _padding - _offset;
    for (const QPointer<QWidget> &widget : std::as_const(_widgets)) {
        if (!widget)
            continue;
        const int w = widthOf(widget);
        widget->setGeometry(x, 0, w, height());
        x += w + _spacing;
    }
}

QSize SideScrollRow::sizeHint() const
{
    int h = 0;
    for (const QPointer<QWidget> &widget : _widgets) {
        if (widget)
            h = std::max(h, std::clamp(widget->sizeHint().height(), widget->minimumHeight(), widget->maximumHeight()));
    }
    return {contentWidth(), h};
}

QSize SideScrollRow::minimumSizeHint() const
{
    // Zero width lets a layout make the row narrower than its content, which is what gives it
    // something to scroll.
    return {0, sizeHint().height()};
}

void SideScrollRow::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    layOut();
    if (_kept)
        scrollToShow(_kept);
}

void SideScrollRow::wheelEvent(QWheelEvent *event)
{
    if (maxOffset() == 0) {
        event->ignore();
        return;
    }
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    int step = 0;
    // Pixel deltas win over angles, and the larger axis wins over the smaller. A notch of -120
    // becomes a step of -60 and moves the offset 60 further on.
    if (!pixels.isNull())
        step = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
    else
        step = (std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) / 2;
    const int before = _offset;
    _kept = nullptr;
    setOffset(_offset - step);
    // At either end nothing moves, and ignoring the event lets a scrollable parent take it.
    if (_offset == before)
        event->ignore();
    else
        event->accept();
}

bool SideScrollRow::event(QEvent *event)
{
    // A child whose size hint changed causes this request, so both the row's own hint and the
    // positions are renewed.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        layOut();
    }
    return View::event(event);
}

bool SideScrollRow::eventFilter(QObject *watched, QEvent *event)
{
    // Presses reach the cards; a press that moves far enough sideways drags
    // the row instead, and its release presses nothing.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            _pressed = true;
            _dragging = false;
            // Global, because the child under the pointer moves with the row and its local
            // coordinates would shift during the drag.
            _pressX = mouse->globalPosition().x();
            _pressOffset = _offset;
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (_pressed && maxOffset() > 0) {
            const double moved = mouse->globalPosition().x() - _pressX;
            // Once dragging, the threshold no longer applies, so moving back near the press point
            // keeps dragging.
            if (_dragging || std::abs(moved) > kDragSlop) {
                _dragging = true;
                _kept = nullptr;
                // Measured from the press, not the last move: pressed at offset 20 and moved 10
                // left gives 30.
                setOffset(_pressOffset - int(moved));
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        _pressed = false;
        if (_dragging) {
            _dragging = false;
            return true;
        }
        break;
    case QEvent::FocusIn:
        // A widget reached from the keyboard scrolls into view.
        for (QWidget *widget = qobject_cast<QWidget *>(watched); widget; widget = widget->parentWidget()) {
            // Focus may land deep inside a card; the walk climbs to the row's direct child, the
            // only kind bringIntoView accepts.
            if (widget->parentWidget() == this) {
                bringIntoView(widget);
                break;
            }
        }
        break;
    case QEvent::Wheel:
        if (maxOffset() > 0) {
            wheelEvent(static_cast<QWheelEvent *>(event));
            return event->isAccepted();
        }
        break;
    default:
        break;
    }
    return View::eventFilter(watched, event);
}
