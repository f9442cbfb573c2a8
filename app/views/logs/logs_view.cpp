#include "app/views/logs/logs_view.h"

#include "app/common/tasks/timing.h"
#include "app/icons/profile_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/providers/action/logs_action.h"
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

namespace logspage {

QString nextThrottleDetail()
{
    static quint64 serial = 0;
    return QStringLiteral("LogsView#") + QString::number(++serial);
}

NullStatusSwitcherState switcherState(const LogsState &state)
{
    return {.loading = false, .isEmpty = state.list().isEmpty(), .isSearching = state.isSearching()};
}

} // namespace logspage

LogsView::LogsView(QWidget *parent, ScrollController *controller)
    : Screen(parent)
    , _controller(controller)
    , _throttleDetail(logspage::nextThrottleDetail())
{
    if (!_controller) {
        _ownController = sheetScrollController(this);
        _controller = _ownController.get();
    }
    const LogsPageTexts page = logs::pageTexts(currentAppLocalizations());
    const QPointer<LogsView> self(this);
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
                self->_state.resumeAutoScrollToEnd(self->_feed.logs);
        });
    _scrollbar = new FloatingScrollbar(_list->list(), _controller, [self](double fraction) -> std::optional<QString> {
        if (!self)
            return std::nullopt;
        return logs::hintAt(self->_state.state().list(), fraction);
    });
    _switcher =
        new NullStatusSwitcher(new NullStatus(page.empty), _list, logspage::switcherState(_state.state()), false, this);

    AppBarSearchState search;
    search.onSearch = Callback<void(const QString &)>([self](const QString &query) {
        if (self)
            self->_state.search(query);
    });
    _barActions = {IconButtonData{.glyph = profileglyphs::exportFile(),
                                      .onPressed = Callback<void()>([self] {
                                          if (self)
                                              cells::spawn(self->action(logsActionProvider)->exportLogs(),
                                                           QStringLiteral("LogsView.exportLogs"));
                                      }),
                                      .tooltip = page.exportTooltip}};
    _scaffold = new CommonScaffold(this, _switcher,
                                   {.title = page.title,
                                    .barActions = _barActions,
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

LogsView::~LogsView()
{
    delete _scaffold;
    _scaffold = nullptr;
}

void LogsView::startFeed()
{
    // Every new version of the feed asks the throttle, whose refresh takes
    // the feed as it is then; the first is shown at once.
    watch().part([this](cells::Ref &ref) {
        const qint64 shownVersion = _feed.version;
        _feed = logsContent(ref);
        if (!_listening) {
            _listening = true;
            _state.setLogs(_feed.logs);
        } else if (_feed.version != shownVersion) {
            updateLogsThrottler();
        }
    });
}

void LogsView::updateLogsThrottler()
{
    const QPointer<LogsView> self(this);
    (void)throttler().call(
        TimingKey(FunctionTag::logs, _throttleDetail),
        [self] {
            if (self)
                self->refresh();
        },
        kRefreshPeriod);
}

void LogsView::refresh()
{
    if (!_active) {
        _behind = true;
        return;
    }
    const QPointer<LogsView> self(this);
    _hold.updateWhenRouteSettled([self] {
        if (self)
            self->_state.setLogs(self->_feed.logs);
    });
}

void LogsView::setActive(bool active)
{
    _active = active;
    if (_active && std::exchange(_behind, false))
        refresh();
}

void LogsView::addKeyword(const QString &keyword)
{
    if (_scaffold)
        _scaffold->addKeyword(keyword);
}

void LogsView::showState()
{
    const LogsState &state = _state.state();
    const QList<LogPtr> shown = state.list();
    const QPointer<LogsView> self(this);
    const std::function<void(const QString &)> onKeyword = [self](const QString &keyword) {
        if (self)
            self->addKeyword(keyword);
    };
    _list->setRows(logs::keysOf(shown), [shown, onKeyword](qsizetype row) {
        return logs::recordContent(shown[row], onKeyword);
    });
    _switcher->setState(logspage::switcherState(state));
    _toEnd->setFollowing(state.autoScrollToEnd);
}

void LogsView::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    if (_openedAtEnd)
        return;
    _openedAtEnd = true;
    // The feed is read once the page is in its window, where the state
    // container is: a sheet makes its pages before it places them.
    startFeed();
    // Opens at the newest line: the end once the rows are laid out.
    const QPointer<LogsView> self(this);
    ui::FrameTicker::of(this).addPostFrameCallback(
        [self] {
            if (!self || !self->_controller || self->_controller->positions().size() != 1)
                return;
            ui::ScrubbableScrollPosition *position = self->_controller->positions().front();
            position->jumpTo(position->metrics().maxScrollExtent);
        },
        this);
}
