#include "app/providers/action/settings_action.h"

#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

const cells::Provider<std::shared_ptr<SettingsAction>> settingsActionProvider{
    "settingsActionProvider", [](cells::Ref &ref) { return std::make_shared<SettingsAction>(ref.container()); },
    cells::Lifetime::keepAlive};

void SettingsAction::setEditorFontSize(EditorFontSize size)
{
    _container.notifier(appSettingProvider).update([size](const AppSettingProps &settings) {
        return settings.copyWith([size](AppSettingProps &s) { s.editorFontSize = size; });
    });
}

void SettingsAction::toggleEditorLineWrap()
{
    _container.notifier(appSettingProvider).update([](const AppSettingProps &settings) {
        return settings.copyWith([](AppSettingProps &s) { s.editorLineWrap = !s.editorLineWrap; });
    });
}
