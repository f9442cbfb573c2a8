/*
 * Checks how key bindings held in cells become sets of specs for a fake library, how its refusals
 * come back as a map from action to text, and how pressed ids run commands on a recorder. A test
 * usually sets bindings, calls `start`, and then reads the fake's calls, the failures cell, the
 * log or the recorded commands. The work runs through posted tasks, so the helpers that change
 * something also settle before they return. The fake's answer, failure and holding flag have to be
 * set before the call they should affect.
 */
#include "app/manager/hot_key_manager_state.h"
#include "app/models/config.h"
#include "app/models/proxies_view_state.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/groups_view.h"
#include "tests/manager/fake_hot_key_library.h"
#include "tests/manager/recording_hot_key_manager_actions.h"
#include "tests/platform/cells/cells_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/await_task.h"
#include "tests/support/recording_dialogs.h"

#include "platform/cells/cells.h"


#include <gtest/gtest.h>

namespace {

using M = KeyboardModifier;
using H = HotKeyModifier;

// The same number goes in as a binding's key and is expected back as the spec's key code.
constexpr qint64 keyK = 0x0007000E;
constexpr qint64 keyL = 0x0007000F;

HotKeyAction binding(HotAction action, std::optional<qint64> key, OrderedSet<KeyboardModifier> modifiers)
{
    HotKeyAction out;
    out.action = action;
    out.key = key;
    out.modifiers = std::move(modifiers);
    return out;
}

HotKeySpec spec(quint32 id, quint32 keyCode, QList<HotKeyModifier> modifiers)
{
    return HotKeySpec{.id = id, .keyCode = keyCode, .modifiers = std::move(modifiers)};
}

// Every requested key refused with `message`.
std::function<QList<HotKeyFailure>(const QList<HotKeySpec> &)> refuseAll(const QString &message)
{
    // The message is captured by value because the function is kept in the fake and runs long
    // after this call has returned.
    return [message](const QList<HotKeySpec> &specs) {
        QList<HotKeyFailure> out;
        for (const HotKeySpec &s : specs)
            out.append(HotKeyFailure{.id = s.id, .message = message});
        return out;
    };
}

Group groupNamed(const QString &name)
{
    Group group;
    group.name = name;
    return group;
}

} // namespace

class HotKeyManagerStateTest : public ::testing::Test
{
protected:
    // The fake holds bare coroutine handles and never destroys them, so a call left waiting would
    // stay suspended for good. The loop also catches calls that start to wait while it runs.
    void TearDown() override
    {
        while (library.waiting() > 0)
            library.release();
        // A test may have disposed of the state already, so `dispose` has to bear a second call.
        state->dispose();
        settle();
    }

    void start()
    {
        state->setUp();
        settle();
    }
    void settle() { EXPECT_TRUE(settlePosted()); }
    void setBindings(QList<HotKeyAction> bindings)
    {
        cells.notifier(hotKeyActionsProvider).setValue(std::move(bindings));
        settle();
    }
    void setRecording(bool on)
    {
        cells.notifier(hotKeyRecordingProvider).setValue(on);
        settle();
    }
    // Resumes the call that has waited longest, then lets the state handle its answer and start
    // the next queued update.
    void release()
    {
        library.release();
        settle();
    }
    [[nodiscard]] HotKeyManagerState::Failures failures() { return cells.read(hotKeyFailuresProvider); }
    [[nodiscard]] bool logged(const QString &line) const
    {
        return log.lines().contains(QStringLiteral("[APP] ") + line);
    }

    LogCapture log;
    ReportCapture reports;
    DialogsRecorder notices;
    // The functions given to `state` hold this object's address. Members are destroyed in reverse
    // order, so the fixture lets go of the state first.
    FakeHotKeyLibrary library;
    // The two group names are what the delay test command is expected to receive, as "Auto,Media".
    cells::ProviderContainer cells{{currentGroupsStateProvider.overrideWithValue(
        GroupsState{.value = {groupNamed(QStringLiteral("Auto")), groupNamed(QStringLiteral("Media"))}})}};
    // The settings keep their sections alive, as the application's do.
    cells::Subscription settings = cells.listen(configProvider, [](const Config &) {});
    std::shared_ptr<RecordingHotKeyManagerActions> actions = std::make_shared<RecordingHotKeyManagerActions>();
    std::shared_ptr<HotKeyManagerState> state = HotKeyManagerState::create(cells, actions, library.library());
};

TEST(HotKeySpecOfBinding, TakesThePositionOfTheActionAndTheModifiersByNameInOrder)
{
    struct Case
    {
        const char *name;
        HotKeyAction binding;
        std::optional<HotKeySpec> spec;
    };
    // The last two rows guard the narrowing from 64 to 32 bits. Cut to 32 bits, -1 would become
    // 0xFFFFFFFF, and 0x10007000E would become 0x0007000E, which is `keyK` and would grab the
    // wrong key without a word.
    const Case cases[] = {
        {"the first action", binding(HotAction::start, keyK, {M::control, M::alt}),
         spec(0, keyK, {H::control, H::alt})},
        {"the last action, modifiers in the binding's order", binding(HotAction::exit, keyL, {M::shift, M::meta, M::fn}),
         spec(11, keyL, {H::shift, H::meta, H::fn})},
        {"caps lock alone", binding(HotAction::delayTest, keyK, {M::capsLock}), spec(8, keyK, {H::capsLock})},
        {"no key", binding(HotAction::view, std::nullopt, {M::control}), std::nullopt},
        {"no modifier", binding(HotAction::view, keyK, {}), std::nullopt},
        {"a negative key", binding(HotAction::view, -1, {M::control}), std::nullopt},
        {"a key past 32 bits", binding(HotAction::view, qint64(1) << 32 | keyK, {M::control}), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toHotKeySpec(c.binding), c.spec) << c.name;
}

TEST_F(HotKeyManagerStateTest, ABindingWithoutKeyOrModifiersIsNeitherRegisteredNorReported)
{
    library.answer = refuseAll(QStringLiteral("taken"));
    setBindings({binding(HotAction::view, std::nullopt, {M::control}), binding(HotAction::mode, keyK, {}),
                 binding(HotAction::proxy, keyL, {M::control, M::alt})});
    start();

    // One call with one spec shows that the incomplete bindings were dropped before the library
    // was asked. Id 3 in the refusal leads back to `proxy`.
    EXPECT_EQ(library.calls, (QList<QList<HotKeySpec>>{{spec(3, keyL, {H::control, H::alt})}}));
    EXPECT_EQ(failures(), (HotKeyManagerState::Failures{{HotAction::proxy, QStringLiteral("taken")}}));
    EXPECT_TRUE(logged(QStringLiteral("hotkey proxy not registered: taken")));
}

TEST_F(HotKeyManagerStateTest, RecordingUnregistersAllAndStoppingRegistersAgainAndRefreshesTheFailures)
{
    library.answer = refuseAll(QStringLiteral("busy"));
    setBindings({binding(HotAction::start, keyK, {M::control})});
    start();
    const HotKeyManagerState::Failures busy{{HotAction::start, QStringLiteral("busy")}};
    ASSERT_EQ(failures(), busy);

    // The empty set answers no failures; the page keeps showing the old ones.
    setRecording(true);
    // Call 1 came from `start`. Turning recording on makes call 2 and this change makes call 3,
    // both with an empty set, since no key may be grabbed while recording. Stopping makes call 4
    // with the bindings as they stand by then.
    setBindings({binding(HotAction::start, keyK, {M::control}), binding(HotAction::exit, keyL, {M::alt})});
    EXPECT_EQ(library.calls.mid(1), (QList<QList<HotKeySpec>>{{}, {}}));
    EXPECT_EQ(failures(), busy);

    // An empty function makes the fake answer without failures, so the next registration has to
    // clear the old ones.
    library.answer = {};
    setRecording(false);
    EXPECT_EQ(library.calls.last(), (QList<HotKeySpec>{spec(0, keyK, {H::control}), spec(11, keyL, {H::alt})}));
    EXPECT_EQ(library.calls.size(), 4);
    EXPECT_TRUE(failures().isEmpty());
}

TEST_F(HotKeyManagerStateTest, TwoQuickBindingChangesRegisterInOrderAndTheSecondDefinesTheSet)
{
    // Reads the first spec, so each set in this test must hold at least one complete binding.
    library.answer = [](const QList<HotKeySpec> &specs) {
        return QList<HotKeyFailure>{HotKeyFailure{.id = specs.first().id, .message = QStringLiteral("refused")}};
    };
    setBindings({binding(HotAction::start, keyK, {M::control})});
    start();
    ASSERT_EQ(library.calls.size(), 1);

    // Set only after `start`, so call 1 has already been answered. Call 2 (`view`) now waits and
    // `mode` is queued behind it. The first release publishes the refusal of `view` and lets call
    // 3 begin, which waits in turn, as the flag is still on. The second release answers it.
    library.holding = true;
    setBindings({binding(HotAction::view, keyK, {M::control})});
    setBindings({binding(HotAction::mode, keyK, {M::control})});
    // The second waits for the first to answer.
    EXPECT_EQ(library.calls.size(), 2);
    release();
    EXPECT_EQ(failures(), (HotKeyManagerState::Failures{{HotAction::view, QStringLiteral("refused")}}));
    release();
    EXPECT_EQ(library.calls, (QList<QList<HotKeySpec>>{{spec(0, keyK, {H::control})},
                                                       {spec(1, keyK, {H::control})},
                                                       {spec(2, keyK, {H::control})}}));
    EXPECT_EQ(failures(), (HotKeyManagerState::Failures{{HotAction::mode, QStringLiteral("refused")}}));
}

TEST_F(HotKeyManagerStateTest, AFailingRegistrationMapsEveryRequestedActionToTheErrorText)
{
    // The whole call throws here, so there are no ids to map back. The text goes to `start` and
    // `exit`, the actions that were requested; `view` has no key and stays out.
    library.failure = QStringLiteral("the display went away");
    setBindings({binding(HotAction::start, keyK, {M::control}), binding(HotAction::view, std::nullopt, {M::alt}),
                 binding(HotAction::exit, keyL, {M::alt})});
    start();

    EXPECT_EQ(failures(), (HotKeyManagerState::Failures{{HotAction::start, QStringLiteral("the display went away")},
                                                        {HotAction::exit, QStringLiteral("the display went away")}}));
    EXPECT_TRUE(logged(QStringLiteral("update hotkeys failed: the display went away")));
    EXPECT_TRUE(reports.reports().isEmpty()) << reports.reports().join(u'\n').toStdString();
}

TEST_F(HotKeyManagerStateTest, RefusalsOfUnknownIdsAreSkipped)
{
    // Ids are action positions that end at 11 (`exit`), so 12 is the first without an action,
    // while 4 is `tun`. The stray entry comes first to show that skipping it does not end the
    // loop.
    library.answer = [](const QList<HotKeySpec> &) {
        return QList<HotKeyFailure>{HotKeyFailure{.id = 12, .message = QStringLiteral("stray")},
                                    HotKeyFailure{.id = 4, .message = QStringLiteral("grabbed elsewhere")}};
    };
    setBindings({binding(HotAction::tun, keyK, {M::control})});
    start();
    EXPECT_EQ(failures(), (HotKeyManagerState::Failures{{HotAction::tun, QStringLiteral("grabbed elsewhere")}}));
    EXPECT_TRUE(logged(QStringLiteral("hotkey tun not registered: grabbed elsewhere")));
}

TEST_F(HotKeyManagerStateTest, EveryActionIdRunsItsCommandAndLaterIdsNothing)
{
    start();
    // An id is the position of its action. The last two rows probe the bounds: 12 is one past the
    // end, and 0xFFFFFFFF would turn into -1 if it were compared as a signed 32-bit number.
    const struct
    {
        quint32 id;
        QStringList calls;
    } cases[] = {
        {0, {"toggleRunning"}},
        {1, {"updateVisible"}},
        {2, {"updateMode"}},
        {3, {"updateSystemProxy"}},
        {4, {"updateTun"}},
        {5, {"changeMode rule"}},
        {6, {"changeMode global"}},
        {7, {"changeMode direct"}},
        {8, {"delayTestGroups Auto,Media"}},
        {9, {"updateProfiles"}},
        {10, {"copyProxyEnv"}},
        {11, {"handleExit"}},
        {12, {}},
        {0xFFFFFFFF, {}},
    };
    for (const auto &c : cases) {
        // Cleared for each row, so that a row sees just the commands of its own press.
        actions->calls.clear();
        library.press(c.id);
        settle();
        EXPECT_EQ(actions->calls, c.calls) << c.id;
    }
    // One stream, opened by `start`, carries all the presses.
    EXPECT_EQ(library.streamsOpened, 1);
    EXPECT_TRUE(notices.notices().isEmpty());
}

TEST_F(HotKeyManagerStateTest, AFailedProfileUpdateBecomesAnErrorNotice)
{
    start();
    actions->updateProfilesFailure = QStringLiteral("subscription unreachable");
    library.press(9);
    settle();
    ASSERT_EQ(notices.notices().size(), 1);
    EXPECT_EQ(notices.notices().first().text, QStringLiteral("subscription unreachable"));
    EXPECT_EQ(notices.notices().first().level, MessageLevel::error);
    EXPECT_TRUE(reports.reports().isEmpty()) << reports.reports().join(u'\n').toStdString();
}

TEST_F(HotKeyManagerStateTest, WithoutTheEventStreamTheKeysAreStillRegistered)
{
    // Has to be set before `start`, because that is when the stream is opened. The error must not
    // keep the registration from going ahead.
    library.eventsUnavailable = true;
    setBindings({binding(HotAction::start, keyK, {M::control})});
    start();
    EXPECT_TRUE(logged(QStringLiteral("hotkey events unavailable: the native library is not initialised")));
    EXPECT_EQ(library.calls, (QList<QList<HotKeySpec>>{{spec(0, keyK, {H::control})}}));
}

TEST_F(HotKeyManagerStateTest, AFailingEventStreamIsLogged)
{
    start();
    library.failStream(QStringLiteral("connection to the display lost"));
    settle();
    EXPECT_TRUE(logged(QStringLiteral("hotkey events unavailable: connection to the display lost")));
    EXPECT_TRUE(reports.reports().isEmpty()) << reports.reports().join(u'\n').toStdString();
}

TEST_F(HotKeyManagerStateTest, InSafeModeNothingIsRegisteredOrSubscribed)
{
    // A container and state of its own, as the override is given at construction. The fixture's
    // own state is never started here, so whatever reaches the shared fake would come from
    // `safeState`.
    cells::ProviderContainer safe{{safeModeProvider.overrideWithValue(true)}};
    const cells::Subscription settings = safe.listen(configProvider, [](const Config &) {});
    safe.notifier(hotKeyActionsProvider).setValue({binding(HotAction::start, keyK, {M::control})});
    const auto safeState = HotKeyManagerState::create(safe, actions, library.library());
    safeState->setUp();
    settle();
    // Outside safe mode both of these changes would lead to a new call of `setHotKeys`.
    safe.notifier(hotKeyRecordingProvider).setValue(true);
    safe.notifier(hotKeyActionsProvider).setValue({binding(HotAction::exit, keyK, {M::control})});
    settle();
    EXPECT_TRUE(library.calls.isEmpty());
    EXPECT_EQ(library.streamsOpened, 0);
    // The window's close shortcut still works.
    safeState->closeWindow();
    settle();
    EXPECT_EQ(actions->calls, QStringList{QStringLiteral("handleClose hide")});
    // `TearDown` disposes of the fixture's state only.
    safeState->dispose();
}

TEST_F(HotKeyManagerStateTest, AfterDisposalNothingRunsOrIsPublished)
{
    // Call 1 is left waiting by `start` and the change to `view` is queued behind it, so the
    // disposal meets one running and one queued update.
    library.holding = true;
    library.answer = refuseAll(QStringLiteral("late"));
    setBindings({binding(HotAction::start, keyK, {M::control})});
    start();
    setBindings({binding(HotAction::view, keyK, {M::control})});
    state->dispose();

    // The running update answers after the disposal; the queued one never asks.
    release();
    EXPECT_EQ(library.calls.size(), 1);
    EXPECT_TRUE(failures().isEmpty());
    // The fake still holds its stream and delivers the id, so it is up to the disposed state not
    // to run `toggleRunning`.
    library.press(0);
    settle();
    setBindings({binding(HotAction::mode, keyK, {M::control})});
    EXPECT_EQ(library.calls.size(), 1);
    EXPECT_TRUE(actions->calls.isEmpty());
}
