#pragma once

// Shows or hides a bar of the shell (the desktop sidebar, the bottom
// navigation) with a slide, a fade and a change of the extent it takes
// along one axis: 300 ms each way, decelerating in and accelerating out.
//
// It keeps presenting the child it had when it began to hide; a child given
// meanwhile appears on the next show. While running, the child is painted
// from a snapshot clipped to the reserved extent. While not visible (the
// exit included) it is inert: it takes no clicks, is out of the focus chain
// and is hidden from accessibility.
//
//   auto *bar = new AnimatedVisibility(VisibilityMotion::sidebar, true, shell);
//   bar->setChild(new Sidebar);
//   bar->setVisibility(false);   // slides one width to the left

#include "platform/ui/controls/view.h"

#include <QPixmap>
#include <QPointer>

#include <map>
#include <memory>

namespace ui {
class AnimationController;
class CurvedAnimation;
} // namespace ui

enum class VisibilityMotion { sidebar, bottomNavigation };

class AnimatedVisibility final : public ui::View
{
public:
    AnimatedVisibility(VisibilityMotion motion, bool visible, QWidget *parent = nullptr);
    ~AnimatedVisibility() override;

    // Takes `child`.
    void setChild(QWidget *child);
    // Instant: the bar takes its place at once (a restored layout).
    void setVisibility(bool visible, ui::Anim anim = ui::Anim::animated);

    [[nodiscard]] bool visibility() const { return _visible; }
    // The child on screen (or on its way out).
    [[nodiscard]] QWidget *presentedChild() const { return _presented; }
    // False once the exit has ended: no child and no size.
    [[nodiscard]] bool includesChild() const { return _includeChild; }
    // The eased value, 0 (hidden) to 1 (shown).
    [[nodiscard]] double value() const;
    [[nodiscard]] bool isRunning() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QSize childSize() const;
    // Where the presented child lies at value `v`, inside this widget.
    [[nodiscard]] QRectF childRectAt(double v) const;
    void ensureController();
    void present(QWidget *child);
    void statusMoved();
    void setInert(bool inert);
    void layOutChild();

    VisibilityMotion _motion;
    bool _visible;
    bool _includeChild;
    QPointer<QWidget> _child;
    QPointer<QWidget> _presented;
    QPixmap _snapshot;
    std::unique_ptr<ui::AnimationController> _controller;
    std::unique_ptr<ui::CurvedAnimation> _animation;
    double _restValue;
    // Focus policies taken away while inert, to give back.
    std::map<QPointer<QWidget>, Qt::FocusPolicy> _focus;
};
