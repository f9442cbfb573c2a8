/*
 * Shows a short text next to a widget after a mouse has rested on it or a finger has pressed it
 * long enough. The target's events pass through eventFilter(), which arms, cancels or closes;
 * open() builds the popup as a child of the target's window and places it. Opening and delayed
 * closing share a single pending slot, so starting either delay cancels the other.
 */
#include "app/widgets/popups/tooltip.h"

#include "app/widgets/text/text_block.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/controls/view.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>

#include <algorithm>

namespace {

// The cast requires a pointer event, so call this only for mouse presses, moves and releases, as
// eventFilter() does.
bool fromTouch(const QEvent *event)
{
    const auto *pointer = static_cast<const QPointerEvent *>(event);
    return pointer->pointingDevice() && pointer->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen;
}

} // namespace

// The painted popup: the message on the inverse surface, in body small.
class TooltipPopup final : public ui::View
{
public:
    TooltipPopup(QWidget *window, QString message, const TooltipStyle &st)
        : View(window)
        , _st(st)
        , _message(std::move(message))
    {
        // Were the popup to take the mouse, appearing under the pointer would make the target lose
        // its hover, and that closes the popup.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(_message);
        // Needed before the constructor ends: open() reads the popup's size right after making it.
        relayout();
    }

    void relayout()
    {
        const ui::Look &look = this->look();
        TextBlock::Request request{
            .text = _message, .style = look.textTheme().bodySmall, .textScale = look.textScale()};
        _text.layOut(request, _st.maxWidth - 2 * _st.paddingX);
        const QSizeF content = _text.size();
        // Rounded up so that a fractional text size is not cut off at the right or bottom edge.
        resize(int(std::ceil(content.width() + 2 * _st.paddingX)),
               int(std::ceil(std::max(_st.minHeight, content.height() + 2 * _st.paddingY))));
    }

    [[nodiscard]] const TextBlock &text() const { return _text; }

protected:
    void lookChanged() override { relayout(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ui::Look &look = this->look();
        ui::AppShape::all(_st.radius).fill(painter, rect(), look.color(&colour::ColorScheme::inverseSurface));
        // Centres the text when the minimum height exceeds it: height 24 and text 16 give a top of
        // 4.
        const double top = (height() - _text.size().height()) / 2;
        _text.paint(painter, QPointF(_st.paddingX, top), look.color(&colour::ColorScheme::onInverseSurface));
    }

private:
    const TooltipStyle &_st;
    QString _message;
    TextBlock _text;
};

Tooltip::Tooltip(QWidget *target, const TooltipStyle &st)
    : QObject(target)
    , _target(target)
    , _st(st)
{
    // Makes Qt send the hover events that eventFilter() handles.
    target->setAttribute(Qt::WA_Hover);
    target->installEventFilter(this);
}

Tooltip::~Tooltip()
{
    // The popup is a child of the window, not of this object, so it would outlive the tooltip. If
    // the window went first, the pointer is null and the delete does nothing.
    delete _popup.data();
    delete _pending.data();
}

void Tooltip::setMessage(const QString &message)
{
    if (message == _message)
        return;
    _message = message;
    if (_message.isEmpty()) {
        disarm();
        close();
    } else if (_popup) {
        // A popup takes its text when it is made, so a new message needs a new popup. A delay that
        // is still pending needs nothing: open() reads the message when it fires.
        close();
        open();
    }
}

bool Tooltip::isOpen() const
{
    return !_popup.isNull();
}

QWidget *Tooltip::popup() const
{
    return _popup;
}

void Tooltip::open()
{
    // Also cancels a pending close, so a popup opened again is not removed by an older delay.
    disarm();
    if (_message.isEmpty() || !_target->isVisible())
        return;
    QWidget *window = _target->window();
    if (!_popup)
        _popup = new TooltipPopup(window, _message, _st);
    // Below (or above) the widget, centred on it; to the other side when
    // there is no room, and kept inside the window.
    const QRect anchor(_target->mapTo(window, QPoint(0, 0)), _target->size());
    const QSize size = _popup->size();
    const int aboveY = anchor.top() - _st.gap - size.height();
    // QRect::bottom() is the last row inside the rectangle, hence the 1: top 100 and height 30
    // give bottom 129, and a gap of 4 puts the popup at 134.
    const int belowY = anchor.bottom() + 1 + _st.gap;
    const bool roomAbove = aboveY >= _st.margin;
    const bool roomBelow = belowY + size.height() <= window->height() - _st.margin;
    // The wanted side is given up only if it lacks room and the other has it; if neither has, it
    // is kept and the clamp moves the popup into the window.
    int y = _placement == Placement::above ? (roomAbove || !roomBelow ? aboveY : belowY)
                                           : (roomBelow || !roomAbove ? belowY : aboveY);
    y = std::clamp(y, 0, std::max(0, window->height() - size.height()));
    int x = anchor.center().x() - size.width() / 2;
    x = std::clamp(x, _st.margin, std::max(_st.margin, window->width() - _st.margin - size.width()));
    _popup->move(x, y);
    _popup->raise();
    _popup->show();
}

void Tooltip::close()
{
    // Deleted at once rather than later, so isOpen() is false as soon as this returns.
    delete _popup.data();
}

void Tooltip::arm(std::chrono::milliseconds delay)
{
    if (_message.isEmpty())
        disarm();
    else
        after(delay, [this] { open(); });
}

void Tooltip::disarm()
{
    delete _pending.data();
}

void Tooltip::closeAfter(std::chrono::milliseconds delay)
{
    after(delay, [this] { close(); });
}

void Tooltip::after(std::chrono::milliseconds delay, std::function<void()> fn)
{
    disarm();
    auto *pending = new QObject(this);
    _pending = pending;
    ui::FrameTicker::of(_target).singleShot(delay, pending, [this, pending, fn = std::move(fn)] {
        // The slot must be emptied before `fn` runs: open() calls disarm(), which would otherwise
        // delete the object whose callback is still running. For the same reason it is released
        // with deleteLater().
        pending->deleteLater();
        _pending = nullptr;
        fn();
    });
}

bool Tooltip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _target)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        // One entry can bring both Enter and HoverEnter; the second must not restart the delay.
        if (!_popup && !_pending)
            arm(_st.hoverDelay);
        break;
    case QEvent::MouseMove:
        // Each move without a button restarts the delay, so the tooltip waits for the mouse to
        // rest. Touch moves are left out, so a slight slide does not replace the long press delay.
        if (!fromTouch(event) && !_popup && !(static_cast<QMouseEvent *>(event)->buttons()))
            arm(_st.hoverDelay);
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        disarm();
        close();
        break;
    case QEvent::MouseButtonPress:
        disarm();
        close();
        // Under touch the press itself starts the wait; with a mouse it only closes.
        if (fromTouch(event))
            arm(_st.longPress);
        break;
    case QEvent::MouseButtonRelease:
        if (fromTouch(event)) {
            // A popup already open stays for a while after the finger lifts, while an early
            // release cancels the long press.
            if (_popup)
                closeAfter(_st.touchShow);
            else
                disarm();
        }
        break;
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        disarm();
        close();
        break;
    default:
        break;
    }
    // The target still receives the events it is watched for.
    return false;
}
