/*
 * Watches the stored style through the caller's `ref` and derives from its type whether icon
 * styles are offered.
 */
#include "app/views/proxies/proxies_setting_content.h"

#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

ProxiesSettingContent proxiesSettingContent(cells::Ref &ref)
{
    const ProxiesStyleProps style = ref.watch(proxiesStyleSettingProvider);
    return {.style = style, .showsIconStyle = style.type == ProxiesType::list};
}
