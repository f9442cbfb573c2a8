/*
 * Listens to the scroll positions of one controller and turns what they report into the two
 * callbacks, leaving the follow flag to the owner. Positions attached before construction are
 * watched in the constructor, later ones through positionAttached. The callbacks do not change the
 * flag here; it changes when the owner calls setFollowing, which may then schedule a jump.
 */
#include "app/widgets/scroll/scroll_to_end.h"

#include "app/widgets/scroll/scroll.h"

#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/scroll/scroll_physics.h"
#include "platform/ui/scroll/scroll_position.h"

#include <QWidget>

ScrollToEndBox::ScrollToEndBox(QWidget *list, ScrollController *controller, bool following,
                               std::function<void()> onLeaveEnd, std::function<void()> onReachEnd)
    : QObject(list)
    , _list(list)
    , _controller(controller)
    , _following(following)
    , _onLeaveEnd(std::move(onLeaveEnd))
    , _onReachEnd(std::move(onReachEnd))
{
    for (ui::ScrubbableScrollPosition *position : controller->positions())
        watch(position);
    connect(controller, &ScrollController::positionAttached, this,
            [this](ui::ScrubbableScrollPosition *position) { watch(position); });
}

void ScrollToEndBox::setFollowing(bool following)
{
    // Compared before the flag is overwritten, so setting true twice schedules one jump.
    const bool resumed = following && !_following;
    _following = following;
    if (resumed && _list)
        ui::FrameTicker::of(_list).addPostFrameCallback([this] { jumpToEnd(); }, this);
}

void ScrollToEndBox::watch(ui::ScrollPosition *position)
{
    connect(position, &ui::ScrollPosition::userScrolled, this, [this](ui::ScrollDirection direction) {
        // Back towards earlier entries: stop following before the scroll ends.
        if (direction == ui::ScrollDirection::forward && _onLeaveEnd)
            _onLeaveEnd();
    });
    connect(position, &ui::ScrollPosition::scrollEnded, this, [this, position] { scrollEnded(position); });
}

void ScrollToEndBox::scrollEnded(ui::ScrollPosition *position)
{
    const bool atEnd = ui::FollowEndScrollPhysics::isAtEnd(position->metrics());
    // The flag picks the callback: resting at the end while already following, or away from it
    // while not following, reports nothing.
    if (_following && !atEnd && _onLeaveEnd)
        _onLeaveEnd();
    else if (!_following && atEnd && _onReachEnd)
        _onReachEnd();
}

void ScrollToEndBox::jumpToEnd()
{
    // Checked again here because following may have been turned off, or the controller destroyed,
    // between the request and the end of the frame.
    if (!_following || !_controller || _controller->positions().size() != 1)
        return;
    ui::ScrubbableScrollPosition *position = _controller->positions().front();
    const ui::ScrollMetrics metrics = position->metrics();
    if (!ui::FollowEndScrollPhysics::isAtEnd(metrics))
        position->jumpTo(metrics.maxScrollExtent);
}
