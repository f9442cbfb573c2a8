/*
 * Turns a control's pressed state into an eased scale on the child it holds, and its activation
 * into a tap. A state change reaches follow() through the connection made in the constructor, and
 * each animation tick then runs apply(), which hands scale() to the painted child. The mouse
 * handlers share _cancelled with that connection, so a press that left the rectangle no longer
 * holds the child down.
 */
#include "app/widgets/account_portal/lm_pressable.h"

#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/boxes/effect.h"
#include "app/widgets/style/account_portal_style.h"
#include "app/widgets/style/kit_curves.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/frame_ticker.h"

#include <QMouseEvent>

LmPressScale::LmPressScale(QWidget *owner)
    : _owner(owner)
    , _pressedScale(defaultLmStyle.pressedScale)
{
}

LmPressScale::~LmPressScale() = default;

void LmPressScale::setTarget(QWidget *target)
{
    _paintScale.reset();
    if (!target)
        return;
    // The new target takes the current scale at once, so a child swapped in mid-press matches the
    // running animation.
    _paintScale = std::make_unique<PaintScale>(target);
    _paintScale->setScale(scale());
}

double LmPressScale::scale() const
{
    // No controller exists until the first press, and until then _to is still 1.
    if (!_controller)
        return _to;
    return _from + (_to - _from) * kitcurves::easeOut()(_controller->value());
}

void LmPressScale::follow(bool held)
{
    const double target = held ? _pressedScale : 1.0;
    // State changes that leave the held press as it was must not restart the animation.
    if (target == _to)
        return;
    if (!_controller) {
        _controller =
            std::make_unique<ui::AnimationController>(ui::FrameTicker::of(_owner), defaultLmStyle.pressDuration);
        QObject::connect(_controller.get(), &ui::Animation::valueChanged, _owner, [this] { apply(); });
    }
    // Read before _to changes and the controller rewinds, so a reversal starts from what is
    // painted. With a pressed scale of 0.9, a release at eased 0.5 starts from 1 + (0.9 - 1) * 0.5
    // = 0.95; rewinding first would make it jump to 1.
    _from = scale();
    _to = target;
    _controller->setValue(0);
    _controller->forward();
    apply();
}

void LmPressScale::apply()
{
    if (_paintScale)
        _paintScale->setScale(scale());
}

LmPressable::LmPressable(QWidget *parent)
    : Control(parent)
    , _press(this)
{
    KitAccessibility::installKitInterfaces();
    setActive(false);
    // Until it is given a tap it reads as what it shows, not as a button
    // without a name (a card around other controls).
    KitAccessibility::setRole(this, QAccessible::Client);
    connect(this, &ui::Control::stateChanged, this,
            [this] { _press.follow(state().pressed && !_cancelled); });
}

LmPressable::~LmPressable() = default;

void LmPressable::setChild(QWidget *child)
{
    // Setting the same child again must stop here, since the old child is deleted below.
    if (child == _child)
        return;
    // The paint scale lets go of the old child before it is deleted. A child already destroyed
    // elsewhere reads as null through the QPointer, and the delete does nothing.
    _press.setTarget(nullptr);
    delete _child.data();
    _child = child;
    if (!child)
        return;
    child->setParent(this);
    // The pressable answers every press inside it, over the child's parts.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    child->setGeometry(rect());
    child->show();
    _press.setTarget(child);
    updateGeometry();
}

void LmPressable::setOnTap(std::function<void()> onTap)
{
    _onTap = std::move(onTap);
    setActive(bool(_onTap));
    // A pressable that taps reads as a button; one that does not, as what
    // it shows.
    KitAccessibility::setRole(this, _onTap ? QAccessible::Button : QAccessible::Client);
}

void LmPressable::activate()
{
    if (_onTap)
        _onTap();
    Control::activate();
}

void LmPressable::mousePressEvent(QMouseEvent *event)
{
    // Cleared before the base handler runs, so a state change raised there counts as a fresh
    // press.
    _cancelled = false;
    Control::mousePressEvent(event);
}

void LmPressable::mouseMoveEvent(QMouseEvent *event)
{
    // Once cancelled, moves stop here, so the base never sees the pointer come back inside.
    if (_cancelled) {
        event->accept();
        return;
    }
    if ((event->buttons() & Qt::LeftButton) && !rect().contains(event->position().toPoint()))
        _cancelled = true;
    Control::mouseMoveEvent(event);
}

QSize LmPressable::sizeHint() const
{
    return _child ? _child->sizeHint() : QSize();
}

QSize LmPressable::minimumSizeHint() const
{
    return _child ? _child->minimumSizeHint() : QSize();
}

bool LmPressable::hasHeightForWidth() const
{
    return _child && _child->hasHeightForWidth();
}

int LmPressable::heightForWidth(int width) const
{
    return _child ? _child->heightForWidth(width) : -1;
}

bool LmPressable::event(QEvent *event)
{
    // The child's hints changed: whoever lays the pressable out asks again.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return Control::event(event);
}

void LmPressable::resizeEvent(QResizeEvent *event)
{
    Control::resizeEvent(event);
    if (_child)
        _child->setGeometry(rect());
}
