#include "app/providers/action/settings_action.h"

#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

const cells::Provider<std::shared_ptr<SettingsAction>> settingsActionProvider{
    "settingsActionProvider", [](cells::Ref &ref) { return std::make_shared<SettingsAction>(ref.container()); },
    cells::Lifetime::keepAlive};
