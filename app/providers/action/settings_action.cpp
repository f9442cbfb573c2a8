/*
 * Each command here changes the application settings by handing a function to the update of
 * appSettingProvider; the function takes the current settings and returns the changed copy. The
 * service-card commands store services as text ids, and two pure helpers work out the new lists of
 * disabled ids and of the order. The editor commands change one field each through copyWith.
 */
#include "app/providers/action/settings_action.h"

#include "app/common/probes/service_probes.h"
#include "app/providers/service_status.h"
#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

#include <algorithm>

const cells::Provider<std::shared_ptr<SettingsAction>> settingsActionProvider{
    "settingsActionProvider", [](cells::Ref &ref) { return std::make_shared<SettingsAction>(ref.container()); },
    cells::Lifetime::keepAlive};

// The service-status card.

namespace {

// Duplicate ids are dropped first, keeping the first occurrence, and the order of the rest is
// kept.
QList<QString> toggledDisabledServices(const QList<QString> &disabled, ServiceTarget target, bool value)
{
    QList<QString> ids;
    for (const QString &id : disabled)
        if (!ids.contains(id))
            ids.append(id);
    const QList<ServiceTarget> every = orderServiceTargets({});
    const bool coversAll = std::all_of(every.begin(), every.end(),
                                       [&ids](ServiceTarget t) { return ids.contains(serviceTargetId(t)); });
    // A list that covers every service counts as an empty one, and this is tested before the
    // toggle. With services A and B and both disabled, disabling A gives [A], and enabling A gives
    // an empty list.
    if (coversAll)
        ids.clear();
    const QString id = serviceTargetId(target);
    if (value)
        ids.removeAll(id);
    else if (!ids.contains(id))
        ids.append(id);
    return ids;
}

QList<QString> reorderedServiceOrder(const QList<ServiceTarget> &all, int from, int to)
{
    QList<ServiceTarget> order = all;
    // An index outside the list moves nothing, yet the whole order is still returned as ids.
    if (from >= 0 && from < order.size()) {
        const ServiceTarget moved = order.takeAt(from);
        // The target index counts after the removal: moving 0 to 2 in [A, B, C] leaves [B, C],
        // then gives [B, C, A]. A target of 5 is clamped to 2.
        order.insert(std::clamp(to, 0, int(order.size())), moved);
    }
    QList<QString> ids;
    for (ServiceTarget target : order)
        ids.append(serviceTargetId(target));
    return ids;
}

} // namespace

void SettingsAction::setCurrentService(ServiceTarget target)
{
    _container.notifier(appSettingProvider).update([&](const AppSettingProps &settings) {
        AppSettingProps next = settings;
        next.currentService = serviceTargetId(target);
        return next;
    });
}

void SettingsAction::setServiceEnabled(ServiceTarget target, bool enabled)
{
    _container.notifier(appSettingProvider).update([&](const AppSettingProps &settings) {
        AppSettingProps next = settings;
        next.disabledServices = toggledDisabledServices(settings.disabledServices, target, enabled);
        return next;
    });
}

void SettingsAction::moveService(int from, int to)
{
    // The indices refer to this list, so it is read here rather than taken from the stored order.
    const QList<ServiceTarget> all = _container.read(serviceTargetsProvider);
    _container.notifier(appSettingProvider).update([&](const AppSettingProps &settings) {
        AppSettingProps next = settings;
        next.serviceOrder = reorderedServiceOrder(all, from, to);
        return next;
    });
}

// The editor page's view menu.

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
