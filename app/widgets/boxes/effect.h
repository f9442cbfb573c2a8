#pragma once

// Press effects that scale a widget's painting only: nothing is laid out
// again. The widget paints into a pixmap that is drawn scaled about its
// centre, inside the widget's own rectangle; its child widgets paint
// unscaled, so the effects suit the kit's self-painting widgets.
//
// - EffectGestureDetector: shrinks its child to 95 % during a long press
//   (200 ms, ease-out) and calls back on long press and secondary (right)
//   click; plain clicks reach the child untouched.
// - commonProxyDecorator: the lifted copy of a dragged row, grown by up to
//   2 % with the lift and marked by ProxyDecoratorProvider.

#include "platform/ui/controls/view.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace ui {
class Animation;
class AnimationController;
} // namespace ui

// Paints `target` scaled about its centre: while the scale is not 1 its
// parent paints the target's picture in its place. Child widgets of the
// target paint themselves unscaled.
class PaintScale final : public QObject
{
public:
    explicit PaintScale(QWidget *target);
    ~PaintScale() override;

    void setScale(double scale);
    [[nodiscard]] double scale() const { return _scale; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchHost();

    QWidget *_target;
    QPointer<QWidget> _host;
    double _scale = 1;
    bool _rendering = false;
};

class EffectGestureDetector final : public ui::View
{
public:
    explicit EffectGestureDetector(QWidget *parent = nullptr);
    ~EffectGestureDetector() override;

    // Takes `child`, laid out to fill the detector.
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return _child; }
    void setOnLongPress(std::function<void()> fn) { _onLongPress = std::move(fn); }
    void setOnSecondaryTap(std::function<void()> fn) { _onSecondaryTap = std::move(fn); }

    // The scale painted now, and the one it moves to.
    [[nodiscard]] double scale() const;
    [[nodiscard]] double targetScale() const { return _to; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void handlePointer(QObject *watched, QEvent *event);
    void scaleTo(double scale);
    void cancelLongPress();

    QPointer<QWidget> _child;
    std::unique_ptr<PaintScale> _paintScale;
    std::unique_ptr<ui::AnimationController> _controller;
    std::function<void()> _onLongPress;
    std::function<void()> _onSecondaryTap;
    double _from = 1;
    double _to = 1;
    QPointF _pressAt;
    bool _secondaryDown = false;
    bool _longPressed = false;
    QPointer<QObject> _pending;
};

// The lifted copy of a dragged row: `row` inside a wrapper that carries a
// ProxyDecoratorProvider with p = ease-in-out(`lift`), the row's painting
// scaled by 1 + 0.02 p. The wrapper takes the row; the caller owns the
// wrapper (given `parent`) and `lift` must outlive it.
[[nodiscard]] ui::View *commonProxyDecorator(QWidget *row, ui::Animation &lift, QWidget *parent = nullptr);
