/*
 * Finds the navigator a new sheet opens on and ties a sheet's entrance to the cover of the route
 * below it. When that route changes, the mixin first lets go of the old cover and then points the
 * new route's proxy at the sheet's animation. Pages read the proxy through `sheetCoverOf`.
 */
#include "app/widgets/sheets/sheet_navigator.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/route/route.h"

namespace {

constexpr const char *kCoverName = "sheetCover";

} // namespace

ui::Navigator &sheetNavigatorOf(const QWidget *context)
{
    ui::Navigator *navigator = &ui::navigatorOf(context);
    while (navigator->isSheetPagesNavigator()) {
        ui::Navigator *outer = ui::Navigator::of(navigator);
        // With no navigator further out, the sheet's own one is the answer.
        if (!outer)
            break;
        navigator = outer;
    }
    return *navigator;
}

bool isSheetPage(const QWidget *context)
{
    const ui::Navigator *navigator = ui::Navigator::of(context);
    return navigator && navigator->isSheetPagesNavigator();
}

ui::Animation &sheetCoverOf(const QWidget *context)
{
    const auto chain = ui::arrivalRoutes(context);
    if (chain.empty())
        return ui::alwaysDismissed();
    return SheetCoverRouteMixin::coverOf(chain.back());
}

ui::ProxyAnimation &SheetCoverRouteMixin::coverOf(ui::Route *route)
{
    // The proxy is found again by name among the route's direct children, so readers and the
    // covering sheet share one.
    if (auto *cover = route->findChild<ui::ProxyAnimation *>(kCoverName, Qt::FindDirectChildrenOnly))
        return *cover;
    auto *cover = new ui::ProxyAnimation(route);
    cover->setObjectName(kCoverName);
    return *cover;
}

void SheetCoverRouteMixin::didChangePrevious(ui::Route *previous)
{
    uncover();
    if (!previous)
        return;
    ui::ProxyAnimation &cover = coverOf(previous);
    cover.setSource(_route->animation());
    _cover = &cover;
}

void SheetCoverRouteMixin::uncover()
{
    // Another sheet may have taken the proxy over since; its source then stays.
    if (_cover && _cover->source() == _route->animation())
        _cover->setSource(nullptr);
    _cover = nullptr;
}
