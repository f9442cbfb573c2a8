#pragma once

// Which route a page opens in: every full page goes through BaseNavigator,
// which picks CommonRoute in the narrow layout and CommonDesktopRoute in
// the wider ones.

#include "platform/ui/route/ui_navigation.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class QWidget;

namespace BaseNavigator {

// CommonRoute in the narrow layout, else CommonDesktopRoute; either opens
// `page`.
[[nodiscard]] std::unique_ptr<ui::Route> routeOf(const QWidget *context, QWidget *page);

// Pushes `page` on the navigator nearest to `context` (std::logic_error
// without one); gives the value the page is popped with.
template <class T>
QCoro::Task<std::optional<T>> push(QWidget *context, QWidget *page)
{
    auto route = routeOf(context, page);
    return ui::navigatorOf(context).push<T>(std::move(route));
}

// The same, replacing the current page (which completes with nothing).
template <class T>
QCoro::Task<std::optional<T>> pushReplacement(QWidget *context, QWidget *page)
{
    auto route = routeOf(context, page);
    return ui::navigatorOf(context).pushReplacement<T>(std::move(route));
}

} // namespace BaseNavigator
