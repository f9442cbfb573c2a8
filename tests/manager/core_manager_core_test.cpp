// The core manager's listener against the stand-in core, started as a real
// child process: its route answer and its crash travel the real channel.

#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/manager/core_container_state.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/route_tracker.h"
#include "tests/core/core_test_support.h"
#include "tests/manager/recording_core_manager_actions.h"
#include "tests/support/await_task.h"
#include "tests/support/recording_dialogs.h"

#include <gtest/gtest.h>

TEST(CoreManagerOnCoreTest, TheCoresRouteReachesTheTrackerAndItsCrashDisconnectsQuietlyInTheBackground)
{
    CoreController controller(coretest::standInCore(QStringLiteral("mgr")));
    ASSERT_EQ(awaitTask(controller.start()).outcome, CoreLifecycleOutcome::applied);
    ASSERT_TRUE(awaitTask(controller.init(14)));

    DialogsRecorder notices;
    cells::ProviderContainer cells{{coreHandlerProvider.overrideWithValue(&controller)}};
    cells.notifier(initProvider).setValue(true);
    cells.notifier(coreStatusProvider).setValue(CoreStatus::connected);
    const auto state =
        CoreContainerState::create(cells, std::make_shared<RecordingCoreManagerActions>(), [] { return false; });
    // The process-wide event manager, which the core's service feeds.
    state->setUp();

    cells.notifier(routeTrackerProvider).attach();
    EXPECT_TRUE(spinUntil([&] { return cells.read(routeTrackerProvider).synced; }));
    EXPECT_TRUE(cells.read(routeTrackerProvider).live);

    try {
        awaitTask(controller.crash());
    } catch (const std::exception &) {
        // The core may go before its answer arrives.
    }
    EXPECT_TRUE(spinUntil([&] { return cells.read(coreStatusProvider) == CoreStatus::disconnected; }));
    EXPECT_TRUE(notices.notices().isEmpty());
    EXPECT_FALSE(cells.read(routeTrackerProvider).synced) << "the lost link drops the route";

    state->dispose();
    awaitTask(controller.close());
}
