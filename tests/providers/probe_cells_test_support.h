#pragma once

// What the tests of the routed probes and their cells share.

#include "app/core/core_handler_provider.h"
#include "app/models/outbound_ip.h"
#include "app/providers/app_state_cells.h"

#include "platform/cells/cells.h"
#include "platform/cells/microtask.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

#include <memory>

namespace probecellstest {

inline const IpInfo lookedUp{.ip = QStringLiteral("203.0.113.9"), .countryCode = QStringLiteral("NL")};

// The cells over a started core, with the route followed.
inline std::unique_ptr<cells::ProviderContainer> routedCells(CoreController *controller,
                                                             QList<cells::Override> more = {})
{
    more.append(coreHandlerProvider.overrideWithValue(controller));
    auto container = std::make_unique<cells::ProviderContainer>(more);
    container->notifier(initProvider).setValue(true);
    container->notifier(coreStatusProvider).setValue(CoreStatus::connected);
    return container;
}

// Lets spawned work, posted answers and microtasks run out: the core's
// answers and the probes all come on this thread, so nothing is left once
// nothing is queued.
inline void settleCells()
{
    do {
        cells::drainMicrotasks();
        EXPECT_TRUE(settlePosted());
    } while (cells::pendingMicrotasks() > 0);
}

inline bool settled(ProbePhase phase)
{
    return phase == ProbePhase::fresh || phase == ProbePhase::failed;
}

} // namespace probecellstest
