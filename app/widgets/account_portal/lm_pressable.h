#pragma once

// The account portal's press feedback.
//
// - LmPressScale: paints a widget scaled down while a press is held and back
//   to full size once it lifts, over 120 ms easing out on the frame ticker.
//   Its owner says when a press is held; the kit's buttons in the portal's
//   look take it.
// - LmPressable: a pressable around any child. The child, filling the
//   pressable, shrinks under a held press as above. The whole rectangle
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

class LmPressScale final
{
public:
    // `owner` gives the frame ticker and outlives the scale.
    explicit LmPressScale(QWidget *owner);
    ~LmPressScale();

    // The widget painted scaled; none: nothing is.
    void setTarget(QWidget *target);
    void setPressedScale(double scale) { _pressedScale = scale; }
    // Moves to the pressed scale while `held`, else back to 1.
    void follow(bool held);
    // The scale painted now.
    [[nodiscard]] double scale() const;

private:
    void apply();

    QWidget *_owner;
    std::unique_ptr<PaintScale> _paintScale;
    std::unique_ptr<ui::AnimationController> _controller;
    double _pressedScale;
    double _from = 1;
    double _to = 1;
};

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
    void setPressedScale(double scale) { _press.setPressedScale(scale); }

    // The scale painted now.
    [[nodiscard]] double scale() const { return _press.scale(); }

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
    QPointer<QWidget> _child;
    LmPressScale _press;
    std::function<void()> _onTap;
    // The held press left the rectangle: it taps nothing.
    bool _cancelled = false;
};
