/*
 * Turns mouse, keyboard, hover and focus events into a ControlState and mirrors it into a
 * WidgetStatesController that others may share. The handlers pass a changed copy to setState(),
 * which writes the differing flags to the controller, repaints and emits stateChanged. Changes of
 * the controller, whoever makes them, come back through a connection that repaints and calls
 * widgetStatesChanged(). Beside Qt's enabled flag there is an active flag: with either one off the
 * control reports itself disabled and click() does nothing.
 */
#include "platform/ui/controls/control.h"

#include "platform/ui/controls/elastic_press.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <utility>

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
    setFocusPolicy(_activeFocusPolicy);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    _state.disabled = !isEnabled();
    // Comes after the disabled flag is set, because it copies _state into the controller. From
    // here on _states is never null, which setState() and widgetStates() rely on.
    setStatesController(nullptr);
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
        // isElastic() tests this pointer, so it has to be null again before a new object can be
        // created.
        _elastic = nullptr;
    }
}

void Control::click()
{
    if (isEnabled() && _active)
        activate();
}

void Control::setActive(bool active)
{
    if (active == _active)
        return;
    _active = active;
    if (!active) {
        setFocusPolicy(Qt::NoFocus);
        if (hasFocus())
            clearFocus();
        unsetCursor();
        // A key held down at this moment must not click on its release.
        _keyPressed = false;
    } else {
        setFocusPolicy(_activeFocusPolicy);
        setCursor(Qt::PointingHandCursor);
    }
    // Copied only now, because clearFocus() above runs focusOutEvent(), which changes _state; an
    // earlier copy would bring the focus flags back.
    ControlState next = _state;
    next.disabled = !isEnabled() || !_active;
    if (next.disabled) {
        next.hovered = false;
        next.pressed = false;
    } else {
        // event() drops a HoverEnter while the control is inactive, so the pointer may already be
        // inside without hovered being set.
        next.hovered = underMouse();
    }
    setState(next);
}

void Control::setActiveFocusPolicy(Qt::FocusPolicy policy)
{
    // Remembered while inactive too; setActive(true) applies it then.
    _activeFocusPolicy = policy;
    if (_active)
        setFocusPolicy(policy);
}

void Control::setStatesController(std::shared_ptr<WidgetStatesController> states)
{
    // Null does not stop here even when the control already has a controller of its own: it gets a
    // fresh one each time.
    if (states && states == _states)
        return;
    // The old controller may live on with other holders, and without this its changes would still
    // repaint this control. On the first call the link is empty and nothing happens.
    disconnect(_statesLink);
    _states = states ? std::move(states) : std::make_shared<WidgetStatesController>();
    _statesLink = connect(_states.get(), &WidgetStatesController::changed, this, [this] {
        update();
        widgetStatesChanged();
    });
    // Follows the connection, so that a change made by the sync also reaches
    // widgetStatesChanged().
    syncStates();
    // Needed even if the sync changes nothing, since the new controller may differ in a state the
    // control does not track, such as selected.
    update();
}

// The whole tracked part of the set, in one notice; selected stays.
void Control::syncStates()
{
    // The controller's focused state comes from focusVisible, so focus gained by a mouse click
    // does not appear there.
    _states->setValue(_states->value()
                          .with(WidgetState::hovered, _state.hovered)
                          .with(WidgetState::focused, _state.focusVisible)
                          .with(WidgetState::pressed, _state.pressed)
                          .with(WidgetState::disabled, _state.disabled));
}

void Control::activate()
{
    emit clicked();
}

void Control::setState(ControlState state)
{
    if (state == _state)
        return;
    // Only what moved is written, so a value someone else set on a shared
    // controller stays until the control itself changes it.
    const ControlState old = std::exchange(_state, state);
    // Changes are gathered into one write: a mouse press on a control focused by Tab sets pressed
    // and clears focused in a single setValue(). If only `focused` differs, the set stays the
    // same, but stateChanged is still emitted.
    WidgetStates next = _states->value();
    if (old.hovered != state.hovered)
        next = next.with(WidgetState::hovered, state.hovered);
    if (old.focusVisible != state.focusVisible)
        next = next.with(WidgetState::focused, state.focusVisible);
    if (old.pressed != state.pressed)
        next = next.with(WidgetState::pressed, state.pressed);
    if (old.disabled != state.disabled)
        next = next.with(WidgetState::disabled, state.disabled);
    // _state already holds the new value, so code that the controller notifies can read state().
    _states->setValue(next);
    update();
    emit stateChanged();
}

bool Control::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter: {
        if (!_active)
            break;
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
        // Enabling the widget does not lift the disabled state while the control is inactive.
        next.disabled = !isEnabled() || !_active;
        if (next.disabled) {
            next.pressed = false;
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
    // An inactive control leaves the event to View and does not accept it itself.
    if (event->button() != Qt::LeftButton || !_active) {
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
    if (!(event->buttons() & Qt::LeftButton) || !_active) {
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
    if (event->button() != Qt::LeftButton || !_active) {
        View::mouseReleaseEvent(event);
        return;
    }
    // Read before pressed is cleared; a press that was dragged out, or ended by disabling or
    // deactivating, does not click.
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
    // Auto-repeat is skipped, so holding the key gives one press and one click.
    if (isActivationKey(event->key()) && !event->isAutoRepeat() && _active) {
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
    // Not tied to _active as the press is: setActive(false) has already cleared _keyPressed, so a
    // late release only resets the pressed flag.
    if (isActivationKey(event->key()) && !event->isAutoRepeat()) {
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
    // A plain setFocus() call reports OtherFocusReason and so counts as keyboard focus; a mouse
    // click does not.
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
    // A press by key ends with the focus, because the key's release will go elsewhere; a press by
    // mouse is kept until its own release.
    next.pressed = next.pressed && !_keyPressed;
    _keyPressed = false;
    setState(next);
    View::focusOutEvent(event);
}

} // namespace ui
