#pragma once

// Drops update markers of core-driven updates whose end the core never
// reported: while any marker exists, a 30 s sweep ages the markers of scope
// core and discards those that reach 180 s, with a warning. It has no
// commands; the core manager reads its cell once, which keeps the sweep
// running from then on.

#include "platform/cells/provider.h"

#include <memory>

class UpdatingAction
{
public:
    explicit UpdatingAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~UpdatingAction() = default;
    UpdatingAction(const UpdatingAction &) = delete;
    UpdatingAction &operator=(const UpdatingAction &) = delete;

private:
    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<UpdatingAction>> updatingActionProvider;
