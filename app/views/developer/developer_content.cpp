#include "app/views/developer/developer_content.h"

#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

DeveloperContent developerContent(cells::Ref &ref)
{
    return {.developerMode = ref.watch(appSettingProvider.select([](const AppSettingProps &p) { return p.developerMode; }))};
}
