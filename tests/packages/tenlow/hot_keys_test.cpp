// Global hot keys: grabbed on a virtual X display (Xvfb) and pressed with
// xdotool, and refused where there is no X11 display. Each test runs in a
// fresh process, since the library keeps its display connection.

#include "packages/tenlow/hot_keys.h"
#include "tests/packages/tenlow/tenlow_test_support.h"
#include "tests/packages/tenlow/x_display_test.h"
#include "tests/support/await_task.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

constexpr quint32 keyJ = 0x0007000D;
constexpr quint32 keyK = 0x0007000E;
constexpr quint32 keyL = 0x0007000F;

HotKeySpec hotKey(quint32 id, quint32 keyCode, QList<HotKeyModifier> modifiers)
{
    return HotKeySpec{.id = id, .keyCode = keyCode, .modifiers = std::move(modifiers)};
}

HotKeyFailure hotKeyFailure(quint32 id, const char *message)
{
    return HotKeyFailure{.id = id, .message = QString::fromUtf8(message)};
}

// The ids a hot-key stream delivers, as they arrive on the event loop.
class HotKeyIdLog
{
public:
    // The callbacks capture this, so a log has to stay where it was constructed.
    explicit HotKeyIdLog(tenlow::TenlowStream<quint32> stream)
        : _subscription(stream.listen([this](quint32 id) { _ids.append(id); }, {}, [this] { _ended = true; }))
    {
    }

    bool waitFor(qsizetype count)
    {
        // The end of the stream also stops the wait, so a test fails at once instead of running
        // into the timeout; the second check tells the two apart.
        return spinUntil([&] { return _ids.size() >= count || _ended; }) && _ids.size() >= count;
    }
    bool waitForEnd() { return spinUntil([&] { return _ended; }); }

    [[nodiscard]] const QList<quint32> &ids() const { return _ids; }

private:
    QList<quint32> _ids;
    bool _ended = false;
    // Declared last: it is set up after the members its callbacks write to and destroyed before
    // them.
    tenlow::TenlowSubscription _subscription;
};

} // namespace

class TenlowHotKeysOnX11 : public tenlowtest::XDisplayTest
{
protected:
    static void press(const char *keys)
    {
        // execute() waits for xdotool to exit, so presses are sent one after another in the order
        // of the calls.
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(keys)}), 0)
            << keys;
    }
};

TEST_F(TenlowHotKeysOnX11, APressYieldsTheIdOfItsKeysOnceWithAnyLockState)
{
    // The first pass only starts this same test again in a new process, with the virtual display
    // in its environment; the rest runs there.
    if (!tenlowtest::inFreshProcess())
        return tenlowtest::runInFreshProcess(displayEnvironment());
    tenlowtest::ensureInitialised();
    // Listens before any key is set, so that no press can come too early to be recorded.
    HotKeyIdLog log(hotKeyEvents());
    using M = HotKeyModifier;
    // Only 3 and 5 can be registered. Hot key 8 names the same modifiers as 3 in another order and
    // still counts as a duplicate. A refused entry does not keep the others from working, as the
    // presses below show.
    const QList<HotKeyFailure> failures = awaitTask(setHotKeys({
        hotKey(3, keyK, {M::control, M::alt}),
        hotKey(5, keyJ, {M::control, M::alt}),
        hotKey(7, keyL, {M::fn, M::control}),
        hotKey(8, keyK, {M::alt, M::control}),
        hotKey(9, 0x000700FF, {M::control}),
        hotKey(10, keyL, {}),
    }));
    EXPECT_EQ(failures, QList<HotKeyFailure>({
                            hotKeyFailure(7, "the fn key cannot be grabbed"),
                            hotKeyFailure(8, "the same keys are bound to hot key 3"),
                            hotKeyFailure(9, "the key 0x000700ff has no key code here"),
                            hotKeyFailure(10, "a global hot key needs a modifier"),
                        }));

    // The lock keys toggle and stay on, so the three presses of K happen with no lock, with Caps
    // Lock, and with Caps Lock and Num Lock together. Each must give id 3 once.
    press("ctrl+alt+k");
    press("Caps_Lock");
    press("ctrl+alt+k");
    press("Num_Lock");
    press("ctrl+alt+k");
    // The last press comes after every other, so nothing more can arrive
    // for the ones before.
    press("ctrl+alt+j");
    ASSERT_TRUE(log.waitFor(4));
    EXPECT_EQ(log.ids(), QList<quint32>({3, 3, 3, 5}));

    using Press = qint64 (*)(quint32, quint32);
    auto *inject = reinterpret_cast<Press>(tenlowtest::testExport("tenlow_test_press_hot_key"));
    ASSERT_NE(inject, nullptr);
    const quint32 controlAlt = (1u << 2) | (1u << 0);
    // The 5 expected here is the id of the hot key on J, not the modifier mask, which happens to
    // have the same value.
    EXPECT_EQ(inject(keyJ, controlAlt), 5);
    ASSERT_TRUE(log.waitFor(5));
    EXPECT_EQ(log.ids().last(), 5u);

    // An empty list unregisters every key: another client can grab each.
    EXPECT_EQ(awaitTask(setHotKeys({})), QList<HotKeyFailure>());
    // With the list emptied, the same keys match no hot key and the call gives -1.
    EXPECT_EQ(inject(keyJ, controlAlt), -1);
    tenlowtest::OtherXClient other;
    ASSERT_TRUE(other.connected());
    using Lock = tenlowtest::OtherXClient::Lock;
    // An X grab holds for one exact modifier state, so a grab left behind for a single lock
    // combination would go unnoticed unless each of the four is tried.
    const unsigned lockStates[] = {Lock::noLock, Lock::capsLock, Lock::numLock, Lock::capsLock | Lock::numLock};
    for (const char *key : {"k", "j"}) {
        for (const unsigned locks : lockStates)
            EXPECT_TRUE(other.grabControlAlt(key, locks)) << key << " " << locks;
    }
}

TEST_F(TenlowHotKeysOnX11, KeysHeldByAnotherProgramFailAlone)
{
    if (!tenlowtest::inFreshProcess())
        return tenlowtest::runInFreshProcess(displayEnvironment());
    tenlowtest::ensureInitialised();
    {
        tenlowtest::OtherXClient other;
        ASSERT_TRUE(other.connected());
        ASSERT_TRUE(other.grabControlAlt("l"));
        using M = HotKeyModifier;
        // Only hot key 4 meets the other client's grab. Hot key 6 uses different keys and must be
        // missing from the failures.
        EXPECT_EQ(
            awaitTask(setHotKeys({hotKey(4, keyL, {M::control, M::alt}), hotKey(6, keyK, {M::meta, M::shift})})),
            QList<HotKeyFailure>({hotKeyFailure(4, "the keys are grabbed by another program")}));
    }
    EXPECT_EQ(awaitTask(setHotKeys({})), QList<HotKeyFailure>());
}

TEST(TenlowHotKeys, WithoutAnX11DisplayEveryKeyFails)
{
    if (!tenlowtest::inFreshProcess()) {
        // Both variables go, so that the child finds neither an X11 nor a Wayland display to
        // connect to.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return tenlowtest::runInFreshProcess(environment);
    }
    tenlowtest::ensureInitialised();
    using M = HotKeyModifier;
    const char *unavailable = "global hot keys are not available on this display";
    // Hot key 11 asks for fn, which has a failure text of its own on X11; here the missing display
    // is reported instead. Id 0 is reported like any other.
    EXPECT_EQ(awaitTask(setHotKeys({hotKey(0, keyK, {M::control}), hotKey(11, keyJ, {M::fn})})),
              QList<HotKeyFailure>({hotKeyFailure(0, unavailable), hotKeyFailure(11, unavailable)}));
    EXPECT_EQ(awaitTask(setHotKeys({})), QList<HotKeyFailure>());
}

TEST(TenlowHotKeys, ASecondStreamEndsTheFirst)
{
    tenlowtest::ensureInitialised();
    // No keys are set here, so the first log must end empty: opening the second stream is what
    // ends it.
    HotKeyIdLog first(hotKeyEvents());
    HotKeyIdLog second(hotKeyEvents());
    EXPECT_TRUE(first.waitForEnd());
    EXPECT_TRUE(first.ids().isEmpty());
}
