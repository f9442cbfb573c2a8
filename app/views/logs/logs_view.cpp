/*
 * Joins the feed, the filter state and the record list. The feed reads log content from the cells
 * and works on `_state`; each change that state signals runs `showState`, which hands the filtered
 * lines, the empty-page state and the following flag to the widgets. A tap on a level label goes
 * the other way, as a keyword to the scaffold.
 */
#include "app/views/logs/logs_view.h"

#include "app/icons/profile_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/actions/logs_action.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/record_list.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/floating_scroll_bar.h"
#include "platform/cells/cells.h"

#include <QPointer>
#include <QVBoxLayout>

namespace logspage {

NullStatusSwitcherState switcherState(const LogsState &state)
{
    // The feed has no loading phase here, so an empty list is told apart only by whether a search
    // is on.
    return {.loading = false, .isEmpty = state.list().isEmpty(), .isSearching = state.isSearching()};
}

} // namespace logspage

// `_feed` is handed `_state` and its callbacks fill `_content`, so both must stay declared before
// it: members are built in that order and destroyed in reverse.
LogsView::LogsView(QWidget *parent, ScrollController *controller)
    : Screen(parent)
    , _feed(
          this, controller, {FunctionTag::logs, QStringLiteral("LogsView")}, _state,
          [this](cells::Ref &ref) {
              // The version answered here and the list handed out by the next callback come from
              // the same `_content`, so they belong together.
              _content = logsContent(ref);
              return _content.version;
          },
          [this] { return _content.logs; })
{
    const QPointer<LogsView> self(this);
    _list = new RecordList(_feed.controller(), _feed.physics());
    // Log lines take no tap; their texts are selected and copied.
    _list->setTextSelectable(true);
    _feed.follow(_list, _list->list(), [this](double fraction) { return logs::hintAt(_state.state().list(), fraction); });
    _switcher = new NullStatusSwitcher(new NullStatus(logs::pageTexts(currentAppLocalizations()).empty), _list,
                                       logspage::switcherState(_state.state()), false, this);

    _barActions = {IconButtonData{.glyph = profileglyphs::exportFile(),
                                  .onPressed = Callback<void()>([self] {
                                      if (self)
                                          cells::spawn(self->action(logsActionProvider)->exportLogs(),
                                                       QStringLiteral("LogsView.exportLogs"));
                                  })}};
    _frame = liveListFrameContent([] { return logs::pageTexts(currentAppLocalizations()).title; }, &_state);
    _scaffold = new CommonScaffold(this, _switcher, _frame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);
    // The page's texts in the language of the look, again after a switch.
    onTexts([this] {
        const LogsPageTexts page = logs::pageTexts(currentAppLocalizations());
        _switcher->nullStatus()->setContent(page.empty);
        // `_frame` holds its own copy of the actions, so the tooltip is set first, then the list
        // copied, then the frame handed over. `front()` relies on the export action put in above.
        _barActions.front().tooltip = page.exportTooltip;
        _frame.barActions = _barActions;
        _scaffold->setContent(_frame);
    });

    // The signal tells only of later changes; the direct call shows the state as it is now.
    connect(&_state, &LiveListSignals::changed, this, [this] { showState(); });
    showState();
}

LogsView::~LogsView() = default;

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
    // The builder keeps its own `shown`, the list the keys were made from, so an index still meets
    // its line after the state has moved on.
    _list->setRows(logs::keysOf(shown), [shown, onKeyword](qsizetype row) {
        return logs::recordContent(shown[row], onKeyword);
    });
    _switcher->setState(logspage::switcherState(state));
    _feed.setFollowing(state.autoScrollToEnd);
}
