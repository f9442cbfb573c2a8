#pragma once

// The live connections: what the core carries right now, busiest first,
// read once a second while the page can be seen (ActivePolling: shown, in
// front, the active page; the first read after the first frame, never two
// at once). A read that lands while the route moves is held, only the
// newest one, until the route settles. The ranking of an answer runs on a
// worker; the UI thread only hands the ranked rows to the list. The user
// searches, adds a chain as a keyword from a row, opens a row's details,
// closes one connection from its row's button or closes them all from the
// bar.
//
// In a dashboard sheet it scrolls with the sheet's controller; otherwise it
// makes its own and releases only that one.

#include "app/views/connection/tracker_speed_ranker.h"
#include "app/models/live_lists.h"
#include "app/shell/screen.h"
#include "app/widgets/clock/polling.h"
#include "app/widgets/scaffold/scaffold.h"
#include "platform/ui/route/route_motion.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class NullStatusSwitcher;
class ScrollController;
class TrackerInfoAnimatedList;
struct RankedConnections;

class ConnectionsView : public Screen
{
public:
    static constexpr std::chrono::milliseconds kPollInterval{1000};

    explicit ConnectionsView(QWidget *parent = nullptr, ScrollController *controller = nullptr);
    ~ConnectionsView() override;

    // One poll: a read, applied through the route hold while still current.
    [[nodiscard]] QCoro::Task<> poll(ActivePolling::IsCurrent isCurrent);

    [[nodiscard]] const TrackerInfoListController &listState() const { return _state; }
    [[nodiscard]] ActivePolling &polling() const { return *_polling; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] TrackerInfoAnimatedList *list() const { return _list; }
    [[nodiscard]] ScrollController *scrollController() const { return _controller; }
    [[nodiscard]] const ui::RouteMotionHold &routeHold() const { return _hold; }
    // Whether an answer is being ranked on a worker now.
    [[nodiscard]] bool isRanking() const { return _ranking > 0; }

private:
    void _applyConnections(const RankedConnections &ranked);
    // Ranks `list` off the UI thread and applies it at once.
    [[nodiscard]] QCoro::Task<> _rankAndApply(QList<TrackerInfo> list);
    [[nodiscard]] QCoro::Task<> _handleBlockConnection(QString id);
    [[nodiscard]] QCoro::Task<> _handleCloseConnections();
    void showState();

    std::unique_ptr<ScrollController> _ownController;
    ScrollController *_controller;
    TrackerInfoListController _state;
    TrackerSpeedRanker _ranker;
    TrackerInfoAnimatedList *_list = nullptr;
    NullStatusSwitcher *_switcher = nullptr;
    // The frame's content, its texts set again after a language switch.
    CommonScaffoldContent _frame;
    CommonScaffold *_scaffold = nullptr;
    ui::RouteMotionHold _hold{this};
    ActivePolling *_polling = nullptr;
    int _ranking = 0;
};
