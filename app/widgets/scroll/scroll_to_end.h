#pragma once

// Turns the user's scrolling of a live list (logs, requests, DNS queries)
// into "stop following the newest entry" and "follow it again". The page
// keeps the follow flag and hands it back with `setFollowing`:
// - a user step towards the start calls `onLeaveEnd` at once;
// - a scroll coming to rest away from the end, while following, calls
//   `onLeaveEnd`; one coming to rest at the end, while not following,
//   calls `onReachEnd`;
// - turning following on jumps to the end after the frame, unless the list
//   is there already.
// Only the positions of the list's own controller count. While following,
// the list's FollowEndScrollPhysics keeps it at the end as entries arrive.

#include "app/widgets/scroll/scroll.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace ui {
class ScrollPosition;
} // namespace ui

class ScrollToEndBox final : public QObject
{
public:
    // Lives with `list`; its frame ticker runs the jump.
    ScrollToEndBox(QWidget *list, ScrollController *controller, bool following, std::function<void()> onLeaveEnd,
                   std::function<void()> onReachEnd);

    [[nodiscard]] bool following() const { return _following; }
    void setFollowing(bool following);

private:
    void watch(ui::ScrollPosition *position);
    void scrollEnded(ui::ScrollPosition *position);
    void jumpToEnd();

    QPointer<QWidget> _list;
    QPointer<ScrollController> _controller;
    bool _following;
    std::function<void()> _onLeaveEnd;
    std::function<void()> _onReachEnd;
};
