// The hot-key manager over the real native library on a virtual X display
// (Xvfb): a binding is grabbed and a key press sent with xdotool runs its
// command. The body runs in a fresh process, since the library keeps the
// display connection it first opened.

#include "app/manager/hot_key_manager_state.h"
#include "app/models/config.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "packages/tenlow/hot_keys.h"
#include "tests/manager/recording_hot_key_manager_actions.h"
#include "tests/packages/tenlow/tenlow_test_support.h"
#include "tests/packages/tenlow/x_display_test.h"
#include "tests/support/await_task.h"

#include "platform/cells/cells.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using HotKeyManagerOnX11 = tenlowtest::XDisplayTest;

TEST_F(HotKeyManagerOnX11, APressedBindingRunsItsCommand)
{
    if (!tenlowtest::inFreshProcess())
        return tenlowtest::runInFreshProcess(displayEnvironment());
    tenlowtest::ensureInitialised();

    HotKeyAction view;
    view.action = HotAction::view;
    view.key = 0x0007000E; // K
    view.modifiers = {KeyboardModifier::control, KeyboardModifier::alt};
    HotKeyAction tun;
    tun.action = HotAction::tun;
    tun.key = 0x0007000F; // L
    tun.modifiers = {KeyboardModifier::fn};
    cells::ProviderContainer cells;
    const cells::Subscription settings = cells.listen(configProvider, [](const Config &) {});
    cells.notifier(hotKeyActionsProvider).setValue({view, tun});

    // The real library, with a count of the registrations that answered.
    int registered = 0;
    HotKeyLibrary library = tenlowHotKeyLibrary();
    library.setHotKeys = [&registered](QList<HotKeySpec> specs) -> QCoro::Task<QList<HotKeyFailure>> {
        QList<HotKeyFailure> failures = co_await setHotKeys(std::move(specs));
        ++registered;
        co_return failures;
    };
    auto actions = std::make_shared<RecordingHotKeyManagerActions>();
    const auto state = HotKeyManagerState::create(cells, actions, library);
    state->setUp();
    ASSERT_TRUE(spinUntil([&] { return registered == 1; }));
    EXPECT_EQ(cells.read(hotKeyFailuresProvider),
              (HotKeyManagerState::Failures{{HotAction::tun, QStringLiteral("the fn key cannot be grabbed")}}));

    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+k")}), 0);
    ASSERT_TRUE(spinUntil([&] { return !actions->calls.isEmpty(); }));
    EXPECT_EQ(actions->calls, QStringList{QStringLiteral("updateVisible")});

    // Recording a binding lets the keys go: another press reaches nobody.
    cells.notifier(hotKeyRecordingProvider).setValue(true);
    ASSERT_TRUE(spinUntil([&] { return registered == 2; }));
    tenlowtest::OtherXClient other;
    ASSERT_TRUE(other.connected());
    EXPECT_TRUE(other.grabControlAlt("k"));
    state->dispose();
}
