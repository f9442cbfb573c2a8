#pragma once

// Switches a subtree's pointer input on and off. While inactive the child is
// transparent to the pointer (taps, drags and hover reach what lies
// beneath); it still paints and lays out either way.
//
//   auto *box = new ActivateBox(card, editing);
//   box->setActive(!editing);

#include "platform/ui/controls/view.h"

#include <QPointer>

class ActivateBox final : public ui::View
{
public:
    ActivateBox(QWidget *child, bool active, QWidget *parent = nullptr);

    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return _active; }
    [[nodiscard]] QWidget *child() const { return _child; }

private:
    QPointer<QWidget> _child;
    bool _active;
};
