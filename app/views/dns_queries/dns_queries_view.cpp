/*
 * Shows the live list of DNS queries with its search, keyword filters and scroll bar. The feed
 * takes content from the cell and works on the list state _state; when that state signals a
 * change, showState() pushes the shown entries, the empty status and the follow flag to the
 * widgets. Taps on chips go back into the filters through the scaffold, and taps on rows open the
 * details.
 */
#include "app/views/dns_queries/dns_queries_view.h"

#include "app/l10n/l10n.h"
#include "app/views/dns_queries/dns_query_detail_view.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/record_list.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/floating_scroll_bar.h"
#include "platform/cells/cells.h"

#include <QPointer>
#include <QVBoxLayout>

namespace dnspage {

// Loading is fixed at false, so an empty list goes straight to the empty status. The search flag
// is passed along with it.
NullStatusSwitcherState switcherState(const DnsQueriesState &state)
{
    return {.loading = false, .isEmpty = state.list().isEmpty(), .isSearching = state.isSearching()};
}

} // namespace dnspage

// The feed is given _state and callbacks that use _content, so the header must keep declaring both
// before _feed: members are constructed in the order of declaration.
DnsQueriesView::DnsQueriesView(QWidget *parent, ScrollController *controller)
    : Screen(parent)
    , _feed(
          this, controller, {FunctionTag::dnsQueries, QStringLiteral("DnsQueriesView")}, _state,
          [this](cells::Ref &ref) {
              // Stores the whole content but returns only its version; the next callback hands out
              // the list stored here.
              _content = dnsQueriesContent(ref);
              return _content.version;
          },
          [this] { return _content.queries; })
{
    _list = new RecordList(_feed.controller(), _feed.physics());
    // The hint looks into the same list that showState() turns into rows, so the time fits the
    // filtered view and not the whole feed.
    _feed.follow(_list, _list->list(),
                 [this](double fraction) { return dnsqueries::hintAt(_state.state().list(), fraction); });
    _switcher = new NullStatusSwitcher(new NullStatus(dnsqueries::pageTexts(currentAppLocalizations()).empty), _list,
                                       dnspage::switcherState(_state.state()), false, this);

    _scaffold = new CommonScaffold(
        this, _switcher,
        liveListFrameContent([] { return dnsqueries::pageTexts(currentAppLocalizations()).title; }, &_state));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);
    // The page's texts in the language of the look, again after a switch.
    onTexts([this] {
        const DnsQueriesPageTexts page = dnsqueries::pageTexts(currentAppLocalizations());
        _detailTitle = page.detailTitle;
        _switcher->nullStatus()->setContent(page.empty);
    });

    connect(&_state, &LiveListSignals::changed, this, [this] { showState(); });
    // The signal reports only later changes, so the first fill is made by hand.
    showState();
}

DnsQueriesView::~DnsQueriesView() = default;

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
    // The row callbacks are handed to other widgets and may be held longer than this view, so they
    // check a QPointer in place of capturing this.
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
    // The builder keeps its own copy of the shown list, so a row index always matches the keys set
    // with it, even after _state has moved on. QList shares its data, which makes the copy cheap.
    _list->setRows(dnsqueries::keysOf(shown), [shown, actions](qsizetype row) {
        return dnsqueries::recordContent(shown[row], actions);
    });
    _switcher->setState(dnspage::switcherState(state));
    _feed.setFollowing(state.autoScrollToEnd);
}

QWidget *buildDnsQueriesPage(QWidget *parent, ScrollController *controller)
{
    return makeScreen<DnsQueriesView>(parent, controller);
}
