/*
 * Answers which web services can be reached through the current route, and which of them the user
 * wants to see in what order. The probe asks the core about one service at a time, and the success
 * test sorts the resulting checks. The list of enabled services is derived from the ordered list,
 * so a change of the saved order or of the switched-off services reaches it.
 */
#include "app/providers/service_status.h"

#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/providers/settings_cells.h"

QCoro::Task<ServiceStatus::Answers> ServiceStatus::probe(ServiceTarget target, RouteState route)
{
    CoreController *core = ref().read(coreHandlerProvider);
    const QString through = route.proxied ? QString() : QString::fromLatin1("DIRECT");
    QList<ServiceTarget> targets;
    targets.append(target);
    const QMap<ServiceTarget, ServiceCheck> checks = co_await checkServices(*core, through, std::move(targets));
    Answers answers;
    // A target the core gave no check for leaves `answers` empty instead of appearing as a failed
    // one.
    if (const auto found = checks.find(target); found != checks.end())
        answers.insert(target, Answer{.value = *found,
                                      .coreEpoch = found->coreEpoch,
                                      .picksVersion = found->picksVersion,
                                      .chains = found->chains});
    co_return answers;
}

bool ServiceStatus::isSuccess(const std::optional<ServiceCheck> &check) const
{
    // No check at all counts as no success, and a status other than the two named here counts as
    // one.
    return check && check->status != ServiceProbeStatus::timeout && check->status != ServiceProbeStatus::failed;
}

const cells::NotifierProvider<ServiceStatus> serviceStatusProvider{"serviceStatusProvider", cells::Lifetime::keepAlive};

const cells::Provider<QList<ServiceTarget>> serviceTargetsProvider{"serviceTargetsProvider", [](cells::Ref &ref) {
    return orderServiceTargets(ref.watch(appSettingProvider.select(&AppSettingProps::serviceOrder)));
}};

const cells::Provider<QList<ServiceTarget>> enabledServiceTargetsProvider{
    "enabledServiceTargetsProvider", [](cells::Ref &ref) {
        const QList<ServiceTarget> ordered = ref.watch(serviceTargetsProvider);
        const QList<QString> disabled = ref.watch(appSettingProvider.select(&AppSettingProps::disabledServices));
        QList<ServiceTarget> enabled;
        for (const ServiceTarget target : ordered)
            if (!disabled.contains(serviceTargetId(target)))
                enabled.append(target);
        // The filter keeps the order: A, B, C with B disabled gives A, C. With all three disabled
        // the result is A, B, C again, never an empty list.
        return enabled.isEmpty() ? ordered : enabled;
    }};
