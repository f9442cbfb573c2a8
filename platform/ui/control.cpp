/*
 * Turns mouse, keyboard, hover and focus events into one ControlState and a single activation
 * path. The handlers copy the current state, change their part and pass it to setState(), which
 * repaints and notifies only on a difference. A left release inside, or the release of an
 * activation key, ends in click(), which calls the virtual activate() if the control is enabled.
 */
#include "platform/ui/control.h"

#include "platform/ui/elastic_press.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace ui {

namespace {

bool isActivationKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Select;
}

} // namespace

Control::Control(QWidget *parent)
    : View(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Asks Qt for the HoverEnter and HoverLeave events that event() turns into the hovered flag.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // A control created under a disabled parent starts out disabled, so the flag is read here and
    // not left to the first EnabledChange.
    _state.disabled = !isEnabled();
}

Control::~Control() = default;

void Control::setAccessibleLabel(const QString &name)
{
    setAccessibleName(name);
}

void Control::setElastic(bool elastic)
{
    if (elastic == isElastic())
        return;
    if (elastic) {
        _elastic = new ElasticPress(this);
    } else {
        delete _elastic;
        // isElastic() tests this pointer; left dangling, it would keep a later setElastic(true)
        // from creating a new object.
        _elastic = nullptr;
    }
}

void Control::click()
{
    if (isEnabled())
        activate();
}

void Control::activate()
{
    emit clicked();
}

void Control::setState(ControlState state)
{
    if (state == _state)
        return;
    // Stored before the signal, so that a slot reading state() gets the new value.
    _state = state;
    update();
    emit stateChanged();
}

bool Control::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter: {
        ControlState next = _state;
        next.hovered = true;
        setState(next);
        break;
    }
    case QEvent::HoverLeave: {
        ControlState next = _state;
        next.hovered = false;
        setState(next);
        break;
    }
    case QEvent::EnabledChange: {
        ControlState next = _state;
        next.disabled = !isEnabled();
        if (next.disabled) {
            next.pressed = false;
            // With the key forgotten, its release does not click even if the control is enabled
            // again by then.
            _keyPressed = false;
        }
        setState(next);
        break;
    }
    default:
        break;
    }
    return View::event(event);
}

void Control::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        View::mousePressEvent(event);
        return;
    }
    ControlState next = _state;
    next.pressed = true;
    next.focusVisible = false;
    setState(next);
    event->accept();
}

void Control::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        View::mouseMoveEvent(event);
        return;
    }
    // A press dragged outside is no longer a press until it comes back.
    ControlState next = _state;
    next.pressed = rect().contains(event->position().toPoint());
    setState(next);
}

void Control::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        View::mouseReleaseEvent(event);
        return;
    }
    // Taken before pressed is cleared below. A press that was dragged out or cancelled by
    // disabling the control has already lost the flag and does not click.
    const bool inside = _state.pressed && rect().contains(event->position().toPoint());
    ControlState next = _state;
    next.pressed = false;
    setState(next);
    event->accept();
    if (inside)
        click();
}

void Control::keyPressEvent(QKeyEvent *event)
{
    // A held key repeats its press and release events; skipping the repeats leaves one click per
    // stroke.
    if (isActivationKey(event->key()) && !event->isAutoRepeat()) {
        _keyPressed = true;
        ControlState next = _state;
        next.pressed = true;
        setState(next);
        event->accept();
        return;
    }
    View::keyPressEvent(event);
}

void Control::keyReleaseEvent(QKeyEvent *event)
{
    if (isActivationKey(event->key()) && !event->isAutoRepeat()) {
        // The click needs a press seen by this control, so a key pressed elsewhere and released
        // here after a focus change does nothing.
        const bool was = std::exchange(_keyPressed, false);
        ControlState next = _state;
        next.pressed = false;
        setState(next);
        event->accept();
        if (was)
            click();
        return;
    }
    View::keyReleaseEvent(event);
}

void Control::focusInEvent(QFocusEvent *event)
{
    ControlState next = _state;
    next.focused = true;
    const Qt::FocusReason reason = event->reason();
    // setFocus() without an argument reports OtherFocusReason, so focus given by code shows as
    // keyboard focus too, while a mouse click does not.
    next.focusVisible = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                        || reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
    setState(next);
    View::focusInEvent(event);
}

void Control::focusOutEvent(QFocusEvent *event)
{
    ControlState next = _state;
    next.focused = false;
    next.focusVisible = false;
    // The release of a held key will go to another widget, so a key press ends here; a mouse press
    // goes on.
    next.pressed = next.pressed && !_keyPressed;
    _keyPressed = false;
    setState(next);
    View::focusOutEvent(event);
}

} // namespace ui
