#pragma once

// Whether a fixed set of web services is reachable through the current
// route, per service, and the services in the user's order and selection.

#include "app/core/probes/service_probes.h"
#include "app/providers/routed_probe.h"

class ServiceStatus : public RoutedProbe<ServiceTarget, ServiceCheck>
{
protected:
    // Through the core's default route while proxied, else "DIRECT".
    QCoro::Task<Answers> probe(ServiceTarget target, RouteState route) override;
    // A check that neither timed out nor failed.
    [[nodiscard]] bool isSuccess(const std::optional<ServiceCheck> &check) const override;
};

// Kept alive for the run.
extern const cells::NotifierProvider<ServiceStatus> serviceStatusProvider;
// Every service: those of the saved order first, then the rest in declared
// order. Recomputed only when the saved order changes.
extern const cells::Provider<QList<ServiceTarget>> serviceTargetsProvider;
// The ordered services the user has not switched off; all of them when that
// leaves none.
extern const cells::Provider<QList<ServiceTarget>> enabledServiceTargetsProvider;
