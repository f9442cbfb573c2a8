#pragma once

// What the screens ask of the service-status checks: a check of one
// service again, or of every enabled one, and which services are shown.

#include "platform/cells/provider.h"

#include <memory>

enum class ServiceTarget;

class ServiceStatusAction : public std::enable_shared_from_this<ServiceStatusAction>
{
public:
    explicit ServiceStatusAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~ServiceStatusAction() = default;
    ServiceStatusAction(const ServiceStatusAction &) = delete;
    ServiceStatusAction &operator=(const ServiceStatusAction &) = delete;

    // Checks the service again, the last answer shown meanwhile.
    virtual void checkService(ServiceTarget target);
    // Checks every enabled service again.
    virtual void checkAllServices();
    // The service is shown (its checks run) until unwatched as often.
    virtual void watchService(ServiceTarget target);
    virtual void unwatchService(ServiceTarget target);

protected:
    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<ServiceStatusAction>> serviceStatusActionProvider;
