/*
 * Holds one process-wide flag and supplies it, with the page table, as container overrides;
 * installing these does not bind the flag to a container.
 */
#include "app/pages/navigation/installed_simple_mode.h"

#include "app/pages/navigation/pages_navigation.h"

void InstalledSimpleModeFlag::setOn(bool on)
{
    if (on == _on)
        return;
    // Stored before the invalidation, so that a recomputation reads the new value. The bound
    // container must outlive its binding.
    _on = on;
    if (_container)
        _container->invalidate(navigationItemsStateProvider);
}

const std::shared_ptr<InstalledSimpleModeFlag> &installedSimpleModeFlag()
{
    static const std::shared_ptr<InstalledSimpleModeFlag> flag = std::make_shared<InstalledSimpleModeFlag>();
    return flag;
}

QList<cells::Override> navigationOverrides()
{
    return {navigationTableProvider.overrideWithValue(std::shared_ptr<const PageTable>(navigation())),
            simpleModeFlagProvider.overrideWithValue(
                std::shared_ptr<const SimpleModeFlag>(installedSimpleModeFlag()))};
}
