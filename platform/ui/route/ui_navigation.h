#pragma once

// Navigation helpers: whether a page and the sheets around it have finished
// arriving, and the lookups a page makes on its own position.

#include "platform/ui/route/navigator.h"

#include <QCoroTask>

#include <any>
#include <functional>
#include <vector>

class QWidget;

namespace ui {

// Views up to this wide use the narrow layout.
inline constexpr double kNarrowLayoutMaxWidth = 600;

// The narrow layout test of a position: the view size of the window above
// (ViewSizeScope), else the installed source; asking with neither is a
// programming error and throws std::logic_error.
void setMobileViewSource(std::function<bool(const QWidget *context)> source);
[[nodiscard]] bool isMobileView(const QWidget *context);

// The nearest sheet above is a bottom sheet.
[[nodiscard]] bool isInBottomSheet(QWidget *context);

// Closes the page or sheet of `context`: through the sheet's result-pop
// handler when the nearest sheet has one, else by popping the nearest
// navigator with `result`.
void safeNestedPop(QWidget *context, std::any result = {});

// The route of `context`, then outwards each route that hosts the sheet
// page navigator the previous one lies in; empty outside any route.
[[nodiscard]] std::vector<Route *> arrivalRoutes(const QWidget *context);

// Completes once every route of the arrival chain, in order, is on stage
// and its transition is at rest. Never fails: a route that is removed while
// it waits ends the wait.
[[nodiscard]] QCoro::Task<> whenRouteSettled(QWidget *context);

// True while any route of the arrival chain is off stage or moving.
[[nodiscard]] bool isRouteArriving(const QWidget *context);

// The navigator nearest to `context`; std::logic_error without one.
[[nodiscard]] Navigator &navigatorOf(const QWidget *context);

} // namespace ui
