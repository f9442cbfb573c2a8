#include "app/views/connection/requests_view.h"

#include "app/common/tasks/timing.h"
#include "app/widgets/lists/tracker_info_list.h"
#include "app/l10n/l10n.h"
#include "app/views/connection/tracker_frame.h"
#include "app/widgets/scroll/floating_scroll_bar.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll_to_end.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/scroll/scroll_physics.h"

#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace requestspage {

QString nextThrottleDetail()
{
    static quint64 serial = 0;
    return QStringLiteral("RequestsView#") + QString::number(++serial);
}

} // namespace requestspage

RequestsView::RequestsView(QWidget *parent, ScrollController *controller)
    : Screen(parent)
    , _controller(controller)
    , _throttleDetail(requestspage::nextThrottleDetail())
{
    if (!_controller) {
        _ownController = sheetScrollController(this);
        _controller = _ownController.get();
    }
    const TrackerPageTexts page = requests::pageTexts(currentAppLocalizations());
    const QPointer<RequestsView> self(this);
    _physics = std::make_shared<ui::FollowEndScrollPhysics>(
        [self] { return self && self->_state.state().autoScrollToEnd; });
    _list = new TrackerInfoList(_controller, _physics);
    _list->setDetailTitle(page.detailTitle);
    _list->keepAtEndWhile([self] { return self && self->_state.state().autoScrollToEnd; });
    _toEnd = new ScrollToEndBox(
        _list->list(), _controller, true,
        [self] {
            if (self)
                self->_state.setAutoScrollToEnd();
        },
        [self] {
            if (self)
                self->_state.resumeAutoScrollToEnd(self->currentRequests());
        });
    _scrollbar = new FloatingScrollbar(_list->list(), _controller, [self](double fraction) -> std::optional<QString> {
        if (!self)
            return std::nullopt;
        return requests::hintAt(self->_state.state().list(), fraction);
    });
    _switcher = new NullStatusSwitcher(new NullStatus(page.empty), _list, trackerSwitcherState(_state.state()), false,
                                       this);
    _scaffold = new CommonScaffold(this, _switcher, trackerFrameContent(page.title, &_state));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);

    connect(&_state, &LiveListSignals::changed, this, [this] { showState(); });
    showState();
    onScope<ui::PageActivityScope>([this](const bool &active) { setActive(active); }, true);
}

void RequestsView::startFeed()
{
    // Every new version of the feed asks the throttle, whose refresh takes
    // the feed as it is then; the first is shown at once.
    watch().part([this](cells::Ref &ref) {
        const qint64 shownVersion = _feed.version;
        _feed = requestsContent(ref);
        if (!_listening) {
            _listening = true;
            _state.setTrackerInfos(_feed.requests);
        } else if (_feed.version != shownVersion) {
            updateRequestsThrottler();
        }
    });
}

RequestsView::~RequestsView()
{
    delete _scaffold;
    _scaffold = nullptr;
}

void RequestsView::updateRequestsThrottler()
{
    const QPointer<RequestsView> self(this);
    (void)throttler().call(
        TimingKey(FunctionTag::requests, _throttleDetail),
        [self] {
            if (self)
                self->refresh();
        },
        kRefreshPeriod);
}

void RequestsView::refresh()
{
    if (!_active) {
        _behind = true;
        return;
    }
    const QPointer<RequestsView> self(this);
    _hold.updateWhenRouteSettled([self] {
        if (!self)
            return;
        ++self->_refreshes;
        self->_state.setTrackerInfos(self->currentRequests());
    });
}

void RequestsView::setActive(bool active)
{
    _active = active;
    if (_active && std::exchange(_behind, false))
        refresh();
}

void RequestsView::showState()
{
    const TrackerInfosState &state = _state.state();
    _list->setInfos(state.list());
    _switcher->setState(trackerSwitcherState(state));
    _toEnd->setFollowing(state.autoScrollToEnd);
}

void RequestsView::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    if (_openedAtEnd)
        return;
    _openedAtEnd = true;
    // The feed is read once the page is in its window, where the state
    // container is: a sheet makes its pages before it places them.
    startFeed();
    // Opens at the newest entry: the end once the rows are laid out.
    const QPointer<RequestsView> self(this);
    ui::FrameTicker::of(this).addPostFrameCallback(
        [self] {
            if (!self || !self->_controller || self->_controller->positions().size() != 1)
                return;
            ui::ScrubbableScrollPosition *position = self->_controller->positions().front();
            position->jumpTo(position->metrics().maxScrollExtent);
        },
        this);
}
