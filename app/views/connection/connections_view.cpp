#include "app/views/connection/connections_view.h"

#include "app/common/tasks/timer_source.h"
#include "app/widgets/lists/tracker_info_list.h"
#include "app/icons/tracker_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/actions/connections_action.h"
#include "app/views/connection/connections_content.h"
#include "app/views/connection/connections_ranking.h"
#include "app/views/connection/tracker_frame.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "platform/cells/task.h"

#include <QPointer>
#include <QVBoxLayout>

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace connections_view_detail {

// Ranks an answer on a worker: the page's ranker and rows go in as copies,
// the page takes the result when it applies it.
QCoro::Task<RankedConnections> rankOffThread(TrackerSpeedRanker ranker, QList<TrackerInfoPtr> previous,
                                             QList<TrackerInfo> answer)
{
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(appTimerSource().now());
    QFuture<RankedConnections> job =
        QtConcurrent::run(&rankConnections, std::move(ranker), std::move(previous), std::move(answer), now);
    RankedConnections ranked = co_await job;
    co_return ranked;
}

} // namespace connections_view_detail

using connections_view_detail::rankOffThread;

ConnectionsView::ConnectionsView(QWidget *parent, ScrollController *controller)
    : Screen(parent)
    , _controller(controller)
{
    if (!_controller) {
        _ownController = sheetScrollController(this);
        _controller = _ownController.get();
    }
    const AppLocalizations &texts = currentAppLocalizations();
    const QPointer<ConnectionsView> self(this);
    _list = new TrackerInfoAnimatedList(_controller, [self, &texts](const TrackerInfoPtr &info) {
        return std::make_optional(connections::blockTarget(texts, [self, id = info->id] {
            if (self)
                cells::spawn(self->_handleBlockConnection(id), QStringLiteral("block connection"));
        }));
    });
    // Made under the page, so that its hold runs on the page's frame ticker.
    _switcher = new NullStatusSwitcher(new NullStatus(connections::pageTexts(texts).empty), _list,
                                       trackerSwitcherState(_state.state()), true, this);

    IconButtonData closeAll;
    closeAll.glyph = trackerglyphs::clearAll();
    closeAll.onPressed = Callback<void()>([self] {
        if (self)
            cells::spawn(self->_handleCloseConnections(), QStringLiteral("close connections"));
    });
    _frame = trackerFrameContent([] { return connections::pageTexts(currentAppLocalizations()).title; }, &_state,
                                 {closeAll});
    _scaffold = new CommonScaffold(this, _switcher, _frame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);
    // The page's texts in the language of the look, again after a switch.
    onTexts([this] {
        const AppLocalizations &t = currentAppLocalizations();
        const TrackerPageTexts page = connections::pageTexts(t);
        _list->setDetailTitle(page.detailTitle);
        _switcher->nullStatus()->setContent(page.empty);
        _frame.barActions.front().tooltip = t.closeConnections();
        _scaffold->setContent(_frame);
    });

    connect(&_state, &LiveListSignals::changed, this, [this] { showState(); });
    _polling = new ActivePolling(
        this, kPollInterval, [this](ActivePolling::IsCurrent isCurrent) { return poll(std::move(isCurrent)); },
        QStringLiteral("ConnectionsView"));
}

ConnectionsView::~ConnectionsView()
{
    // The rows and their callbacks go before the list state and the
    // controller they use.
    delete _scaffold;
    _scaffold = nullptr;
}

QCoro::Task<> ConnectionsView::poll(ActivePolling::IsCurrent isCurrent)
{
    const QPointer<ConnectionsView> self(this);
    std::optional<QList<TrackerInfo>> list = co_await action(connectionsActionProvider)->readConnections();
    if (!self || !isCurrent() || !list)
        co_return;
    ++_ranking;
    RankedConnections ranked = co_await rankOffThread(_ranker, _state.state().trackerInfos, std::move(*list));
    if (!self)
        co_return;
    --_ranking;
    if (!isCurrent())
        co_return;
    _hold.updateWhenRouteSettled([this, ranked = std::move(ranked)] { _applyConnections(ranked); });
}

void ConnectionsView::_applyConnections(const RankedConnections &ranked)
{
    _ranker = ranked.ranker;
    _state.setTrackerInfos(ranked.rows);
}

QCoro::Task<> ConnectionsView::_rankAndApply(QList<TrackerInfo> list)
{
    const QPointer<ConnectionsView> self(this);
    ++_ranking;
    RankedConnections ranked = co_await rankOffThread(_ranker, _state.state().trackerInfos, std::move(list));
    if (!self)
        co_return;
    --_ranking;
    _applyConnections(ranked);
}

// After a close, what remains is shown at once, outside the polling rhythm
// and the hold; the close's own answer is not shown.
QCoro::Task<> ConnectionsView::_handleBlockConnection(QString id)
{
    const QPointer<ConnectionsView> self(this);
    std::optional<QList<TrackerInfo>> remaining = co_await action(connectionsActionProvider)->closeConnection(id);
    if (self && remaining)
        co_await self->_rankAndApply(std::move(*remaining));
}

QCoro::Task<> ConnectionsView::_handleCloseConnections()
{
    const QPointer<ConnectionsView> self(this);
    std::optional<QList<TrackerInfo>> remaining = co_await action(connectionsActionProvider)->closeConnections();
    if (self && remaining)
        co_await self->_rankAndApply(std::move(*remaining));
}

void ConnectionsView::showState()
{
    const TrackerInfosState &state = _state.state();
    // UTC: the rows' relative times are differences of instants, and a
    // local "now" would look the zone up again for every row.
    _list->setInfos(state.list(), QDateTime::currentDateTimeUtc());
    _switcher->setState(trackerSwitcherState(state));
}
