#pragma once

// The DNS queries the core resolved (the 3,000 of dnsQueriesProvider),
// oldest first, filtered by type and tag keywords and the search. Each
// change of the feed asks this page's own 300 ms throttle, whose refresh
// reads the feed when it runs and passes the route hold. While the user
// stays at the end the list follows the newest query; while they read
// further up the rows on screen stay put, and back at the very end the list
// follows again with the whole current feed. A drag of the scroll bar's
// thumb shows the time of the query at that place; a tap on a row opens
// its details. While another page of the shell is the active one the page
// refreshes nothing; it catches up with one refresh when it is active again.
//
// In a dashboard sheet it scrolls with the sheet's controller; otherwise it
// makes its own and releases only that one.

#include "app/models/live_lists.h"
#include "app/pages/screen.h"
#include "app/views/dns_queries/dns_queries_content.h"
#include "platform/ui/route/route_motion.h"

#include <QString>

#include <chrono>
#include <memory>

class CommonScaffold;
class FloatingScrollbar;
class NullStatusSwitcher;
class RecordList;
class ScrollController;
class ScrollToEndBox;

namespace ui {
class FollowEndScrollPhysics;
} // namespace ui

class DnsQueriesView : public Screen
{
public:
    static constexpr std::chrono::milliseconds kRefreshPeriod{300};

    explicit DnsQueriesView(QWidget *parent = nullptr, ScrollController *controller = nullptr);
    ~DnsQueriesView() override;

    // Asks for a refresh at the end of this page's 300 ms window.
    void updateDnsQueriesThrottler();

    [[nodiscard]] const DnsQueryListController &listState() const { return _state; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] RecordList *list() const { return _list; }
    [[nodiscard]] FloatingScrollbar *scrollbar() const { return _scrollbar; }
    [[nodiscard]] ScrollController *scrollController() const { return _controller; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void startFeed();
    void refresh();
    void setActive(bool active);
    void showState();
    void addKeyword(const QString &keyword);
    void openDetail(const DnsQueryPtr &query);

    std::unique_ptr<ScrollController> _ownController;
    ScrollController *_controller;
    DnsQueryListController _state;
    DnsQueriesContent _feed;
    QString _detailTitle;
    std::shared_ptr<ui::FollowEndScrollPhysics> _physics;
    // The throttle key's detail: one window per page.
    QString _throttleDetail;
    RecordList *_list = nullptr;
    ScrollToEndBox *_toEnd = nullptr;
    FloatingScrollbar *_scrollbar = nullptr;
    NullStatusSwitcher *_switcher = nullptr;
    CommonScaffold *_scaffold = nullptr;
    bool _openedAtEnd = false;
    bool _listening = false;
    bool _active = true;
    // A refresh came while the page was not active.
    bool _behind = false;
    ui::RouteMotionHold _hold{this};
};

// The page, or with the sheet's `controller` the sheet page of the
// dashboard's DNS-queries card.
[[nodiscard]] QWidget *buildDnsQueriesPage(QWidget *parent, ScrollController *controller = nullptr);
