#pragma once

// The log lines of the program and the core (the 5,000 of logsProvider),
// oldest first, filtered by level keywords and the search. The feed, its
// 300 ms throttle, the route hold and following the end are the LiveFeed's
// (app/shell/live_feed.h). A drag of the scroll bar's thumb shows the time
// of the line at that place. The bar's one action exports the whole list.

#include "app/widgets/scaffold/icon_button_content.h"
#include "app/models/live_lists.h"
#include "app/shell/live_feed.h"
#include "app/shell/screen.h"
#include "app/views/logs/logs_content.h"

#include <QString>

#include <memory>

class CommonScaffold;
class FloatingScrollbar;
class NullStatusSwitcher;
class RecordList;
class ScrollController;

class LogsView : public Screen
{
public:
    explicit LogsView(QWidget *parent = nullptr, ScrollController *controller = nullptr);
    ~LogsView() override;

    [[nodiscard]] const LogListController &listState() const { return _state; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] RecordList *list() const { return _list; }
    [[nodiscard]] FloatingScrollbar *scrollbar() const { return _feed.scrollbar(); }
    [[nodiscard]] ScrollController *scrollController() const { return _feed.controller(); }
    // The bar's actions: "Export logs".
    [[nodiscard]] const QList<IconButtonData> &barActions() const { return _barActions; }

private:
    void showState();
    void addKeyword(const QString &keyword);

    LogListController _state;
    // The feed as last taken in.
    LogsContent _content;
    LiveFeed _feed;
    QList<IconButtonData> _barActions;
    // The frame's content, its texts set again after a language switch.
    CommonScaffoldContent _frame;
    RecordList *_list = nullptr;
    NullStatusSwitcher *_switcher = nullptr;
    CommonScaffold *_scaffold = nullptr;
};
