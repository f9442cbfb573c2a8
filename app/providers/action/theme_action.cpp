/*
 * Defines the theme commands, which only report their names through actionNotBuilt, and the
 * provider.
 */
#include "app/providers/action/theme_action.h"

#include "app/providers/action/action_stub.h"
#include "app/models/app_state.h"

// The action keeps a reference to this container, which must outlive it.
const cells::Provider<std::shared_ptr<ThemeAction>> themeActionProvider{
    "themeActionProvider", [](cells::Ref &ref) { return std::make_shared<ThemeAction>(ref.container()); }, cells::Lifetime::keepAlive};

void ThemeAction::updateBrightness()
{
    actionNotBuilt("ThemeAction::updateBrightness");
}

void ThemeAction::updateViewSize(const ViewSize &)
{
    actionNotBuilt("ThemeAction::updateViewSize");
}
