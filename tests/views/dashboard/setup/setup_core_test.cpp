// The memory card and the profile detail sheet against the stand-in core,
// started as a real child process through the controller.

#include "app/common/files/app_path.h"
#include "app/screen_support/status_messages.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/models/profile.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/state/global_state.h"
#include "app/views/dashboard/setup/memory_info.h"
#include "app/views/dashboard/setup/profile_detail_sheet.h"

#include "platform/ui/scope/app_lifecycle.h"

#include "tests/core/core_test_support.h"
#include "tests/support/await_task.h"
#include "tests/views/dashboard/card_binding_host.h"
#include "tests/views/dashboard/setup/setup_test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace setupcoretest {

using namespace std::chrono_literals;

// The profile detail test counts these entries: one group, two proxies and two rules. Adding or
// removing one changes the counts expected there.
constexpr const char *kConfig = R"(mode: rule
proxies:
  - {name: a, type: socks5, server: 127.0.0.1, port: 1}
  - {name: b, type: socks5, server: 127.0.0.1, port: 2}
proxy-groups:
  - {name: Proxy, type: select, proxies: [a, b]}
rules:
  - DOMAIN,example.com,Proxy
  - MATCH,DIRECT
)";

// The stand-in core started by the controller, with `kConfig` applied.
struct RunningCore
{
    // Each step relies on the one before: the controller starts, then init runs, then the file is
    // written and setupConfig applies it. The && chains skip init after a failed start, and skip
    // setupConfig unless both the start and the write succeeded. Nothing is thrown or asserted
    // here, so a test must check `applied` before it uses the core.
    explicit RunningCore(const QString &name)
        : controller(coretest::standInCore(name))
    {
        home = awaitTask(appPath().homeDirPath());
        started = awaitTask(controller.start()).outcome == CoreLifecycleOutcome::applied &&
                  awaitTask(controller.init(14));
        QFile file(QDir(home).filePath(QStringLiteral("config.yaml")));
        // Truncate drops whatever an earlier file held, and write returns the number of bytes or
        // -1, so only a real write counts.
        written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(kConfig) > 0;
        // Closing flushes QFile's buffer, so the whole text is on disk before setupConfig runs.
        file.close();
        const SetupParams params;
        // setupConfig reports through a string, and an empty one means success.
        applied = started && written && awaitTask(controller.setupConfig(params)).isEmpty();
    }
    // Waits for the close to finish while the controller still exists. It also runs when an ASSERT
    // leaves the test early.
    ~RunningCore() { awaitTask(controller.close()); }

    CoreController controller;
    QString home;
    bool started = false;
    bool written = false;
    bool applied = false;
};

// Follows one reading from the core to the card, then to the sheet a click opens, through a
// release and finally a disconnect with the sheet still open.
TEST(SetupCardsOnCore, TheMemoryCardShowsAppAndCoreAndTheSheetListsTheCoreRows)
{
    RunningCore core(QStringLiteral("dashmem"));
    ASSERT_TRUE(core.applied);
    ui::AppLifecycle::instance().setState(Qt::ApplicationActive);
    {
        // Declared before the scene, because the message scope in its window appends here by
        // reference.
        QList<StatusMessage> notices;
        // The memory action reaches this core through the core handle.
        ScreenScene scene("dashboard_setup", {.overrides = {coreHandlerProvider.overrideWithValue(&core.controller)}});
        new StatusMessagesScope(&scene.window(), [&notices](const StatusMessage &m) { notices.append(m); });
        setuptest::CardOnPage<MemoryInfo> page(scene, QSize(1200, 800), 4,
                                               dashboardtest::boundCard<MemoryInfo>(memoryInfoCard));
        // RunningCore knows nothing of this scene's container, so the status is set by hand.
        scene.container().notifier(coreStatusProvider).setValue(CoreStatus::connected);
        // The scene's clock moves only when advanced, while the core answers in real time from
        // another process, so each try does a step of one and then waits on the other.
        ASSERT_TRUE(spinUntil([&] {
            scene.clock().advance(100ms);
            return page.card->snapshot().coreStats.has_value();
        }));
        const MemorySnapshot snapshot = page.card->snapshot();
        EXPECT_GT(snapshot.app, 0);
        EXPECT_GT(snapshot.core, 0);
        // The core's share of the total is the rss from its stats, so this also ties the two
        // readings together.
        EXPECT_EQ(snapshot.total(), snapshot.app + snapshot.coreStats->rss);

        page.card->frame()->card()->click();
        scene.settle();
        QList<MemoryDetailSheet *> sheets = setuptest::descendantsOf<MemoryDetailSheet>(&scene.window());
        ASSERT_EQ(sheets.size(), 1);
        MemoryDetailSheet *sheet = sheets.first();
        QStringList labels;
        for (const MemoryRow &row : sheet->coreRows())
            labels << row.label;
        ASSERT_GE(labels.size(), 4);
        EXPECT_EQ(labels.mid(0, 4), (QStringList{"Heap in use", "Heap idle", "Goroutine stacks", "Runtime overhead"}));
        // A fifth row appears exactly when coreOther() is above zero; with nothing left over there
        // are just the four rows above.
        EXPECT_EQ(labels.size() == 5, snapshot.coreOther() > 0);

        sheet->handleRelease();
        ASSERT_TRUE(spinUntil([&] {
            scene.clock().advance(100ms);
            return !sheet->isReleasing();
        }));
        // One release gives one notice, even though many clock steps may have passed while it ran.
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices.first().level, MessageLevel::success);

        // The open sheet must follow the status by itself and drop its core rows without being
        // reopened.
        scene.container().notifier(coreStatusProvider).setValue(CoreStatus::disconnected);
        ASSERT_TRUE(spinUntil([&] {
            scene.clock().advance(100ms);
            return !sheet->showsCoreStats();
        }));
        EXPECT_TRUE(sheet->coreRows().isEmpty());
        setuptest::closeSheets<MemoryDetailSheet>(scene);
    }
    ui::AppLifecycle::instance().setState(std::nullopt);
}

TEST(SetupCardsOnCore, TheProfileDetailCountsTheAppliedConfigurationOnceUntilTheMd5Moves)
{
    RunningCore core(QStringLiteral("dashdetail"));
    ASSERT_TRUE(core.applied);
    // The counts outlive a sheet and are shared by the whole process, so they are cleared here and
    // again at the end to keep other tests apart.
    profilecounts::clear();
    globalState().lastConfigMd5 = QStringLiteral("applied-1");
    int reads = 0;
    CoreController *controller = &core.controller;
    // Counts its calls, which shows whether a sheet asked the core or reused earlier counts. Both
    // captures are used before the first suspension.
    const ProfileDetailSheet::AppliedConfigReader reader = [controller, &reads]() -> QCoro::Task<JsonMap> {
        ++reads;
        const JsonMap config = co_await controller->getAppliedConfig();
        co_return config;
    };
    {
        ScreenScene scene("dashboard_setup", {.overrides = {profilesProvider.overrideWithValue(
                                                  QList<Profile>{Profile{.id = 1, .type = ProfileType::file}})}});
        auto *host = scene.mount(new dashboardtest::ActivityHost(&scene.window()), QSize(500, 800));
        scene.container().notifier(currentProfileIdProvider).setValue(1);
        // The first sheet has to read the configuration; the second is a new object under the same
        // md5, so `reads` must still be 1 after it.
        for (int opening = 0; opening < 2; ++opening) {
            auto *sheet = makeScreen<ProfileDetailSheet>(host, reader);
            sheet->setGeometry(host->rect());
            sheet->show();
            // Failure ends the wait too, so a failed read is reported by the check below instead
            // of by a timeout.
            ASSERT_TRUE(spinUntil([&] {
                scene.settle();
                return sheet->counts().has_value() || sheet->failed();
            }));
            EXPECT_FALSE(sheet->failed());
            // From kConfig: the group Proxy, the proxies a and b, and the DOMAIN and MATCH rules.
            EXPECT_EQ(sheet->counts(), (ConfigCounts{.groups = 1, .proxies = 2, .rules = 2}));
            EXPECT_EQ(reads, 1);
            delete sheet;
        }
    }
    globalState().lastConfigMd5.reset();
    profilecounts::clear();
}

} // namespace setupcoretest
