/*
 * Passes the screens' requests on to the service status notifier, which does the checking; a
 * `watchService` call is paired with a later `unwatchService` for the same target.
 */
#include "app/actions/service_status_action.h"

#include "app/providers/service_status.h"

#include "platform/cells/cells.h"

const cells::Provider<std::shared_ptr<ServiceStatusAction>> serviceStatusActionProvider{
    "serviceStatusActionProvider",
    [](cells::Ref &ref) { return std::make_shared<ServiceStatusAction>(ref.container()); },
    cells::Lifetime::keepAlive};

void ServiceStatusAction::checkService(ServiceTarget target)
{
    _container.notifier(serviceStatusProvider).refresh({target});
}

void ServiceStatusAction::checkAllServices()
{
    // The enabled targets are read at the moment of the call, so a service switched off earlier is
    // not asked for.
    _container.notifier(serviceStatusProvider).refresh(_container.read(enabledServiceTargetsProvider));
}

void ServiceStatusAction::watchService(ServiceTarget target)
{
    _container.notifier(serviceStatusProvider).watch(target);
}

void ServiceStatusAction::unwatchService(ServiceTarget target)
{
    _container.notifier(serviceStatusProvider).unwatch(target);
}
