#pragma once

// The recent requests the core reported (the 2,000 of requestsProvider),
// oldest first. The feed, its 300 ms throttle, the route hold and
// following the end are the LiveFeed's (app/shell/live_feed.h). A drag of
// the scroll bar's thumb shows the time of the entry at that place.
//
// In a dashboard sheet it scrolls with the sheet's controller; otherwise it
// makes its own and releases only that one.

#include "app/models/live_lists.h"
#include "app/shell/live_feed.h"
#include "app/shell/screen.h"
#include "app/views/connection/requests_content.h"

#include <QList>
#include <QString>

#include <memory>

class CommonScaffold;
class FloatingScrollbar;
class NullStatusSwitcher;
class ScrollController;
class TrackerInfoList;

class RequestsView : public Screen
{
public:
    explicit RequestsView(QWidget *parent = nullptr, ScrollController *controller = nullptr);
    ~RequestsView() override;

    [[nodiscard]] const TrackerInfoListController &listState() const { return _state; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] TrackerInfoList *list() const { return _list; }
    [[nodiscard]] FloatingScrollbar *scrollbar() const { return _feed.scrollbar(); }
    [[nodiscard]] ScrollController *scrollController() const { return _feed.controller(); }
    // How many refreshes reached the list state.
    [[nodiscard]] int refreshCount() const { return _feed.refreshCount(); }

private:
    void showState();

    TrackerInfoListController _state;
    // The feed as last taken in.
    RequestsContent _content;
    LiveFeed _feed;
    TrackerInfoList *_list = nullptr;
    NullStatusSwitcher *_switcher = nullptr;
    CommonScaffold *_scaffold = nullptr;
};
