/*
 * Turns the home page's requests into writes on the container's cells and keeps no state of its
 * own, so a page sees a change by reading the cell.
 */
#include "app/actions/shell_action.h"

#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

#include <algorithm>

const cells::Provider<std::shared_ptr<ShellAction>> shellActionProvider{
    "shellActionProvider", [](cells::Ref &ref) { return std::make_shared<ShellAction>(ref.container()); },
    cells::Lifetime::keepAlive};

void ShellAction::showPage(PageLabel label)
{
    _container.notifier(currentPageLabelProvider).setValue(label);
}

void ShellAction::setPageAreaWidth(double pageWidth)
{
    const double side = _container.read(viewSizeProvider).width - pageWidth;
    // A 900 wide page area in a 1200 wide view leaves 300; one wider than the view gives 0.
    _container.notifier(sideWidthProvider).setValue(std::max(0.0, side));
}

void ShellAction::toggleSidebar()
{
    _container.notifier(appSettingProvider).update([](AppSettingProps props) {
        props.sidebarExpanded = !props.sidebarExpanded;
        return props;
    });
}
