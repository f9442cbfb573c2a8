#pragma once

// The account portal's press feedback: the child, filling the pressable, is
// painted scaled down while a press is held and back to full size once it
// lifts, over 120 ms easing out on the frame ticker. The whole rectangle
// takes the press, its empty parts included. A release inside taps; a drag
// out of the rectangle cancels the press for good (coming back does not
// revive it). With a tap action it takes keyboard focus, and Space or Enter
// taps; without one it takes nothing and never shrinks.
//
//   auto *pressable = new LmPressable(parent);
//   pressable->setChild(face);
//   pressable->setOnTap([=] { onRenew(); });

#include "platform/ui/controls/control.h"

#include <QPointer>

#include <functional>
#include <memory>

class PaintScale;

namespace ui {
class AnimationController;
} // namespace ui

class LmPressable : public ui::Control
{
public:
    explicit LmPressable(QWidget *parent = nullptr);
    ~LmPressable() override;

    // Takes `child`, laid out to fill the pressable.
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return _child; }
    // None: no press, no focus, no shrinking.
    void setOnTap(std::function<void()> onTap);
    [[nodiscard]] bool hasTap() const { return bool(_onTap); }
    void setPressedScale(double scale) { _pressedScale = scale; }

    // The scale painted now.
    [[nodiscard]] double scale() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void activate() override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    void applyScale();

    QPointer<QWidget> _child;
    std::unique_ptr<PaintScale> _paintScale;
    std::unique_ptr<ui::AnimationController> _controller;
    std::function<void()> _onTap;
    double _pressedScale;
    double _from = 1;
    double _to = 1;
    // The held press left the rectangle: it taps nothing.
    bool _cancelled = false;
};
