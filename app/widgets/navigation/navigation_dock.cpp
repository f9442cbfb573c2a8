#include "app/widgets/navigation/navigation_dock.h"

#include "app/widgets/navigation/dock_geometry.h"
#include "platform/ui/look.h"
#include "platform/ui/scopes.h"

double NavigationDock::heightOf(QWidget *at)
{
    return dock::heightOf(ui::LookScope::of(at)->textScale());
}

double NavigationDock::insetOf(QWidget *at)
{
    return dock::insetOf(ui::LookScope::of(at)->textScale(), ui::SafeAreaScope::of(at).bottom());
}

bool NavigationDock::isDocked(QWidget *at)
{
    return DockedMarker::dependOn(at) != nullptr;
}
