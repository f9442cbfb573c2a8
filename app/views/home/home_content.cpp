/*
 * Gathers the state the home page depends on into one comparable value and derives from it what to
 * show. homeContent reads its cells through ref.watch, and the helpers then work on the resulting
 * value or its items. The dock and the bottom bar both need the mobile mode and take opposite
 * sides of the floating bar setting, so they are never shown together.
 */
#include "app/views/home/home_content.h"

#include "app/enum/enum_labels.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/navigation_state.h"

HomeContent homeContent(cells::Ref &ref)
{
    const ViewSize size = ref.watch(viewSizeProvider);
    HomeContent content;
    // Both sides must be positive: 0 × 600 still counts as empty.
    content.empty = !(size.width > 0 && size.height > 0);
    const NavigationState state = ref.watch(navigationStateProvider);
    content.viewMode = state.viewMode;
    content.items = state.navigationItems;
    // A negative index becomes 0, so -1 selects the first item.
    content.currentIndex = int(std::max<qint64>(0, state.currentIndex));
    content.shown = state.pageLabel;
    content.floatingBar = ref.watch(appSettingProvider.select(&AppSettingProps::floatingNavigationBar));
    content.tabAnimation = ref.watch(appSettingProvider.select(&AppSettingProps::tabAnimation));
    content.sidebarExpanded = ref.watch(appSettingProvider.select(&AppSettingProps::sidebarExpanded));
    content.windowBlur = ref.watch(windowBlurProvider);
    // Only whether a profile exists enters the value, so going from one profile to two leaves the
    // content equal.
    content.hasProfile =
        ref.watch(profilesProvider.select([](const QList<Profile> &profiles) { return !profiles.isEmpty(); }));
    content.version = ref.watch(versionProvider);
    const std::optional<QLocale> locale = ref.watch(loadedLocaleProvider);
    // The name takes part in the equality, so contents that differ only in language compare
    // unequal; it is empty while no locale is loaded.
    content.loadedLocale = locale ? locale->name() : QString();
    return content;
}

namespace homecontent {

// Each item's glyph and label text, as a destination of type D.
template <class D>
QList<D> destinationsOf(const QList<NavigationItem> &items)
{
    // D must be an aggregate that declares glyph before label, as the designated initialisers
    // below require.
    QList<D> list;
    for (const NavigationItem &item : items)
        list.append(D{.glyph = item.glyph, .label = label(item.label)});
    return list;
}

QList<SidebarDestination> sidebarDestinationsOf(const QList<NavigationItem> &items)
{
    return destinationsOf<SidebarDestination>(items);
}

NavigationDockDestinations dockDestinationsOf(const QList<NavigationItem> &items)
{
    return destinationsOf<NavigationDockDestination>(items);
}

QList<PageLabel> labelsOf(const QList<NavigationItem> &items)
{
    QList<PageLabel> labels;
    for (const NavigationItem &item : items)
        labels.append(item.label);
    return labels;
}

bool sidebarExpanded(const HomeContent &content)
{
    // Other modes give false even while the setting is on.
    return content.viewMode == ViewMode::desktop && content.sidebarExpanded;
}

bool dockShown(const HomeContent &content)
{
    return content.mobile() && content.floatingBar;
}

bool bottomBarShown(const HomeContent &content)
{
    return content.mobile() && !content.floatingBar;
}

bool dockShowsStartButton(const HomeContent &content)
{
    // Leaving the dashboard or the mobile layout drops the button even while a profile exists.
    return dockShown(content) && content.hasProfile && content.shown == PageLabel::dashboard;
}

QSizeF windowClearance(const HomeContent &content)
{
    return content.version > 10 ? QSizeF(78, 32) : QSizeF(0, 0);
}

} // namespace homecontent
