#pragma once

// The two routes through which every full page opens: CommonRoute in the
// narrow layout (a 450 ms shared-axis slide), CommonDesktopRoute in the wider
// ones (a 200 ms fade). Both can be dragged back and start their entrance
// with the frame after the one that builds the page. Each page sits in a
// KeyboardInsetHold, so that a page below keeps its layout while another
// page raises the keyboard.

#include "platform/ui/route/deferred_push.h"
#include "platform/ui/route/drag_back.h"
#include "platform/ui/route/route.h"
#include "platform/ui/route/shared_axis.h"

class CommonRoute : public ui::DragBack<ui::DeferredPush<ui::PageRoute>>
{
public:
    explicit CommonRoute(QWidget *page);

    [[nodiscard]] std::chrono::milliseconds transitionDuration() const override;
    // True when the route below was a CommonRoute fully shown and uncovered
    // when it became this route's previous route.
    [[nodiscard]] bool previousSettled() const { return _previousSettled; }

protected:
    void install() override;
    void didChangePrevious(ui::Route *previous) override;
    void paintTransition(QPainter &painter, const ui::RouteFrame &frame) const override;

private:
    bool _previousSettled = false;
    ui::TransitionPhase _primaryPhase;
    ui::TransitionPhase _secondaryPhase;
};

class CommonDesktopRoute : public ui::DragBack<ui::DeferredPush<ui::PageRoute>>
{
public:
    explicit CommonDesktopRoute(QWidget *page);

    [[nodiscard]] std::chrono::milliseconds transitionDuration() const override;

protected:
    void paintTransition(QPainter &painter, const ui::RouteFrame &frame) const override;
};
