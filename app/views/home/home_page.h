#pragma once

// The home page: the sidebar of pages beside the page strip on laptop and
// desktop layouts, the floating dock (or the bottom bar) over or under it
// on the narrow one. It follows the current page cell: at once on wide
// layouts, with one slide or fade on the narrow one. On wide layouts every
// page has a navigator of its own ("<label>_navigator"), so sub-pages open
// beside the sidebar; on the narrow one they cover the window. The sub-pages
// of the page on screen stay open when the layout changes and move to where
// the new layout opens them. Back closes a sub-page, else hides or quits.

#include "app/views/home/home_content.h"
#include "app/shell/screen.h"
#include "app/widgets/buttons/start_button_content.h"

#include <QMarginsF>
#include <QPointer>

#include <map>

class AnimatedVisibility;
class HomeBackScopeContainer;
class HomeBottomBar;
class HomePageView;
class NavigationDock;
class NavigationSidebar;
class StartButton;

namespace ui {
class BottomInsetScope;
class Navigator;
class Route;
class DockedPageScope;
class SafeAreaScope;
} // namespace ui

namespace homepage {
class SidebarBackdrop;
} // namespace homepage

class HomePage : public Screen
{
public:
    explicit HomePage(QWidget *parent = nullptr);
    ~HomePage() override;

    [[nodiscard]] const HomeContent &content() const { return _content; }
    // The view a label's builder made, while it is alive.
    [[nodiscard]] QWidget *viewOf(PageLabel label) const;

    [[nodiscard]] NavigationSidebar *sidebar() const { return _sidebar; }
    [[nodiscard]] AnimatedVisibility *sidebarVisibility() const { return _sidebarBox; }
    [[nodiscard]] NavigationDock *dock() const { return _dock; }
    [[nodiscard]] HomeBottomBar *bottomBar() const { return _bar; }
    [[nodiscard]] HomePageView *strip() const { return _strip; }
    [[nodiscard]] QWidget *pageArea() const { return _pageArea; }
    [[nodiscard]] HomeBackScopeContainer *backScope() const { return _back; }
    // The start button in the dock's trailing slot, or null.
    [[nodiscard]] StartButton *dockStartButton() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply(const HomeContent &content);
    void rebuildPages(const HomeContent &content);
    void handleToPage(PageLabel label);
    void handleSidebarToPage(int index);
    void layoutShell();
    void layoutRow();
    // The docked flag every built page reads.
    void setDocked(bool docked);
    void refreshSafeArea();
    [[nodiscard]] QWidget *wrapPage(const NavigationItem &item, bool wide, bool docked);
    // Before the narrow layout's pages are built: the pages opened from the
    // page of `label` go over the whole window.
    void movePagesOver(PageLabel label);
    // After the wide layout's pages are built: the pages over the window go
    // beside the sidebar, onto the page of `label`.
    void movePagesBeside(PageLabel label);
    // The navigator of the page of `label` when it has one of its own (not
    // the one `home`, this page's route, lies on).
    [[nodiscard]] ui::Navigator *ownNavigatorOf(PageLabel label, const ui::Route *home) const;

    HomeContent _content;
    QList<PageLabel> _labels;
    bool _pagesWide = false;
    bool _pagesDocked = false;
    bool _built = false;
    QWidget *_root;
    homepage::SidebarBackdrop *_backdrop;
    AnimatedVisibility *_sidebarBox;
    NavigationSidebar *_sidebar;
    QWidget *_pageArea;
    QWidget *_stack;
    HomePageView *_strip;
    NavigationDock *_dock;
    AnimatedVisibility *_barBox;
    HomeBottomBar *_bar;
    HomeBackScopeContainer *_back;
    QPointer<StartButton> _dockStart;
    StartButtonContent _startContent;
    std::map<PageLabel, QPointer<QWidget>> _views;
    std::map<PageLabel, QPointer<ui::DockedPageScope>> _docked;
    ui::BottomInsetScope *_inset;
    QMarginsF _safeArea;
    ui::SafeAreaScope *_sidebarSafe;
    ui::SafeAreaScope *_pageSafe;
    ui::SafeAreaScope *_dockSafe;
    ui::SafeAreaScope *_barSafe;
};
