#pragma once

// A box whose height follows its child's height for its width, over the
// duration and curve of its style, anchored at the top: the child sits at
// the box's top edge and the box uncovers or hides its lower part, so what
// lies below the box moves with it. The height runs on the frame ticker and
// changes at once while motion is reduced, before the box is first shown and
// when its width changes.

#include "platform/ui/controls/view.h"
#include "platform/ui/motion/curves.h"

#include <QPointer>

#include <chrono>
#include <memory>

namespace ui {
class AnimationController;
}

struct AnimatedSizeBoxStyle
{
    std::chrono::milliseconds duration{300};
    ui::Curve curve;
};

// 300 ms on the standard curve.
[[nodiscard]] const AnimatedSizeBoxStyle &defaultAnimatedSizeBox();

class AnimatedSizeBox final : public ui::View
{
public:
    explicit AnimatedSizeBox(QWidget *parent = nullptr, const AnimatedSizeBoxStyle &st = defaultAnimatedSizeBox());
    ~AnimatedSizeBox() override;

    // Takes `child` (replacing the one before) without a height run.
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return _child; }

    [[nodiscard]] bool isAnimating() const;
    // The height the box takes now at its width.
    [[nodiscard]] double shownHeight() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] int targetFor(int width) const;
    void follow();
    void placeChild();

    const AnimatedSizeBoxStyle &_st;
    QPointer<QWidget> _child;
    std::unique_ptr<ui::AnimationController> _controller;
    double _from = 0;
    double _to = 0;
    int _width = -1;
};
