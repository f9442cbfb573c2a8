#pragma once

// Navigators inside sheets and the cover a sheet casts on the page below.
//
// A sheet that holds pages of its own does so in a SheetPagesNavigator. New
// sheets are never pushed on one (`sheetNavigatorOf`), and a page inside one
// reads the cover of the route that hosts the whole sheet. The cover of a
// route is 0 while nothing covers it and follows the entrance of the sheet
// pushed directly above it (0 to 1 as the sheet slides in, back to 0 as it
// leaves). It is a ProxyAnimation owned by its route, so it ends with the
// route and never keeps one alive.

#include "platform/ui/route/navigator.h"

#include <QPointer>

namespace ui {
class Animation;
class ProxyAnimation;
class Route;
} // namespace ui

class SheetPagesNavigator final : public ui::Navigator
{
public:
    using Navigator::Navigator;
    [[nodiscard]] bool isSheetPagesNavigator() const override { return true; }
};

// The nearest navigator of `context` that is not inside a sheet: the one a
// new sheet opens on. std::logic_error without any navigator.
[[nodiscard]] ui::Navigator &sheetNavigatorOf(const QWidget *context);
// The nearest navigator is a sheet's own.
[[nodiscard]] bool isSheetPage(const QWidget *context);
// How far the page of `context` is covered by a sheet (0 to 1); the
// always-dismissed animation outside any route.
[[nodiscard]] ui::Animation &sheetCoverOf(const QWidget *context);

// What a sheet route adds to hand the cover of its previous route to its
// own animation and to give it back.
class SheetCoverRouteMixin final
{
public:
    explicit SheetCoverRouteMixin(ui::Route *route)
        : _route(route)
    {
    }

    // From the route's didChangePrevious, after its own handling.
    void didChangePrevious(ui::Route *previous);
    // From the route's dispose, before its own.
    void dispose() { uncover(); }

    // The cover of `route`, made on first use.
    [[nodiscard]] static ui::ProxyAnimation &coverOf(ui::Route *route);

private:
    void uncover();

    ui::Route *_route;
    QPointer<ui::ProxyAnimation> _cover;
};
