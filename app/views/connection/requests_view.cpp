/*
 * Shows the feed of recent requests in a list that can follow its end. The feed's callbacks keep
 * the last content read and hand out its requests; showState then carries each change of the list
 * state to the list, the switcher and the feed. The feed supplies the scroll controller and
 * physics, so the list is built from it first and then handed back to it to be followed.
 */
#include "app/views/connection/requests_view.h"

#include "app/widgets/lists/tracker_info_list.h"
#include "app/l10n/l10n.h"
#include "app/views/connection/tracker_frame.h"
#include "app/widgets/scroll/floating_scroll_bar.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/scaffold/scaffold.h"

#include <QVBoxLayout>

RequestsView::RequestsView(QWidget *parent, ScrollController *controller)
    : Screen(parent)
    , _feed(
          this, controller, {FunctionTag::requests, QStringLiteral("RequestsView")}, _state,
          [this](cells::Ref &ref) {
              _content = requestsContent(ref);
              return _content.version;
          },
          [this] { return _content.requests; })
{
    _list = new TrackerInfoList(_feed.controller(), _feed.physics());
    // The hint looks the time up in the state's list, the same one showState gives to the rows,
    // and not in the whole feed; during a search the two can differ in length.
    _feed.follow(_list, _list->list(),
                 [this](double fraction) { return requests::hintAt(_state.state().list(), fraction); });
    _switcher = new NullStatusSwitcher(new NullStatus(requests::pageTexts(currentAppLocalizations()).empty), _list,
                                       trackerSwitcherState(_state.state()), false, this);
    _scaffold = new CommonScaffold(
        this, _switcher,
        trackerFrameContent([] { return requests::pageTexts(currentAppLocalizations()).title; }, &_state));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);
    // The page's texts in the language of the look, again after a switch.
    onTexts([this] {
        // The frame's title is not set here, because it was passed as a function that looks up the
        // current language when called.
        const TrackerPageTexts page = requests::pageTexts(currentAppLocalizations());
        _list->setDetailTitle(page.detailTitle);
        _switcher->nullStatus()->setContent(page.empty);
    });

    connect(&_state, &LiveListSignals::changed, this, [this] { showState(); });
    // Brings the widgets in line with the state once by hand, since the signal reports only later
    // changes.
    showState();
}

RequestsView::~RequestsView() = default;

void RequestsView::showState()
{
    const TrackerInfosState &state = _state.state();
    _list->setInfos(state.list());
    _switcher->setState(trackerSwitcherState(state));
    // Set after the list has its new rows, from the same state that supplied them.
    _feed.setFollowing(state.autoScrollToEnd);
}
