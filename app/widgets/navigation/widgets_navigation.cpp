#include "app/widgets/navigation/widgets_navigation.h"

#include "app/widgets/navigation/page_routes.h"

namespace BaseNavigator {

std::unique_ptr<ui::Route> routeOf(const QWidget *context, QWidget *page)
{
    // Owned at once, so that a layout source that throws does not leak it.
    std::unique_ptr<QWidget> owned(page);
    if (ui::isMobileView(context))
        return std::make_unique<CommonRoute>(owned.release());
    return std::make_unique<CommonDesktopRoute>(owned.release());
}

} // namespace BaseNavigator
