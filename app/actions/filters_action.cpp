/*
 * Replaces the filter list inside the app settings by copying the current settings with that one
 * field changed, so the notifier receives a complete settings value.
 */
#include "app/actions/filters_action.h"

#include "app/models/app_setting_props.h"
#include "app/providers/settings_cells.h"

const cells::Provider<std::shared_ptr<FiltersAction>> filtersActionProvider{
    "filtersActionProvider", [](cells::Ref &ref) { return std::make_shared<FiltersAction>(ref.container()); },
    cells::Lifetime::keepAlive};

void FiltersAction::setFilters(const QList<Filter> &filters)
{
    _container.notifier(appSettingProvider).update([&filters](const AppSettingProps &settings) {
        return settings.copyWith([&filters](AppSettingProps &s) { s.filters = filters; });
    });
}
