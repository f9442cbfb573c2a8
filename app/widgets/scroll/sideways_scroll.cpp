/*
 * Shows one content widget at its hinted width, or the view's if that is larger, and slides it
 * sideways by an offset counted from the reading start. Wheel and drag input reaches the view
 * directly or through a filter on the content and its descendants, and both paths end in
 * setOffset. place() clamps the offset and is what positions the content, so it follows each
 * change of offset, size or layout.
 */
#include "app/widgets/scroll/sideways_scroll.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// One wheel notch (120 units of angle) scrolls this far.
constexpr double kNotchPixels = 100;

} // namespace

SidewaysScrollView::SidewaysScrollView(QWidget *parent)
    : ui::View(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidewaysScrollView::setWidget(QWidget *content)
{
    if (_content)
        _content->deleteLater();
    _content = content;
    if (!_content)
        return;
    _content->setParent(this);
    _content->installEventFilter(this);
    // Covers the descendants that exist now; eventFilter adds children that arrive later.
    for (QWidget *child : _content->findChildren<QWidget *>())
        child->installEventFilter(this);
    _content->show();
    updateGeometry();
    place();
}

QSize SidewaysScrollView::sizeHint() const
{
    return _content ? QSize(_content->sizeHint().width(), _content->sizeHint().height()) : QSize();
}

QSize SidewaysScrollView::minimumSizeHint() const
{
    // The width may shrink to nothing, while the height stays that of the content, as there is no
    // vertical scrolling.
    return _content ? QSize(0, _content->sizeHint().height()) : QSize();
}

double SidewaysScrollView::maxOffset() const
{
    if (!_content)
        return 0;
    return std::max(0, _content->sizeHint().width() - width());
}

void SidewaysScrollView::setOffset(double offset)
{
    const double next = std::clamp(offset, 0.0, maxOffset());
    if (next == _offset)
        return;
    _offset = next;
    place();
}

void SidewaysScrollView::place()
{
    if (!_content)
        return;
    _offset = std::clamp(_offset, 0.0, maxOffset());
    // Narrow content is stretched to fill the view, which leaves maxOffset at 0.
    const int contentWidth = std::max(width(), _content->sizeHint().width());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // In right-to-left text the row starts at the right end.
    const int x = rtl ? width() - contentWidth + int(std::round(_offset)) : -int(std::round(_offset));
    // With a view of 300 and content of 500, offset 50 puts x at -50 left to right and at -150
    // right to left, where offset 0 is -200 and the far end, 200, is 0.
    _content->setGeometry(x, 0, contentWidth, height());
}

void SidewaysScrollView::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    place();
}

bool SidewaysScrollView::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    if (drag(event))
        return true;
    return ui::View::event(event);
}

bool SidewaysScrollView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->installEventFilter(this);
    }
    // The filter runs before the content handles its own request. Posting a separate one lets that
    // finish first and then has the view renew its hint and placement.
    if (watched == _content && event->type() == QEvent::LayoutRequest)
        QApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    if (event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent *>(event));
        return event->isAccepted();
    }
    return drag(event);
}

void SidewaysScrollView::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    const QPoint pixels = event->pixelDelta();
    double delta = 0;
    // A plain vertical wheel leaves delta at 0 and is ignored, so a page around the view can
    // scroll. With Shift held, one notch of -120 gives -100, which moves left-to-right content 100
    // px on.
    if (angle.x() != 0 || pixels.x() != 0)
        delta = pixels.x() != 0 ? pixels.x() : angle.x() / 120.0 * kNotchPixels;
    else if (event->modifiers() & Qt::ShiftModifier)
        delta = pixels.y() != 0 ? pixels.y() : angle.y() / 120.0 * kNotchPixels;
    if (delta == 0 || maxOffset() <= 0) {
        event->ignore();
        return;
    }
    // A wheel turned away from the user (positive) moves back to the start.
    const double sign = layoutDirection() == Qt::RightToLeft ? 1 : -1;
    const double before = _offset;
    setOffset(_offset + sign * delta);
    // At the end of the range the event stays unaccepted and can go on to a parent.
    event->setAccepted(_offset != before);
}

bool SidewaysScrollView::drag(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The press is recorded only when there is something to scroll; otherwise _pressX stays
        // empty and moves pass through to the content.
        if (mouse->button() == Qt::LeftButton && maxOffset() > 0) {
            _pressX = mouse->globalPosition().x();
            _pressOffset = _offset;
            _dragging = false;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!_pressX || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const double moved = mouse->globalPosition().x() - *_pressX;
        // Below the platform's drag distance the move still belongs to the widget under the
        // pointer, so a slightly shaky click remains a click.
        if (!_dragging && std::abs(moved) < QApplication::startDragDistance())
            return false;
        _dragging = true;
        const double sign = layoutDirection() == Qt::RightToLeft ? 1 : -1;
        // The content follows the pointer: 30 px to the left adds 30 left to right, and 30 px to
        // the right adds 30 right to left. Counting from the offset at the press keeps rounding
        // and clamping from adding up over many moves.
        setOffset(_pressOffset + sign * moved);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // Copied before the reset, as the return value decides whether the release is swallowed.
        const bool dragged = _dragging;
        _pressX.reset();
        _dragging = false;
        // A drag is no press of what lies under it.
        return dragged;
    }
    default:
        return false;
    }
}
