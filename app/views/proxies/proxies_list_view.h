#pragma once

// The proxies page's body in the list layout: every group in one painted
// list, each a header card pinned over its block while its cards scroll
// under it, its cards below it only while it is expanded.
//
// - The rows: a spacer pinned at the top (the app bar's inset and 8), per
//   group its header row and, when expanded, its rows of cards 18 px in from
//   the sides, then the bottom inset and 16. Every size is computed from the
//   line heights, so the group starts are known without measuring.
// - A tap on a header (or its expand button) toggles the group: the list
//   first jumps so that the header stays in view, then the new set of open
//   groups is stored in the current profile. The cards of a newly expanded
//   group slide in one after another for the 460 ms that follow.
// - "Scroll to selected" brings the group's selected row to rest just below
//   its pinned header; "Delay test" tests the group's proxies that match the
//   search.
// - The offset is kept in the page storage under "proxies_list".
// - With no groups the empty state shows: "No matching results" while the
//   search has terms, else "No Proxies yet".
//
//   auto *list = makeScreen<ProxiesListView>(page);

#include "app/shell/screen.h"
#include "app/views/shared/proxies/proxies_list_content.h"
#include "app/views/proxies/proxy_group_header.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class NullStatusSwitcher;
class ProxyGrid;
class ScrollController;

namespace ui {
class Spring;
class Ticker;
} // namespace ui

class PinnedStrip;

namespace proxieslistview {
class GroupIcons;
} // namespace proxieslistview

class ProxiesListView : public Screen
{
public:
    // Where the list's offset is kept.
    static inline const QString kStorageKey = QStringLiteral("proxies_list");

    explicit ProxiesListView(QWidget *parent = nullptr);
    ~ProxiesListView() override;

    [[nodiscard]] const ProxiesListContent &content() const { return _content; }
    // The painted list.
    [[nodiscard]] ProxyGrid *list() const { return _grid; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] ScrollController *controller() const { return _controller.get(); }
    // Of the last layout.
    [[nodiscard]] int columns() const { return _columns; }
    [[nodiscard]] const GroupOffsets &groupOffsets() const { return _offsets; }
    // The height below the top spacer.
    [[nodiscard]] double viewportHeight() const { return _viewport; }
    // The top spacer: where the headers stay pinned.
    [[nodiscard]] double topSpacer() const { return _top; }

    // What the header of the group `name` shows now; none without the group.
    [[nodiscard]] std::optional<ProxyGroupHeaderContent> headerOf(const QString &name) const;
    // The header row of the group `name` in the list; -1 without one.
    [[nodiscard]] int headerRowOf(const QString &name) const;
    // The chevron's turn of the group's header now.
    [[nodiscard]] double turnsOf(const QString &name) const;
    // The press swell of the group's expand button now.
    [[nodiscard]] double expandLiftOf(const QString &name) const;

    // A tap on the group's header: keeps it in view, then stores the new set
    // of open groups and starts or ends the entrance.
    void handleChange(const QString &name);
    // Scrolls over 300 ms until the row of the group's selected proxy rests
    // below its pinned header; nothing when the group or the proxy is not
    // shown. Answers whether a scroll started.
    bool scrollToGroupSelected(const QString &name);
    // Tests the group's proxies that match the search.
    void delayTestGroup(const QString &name);
    // The group's start as the scroll targets use it: 0 while the list has
    // no scroll position or no scroll range.
    [[nodiscard]] double groupOffset(const QString &name) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void lookChanged() override;

private:
    struct Turn
    {
        double from = 0;
        double to = 0;
        std::chrono::microseconds start{0};
    };

    void setContent(ProxiesListContent content);
    void setLive(ProxiesListLive live);
    void refresh();
    void autoScrollToGroup(const QString &name);
    void startEnterAnimated(const QString &name);
    void stopEnterAnimated();
    void updateTicking();
    void tick();
    void repaintHeaders();
    [[nodiscard]] ProxyGroupHeaderContent headerContent(int group) const;
    [[nodiscard]] ProxyGroupHeaderPaint headerPaint(int group, int hovered, int pressed, int focused) const;

    ProxiesListContent _content;
    bool _hasContent = false;
    ProxiesListLive _live;
    QHash<QString, Turn> _turns;
    std::unique_ptr<ScrollController> _controller;
    NullStatusSwitcher *_switcher = nullptr;
    ProxyGrid *_grid = nullptr;
    PinnedStrip *_spacer = nullptr;
    std::unique_ptr<proxieslistview::GroupIcons> _icons;
    GroupOffsets _offsets;
    int _columns = 2;
    double _viewport = 0;
    double _top = 8;
    int _enterGeneration = 0;
    std::unique_ptr<ui::Ticker> _ticker;
    std::chrono::microseconds _spinStart{0};
    // The expand button under a press (one at a time) and its swell.
    QString _pressedGroup;
    ui::Spring *_lift = nullptr;
};
