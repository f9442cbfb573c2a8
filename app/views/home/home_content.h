#pragma once

// What the home page shows, from the cells: the layout, the pages and the
// one shown, the navigation settings, and whether the dock carries the
// start button; and the destinations of the sidebar, dock and bottom bar.

#include "app/enum/settings_enums.h"
#include "app/models/app_state.h"
#include "app/widgets/navigation/navigation_dock_destination.h"
#include "app/widgets/navigation/sidebar_pane.h"

#include "platform/cells/cells.h"

#include <QSizeF>

struct HomeContent
{
    // The view has no size yet: nothing is shown.
    bool empty = true;
    ViewMode viewMode = ViewMode::mobile;
    QList<NavigationItem> items;
    // The shown item; 0 when none carries the shown label.
    int currentIndex = 0;
    PageLabel shown = PageLabel::dashboard;
    bool floatingBar = true;
    TabAnimation tabAnimation = TabAnimation::slide;
    bool sidebarExpanded = true;
    bool windowBlur = false;
    bool hasProfile = false;
    qint64 version = 0;
    // The loaded language: the destinations' labels are read again once its
    // texts are in.
    QString loadedLocale;

    [[nodiscard]] bool mobile() const { return viewMode == ViewMode::mobile; }
    friend bool operator==(const HomeContent &, const HomeContent &) = default;
};

[[nodiscard]] HomeContent homeContent(cells::Ref &ref);

namespace homecontent {

[[nodiscard]] QList<SidebarDestination> sidebarDestinationsOf(const QList<NavigationItem> &items);
[[nodiscard]] NavigationDockDestinations dockDestinationsOf(const QList<NavigationItem> &items);
[[nodiscard]] QList<PageLabel> labelsOf(const QList<NavigationItem> &items);
// Expanded only in the desktop mode, as the setting says.
[[nodiscard]] bool sidebarExpanded(const HomeContent &content);
// The floating dock carries the start button on the dashboard while a
// profile exists.
[[nodiscard]] bool dockShowsStartButton(const HomeContent &content);
[[nodiscard]] bool dockShown(const HomeContent &content);
[[nodiscard]] bool bottomBarShown(const HomeContent &content);
// The window buttons' corner of a hidden title bar: 78 × 32 from system
// version 11 on, none below.
[[nodiscard]] QSizeF windowClearance(const HomeContent &content);

} // namespace homecontent
