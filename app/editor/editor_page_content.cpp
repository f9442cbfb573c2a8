/*
 * Gathers the editor's settings and the mobile flag through `ref.watch`, the result being a plain
 * value that callers can compare with `==`.
 */
#include "app/editor/editor_page_content.h"

#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"

#include "platform/cells/ref.h"

EditorPageContent editorPageContent(cells::Ref &ref)
{
    const AppSettingProps &settings = ref.watch(appSettingProvider);
    return {.fontSize = settings.editorFontSize,
            .lineWrap = settings.editorLineWrap,
            .isMobile = ref.watch(isMobileViewProvider)};
}
