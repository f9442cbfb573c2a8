#pragma once

// The feed of a live list page (the logs, the DNS queries, the recent
// requests, the live connections), in one place:
// - the page reads the feed in a watching part that takes in only the
//   feed's version; the first reading fills the list at once, every later
//   version asks the page's own 300 ms throttle (trailing, one window per
//   page instance, so two live pages of a kind never drop each other's
//   refreshes), or, for a polled list whose cell keeps its own rhythm,
//   refreshes at once;
// - a refresh copies the feed as last read into the page's list state,
//   held back while a page transition runs and applied once after it;
//   while another page of the shell is the active one nothing is copied,
//   and one refresh catches up when the page is active again;
// - following the end: the physics that keep the end in view while the
//   list follows, the box that turns following off when the user scrolls
//   away and on (with the whole current feed) back at the end, and the
//   floating scroll bar whose thumb shows a label;
// - the scroll controller: the opener's (a sheet's) or one of its own,
//   released with the page; a list that grows at its end opens there
//   after its first layout.
//
//   LogsView::LogsView(QWidget *parent, ScrollController *controller)
//       : Screen(parent)
//       , _feed(this, controller, {FunctionTag::logs, "LogsView"}, _state,
//               [this](cells::Ref &ref) { _content = logsContent(ref); return _content.version; },
//               [this] { return _content.logs; })
//   {
//       _list = new RecordList(_feed.controller(), _feed.physics());
//       _feed.follow(_list, _list->list(), [this](double f) { return logs::hintAt(…, f); });
//   }

#include "app/enum/key_enums.h"
#include "app/models/live_lists.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/floating_scroll_bar.h"
#include "platform/ui/route/route_motion.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PaintedList;
class Screen;
class ScrollController;
class ScrollToEndBox;

namespace cells {
class Ref;
} // namespace cells

namespace ui {
class FollowEndScrollPhysics;
} // namespace ui

// How a live list page's list behaves beyond the feed.
struct LiveFeedForm
{
    // The list opens at its end.
    bool opensAtEnd = true;
};

class LiveFeed final : public QObject
{
public:
    static constexpr std::chrono::milliseconds kRefreshPeriod{300};

    // The throttle key: the tag, with `name` and the instance's serial as
    // its detail. No tag: a polled list, whose cell keeps its own rhythm;
    // each reading is shown when it comes.
    struct Key
    {
        std::optional<FunctionTag> tag;
        QString name;
    };

    // `read` runs in the page's watching part: it takes the feed in and
    // answers its version. `current` gives the items last taken in.
    template <class State, class Current>
    LiveFeed(Screen *page, ScrollController *controller, Key key, LiveListController<State> &state,
             std::function<qint64(cells::Ref &)> read, Current current, LiveFeedForm form = {})
        : LiveFeed(page, controller, std::move(key), std::move(read),
                   Hooks{.apply = [&state, current] { state.setItems(current()); },
                         .following = [&state] { return state.state().autoScrollToEnd; },
                         .leaveEnd = [&state] { state.setAutoScrollToEnd(); },
                         .reachEnd = [&state, current] { state.resumeAutoScrollToEnd(current()); }},
                   form)
    {
    }
    ~LiveFeed() override;

    [[nodiscard]] ScrollController *controller() const { return _controller; }
    [[nodiscard]] std::shared_ptr<ui::FollowEndScrollPhysics> physics() const { return _physics; }
    // Whether the list follows its end now.
    [[nodiscard]] bool following() const { return _hooks.following(); }

    // Wires following to the page's list: `list` keeps its end in view while
    // following (a RecordList or a TrackerInfoList), `painted` is its
    // painted list, `label` the scroll bar thumb's label.
    template <class List>
    void follow(List *list, PaintedList *painted, FloatingScrollbar::LabelBuilder label)
    {
        list->keepAtEndWhile(_hooks.following);
        followPainted(painted, std::move(label));
    }
    [[nodiscard]] FloatingScrollbar *scrollbar() const { return _scrollbar; }
    // The list state's following changed: the box follows it.
    void setFollowing(bool following);

    // Asks for a refresh at the end of this page's 300 ms window (at once
    // without a throttle tag).
    void requestRefresh();
    // How many refreshes reached the list state.
    [[nodiscard]] int refreshCount() const { return _refreshes; }
    // Holds refreshes while the page's route moves.
    [[nodiscard]] const ui::RouteMotionHold &routeHold() const { return _hold; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Hooks
    {
        std::function<void()> apply;
        std::function<bool()> following;
        std::function<void()> leaveEnd;
        std::function<void()> reachEnd;
    };

    LiveFeed(Screen *page, ScrollController *controller, Key key, std::function<qint64(cells::Ref &)> read,
             Hooks hooks, LiveFeedForm form);
    void followPainted(PaintedList *painted, FloatingScrollbar::LabelBuilder label);
    // The page's first show: reads the feed and opens at the end.
    void start();
    void refresh();
    void setActive(bool active);

    Screen *_page;
    std::unique_ptr<ScrollController> _ownController;
    ScrollController *_controller;
    std::optional<FunctionTag> _tag;
    // The throttle key's detail: one window per page.
    QString _throttleDetail;
    std::function<qint64(cells::Ref &)> _read;
    Hooks _hooks;
    LiveFeedForm _form;
    std::shared_ptr<ui::FollowEndScrollPhysics> _physics;
    ScrollToEndBox *_toEnd = nullptr;
    FloatingScrollbar *_scrollbar = nullptr;
    qint64 _version = -1;
    bool _started = false;
    bool _listening = false;
    bool _active = true;
    // A refresh came while the page was not active.
    bool _behind = false;
    int _refreshes = 0;
    ui::RouteMotionHold _hold;
};

// The frame of a live list page: the title (read again in a new language),
// the search field and the keyword chips that filter `state`, and the bar's
// actions.
template <class State>
[[nodiscard]] CommonScaffoldContent liveListFrameContent(std::function<QString()> title,
                                                         LiveListController<State> *state,
                                                         QList<IconButtonData> barActions = {})
{
    const QPointer<LiveListController<State>> held(state);
    AppBarSearchState search;
    search.onSearch = Callback<void(const QString &)>([held](const QString &query) {
        if (held)
            held->search(query);
    });
    return {.titleOf = std::move(title),
            .barActions = std::move(barActions),
            .searchState = search,
            .onKeywordsUpdate =
                [held](const QStringList &keywords) {
                    if (held)
                        held->updateKeywords(keywords);
                }};
}
