// The core-sync action over a recording setup action: each kind of
// settings change reaches its own setup call, only while it follows.

#include "app/actions/core_sync_action.h"

#include "app/common/tasks/timer_source.h"
#include "app/providers/settings_cells.h"
#include "tests/actions/recording_setup_action.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

namespace coresynctest {

using namespace std::chrono_literals;
using recordingsetup::RecordingSetupAction;

class CoreSyncActionTest : public ::testing::Test
{
protected:
    void SetUp() override { sync().follow(); }
    void TearDown() override
    {
        // The shared debouncer and frame queue keep nothing for the next test.
        timers.advance(1min);
        settle();
    }

    CoreSyncAction &sync() { return *cells.read(coreSyncActionProvider); }
    // The next frame, and what it started.
    void nextFrame()
    {
        timers.advance(0ms);
        settle();
    }
    // Delivers what is posted and what that posts, until nothing is left:
    // the barrier before a check that nothing happened. Everything here runs
    // on this thread and the stepped clock, so nothing can arrive later from
    // elsewhere.
    static void settle() { ASSERT_TRUE(settlePosted()); }

    SteppedTimerSource timers;
    ScopedTimerSource scopedTimers{timers};
    std::shared_ptr<RecordingSetupAction> setup;
    cells::ProviderContainer cells{{recordingsetup::recordingSetup(setup), currentProfileIdProvider.overrideWithValue(1)}};
    cells::Subscription settings = cells.listen(configProvider, [](const Config &) {});
};

TEST_F(CoreSyncActionTest, EachKindOfChangeReachesItsSetupCall)
{
    struct Case
    {
        const char *name;
        std::function<void(cells::ProviderContainer &)> change;
        QStringList calls;
    };
    const Case cases[] = {
        {"a live setting",
         [](cells::ProviderContainer &c) {
             auto &general = c.notifier(patchClashConfigProvider);
             general.setValue(general.value().copyWith([](PatchClashConfig &g) { g.allowLan = !g.allowLan; }));
         },
         {"updateConfigDebounce"}},
        {"a setup setting",
         [](cells::ProviderContainer &c) {
             auto &network = c.notifier(networkSettingProvider);
             network.setValue(
                 network.value().copyWith([](NetworkProps &n) { n.appendSystemDns = !n.appendSystemDns; }));
         },
         {"applyProfileDebounce"}},
        {"a setting neither carries",
         [](cells::ProviderContainer &c) { c.notifier(excludeSSIDsProvider).setValue({"home"}); }, {}},
        {"another profile", [](cells::ProviderContainer &c) { c.notifier(currentProfileIdProvider).setValue(2); },
         {"fullSetup"}},
        {"the same profile again",
         [](cells::ProviderContainer &c) { c.notifier(currentProfileIdProvider).setValue(2); }, {}},
    };
    (void)cells.read(setupActionProvider);
    for (const Case &c : cases) {
        setup->followed.clear();
        c.change(cells);
        nextFrame();
        EXPECT_TRUE(spinUntil([&] { return setup->followed == c.calls; })) << c.name;
    }
}

TEST_F(CoreSyncActionTest, AProfileSwitchSetsUpAfterTheNextFrameAndNothingFollowsOnceStopped)
{
    (void)cells.read(setupActionProvider);
    cells.notifier(currentProfileIdProvider).setValue(2);
    settle();
    EXPECT_TRUE(setup->followed.isEmpty()) << "not before the frame";
    nextFrame();
    EXPECT_TRUE(spinUntil([&] { return setup->followed == QStringList{"fullSetup"}; }));

    // A switch whose frame comes after the stop sets nothing up.
    setup->followed.clear();
    cells.notifier(currentProfileIdProvider).setValue(3);
    sync().stop();
    nextFrame();
    auto &general = cells.notifier(patchClashConfigProvider);
    general.setValue(general.value().copyWith([](PatchClashConfig &g) { g.allowLan = !g.allowLan; }));
    nextFrame();
    EXPECT_TRUE(setup->followed.isEmpty()) << setup->followed.join(u',').toStdString();

    sync().follow();
    cells.notifier(currentProfileIdProvider).setValue(4);
    nextFrame();
    EXPECT_TRUE(spinUntil([&] { return setup->followed == QStringList{"fullSetup"}; }));
}

} // namespace coresynctest
