#pragma once

// The account portal's card: the child inside `inner` space on the card
// colour, corners of radius 20 and a 1 px side in `lmBorder`. In the light
// theme only it casts a soft shadow (black at 5 %, 8 down, blur 18), painted
// by a mouse-transparent sibling just behind the card, so that the card's
// own size stays its content's. With a tap action the card sits in an
// LmPressable at 0.97; without one it does not shrink.
//
//   auto *card = new LmCard(form, QMarginsF(20, 20, 20, 20), parent);
//   card->setOnTap([=] { openPlan(); });

#include "platform/ui/controls/view.h"

#include <QMarginsF>
#include <QPointer>

#include <functional>

class LmPressable;

namespace lmcard {
class Surface;
class Shadow;
} // namespace lmcard

class LmCard final : public ui::View
{
public:
    LmCard(QWidget *child, QMarginsF inner, QWidget *parent = nullptr);
    ~LmCard() override;

    [[nodiscard]] QWidget *child() const;
    void setOnTap(std::function<void()> onTap);
    [[nodiscard]] LmPressable *pressable() const { return _pressable; }
    // The shadow's painter behind the card; null in the dark theme or
    // before the card has a parent.
    [[nodiscard]] QWidget *shadow() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeShadow();

    lmcard::Surface *_surface;
    LmPressable *_pressable;
    QPointer<lmcard::Shadow> _shadow;
};
