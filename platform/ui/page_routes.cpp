/*
 * Two page routes that differ in how they paint their transition. CommonRoute tracks the phase of
 * its own animation and of the one that covers it, then hands both to the shared-axis painter
 * along with whether the page below was at rest. CommonDesktopRoute fades the page in by its
 * primary value alone. Both draw the page pixmap over the fill colour.
 */
#include "platform/ui/page_routes.h"

#include <QPainter>

namespace ui {

namespace {

// Mirrors a status so that the secondary animation can be read from this page's side: while a page
// above leaves, the secondary runs in reverse, which becomes forward, as if this page were
// entering.
AnimationStatus reversedStatus(AnimationStatus status)
{
    switch (status) {
    case AnimationStatus::dismissed:
        return AnimationStatus::completed;
    case AnimationStatus::forward:
        return AnimationStatus::reverse;
    case AnimationStatus::reverse:
        return AnimationStatus::forward;
    case AnimationStatus::completed:
        return AnimationStatus::dismissed;
    }
    return status;
}

// The page on a box of the fill colour.
void paintPageOnFill(QPainter &painter, const RouteFrame &frame)
{
    painter.fillRect(frame.box, frame.fill);
    painter.drawPixmap(frame.box.topLeft(), *frame.page);
}

} // namespace

CommonRoute::CommonRoute(QWidget *page)
    : PageRoute(page)
{
}

std::chrono::milliseconds CommonRoute::transitionDuration() const
{
    return std::chrono::milliseconds(450);
}

void CommonRoute::install()
{
    PageRoute::install();
    // Seeds both phases with the present status, since statusChanged reports only later changes.
    _primaryPhase.track(animation()->status());
    _secondaryPhase.track(reversedStatus(secondaryAnimation()->status()));
    connect(animation(), &Animation::statusChanged, this, [this](AnimationStatus s) { _primaryPhase.track(s); });
    connect(secondaryAnimation(), &Animation::statusChanged, this,
            [this](AnimationStatus s) { _secondaryPhase.track(reversedStatus(s)); });
}

void CommonRoute::didChangePrevious(Route *previous)
{
    PageRoute::didChangePrevious(previous);
    const auto *below = dynamic_cast<const CommonRoute *>(previous);
    // Recorded when the neighbour changes, not at paint time. It is false when there is no
    // previous route or it is not a CommonRoute.
    _previousSettled = below && below->animation()->isCompleted() && below->secondaryAnimation()->isDismissed();
}

void CommonRoute::paintTransition(QPainter &painter, const RouteFrame &frame) const
{
    const SharedAxisState state{
        .primary = frame.primary,
        .primaryEntering = _primaryPhase.entering(),
        .primaryRunning = animation()->isAnimating(),
        .secondary = frame.secondary,
        .uncovering = _secondaryPhase.entering(),
        .secondaryRunning = secondaryAnimation()->isAnimating(),
        .fill = frame.fill,
        .belowPageSettled = _previousSettled,
        .userGesture = frame.userGesture,
    };
    paintSharedAxis(painter, frame.box, state, [&frame](QPainter &p) { paintPageOnFill(p, frame); });
}

CommonDesktopRoute::CommonDesktopRoute(QWidget *page)
    : PageRoute(page)
{
}

std::chrono::milliseconds CommonDesktopRoute::transitionDuration() const
{
    return std::chrono::milliseconds(200);
}

void CommonDesktopRoute::paintTransition(QPainter &painter, const RouteFrame &frame) const
{
    // At 0 the page would be fully transparent, so the fill is skipped too.
    if (frame.primary <= 0)
        return;
    painter.setOpacity(frame.primary);
    paintPageOnFill(painter, frame);
}

} // namespace ui
