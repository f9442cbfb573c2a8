/*
 * Paints the window's background from a child widget kept at the bottom of the stack. Setting an
 * effect stores it and asks for a repaint; painting then reads the stored values. An event filter
 * on the parent keeps the backdrop at the window's size.
 */
#include "host/window/effect_backdrop.h"

#include <QEvent>
#include <QPainter>
#include <QPaintEvent>

namespace hostwindow {

EffectBackdrop::EffectBackdrop(QWidget &window)
    : QWidget(&window)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window.rect());
    window.installEventFilter(this);
    // Children made later stack above it.
    lower();
    show();
}

EffectBackdrop &EffectBackdrop::install(QWidget &window)
{
    if (EffectBackdrop *existing = of(window))
        return *existing;
    // The window owns the backdrop as its parent, so the bare `new` needs no matching delete.
    return *new EffectBackdrop(window);
}

EffectBackdrop *EffectBackdrop::of(QWidget &window)
{
    return window.findChild<EffectBackdrop *>(QString(), Qt::FindDirectChildrenOnly);
}

void EffectBackdrop::setEffect(WindowEffect effect, std::optional<QColor> tint)
{
    _effect = effect;
    _tint = tint;
    update();
}

void EffectBackdrop::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    switch (_effect) {
    case WindowEffect::none:
        painter.fillRect(event->rect(), parentWidget()->palette().window());
        break;
    case WindowEffect::blur:
    case WindowEffect::acrylic:
        // Without a tint, blur and acrylic paint nothing, just like transparent.
        if (_tint)
            painter.fillRect(event->rect(), *_tint);
        break;
    case WindowEffect::transparent:
    case WindowEffect::mica:
        break;
    }
}

bool EffectBackdrop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // False lets the window handle its own events as well.
    return false;
}

} // namespace hostwindow
