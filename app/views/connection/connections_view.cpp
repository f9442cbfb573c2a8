#include "app/views/connection/connections_view.h"

#include "app/common/tasks/timer_source.h"
#include "app/features/tracker/tracker_info_list.h"
#include "app/icons/tracker_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/providers/action/connections_action.h"
#include "app/views/connection/connections_content.h"
#include "app/views/connection/tracker_frame.h"
#include "app/widgets/null_status.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/snap_sheet.h"
#include "platform/cells/task.h"

#include <QPointer>
#include <QVBoxLayout>

ConnectionsView::ConnectionsView(QWidget *parent, ScrollController *controller)
    : Screen(parent)
    , _controller(controller)
{
    if (!_controller) {
        _ownController = sheetScrollController(this);
        _controller = _ownController.get();
    }
    const AppLocalizations &texts = currentAppLocalizations();
    const TrackerPageTexts page = connections::pageTexts(texts);
    const QPointer<ConnectionsView> self(this);
    _list = new TrackerInfoAnimatedList(_controller, [self, &texts](const TrackerInfoPtr &info) {
        return std::make_optional(connections::blockTarget(texts, [self, id = info->id] {
            if (self)
                cells::spawn(self->_handleBlockConnection(id), QStringLiteral("block connection"));
        }));
    });
    _list->setDetailTitle(page.detailTitle);
    // Made under the page, so that its hold runs on the page's frame ticker.
    _switcher = new NullStatusSwitcher(new NullStatus(page.empty), _list, trackerSwitcherState(_state.state()), true,
                                       this);

    IconButtonData closeAll;
    closeAll.glyph = trackerglyphs::clearAll();
    closeAll.tooltip = texts.closeConnections();
    closeAll.onPressed = Callback<void()>([self] {
        if (self)
            cells::spawn(self->_handleCloseConnections(), QStringLiteral("close connections"));
    });
    _scaffold = new CommonScaffold(this, _switcher, trackerFrameContent(page.title, &_state, {closeAll}));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);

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
    _hold.updateWhenRouteSettled([this, list = std::move(*list)] { _applyConnections(list); });
}

void ConnectionsView::_applyConnections(const QList<TrackerInfo> &list)
{
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(appTimerSource().now());
    _state.setAnswer(_ranker.rank(list, now));
}

// After a close, what remains is shown at once, outside the polling rhythm
// and the hold; the close's own answer is not shown.
QCoro::Task<> ConnectionsView::_handleBlockConnection(QString id)
{
    const QPointer<ConnectionsView> self(this);
    std::optional<QList<TrackerInfo>> remaining = co_await action(connectionsActionProvider)->closeConnection(id);
    if (self && remaining)
        self->_applyConnections(*remaining);
}

QCoro::Task<> ConnectionsView::_handleCloseConnections()
{
    const QPointer<ConnectionsView> self(this);
    std::optional<QList<TrackerInfo>> remaining = co_await action(connectionsActionProvider)->closeConnections();
    if (self && remaining)
        self->_applyConnections(*remaining);
}

void ConnectionsView::showState()
{
    const TrackerInfosState &state = _state.state();
    _list->setInfos(state.list());
    _switcher->setState(trackerSwitcherState(state));
}
