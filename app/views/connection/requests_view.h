#pragma once

// The recent requests the core reported (the 2,000 of requestsProvider),
// oldest first. Each change of the feed asks this page's 300 ms throttle,
// whose refresh reads the feed when it runs and passes the route hold.
// While the user stays at the end the list follows the newest entry; while
// they read further up the rows on screen stay put, and back at the very
// end the list follows again with the whole current feed. A drag of the
// scroll bar's thumb shows the time of the entry at that place. While
// another page of the shell is the active one the page refreshes nothing;
// it catches up with one refresh when its page is active again.
//
// In a dashboard sheet it scrolls with the sheet's controller; otherwise it
// makes its own and releases only that one.

#include "app/models/live_lists.h"
#include "app/pages/screen.h"
#include "app/views/connection/requests_content.h"
#include "platform/ui/route/route_motion.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>

class CommonScaffold;
class FloatingScrollbar;
class NullStatusSwitcher;
class ScrollController;
class ScrollToEndBox;
class TrackerInfoList;

namespace ui {
class FollowEndScrollPhysics;
} // namespace ui

class RequestsView : public Screen
{
public:
    static constexpr std::chrono::milliseconds kRefreshPeriod{300};

    explicit RequestsView(QWidget *parent = nullptr, ScrollController *controller = nullptr);
    ~RequestsView() override;

    // Asks for a refresh at the end of this page's 300 ms window.
    void updateRequestsThrottler();

    [[nodiscard]] const TrackerInfoListController &listState() const { return _state; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] TrackerInfoList *list() const { return _list; }
    [[nodiscard]] FloatingScrollbar *scrollbar() const { return _scrollbar; }
    [[nodiscard]] ScrollController *scrollController() const { return _controller; }
    // How many refreshes reached the list state.
    [[nodiscard]] int refreshCount() const { return _refreshes; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Fills the list from the feed and follows its versions.
    void startFeed();
    // The feed as last taken in.
    [[nodiscard]] const QList<TrackerInfoPtr> &currentRequests() const { return _feed.requests; }
    void refresh();
    void setActive(bool active);
    void showState();

    std::unique_ptr<ScrollController> _ownController;
    ScrollController *_controller;
    TrackerInfoListController _state;
    RequestsContent _feed;
    std::shared_ptr<ui::FollowEndScrollPhysics> _physics;
    // The throttle key's detail: one window per page.
    QString _throttleDetail;
    TrackerInfoList *_list = nullptr;
    ScrollToEndBox *_toEnd = nullptr;
    FloatingScrollbar *_scrollbar = nullptr;
    NullStatusSwitcher *_switcher = nullptr;
    CommonScaffold *_scaffold = nullptr;
    bool _openedAtEnd = false;
    bool _listening = false;
    bool _active = true;
    // A refresh came while the page was not active.
    bool _behind = false;
    int _refreshes = 0;
    ui::RouteMotionHold _hold{this};
};
