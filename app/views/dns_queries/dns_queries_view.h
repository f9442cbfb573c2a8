#pragma once

// The DNS queries the core resolved (the 3,000 of dnsQueriesProvider),
// oldest first, filtered by type and tag keywords and the search. The
// feed, its 300 ms throttle, the route hold and following the end are the
// LiveFeed's (app/shell/live_feed.h). A drag of the scroll bar's thumb
// shows the time of the query at that place; a tap on a row opens its
// details.
//
// In a dashboard sheet it scrolls with the sheet's controller; otherwise it
// makes its own and releases only that one.

#include "app/models/live_lists.h"
#include "app/shell/live_feed.h"
#include "app/shell/screen.h"
#include "app/views/dns_queries/dns_queries_content.h"

#include <QString>

#include <memory>

class CommonScaffold;
class FloatingScrollbar;
class NullStatusSwitcher;
class RecordList;
class ScrollController;

class DnsQueriesView : public Screen
{
public:
    explicit DnsQueriesView(QWidget *parent = nullptr, ScrollController *controller = nullptr);
    ~DnsQueriesView() override;

    [[nodiscard]] const DnsQueryListController &listState() const { return _state; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] RecordList *list() const { return _list; }
    [[nodiscard]] FloatingScrollbar *scrollbar() const { return _feed.scrollbar(); }
    [[nodiscard]] ScrollController *scrollController() const { return _feed.controller(); }

private:
    void showState();
    void addKeyword(const QString &keyword);
    void openDetail(const DnsQueryPtr &query);

    DnsQueryListController _state;
    // The feed as last taken in.
    DnsQueriesContent _content;
    LiveFeed _feed;
    QString _detailTitle;
    RecordList *_list = nullptr;
    NullStatusSwitcher *_switcher = nullptr;
    CommonScaffold *_scaffold = nullptr;
};

// The page, or with the sheet's `controller` the sheet page of the
// dashboard's DNS-queries card.
[[nodiscard]] QWidget *buildDnsQueriesPage(QWidget *parent, ScrollController *controller = nullptr);
