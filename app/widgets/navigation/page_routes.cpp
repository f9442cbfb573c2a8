/*
 * Gives full pages their opening and closing motion by painting a picture of the page for each
 * frame. The first route keeps track of the direction of its two animations through status signals
 * set up in install, and its painting combines those phases with the frame's progress values. The
 * second needs only the primary progress, as an opacity. While a page is dragged back, both hand
 * the painting to dragBackSlide instead.
 */
#include "app/widgets/navigation/page_routes.h"

#include "platform/ui/scope/keyboard_inset_hold.h"

#include <QPainter>

namespace {

// Mirrors a status so that a covering animation can be tracked as an uncovering one: when it runs
// in reverse, the page is being uncovered, which counts as forward.
ui::AnimationStatus reversedStatus(ui::AnimationStatus status)
{
    switch (status) {
    case ui::AnimationStatus::dismissed:
        return ui::AnimationStatus::completed;
    case ui::AnimationStatus::forward:
        return ui::AnimationStatus::reverse;
    case ui::AnimationStatus::reverse:
        return ui::AnimationStatus::forward;
    case ui::AnimationStatus::completed:
        return ui::AnimationStatus::dismissed;
    }
    return status;
}

// The page on a box of the fill colour.
void paintPageOnFill(QPainter &painter, const ui::RouteFrame &frame)
{
    painter.fillRect(frame.box, frame.fill);
    painter.drawPixmap(frame.box.topLeft(), *frame.page);
}

} // namespace

CommonRoute::CommonRoute(QWidget *page)
    : DragBack(new ui::KeyboardInsetHold(page))
{
}

std::chrono::milliseconds CommonRoute::transitionDuration() const
{
    return std::chrono::milliseconds(450);
}

void CommonRoute::install()
{
    DragBack::install();
    // The signals report only later changes, so the phases first take the current statuses. The
    // base install runs before the animations are used.
    _primaryPhase.track(animation()->status());
    _secondaryPhase.track(reversedStatus(secondaryAnimation()->status()));
    connect(animation(), &ui::Animation::statusChanged, this,
            [this](ui::AnimationStatus s) { _primaryPhase.track(s); });
    connect(secondaryAnimation(), &ui::Animation::statusChanged, this,
            [this](ui::AnimationStatus s) { _secondaryPhase.track(reversedStatus(s)); });
}

void CommonRoute::didChangePrevious(ui::Route *previous)
{
    DragBack::didChangePrevious(previous);
    // The cast gives null for no previous route or one of another kind, which leaves the result
    // false. The value is a snapshot and does not follow the lower route afterwards.
    const auto *below = dynamic_cast<const CommonRoute *>(previous);
    _previousSettled = below && below->animation()->isCompleted() && below->secondaryAnimation()->isDismissed();
}

void CommonRoute::paintTransition(QPainter &painter, const ui::RouteFrame &frame) const
{
    if (isDraggingBack()) {
        // Only the slide moves the page: the shared axis sees it shown and
        // uncovered, with nothing to fade through.
        const ui::SharedAxisState resting{.fill = Qt::transparent};
        const ui::RouteFrame page{frame.box, frame.page, Qt::transparent};
        dragBackSlide(painter, frame, [&](QPainter &p) {
            ui::paintSharedAxis(p, frame.box, resting, [&page](QPainter &q) { paintPageOnFill(q, page); });
        });
        return;
    }
    const ui::SharedAxisState state{
        .primary = frame.primary,
        .primaryEntering = _primaryPhase.entering(),
        .primaryRunning = animation()->isAnimating(),
        .secondary = frame.secondary,
        .uncovering = _secondaryPhase.entering(),
        .secondaryRunning = secondaryAnimation()->isAnimating(),
        .fill = frame.fill,
        .belowPageSettled = _previousSettled,
        .userGesture = frame.userGesture,
        .rightToLeft = page() && page()->isRightToLeft(),
    };
    ui::paintSharedAxis(painter, frame.box, state, [&frame](QPainter &p) { paintPageOnFill(p, frame); });
}

CommonDesktopRoute::CommonDesktopRoute(QWidget *page)
    : DragBack(new ui::KeyboardInsetHold(page))
{
}

std::chrono::milliseconds CommonDesktopRoute::transitionDuration() const
{
    return std::chrono::milliseconds(200);
}

void CommonDesktopRoute::paintTransition(QPainter &painter, const ui::RouteFrame &frame) const
{
    if (isDraggingBack()) {
        // Drawn at full opacity and without the fill, as the finger's slide replaces the fade.
        dragBackSlide(painter, frame, [&frame](QPainter &p) { p.drawPixmap(frame.box.topLeft(), *frame.page); });
        return;
    }
    if (frame.primary <= 0)
        return;
    // Applies to fill and page alike: at 0.5 both are half transparent and what lies below shows
    // through.
    painter.setOpacity(frame.primary);
    paintPageOnFill(painter, frame);
}
