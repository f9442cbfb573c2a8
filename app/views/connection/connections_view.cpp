/*
 * Connects the live connections cell to an animated list with a button on each row. The feed's
 * first callback takes a reading into _rows and _version, and its second hands the rows out; when
 * the list state signals a change, showState passes the state to the list and the switcher. The
 * buttons start coroutines through the connections action and leave the list alone. The feed's
 * callbacks use _state, _rows and _version, which are declared before _feed and so exist when it
 * is built.
 */
#include "app/views/connection/connections_view.h"

#include "app/actions/connections_action.h"
#include "app/icons/tracker_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/shell/poll_demand.h"
#include "app/views/connection/tracker_frame.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/tracker_info_list.h"
#include "app/widgets/scaffold/scaffold.h"
#include "platform/cells/task.h"

#include <QPointer>
#include <QVBoxLayout>

ConnectionsView::ConnectionsView(QWidget *parent, ScrollController *controller)
    : Screen(parent)
    , _feed(
          this, controller, {std::nullopt, QStringLiteral("ConnectionsView")}, _state,
          [this](cells::Ref &ref) {
              // Without rows the old version is returned and _rows stays, so an absent reading
              // neither counts as new nor empties the list.
              const ConnectionsContent content = connectionsContent(ref);
              if (content.rows) {
                  _rows = *content.rows;
                  _version = content.version;
              }
              return _version;
          },
          [this] { return _rows; }, {.opensAtEnd = false})
{
    const AppLocalizations &texts = currentAppLocalizations();
    const QPointer<ConnectionsView> self(this);
    _list = new TrackerInfoAnimatedList(_feed.controller(), [self, &texts](const TrackerInfoPtr &info) {
        // The button keeps a copy of the connection's id, so a tap closes that connection wherever
        // its row has moved since. A tap that arrives after the page is gone does nothing.
        return std::make_optional(connections::blockTarget(texts, [self, id = info->id] {
            if (self)
                cells::spawn(self->action(connectionsActionProvider)->closeConnection(id),
                             QStringLiteral("block connection"));
        }));
    });
    // Made under the page, so that its hold runs on the page's frame ticker.
    _switcher = new NullStatusSwitcher(new NullStatus(connections::pageTexts(texts).empty), _list,
                                       trackerSwitcherState(_state.state()), true, this);

    // The tooltip is left out here, as the text callback below sets it for each language.
    IconButtonData closeAll;
    closeAll.glyph = trackerglyphs::clearAll();
    closeAll.onPressed = Callback<void()>([self] {
        if (self)
            cells::spawn(self->action(connectionsActionProvider)->closeConnections(),
                         QStringLiteral("close connections"));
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
        // front() needs the frame to have a bar action; the constructor passes the close-all
        // button for that. The changed frame must then be given to the scaffold again.
        _frame.barActions.front().tooltip = t.closeConnections();
        _scaffold->setContent(_frame);
    });

    // Connected before the poll demand is made, so that showState is already listening when the
    // first reading it asks for arrives.
    connect(&_state, &LiveListSignals::changed, this, [this] { showState(); });
    _demand = new PollDemand(this, *this, connectionsPollProvider);
}

ConnectionsView::~ConnectionsView() = default;

void ConnectionsView::showState()
{
    const TrackerInfosState &state = _state.state();
    // UTC: the rows' relative times are differences of instants, and a
    // local "now" would look the zone up again for every row.
    _list->setInfos(state.list(), QDateTime::currentDateTimeUtc());
    // The list and the switcher get the same state, so the rows and the empty view agree.
    _switcher->setState(trackerSwitcherState(state));
}
