#include "app/widgets/boxes/activate_box.h"

#include <QVBoxLayout>

ActivateBox::ActivateBox(QWidget *child, bool active, QWidget *parent)
    : View(parent)
    , _child(child)
    , _active(!active)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(child);
    setActive(active);
}

void ActivateBox::setActive(bool active)
{
    if (active == _active)
        return;
    _active = active;
    // The box itself is transparent too, so nothing of it catches the pointer.
    setAttribute(Qt::WA_TransparentForMouseEvents, !active);
    if (_child)
        _child->setAttribute(Qt::WA_TransparentForMouseEvents, !active);
}
