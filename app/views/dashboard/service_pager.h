#pragma once

// The pager of the service-status card: one page per service; drags with
// mouse, touch and trackpad, the arrow keys and the wheel move one page, in
// 220 ms on an ease-out cubic; a selection made while its own run goes is
// ignored. Its edges fade out in reading direction.

#include "app/core/probes/service_probes.h"

#include "platform/ui/controls/view.h"

#include <QList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QGraphicsOpacityEffect;
class ServicePage;

namespace ui {
class AnimationController;
class DragRecognizer;
} // namespace ui

class ServicePager final : public ui::View
{
public:
    struct Callbacks
    {
        // Settled on another page, by drag or animation.
        std::function<void(int index)> pageChanged;
        std::function<void()> scrollStarted;
        std::function<void()> scrollEnded;
        // Every movement.
        std::function<void()> moved;
    };

    ServicePager(Callbacks callbacks, QWidget *parent = nullptr);
    ~ServicePager() override;

    // Makes the pages again when the list differs.
    void setTargets(const QList<ServiceTarget> &targets, int index);
    [[nodiscard]] const QList<ServiceTarget> &targets() const { return _targets; }
    [[nodiscard]] const std::vector<ServicePage *> &pages() const { return _pages; }
    [[nodiscard]] ServicePage *pageOf(ServiceTarget target) const;

    // The fractional page.
    [[nodiscard]] double page() const { return _page; }
    [[nodiscard]] int index() const;
    [[nodiscard]] bool isAnimating() const { return _animating; }
    [[nodiscard]] bool isScrolling() const { return _scrolling; }
    [[nodiscard]] const ui::AnimationController &animation() const { return *_animation; }

    // Animates to page i (clamped); ignored while its own animation runs.
    void _select(int index);
    void jumpTo(int index);
    // A wheel signal: the larger of |dx| and |dy| (dy on a tie) steps by
    // its sign; none for no movement. True when taken.
    bool wheel(QPointF delta);
    // A drag: moved by `dx` pixels, then released at `velocity`.
    void dragStart();
    void dragBy(double dx);
    void dragEnd(double velocity);

    void setPageGeometry(double startPadding, double badgeSize, double badgeRadius);
    void restyle();
    // To accessibility: the shown service and its place, "Google, 1/5".
    [[nodiscard]] QString accessibleValue() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void setPage(double page);
    void animateTo(int index);
    void settled();
    void layOutPages();
    void refreshFade();

    Callbacks _callbacks;
    QList<ServiceTarget> _targets;
    std::vector<ServicePage *> _pages;
    double _page = 0;
    int _settledIndex = 0;
    bool _animating = false;
    bool _scrolling = false;
    double _from = 0;
    double _to = 0;
    double _start = 12;
    double _badgeSize = 40;
    double _badgeRadius = 12;
    std::unique_ptr<ui::AnimationController> _animation;
    ui::DragRecognizer *_drag;
    QGraphicsOpacityEffect *_fade;
};
