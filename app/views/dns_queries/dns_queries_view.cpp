#include "app/views/dns_queries/dns_queries_view.h"

#include "app/common/tasks/timing.h"
#include "app/l10n/l10n.h"
#include "app/views/dns_queries/dns_query_detail_view.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/record_list.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/floating_scroll_bar.h"
#include "app/widgets/scroll/scroll_to_end.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "platform/cells/cells.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/scroll/scroll_physics.h"

#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace dnspage {

QString nextThrottleDetail()
{
    static quint64 serial = 0;
    return QStringLiteral("DnsQueriesView#") + QString::number(++serial);
}

NullStatusSwitcherState switcherState(const DnsQueriesState &state)
{
    return {.loading = false, .isEmpty = state.list().isEmpty(), .isSearching = state.isSearching()};
}

} // namespace dnspage

DnsQueriesView::DnsQueriesView(QWidget *parent, ScrollController *controller)
    : Screen(parent)
    , _controller(controller)
    , _throttleDetail(dnspage::nextThrottleDetail())
{
    if (!_controller) {
        _ownController = sheetScrollController(this);
        _controller = _ownController.get();
    }
    const DnsQueriesPageTexts page = dnsqueries::pageTexts(currentAppLocalizations());
    _detailTitle = page.detailTitle;
    const QPointer<DnsQueriesView> self(this);
    _physics = std::make_shared<ui::FollowEndScrollPhysics>(
        [self] { return self && self->_state.state().autoScrollToEnd; });
    _list = new RecordList(_controller, _physics);
    _list->keepAtEndWhile([self] { return self && self->_state.state().autoScrollToEnd; });
    _toEnd = new ScrollToEndBox(
        _list->list(), _controller, true,
        [self] {
            if (self)
                self->_state.setAutoScrollToEnd();
        },
        [self] {
            if (self)
                self->_state.resumeAutoScrollToEnd(self->_feed.queries);
        });
    _scrollbar = new FloatingScrollbar(_list->list(), _controller, [self](double fraction) -> std::optional<QString> {
        if (!self)
            return std::nullopt;
        return dnsqueries::hintAt(self->_state.state().list(), fraction);
    });
    _switcher =
        new NullStatusSwitcher(new NullStatus(page.empty), _list, dnspage::switcherState(_state.state()), false, this);

    AppBarSearchState search;
    search.onSearch = Callback<void(const QString &)>([self](const QString &query) {
        if (self)
            self->_state.search(query);
    });
    _scaffold = new CommonScaffold(this, _switcher,
                                   {.title = page.title,
                                    .searchState = search,
                                    .onKeywordsUpdate =
                                        [self](const QStringList &keywords) {
                                            if (self)
                                                self->_state.updateKeywords(keywords);
                                        }});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);

    connect(&_state, &LiveListSignals::changed, this, [this] { showState(); });
    showState();
    onScope<ui::PageActivityScope>([this](const bool &active) { setActive(active); }, true);
}

DnsQueriesView::~DnsQueriesView()
{
    delete _scaffold;
    _scaffold = nullptr;
}

void DnsQueriesView::startFeed()
{
    // Every new version of the feed asks the throttle, whose refresh takes
    // the feed as it is then; the first is shown at once.
    watch().part([this](cells::Ref &ref) {
        const qint64 shownVersion = _feed.version;
        _feed = dnsQueriesContent(ref);
        if (!_listening) {
            _listening = true;
            _state.setDnsQueries(_feed.queries);
        } else if (_feed.version != shownVersion) {
            updateDnsQueriesThrottler();
        }
    });
}

void DnsQueriesView::updateDnsQueriesThrottler()
{
    const QPointer<DnsQueriesView> self(this);
    (void)throttler().call(
        TimingKey(FunctionTag::dnsQueries, _throttleDetail),
        [self] {
            if (self)
                self->refresh();
        },
        kRefreshPeriod);
}

void DnsQueriesView::refresh()
{
    if (!_active) {
        _behind = true;
        return;
    }
    const QPointer<DnsQueriesView> self(this);
    _hold.updateWhenRouteSettled([self] {
        if (self)
            self->_state.setDnsQueries(self->_feed.queries);
    });
}

void DnsQueriesView::setActive(bool active)
{
    _active = active;
    if (_active && std::exchange(_behind, false))
        refresh();
}

void DnsQueriesView::addKeyword(const QString &keyword)
{
    if (_scaffold)
        _scaffold->addKeyword(keyword);
}

void DnsQueriesView::openDetail(const DnsQueryPtr &query)
{
    openDnsQueryDetail(this, query, _detailTitle);
}

void DnsQueriesView::showState()
{
    const DnsQueriesState &state = _state.state();
    const QList<DnsQueryPtr> shown = state.list();
    const QPointer<DnsQueriesView> self(this);
    const DnsRowActions actions{.onKeyword =
                                    [self](const QString &keyword) {
                                        if (self)
                                            self->addKeyword(keyword);
                                    },
                                .onOpen =
                                    [self](const DnsQueryPtr &query) {
                                        if (self)
                                            self->openDetail(query);
                                    }};
    _list->setRows(dnsqueries::keysOf(shown), [shown, actions](qsizetype row) {
        return dnsqueries::recordContent(shown[row], actions);
    });
    _switcher->setState(dnspage::switcherState(state));
    _toEnd->setFollowing(state.autoScrollToEnd);
}

void DnsQueriesView::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    if (_openedAtEnd)
        return;
    _openedAtEnd = true;
    // The feed is read once the page is in its window, where the state
    // container is: a sheet makes its pages before it places them.
    startFeed();
    // Opens at the newest query: the end once the rows are laid out.
    const QPointer<DnsQueriesView> self(this);
    ui::FrameTicker::of(this).addPostFrameCallback(
        [self] {
            if (!self || !self->_controller || self->_controller->positions().size() != 1)
                return;
            ui::ScrubbableScrollPosition *position = self->_controller->positions().front();
            position->jumpTo(position->metrics().maxScrollExtent);
        },
        this);
}

QWidget *buildDnsQueriesPage(QWidget *parent, ScrollController *controller)
{
    return makeScreen<DnsQueriesView>(parent, controller);
}
