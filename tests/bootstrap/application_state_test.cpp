/*
 * Checks ApplicationState, which does the root's work after the first frame, with its services
 * replaced by a Recorder. The state asks whether the root is mounted and waits for attach; after
 * that the links are released and the update timer is armed. The tests move it along by completing
 * the recorder's Completions, advancing its stepped clock and delivering links, then read the
 * order of effects from one list of strings. Effects need turns of the event loop: settle waits
 * for what should happen, and drain gives what should not happen its chance. The last test covers
 * the choice of the locale.
 */
#include "app/application.h"

#include "app/bootstrap/startup_trace.h"
#include "app/common/tasks/timer_source.h"
#include "app/core/completion.h"
#include "app/l10n/l10n.h"
#include "tests/support/await_task.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_dialogs.h"

#include "platform/applink/link_buffer.h"
#include "platform/applink/link_stream.h"
#include "platform/cells/cells.h"


#include <gtest/gtest.h>

#include <stdexcept>

namespace applicationstatetest {

using namespace std::chrono_literals;

// Runs the event loop until `done` holds (or the hang guard ends the wait).
bool settle(const std::function<bool()> &done)
{
    return spinUntil(done);
}

// Lets posted work run, for checks that something did not happen: the
// links, the dialogs and the steps all come on this thread, and delays on
// the stepped clock wait for the test.
void drain()
{
    EXPECT_TRUE(settlePosted());
}

// The root's services as recorders. Attach and the profile update run
// until the test lets them finish; a profile update can be made to fail.
struct Recorder
{
    QStringList calls;
    bool mounted = true;
    // Empty until attach is called, so a value here tells the test that the call has come and can
    // be completed.
    std::optional<Completion<>> attachRun;
    // Each run puts a new completion here, so complete and fail act on the latest run. It keeps
    // its value after a run has ended, which is why only the first run can be awaited through
    // has_value.
    std::optional<Completion<>> updateRun;
    SteppedTimerSource timers;
    applink::LinkStream source;
    // Built on source, which therefore has to be declared before it.
    applink::LinkBuffer links{source};

    // The closures capture this, and links and timers are passed as pointers. The Recorder must
    // outlive the state that gets these services, so the tests declare it first.
    ApplicationServices services()
    {
        ApplicationServices services;
        services.rootMounted = [this] { return mounted; };
        services.attach = [this]() -> QCoro::Task<> {
            calls.append(QStringLiteral("attach"));
            attachRun = Completion<>();
            co_await attachRun->wait();
        };
        services.autoUpdateProfiles = [this]() -> QCoro::Task<> {
            // The clock counts milliseconds and the entry names whole seconds: 1200000 becomes
            // "profiles at 1200".
            calls.append(QStringLiteral("profiles at %1").arg(timers.now().count() / 1000));
            updateRun = Completion<>();
            co_await updateRun->wait();
        };
        services.autoUpdateResources = [this]() -> QCoro::Task<> {
            calls.append(QStringLiteral("resources"));
            co_return;
        };
        services.exitProcess = [this](int code) { calls.append(QStringLiteral("exit %1").arg(code)); };
        services.showWindow = [this]() -> QCoro::Task<> {
            calls.append(QStringLiteral("show window"));
            co_return;
        };
        services.addProfileFromLink = [this](QString url) -> QCoro::Task<> {
            calls.append(QStringLiteral("add ") + url);
            co_return;
        };
        services.resyncSystemDns = [this] { calls.append(QStringLiteral("resync")); };
        services.updateLocalIp = [this] { calls.append(QStringLiteral("local ip")); };
        services.bumpRouteEpoch = [this] { calls.append(QStringLiteral("bump")); };
        services.links = &links;
        services.timers = &timers;
        return services;
    }

    // Runs the steps after the first frame up to the armed timer.
    void startAttached(ApplicationState &state)
    {
        // Spawned and not awaited: the coroutine stays in attach until the test completes it two
        // lines down, so waiting for its end here would never return.
        cells::spawn(state.afterFirstFrame(), QStringLiteral("test"));
        ASSERT_TRUE(settle([&] { return attachRun.has_value(); }));
        attachRun->complete();
        ASSERT_TRUE(settle([&] { return state.autoUpdateArmed(); }));
    }

    // Matches on the common part of the entries, as each one ends in its own time.
    [[nodiscard]] QStringList updates() const { return calls.filter(QStringLiteral("profiles at ")); }
};

class ApplicationStateTest : public ::testing::Test
{
protected:
    // The question about a profile is compared with its English text, so that language is loaded
    // first.
    ApplicationStateTest() { AppLocalizations::load(Locale(QStringLiteral("en"))); }

    Recorder recorder;
};

TEST_F(ApplicationStateTest, aRootThatIsNotMountedEndsTheProcessBeforeAttaching)
{
    recorder.mounted = false;
    ApplicationState state(recorder.services());
    cells::spawn(state.afterFirstFrame(), QStringLiteral("test"));
    ASSERT_TRUE(settle([&] { return !recorder.calls.isEmpty(); }));
    // The exit has been seen; an attach that wrongly followed it would join the list during this
    // drain.
    drain();
    EXPECT_EQ(recorder.calls, QStringList{QStringLiteral("exit 0")});
    EXPECT_FALSE(state.autoUpdateArmed());
}

TEST_F(ApplicationStateTest, theStepsAfterTheFirstFrameRunInOrderAndAreTraced)
{
    ApplicationState state(recorder.services());
    // The trace may already hold entries of earlier tests, so only what is added from this index
    // on is compared.
    const qsizetype traced = startupTrace().size();
    cells::spawn(state.afterFirstFrame(), QStringLiteral("test"));
    ASSERT_TRUE(settle([&] { return recorder.attachRun.has_value(); }));
    // Nothing is armed or heard while attach runs.
    recorder.timers.advance(ApplicationState::autoUpdateInterval * 2);
    recorder.source.deliver(QStringLiteral("clash://install-config?url=https%3A%2F%2Fa.example%2Fs"));
    EXPECT_FALSE(state.autoUpdateArmed());
    EXPECT_FALSE(recorder.links.released());

    recorder.attachRun->complete();
    ASSERT_TRUE(settle([&] { return state.autoUpdateArmed(); }));
    EXPECT_TRUE(recorder.links.released());
    EXPECT_EQ(startupTrace().mid(traced),
              (QStringList{"rootMounted", "Bootstrap.attach", "autoUpdateTimer"}));
}

TEST_F(ApplicationStateTest, theUpdateChainRunsTwentyMinutesAfterEachRunHasEnded)
{
    ApplicationState state(recorder.services());
    recorder.startAttached(state);
    const std::chrono::milliseconds attached = recorder.timers.now();

    // One millisecond short of the interval nothing may have run; the next millisecond makes it
    // due.
    recorder.timers.advance(ApplicationState::autoUpdateInterval - 1ms);
    EXPECT_TRUE(recorder.updates().isEmpty());
    recorder.timers.advance(1ms);
    ASSERT_TRUE(settle([&] { return recorder.updateRun.has_value(); }));
    const std::chrono::milliseconds firstFired = recorder.timers.now();
    EXPECT_EQ(firstFired - attached, ApplicationState::autoUpdateInterval);

    // A run of 30 s: nothing fires while it runs, the next comes 1200 s
    // after it ended, 1230 s after the first timer fired.
    recorder.timers.advance(30s);
    // The timer is armed again only after the run has ended, so a slow run never overlaps the
    // next.
    EXPECT_FALSE(state.autoUpdateArmed());
    recorder.updateRun->complete();
    ASSERT_TRUE(settle([&] { return state.autoUpdateArmed(); }));
    // The resources belong to the same run as the profiles and are done before the timer is armed
    // again.
    EXPECT_EQ(recorder.calls.count(QStringLiteral("resources")), 1);
    recorder.timers.advance(ApplicationState::autoUpdateInterval - 1ms);
    EXPECT_EQ(recorder.updates().size(), 1);
    recorder.timers.advance(1ms);
    // Counts the entries, because updateRun still has its value from the first run and would end
    // the wait at once.
    ASSERT_TRUE(settle([&] { return recorder.updates().size() == 2; }));
    EXPECT_EQ(recorder.timers.now() - firstFired, ApplicationState::autoUpdateInterval + 30s);
    recorder.updateRun->complete();
    ASSERT_TRUE(settle([&] { return state.autoUpdateArmed(); }));
}

TEST_F(ApplicationStateTest, theChainEndsOnAFailedRunOnDisposeAndWithARunEndingAfterDispose)
{
    struct Case
    {
        const char *name;
        // What ends the chain, with the first run still going.
        std::function<void(Recorder &, ApplicationState &)> end;
        // Whether the run goes on to the resources.
        int resources;
    };
    const Case cases[] = {
        {"a run that fails",
         [](Recorder &recorder, ApplicationState &) {
             // The exception comes out of the wait inside autoUpdateProfiles, so this run never
             // gets to the resources and no new timer is armed.
             recorder.updateRun->fail(std::make_exception_ptr(std::runtime_error("update failed")));
         },
         0},
        {"a run that ends after dispose",
         [](Recorder &recorder, ApplicationState &state) {
             // Dispose does not cut off a run that has begun. It still goes on to the resources,
             // but arms nothing afterwards.
             state.dispose();
             recorder.updateRun->complete();
         },
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the fixture's recorder, so each case starts with an empty list and a clock of its
        // own.
        Recorder recorder;
        ApplicationState state(recorder.services());
        recorder.startAttached(state);
        recorder.timers.advance(ApplicationState::autoUpdateInterval);
        ASSERT_TRUE(settle([&] { return recorder.updateRun.has_value(); }));
        c.end(recorder, state);
        drain();
        EXPECT_FALSE(state.autoUpdateArmed());
        EXPECT_EQ(recorder.calls.count(QStringLiteral("resources")), c.resources);
        // Three intervals would give a surviving chain the time to fire again; the count of one
        // shows that it has ended.
        recorder.timers.advance(ApplicationState::autoUpdateInterval * 3);
        drain();
        EXPECT_EQ(recorder.updates().size(), 1);
    }

    // Dispose between two runs cancels the pending timer.
    ApplicationState state(recorder.services());
    recorder.startAttached(state);
    // The update timer is the only one waiting on this clock, so the count going from 1 to 0 shows
    // that dispose cancelled it.
    EXPECT_EQ(recorder.timers.pendingCount(), 1u);
    state.dispose();
    EXPECT_EQ(recorder.timers.pendingCount(), 0u);
    recorder.timers.advance(ApplicationState::autoUpdateInterval * 2);
    drain();
    EXPECT_TRUE(recorder.updates().isEmpty());
}

TEST_F(ApplicationStateTest, theRouteEpochMovesOnlyWhileTheVpnPresenceStaysTheSame)
{
    const QList<ConnectivityKind> wifi{ConnectivityKind::wifi};
    const QList<ConnectivityKind> wifiVpn{ConnectivityKind::wifi, ConnectivityKind::vpn};
    struct Step
    {
        QList<ConnectivityKind> kinds;
        bool bumps;
    };
    // Each step is compared with the one before, and the first with no VPN. Wifi twice keeps it
    // absent and bumps both times; adding the VPN is a change and does not bump; the same kinds
    // again do; losing the VPN is a change once more.
    const Step steps[] = {{wifi, true}, {wifi, true}, {wifiVpn, false}, {wifiVpn, true}, {wifi, false}};
    {
        ApplicationState state(recorder.services());
        LogCapture log;
        int index = 0;
        for (const Step &step : steps) {
            SCOPED_TRACE(index++);
            recorder.calls.clear();
            state._handleConnectivityChanged(step.kinds);
            // These two follow every notice and come before the bump, which is the only part that
            // depends on the VPN.
            QStringList expected{QStringLiteral("resync"), QStringLiteral("local ip")};
            if (step.bumps)
                expected.append(QStringLiteral("bump"));
            EXPECT_EQ(recorder.calls, expected);
        }
        // One line for each of the five steps, those without a bump included.
        EXPECT_EQ(log.lines().filter(QStringLiteral("connectivityChanged ")).size(), 5);
    }

    // A first notice with a VPN is a change from none.
    Recorder fresh;
    // A new state has no earlier notice to compare with, so it counts as having had no VPN.
    ApplicationState first(fresh.services());
    first._handleConnectivityChanged(wifiVpn);
    EXPECT_FALSE(fresh.calls.contains(QStringLiteral("bump")));
}

TEST_F(ApplicationStateTest, aLinkHeldBeforeTheRootListensIsOfferedOnceItDoes)
{
    DialogsRecorder dialogs;
    dialogs.recorded().messageAnswers = {true};
    ApplicationState state(recorder.services());
    const QString url = QStringLiteral("https://a.example/s?token=1");
    // Put straight into the buffer, as for a link that came before anyone listened. The address
    // has a query of its own, encoded as %3Ftoken%3D1, so that it stays part of the url parameter
    // and comes out as ?token=1.
    recorder.links.hold(QStringLiteral("clash://install-config?url=https%3A%2F%2Fa.example%2Fs%3Ftoken%3D1"));
    drain();
    EXPECT_TRUE(dialogs.recorded().messages().isEmpty());

    recorder.startAttached(state);
    ASSERT_TRUE(settle([&] { return recorder.calls.contains(QStringLiteral("add ") + url); }));
    ASSERT_EQ(dialogs.recorded().messages().size(), 1);
    EXPECT_EQ(dialogs.recorded().messages().front(), application::addProfileDialog(url));
}

TEST_F(ApplicationStateTest, anInstallConfigLinkAsksToAddItsProfile)
{
    struct Case
    {
        const char *name;
        QString link;
        // None has two uses here: in the first three cases no dialog asks for an answer, and in
        // "dismissed" it is the answer of a dialog closed without a choice.
        std::optional<bool> answer;
        // What the root did after attach; none: no dialog either.
        QStringList calls;
    };
    const QString url = QStringLiteral("https://a.example/s");
    const QString link = QStringLiteral("clash://install-config?url=https%3A%2F%2Fa.example%2Fs");
    // The first three links are dropped before the window is shown: %20%20 decodes to blanks only,
    // the second has another host, and the third leads to a file. The others show the window and
    // ask, and only a true answer adds the profile.
    const Case cases[] = {
        {"a blank url", QStringLiteral("clash://install-config?url=%20%20"), std::nullopt, {}},
        {"another host", QStringLiteral("clash://other?url=https%3A%2F%2Fa.example%2Fs"), std::nullopt, {}},
        {"not a web address", QStringLiteral("clash://install-config?url=file%3A%2F%2F%2Fetc%2Fpasswd"),
         std::nullopt, {}},
        {"cancelled", link, false, {QStringLiteral("show window")}},
        {"dismissed", link, std::nullopt, {QStringLiteral("show window")}},
        {"confirmed", link, true, {QStringLiteral("show window"), QStringLiteral("add ") + url}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DialogsRecorder dialogs;
        dialogs.recorded().messageAnswers = {c.answer};
        Recorder recorder;
        ApplicationState state(recorder.services());
        recorder.startAttached(state);
        // Drops the entry for attach, so the list holds only what the link caused.
        recorder.calls.clear();
        recorder.source.deliver(c.link);
        drain();
        EXPECT_EQ(recorder.calls, c.calls);
        // An accepted link shows the window whatever the answer is, so a list that is not empty
        // goes with exactly one dialog.
        EXPECT_EQ(dialogs.recorded().messages().size(), c.calls.isEmpty() ? 0 : 1);
    }
}

TEST_F(ApplicationStateTest, aLinkThatComesWhileTheLoginPageShowsIsOfferedOnceTheProgramShows)
{
    DialogsRecorder dialogs;
    dialogs.recorded().messageAnswers = {true};
    ApplicationState state(recorder.services());
    bool programShown = false;
    // The closure reads the local flag by reference, so the state sees the change made further
    // down.
    state.setProgramShown([&programShown] { return programShown; });
    recorder.startAttached(state);
    recorder.calls.clear();
    const QString url = QStringLiteral("https://a.example/s");
    recorder.source.deliver(QStringLiteral("clash://install-config?url=https%3A%2F%2Fa.example%2Fs"));
    drain();
    // The window comes up for the sign-in; no dialog without a navigator.
    EXPECT_EQ(recorder.calls, QStringList{QStringLiteral("show window")});
    EXPECT_TRUE(dialogs.recorded().messages().isEmpty());
    // The state holds the decoded address from the url parameter and not the whole link.
    EXPECT_EQ(state.heldLinks(), QStringList{url});

    programShown = true;
    // The test changes the flag and then calls this itself; the held address now gets its
    // question.
    state.offerHeldLinks();
    ASSERT_TRUE(settle([&] { return recorder.calls.contains(QStringLiteral("add ") + url); }));
    ASSERT_EQ(dialogs.recorded().messages().size(), 1);
    EXPECT_EQ(dialogs.recorded().messages().front(), application::addProfileDialog(url));
    // An offered address leaves the list, so a later call does not ask about it again.
    EXPECT_TRUE(state.heldLinks().isEmpty());
}

TEST_F(ApplicationStateTest, theAddProfileQuestionNamesTheUrlAsOnePiece)
{
    // The address contains characters that mean something in markup. They have to come through
    // unchanged, inside the one link span.
    const QString url = QStringLiteral("https://a.example/<b>?a=1&b=2");
    const MessageDialog dialog = application::addProfileDialog(url);
    EXPECT_EQ(dialog.title, QStringLiteral("Add profile"));
    ASSERT_TRUE(dialog.spans.has_value());
    const QList<MessageSpan> expected{{QStringLiteral("Do you want to create a profile from "), MessageSpan::Style::plain},
                                      {url, MessageSpan::Style::link},
                                      {QStringLiteral("?"), MessageSpan::Style::plain}};
    EXPECT_EQ(*dialog.spans, expected);
    // The plain text is the three spans joined, so both forms of the question say the same.
    EXPECT_EQ(dialog.text, QStringLiteral("Do you want to create a profile from ") + url + u'?');
}

TEST_F(ApplicationStateTest, disposeEndsTheLinkSubscription)
{
    DialogsRecorder dialogs;
    ApplicationState state(recorder.services());
    recorder.startAttached(state);
    state.dispose();
    // The source belongs to the recorder and still works after dispose, so a subscription left
    // open would hear this link and ask.
    recorder.source.deliver(QStringLiteral("clash://install-config?url=https%3A%2F%2Fa.example%2Fs"));
    drain();
    EXPECT_TRUE(dialogs.recorded().messages().isEmpty());
    EXPECT_FALSE(state.autoUpdateArmed());
}

TEST(ApplicationLocaleTest, theSettingOrThePlatformResolvesAmongTheSupportedLocales)
{
    struct Case
    {
        // None leaves the choice to the platform's locale; a value is used in its place.
        std::optional<QString> setting;
        const char *platform;
        const char *resolved;
    };
    // The language is enough for a match: ja_JP gives ja, and zh_TW gives zh_CN although the
    // region differs. A language that is not supported gives en. That holds for a setting too:
    // "de" on ja_JP ends at en and does not fall back to the platform's ja.
    const Case cases[] = {
        {std::nullopt, "en_US", "en"},
        {std::nullopt, "ja_JP", "ja"},
        {std::nullopt, "ru_UA", "ru"},
        {std::nullopt, "zh_TW", "zh_CN"},
        {std::nullopt, "fr_FR", "en"},
        {QStringLiteral("ru"), "ja_JP", "ru"},
        {QStringLiteral("zh_CN"), "en_US", "zh_CN"},
        {QStringLiteral("de"), "ja_JP", "en"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting->toStdString() : "none") + " on " + c.platform);
        EXPECT_EQ(application::resolveLocale(c.setting, QLocale(QString::fromLatin1(c.platform))).localeName(),
                  QString::fromLatin1(c.resolved));
    }
}

} // namespace applicationstatetest
