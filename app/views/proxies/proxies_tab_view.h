#pragma once

// The proxies page's body in the tab layout: below the app bar, a row of
// tabs, one per proxy group, and the groups' pages of cards under it.
//
// - The tab shown follows the current profile's stored group: the tab
//   controller is made again only when the tab names change element by
//   element, opening on the stored tab (the first when it is gone), and
//   every tab it moves to is stored after the frame, never after the view
//   has ended.
// - Each group's grid keeps its offset per profile in the page storage.
// - Tabs that do not fit fade out under a More button that opens the group
//   picker.
// - With no groups the empty state shows: "No matching results" while the
//   search has terms, else "No Proxies yet".
//
//   auto *tabs = makeScreen<ProxiesTabView>(page);
//   testButton->onPressed([tabs] { cells::spawn(tabs->delayTestCurrentGroup(), "test group"); });

#include "app/models/group.h"
#include "app/shell/screen.h"
#include "app/views/shared/proxies/proxies_tab_content.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class GroupPicker;
class NullStatusSwitcher;
class ProxyGroupView;
class ProxyTabPages;
class ScrollableTabBar;
class TabController;

class ProxiesTabView : public Screen
{
public:
    explicit ProxiesTabView(QWidget *parent = nullptr);
    ~ProxiesTabView() override;

    // The group of the tab shown; none without tabs.
    [[nodiscard]] std::optional<Group> currentGroup() const;
    // Tests the proxies of the shown group that match the search.
    QCoro::Task<> delayTestCurrentGroup();
    // Scrolls the shown group's grid over 300 ms until its selected proxy's
    // row rests 16 px below the page's top; nothing when that proxy is not
    // in the (filtered) group. Answers whether a scroll started.
    bool scrollToGroupSelected();
    // The group picker in a sheet (the More button).
    void showGroupPicker();
    // A name picked in the group picker: shown and stored when it is still
    // a tab, else nothing. Answers whether it was.
    bool pickGroup(const QString &name);

    [[nodiscard]] const ProxiesTabContent &content() const { return _content; }
    [[nodiscard]] TabController *tabController() const { return _tabs; }
    [[nodiscard]] ScrollableTabBar *tabBar() const { return _bar; }
    [[nodiscard]] ProxyTabPages *pages() const { return _pages; }
    // The live page of the shown tab.
    [[nodiscard]] ProxyGroupView *page() const;
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    // The column count of the pages' last layout.
    [[nodiscard]] int columns() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The tab names or the stored tab may have changed: the controller is
    // made again when the names did, the open picker follows.
    void tabsChanged();
    void updateTabController(int length, int index);
    void tabChanged(int index);
    void setContent(ProxiesTabContent content);
    void refresh();
    void refreshBar();

    ProxiesTabContent _content;
    std::optional<QList<QString>> _names;
    TabController *_tabs = nullptr;
    ScrollableTabBar *_bar;
    ProxyTabPages *_pages;
    NullStatusSwitcher *_switcher;
    // The open group picker, fed from the controller state.
    QPointer<GroupPicker> _picker;
};
