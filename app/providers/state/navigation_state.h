#pragma once

// Which pages exist and which one shows: the page table filtered by the
// has-proxies flag, the logs setting and the simple mode, then by the view
// width; the page shown (the current one, or the first offered when the
// current one is not offered at this width); the dashboard's cards, the
// further tools of the tools page and the top offset of overlays.

#include "app/models/shell_state.h"

#include "platform/cells/cells.h"

#include <memory>

// The application's page table. The navigation of the widget layer
// implements it; start-up installs it with
// `navigationTableProvider.overrideWithValue(table)`.
class PageTable
{
public:
    virtual ~PageTable() = default;
    // The entries in table order.
    [[nodiscard]] virtual QList<NavigationItem> getItems(bool hasProxies, bool openLogs, bool simpleMode) const = 0;
};

// The account portal's simple mode, a process-wide flag kept in the
// preferences. `navigationItemsStateProvider` reads it when it computes;
// the flag's owner calls `container.invalidate(navigationItemsStateProvider)`
// whenever it changes. Start-up installs it with
// `simpleModeFlagProvider.overrideWithValue(flag)`.
class SimpleModeFlag
{
public:
    virtual ~SimpleModeFlag() = default;
    [[nodiscard]] virtual bool isOn() const = 0;
};

// None until start-up installs the table: no pages.
extern const cells::Provider<std::shared_ptr<const PageTable>> navigationTableProvider;
// None until start-up installs it: the flag's default, on.
extern const cells::Provider<std::shared_ptr<const SimpleModeFlag>> simpleModeFlagProvider;

// Whether the outbound mode shows any proxy group: none in direct mode,
// the groups not flagged hidden (a flag the core gave as false) in rule
// mode, every group in global mode.
extern const cells::Provider<bool> hasCurrentGroupsProvider;

// Every page of the application for the has-proxies flag (once initialised
// whether the outbound mode shows groups, before that whether any profile
// exists), `openLogs` and the simple mode.
extern const cells::Provider<NavigationItemsState> navigationItemsStateProvider;
// The pages of the layout of the view width: desktop above 600 (or when
// the width is not a number), mobile otherwise.
extern const cells::Provider<NavigationItemsState> currentNavigationItemsStateProvider;
// The current page label, or the first offered page when the current one is
// not offered at this width.
extern const cells::Provider<PageLabel> shownPageLabelProvider;
extern const cells::Provider<NavigationState> navigationStateProvider;
// The application settings' `dashboardWidgets`.
extern const cells::Provider<DashboardState> dashboardStateProvider;
// The further tools the tools page lists; changes only when that list does.
extern const cells::Provider<MoreToolsSelectorState> moreToolsSelectorStateProvider;
// Where overlays start, in logical pixels: 64, and 64 plus the window
// header (92) in the mobile view on an operating system above version 10,
// where the header strip sits above the page.
extern const cells::Provider<double> overlayTopOffsetProvider;

// `label` itself when `items` is empty or one of them carries it; else the
// label of the first item.
[[nodiscard]] PageLabel shownPageLabelOf(PageLabel label, const QList<NavigationItem> &items);
