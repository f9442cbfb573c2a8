#pragma once

// The live connections: what the core carries right now, busiest first.
// A live-list page like the logs page: the live connections cell
// (connectionsPollProvider) reads and ranks them once a second while the
// page wants them (its PollDemand: from the first frame, the program in
// front, the active page); the LiveFeed shows each reading at once, holding
// only the newest while the route moves. A reading that came to nothing
// keeps the list shown. The user searches, adds a chain as a keyword from a
// row, opens a row's details, closes one connection from its row's button
// or closes them all from the bar; after a close the cell reads again at
// once.
//
// In a dashboard sheet it scrolls with the sheet's controller; otherwise it
// makes its own and releases only that one.

#include "app/models/live_lists.h"
#include "app/shell/live_feed.h"
#include "app/shell/screen.h"
#include "app/views/connection/connections_content.h"
#include "app/widgets/scaffold/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class NullStatusSwitcher;
class PollDemand;
class ScrollController;
class TrackerInfoAnimatedList;

class ConnectionsView : public Screen
{
public:
    explicit ConnectionsView(QWidget *parent = nullptr, ScrollController *controller = nullptr);
    ~ConnectionsView() override;

    [[nodiscard]] const TrackerInfoListController &listState() const { return _state; }
    [[nodiscard]] const PollDemand &demand() const { return *_demand; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] TrackerInfoAnimatedList *list() const { return _list; }
    [[nodiscard]] ScrollController *scrollController() const { return _feed.controller(); }
    [[nodiscard]] const ui::RouteMotionHold &routeHold() const { return _feed.routeHold(); }

private:
    void showState();

    TrackerInfoListController _state;
    // The rows of the last reading taken in.
    QList<TrackerInfoPtr> _rows;
    qint64 _version = -1;
    LiveFeed _feed;
    TrackerInfoAnimatedList *_list = nullptr;
    NullStatusSwitcher *_switcher = nullptr;
    // The frame's content, its texts set again after a language switch.
    CommonScaffoldContent _frame;
    CommonScaffold *_scaffold = nullptr;
    PollDemand *_demand = nullptr;
};
