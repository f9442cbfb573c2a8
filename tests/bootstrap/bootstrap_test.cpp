/*
 * Runs the start-up sequence over fakes and checks what each stage leaves behind in cells, stored
 * settings, window calls and recorded actions. A launch is made, init is awaited and yields the
 * container, or null when another copy holds the lock; attach then updates the tray and login
 * item, settles consent and, once that is given, opens the outbound gate and runs the remaining
 * start-up actions. The fakes append each call to a list, so whole sequences are compared and not
 * just single effects. The tests on second copies put one side on a thread of its own, since a
 * request blocks its caller until the other side answers. The gate, the link stream and the
 * printer are shared by the process, so the order of set-up within a test matters.
 */
#include "tests/bootstrap/startup_fakes.h"

#include "app/common/net/request.h"
#include "app/models/log.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/theme_state.h"
#include "packages/window/desktop_window.h"
#include "tests/common/net/test_http_server.h"
#include "tests/support/file_test_support.h"
#include "app/l10n/l10n.h"
#include "app/views/tools/disclaimer_view.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/scroll/scroll.h"
#include "platform/ui/look/look.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_dialogs.h"

#include "platform/applink/link_socket.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace {

using startuptest::BootstrapTest;
using startuptest::Launch;

// The config starts from the defaults and the lambda changes just these two fields, so a case
// depends on nothing else in the settings.
Config withController(ExternalControllerStatus status, const QString &secret)
{
    return Config().copyWith([&](Config &c) {
        c.patchClashConfig.externalController = status;
        c.patchClashConfig.secret = secret;
    });
}

Config withDisclaimerAccepted(Config config = {})
{
    // Version 1 is also what agreeing stores in the consent tests. A launch on such a config is
    // not asked again.
    return config.copyWith([](Config &c) { c.appSettingProps.acceptedDisclaimerVersion = 1; });
}

TEST_F(BootstrapTest, TheControllerSecretIsSettledAndSavedBeforeTheFirstFrame)
{
    struct Case
    {
        ExternalControllerStatus status;
        QString stored;
        bool expectSecret;
    };
    // Both directions are covered: an open controller without a secret must gain one, and a closed
    // controller must lose the stored "abc".
    const Case cases[] = {
        {ExternalControllerStatus::open, QString(), true},
        {ExternalControllerStatus::close, QStringLiteral("abc"), false},
    };
    for (const Case &c : cases) {
        storeSettings(withController(c.status, c.stored));
        Launch &first = newLaunch();
        ASSERT_NE(awaitTask(first.bootstrap->init(14)), nullptr);
        // Kept by value, so that the comparison with the next launch does not have to read through
        // `first` once another launch has been made.
        const QString secret = first.state.container().read(patchClashConfigProvider).secret;
        EXPECT_EQ(!secret.isEmpty(), c.expectSecret);
        // The document never holds it; the credential store does.
        EXPECT_TRUE(storedSettings().patchClashConfig.secret.isEmpty());
        // The credential store has to agree with the cell in both cases; value_or turns a missing
        // entry into the empty string that the closed controller is expected to have.
        EXPECT_EQ(awaitTask(openPreferences()->getConfigSecrets()).controllerSecret.value_or(QString()), secret);

        // The next launch starts with the saved secret and changes nothing.
        Launch &second = newLaunch();
        ASSERT_NE(awaitTask(second.bootstrap->init(14)), nullptr);
        // A secret generated anew on each start would differ here, and clients that know the old
        // one would be locked out.
        EXPECT_EQ(second.state.container().read(patchClashConfigProvider).secret, secret);
    }
}

TEST_F(BootstrapTest, InitFillsTheGlobalStateAndTheStartValues)
{
    storeSettings(Config().copyWith([](Config &c) { c.appSettingProps.locale = QStringLiteral("ja"); }));
    Profile second = Profile::normal(QStringLiteral("second"));
    Profile first = Profile::normal(QStringLiteral("first"));
    first.order = 1;
    second.order = 2;
    // Saved in the reverse of their order fields, so the labels read below can come out as first,
    // second only if the list follows `order` and not the order of insertion.
    awaitTask(ProfilesDao(db(), AgeSecretKeys(openPreferences())).put(second));
    awaitTask(ProfilesDao(db(), AgeSecretKeys(openPreferences())).put(first));

    Launch &l = newLaunch();
    l.appearance->accent = 0xFF3366CC;
    cells::ProviderContainer *cells = awaitTask(l.bootstrap->init(14));
    ASSERT_NE(cells, nullptr);

    EXPECT_EQ(l.state.appEnv(), QStringLiteral("stable"));
    EXPECT_EQ(l.state.packageInfo().version, QStringLiteral("2.0.1"));
    EXPECT_EQ(&l.state.container(), cells);
    EXPECT_EQ(cells->read(versionProvider), 14);
    EXPECT_EQ(cells->read(coreStatusProvider), CoreStatus::connecting);
    EXPECT_EQ(cells->read(systemBrightnessProvider), Brightness::dark);
    // This flag and `attached` stay false after init; attach is what sets them, the first one only
    // with consent.
    EXPECT_FALSE(cells->read(initProvider));
    EXPECT_EQ(cells->read(logsProvider).maxLength(), 5000);
    EXPECT_EQ(cells->read(requestsProvider).maxLength(), 2000);
    EXPECT_EQ(cells->read(trafficsProvider).maxLength(), 30);
    EXPECT_EQ(cells->read(dynamicColorProvider).accentColor, 0xFF3366CC);
    QStringList labels;
    for (const Profile &profile : cells->read(profilesProvider))
        labels.append(profile.label);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    // Init prepares the window but neither shows nor hides it. That choice is left to attach.
    EXPECT_EQ(l.window->calls, QStringList{QStringLiteral("init 14")});
    EXPECT_TRUE(l.exits.isEmpty());
    EXPECT_FALSE(l.state.attached);
}

TEST_F(BootstrapTest, TheSavedLocaleWinsOverThePlatforms)
{
    struct Case
    {
        std::optional<QString> saved;
        QLocale platform;
        QString loaded;
    };
    // In the first two cases the platform disagrees with the saved value, so a mix-up would show.
    // Without a saved value the platform's locale is taken with its territory, as in ru_RU.
    const Case cases[] = {
        {QStringLiteral("ja"), QLocale(QStringLiteral("en_US")), QStringLiteral("ja")},
        {QStringLiteral("zh_CN"), QLocale(QStringLiteral("ja_JP")), QStringLiteral("zh_CN")},
        {std::nullopt, QLocale(QStringLiteral("en_US")), QStringLiteral("en_US")},
        {std::nullopt, QLocale(QStringLiteral("ru_RU")), QStringLiteral("ru_RU")},
    };
    for (const Case &c : cases) {
        storeSettings(Config().copyWith([&](Config &config) { config.appSettingProps.locale = c.saved; }));
        Launch &l = newLaunch(false, c.platform);
        ASSERT_NE(awaitTask(l.bootstrap->init(14)), nullptr);
        ASSERT_TRUE(l.loadedLocale);
        EXPECT_EQ(l.loadedLocale->localeName(), c.loaded);
    }
}

TEST_F(BootstrapTest, ASecondCopyEndsQuietlyBeforeAnythingElse)
{
    // Stands in for the other copy. It has to live to the end of the test, since the lock must
    // stay taken while init tries for it.
    SingleInstanceLock other;
    ASSERT_TRUE(awaitTask(other.acquire()));
    LogCapture log;
    Launch &l = newLaunch();

    EXPECT_EQ(awaitTask(l.bootstrap->init(14)), nullptr);
    EXPECT_EQ(l.exits, QList<int>{0});
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[APP] another instance owns the data directory, exiting")));
    // The friendly line is the only one: a running copy is no failure.
    EXPECT_TRUE(log.lines().filter(QStringLiteral("lock acquire failed")).isEmpty()) << log.lines().join(u'\n').toStdString();
    // No container and no window call: the lock is tried before either of them is set up, so a
    // second copy leaves nothing to undo.
    EXPECT_FALSE(l.state.hasContainer());
    EXPECT_TRUE(l.window->calls.isEmpty());
}

// The copy that holds the lock, serving its link socket in a thread of its
// own: the second copy blocks in its request, as it does in its own process.
class RunningCopy
{
public:
    explicit RunningCopy(const QString &path)
    {
        // Functions invoked on the context run in the thread it lives in. The move comes first so
        // that the stream and the server are created, and later served, in that thread.
        _context.moveToThread(&_thread);
        _thread.start();
        // The blocking connection returns after the function has run, so `listening` holds its
        // final value when the constructor ends. Called from the serving thread itself, it would
        // wait for itself for ever.
        QMetaObject::invokeMethod(
            &_context,
            [this, path] {
                _stream = std::make_unique<applink::LinkStream>();
                _server = std::make_unique<applink::LinkSocketServer>(path, *_stream);
                QObject::connect(_server.get(), &applink::LinkSocketServer::activationRequested, _server.get(),
                                 [this] { ++activations; });
                QObject::connect(_stream.get(), &applink::LinkStream::linkReceived, _stream.get(),
                                 [this](const QString &link) {
                                     // This runs on the serving thread while the test may be
                                     // reading the list through links(), hence the lock on both
                                     // sides.
                                     const std::lock_guard<std::mutex> hold(_linksLock);
                                     _links.append(link);
                                 });
                listening = _server->listen();
            },
            Qt::BlockingQueuedConnection);
    }
    ~RunningCopy()
    {
        QMetaObject::invokeMethod(
            &_context,
            [this] {
                // The server was given a reference to the stream and therefore goes first. Both
                // are destroyed in the thread they were created in, before that thread's event
                // loop is stopped.
                _server.reset();
                _stream.reset();
            },
            Qt::BlockingQueuedConnection);
        _thread.quit();
        // Destroying a QThread that is still running aborts the program, so the end of the thread
        // has to be awaited.
        _thread.wait();
    }

    bool listening = false;
    // Raised on the serving thread and polled from the test's thread, so it has to be atomic.
    std::atomic<int> activations = 0;

    // Returns a copy taken under the lock, so the caller can compare it while the serving thread
    // goes on appending.
    [[nodiscard]] QStringList links()
    {
        const std::lock_guard<std::mutex> hold(_linksLock);
        return _links;
    }

private:
    std::mutex _linksLock;
    QStringList _links;
    QThread _thread;
    QObject _context;
    std::unique_ptr<applink::LinkStream> _stream;
    std::unique_ptr<applink::LinkSocketServer> _server;
};

bool anyLineHas(const QStringList &lines, const QString &text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(text); });
}

// Looked for as part of a log line: one test below expects it and another expects it to be absent,
// so both have to use the same words.
const QString noAnswer = QStringLiteral("the running instance did not answer the request to show its window");

// Without a link the second copy asks for the window, with one it hands
// the link over; either way it ends quietly, showing nothing.
TEST_F(BootstrapTest, ASecondCopyAsksForTheWindowOrHandsItsLinkOverThenEndsQuietly)
{
    SingleInstanceLock other;
    ASSERT_TRUE(awaitTask(other.acquire()));
    withLinkSocket = true;
    const QString link = QStringLiteral("clash://install-config?url=https%3A%2F%2Fa.example%2Fs");
    struct Case
    {
        const char *name;
        std::optional<QString> launchLink;
        int activations;
        QStringList links;
    };
    // Each case expects exactly one event, either an activation or a link. That is why the wait
    // below can stop as soon as the sum of the two is above zero, and the exact split is checked
    // afterwards.
    const Case cases[] = {
        {"without a link", std::nullopt, 1, {}},
        {"with a link", link, 0, {link}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the counts start at zero and the previous server is gone
        // before the next one listens on the same path.
        RunningCopy running(linkSocketPath());
        ASSERT_TRUE(running.listening);
        launchLink = c.launchLink;
        LogCapture log;
        Launch &l = newLaunch();

        EXPECT_EQ(awaitTask(l.bootstrap->init(14)), nullptr);
        // The running copy answers before it acts on its own thread.
        EXPECT_TRUE(spinUntil([&] { return running.activations.load() + running.links().size() > 0; }));
        EXPECT_EQ(running.activations.load(), c.activations);
        EXPECT_EQ(running.links(), c.links);
        EXPECT_EQ(l.exits, QList<int>{0});
        EXPECT_TRUE(log.lines().contains(QStringLiteral("[APP] another instance owns the data directory, exiting")));
        EXPECT_FALSE(anyLineHas(log.lines(), noAnswer));
        EXPECT_FALSE(anyLineHas(log.lines(), QStringLiteral("did not take the link")));
        EXPECT_TRUE(l.window->calls.isEmpty());
    }
}

TEST_F(BootstrapTest, ASecondCopyThatGetsNoAnswerStillEndsQuietly)
{
    SingleInstanceLock other;
    ASSERT_TRUE(awaitTask(other.acquire()));
    withLinkSocket = true;
    // Limits how long the request waits for an answer, which matters in the round where the socket
    // exists but nobody replies.
    activationTimeout = std::chrono::milliseconds(200);
    // Nobody listening; a running copy stuck before it reads (served by
    // this thread, which blocks in the request).
    for (const bool listening : {false, true}) {
        // In the first round it does not listen, so there is nothing to connect to. In the second
        // the system can take the connection for the listening socket, but no reply is written
        // because this thread is busy in init.
        QLocalServer stuck;
        if (listening) {
            ASSERT_TRUE(stuck.listen(linkSocketPath()));
        }
        LogCapture log;
        Launch &l = newLaunch();

        EXPECT_EQ(awaitTask(l.bootstrap->init(14)), nullptr) << listening;
        EXPECT_EQ(l.exits, QList<int>{0}) << listening;
        EXPECT_TRUE(anyLineHas(log.lines(), noAnswer)) << listening;
        EXPECT_TRUE(log.lines().contains(QStringLiteral("[APP] another instance owns the data directory, exiting")));
    }
}

TEST_F(BootstrapTest, TheRunningCopyOpensTheLinkSocketWithTheLockAndShowsItsWindowWhenAsked)
{
    withLinkSocket = true;
    // A socket file left by a run that crashed.
    filetest::put(linkSocketPath(), "left over");
    LogCapture log;
    Launch &l = newLaunch();
    ASSERT_NE(awaitTask(l.bootstrap->init(14)), nullptr);
    // The mask 077 picks out the permission bits of group and others: a mode of 0600 gives 0 and
    // passes, while 0660 would give 060 and fail.
    EXPECT_EQ(filetest::modeOf(linkSocketPath()) & 077, 0);

    // Each second copy blocks in its own thread while this one serves.
    const auto fromSecondCopy = [](std::function<bool()> request) {
        // The request blocks until this thread's event loop has served it, so it runs elsewhere
        // while spinUntil keeps the loop turning. Waiting for zero seconds merely polls the
        // future; calling get() straight away would stop the loop that has to answer.
        std::future<bool> answered = std::async(std::launch::async, std::move(request));
        EXPECT_TRUE(spinUntil([&] { return answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return answered.get();
    };
    const QString path = linkSocketPath();
    EXPECT_TRUE(fromSecondCopy([path] { return applink::requestActivation(path); }));
    EXPECT_EQ(l.activations, 1);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[APP] a second copy asked to show the window")));

    // A link goes to the link stream as before and shows nothing.
    QObject receiver;
    QStringList links;
    // The link stream is shared by the process. The receiver as context object ends the connection
    // with this test, before a later link could reach a list that no longer exists.
    QObject::connect(&applink::appLinkStream(), &applink::LinkStream::linkReceived, &receiver,
                     [&links](const QString &link) { links.append(link); });
    const QString link = QStringLiteral("clash://install-config?url=https%3A%2F%2Fa.example%2Fs");
    EXPECT_TRUE(fromSecondCopy([path, link] { return applink::handOverLink(path, link); }));
    EXPECT_EQ(links, QStringList{link});
    EXPECT_EQ(l.activations, 1);

    // The socket closes with the bootstrap that opened it.
    launch.reset();
    // With the launch gone nobody serves this path, so the request can be made directly on this
    // thread. It has to report failure, at the latest when the short timeout runs out.
    EXPECT_FALSE(applink::requestActivation(path, std::chrono::milliseconds(200)));
}

// The application's own wiring: a second copy's request is heard by the
// window's listeners as the host's reopen.
TEST(BootstrapServicesTest, ASecondCopysRequestReachesTheWindowListenersAsActivate)
{
    struct Listener final : WindowListener
    {
        int activations = 0;
        void onWindowActivate() override { ++activations; }
    } listener;
    const BootstrapServices services = defaultBootstrapServices();
    ASSERT_TRUE(services.activate);
    // The desktop window is shared by the process and the listener is a local, so it has to be
    // removed again before the test returns.
    desktopWindow().addListener(&listener);
    services.activate();
    desktopWindow().removeListener(&listener);
    EXPECT_EQ(listener.activations, 1);
}

TEST_F(BootstrapTest, WithoutSystemColoursTheAccentIsTheDefaultAndThereAreNoSeeds)
{
    Launch &l = newLaunch();
    ASSERT_NE(awaitTask(l.bootstrap->init(14)), nullptr);
    const DynamicColorSeeds seeds = l.state.container().read(dynamicColorProvider);
    // No accent is set on the fake appearance here, unlike in the test that fills the start
    // values, so this is the fallback colour.
    EXPECT_EQ(seeds.accentColor, 0xFFD8C0C3);
    EXPECT_FALSE(seeds.darkSeed);
    EXPECT_FALSE(seeds.lightSeed);
}

TEST_F(BootstrapTest, AttachAsksForConsentAfterTheFirstFrame)
{
    struct Case
    {
        qint64 accepted;
        bool agree;
        int asked;
        qint64 acceptedAfter;
        QStringList tail;
        // Before the first frame: the core comes up ahead only when the
        // consent was given on an earlier start.
        QStringList ahead;
    };
    const QStringList started{QStringLiteral("autoUpdateProfiles"), QStringLiteral("autoCheckUpdate"),
                              QStringLiteral("startCore"),          QStringLiteral("initStatus"),
                              QStringLiteral("autoUpdateResources"), QStringLiteral("refreshLocationPermissions")};
    // Agreeing takes the version from 0 to 1 and runs the full list. Refusing leaves it at 0 and
    // leads to an exit that saves. With version 1 stored nobody is asked, so the false in `agree`
    // has no effect there.
    const Case cases[] = {
        {0, true, 1, 1, started, {}},
        {0, false, 1, 0, {QStringLiteral("handleExit saving")}, {}},
        {1, false, 0, 1, started, {QStringLiteral("startCoreAhead")}},
    };
    for (const Case &c : cases) {
        storeSettings(Config().copyWith([&](Config &config) {
            config.appSettingProps.acceptedDisclaimerVersion = c.accepted;
            config.appSettingProps.autoLaunch = true;
        }));
        Launch &l = newLaunch();
        l.disclaimer->agree = c.agree;
        ASSERT_NE(awaitTask(l.bootstrap->init(14)), nullptr);
        // Looked at between init and attach, which proves that the early core start happens before
        // the first frame and not merely early in attach.
        EXPECT_EQ(l.actions->calls, c.ahead);
        awaitTask(l.bootstrap->attach());

        EXPECT_EQ(l.disclaimer->asked, c.asked);
        EXPECT_EQ(l.state.container().read(appSettingProvider).acceptedDisclaimerVersion, c.acceptedAfter);
        // The tray and the login item come first in each case, even when the user then refuses.
        // The "on" follows from autoLaunch stored above; default settings give "off".
        const QStringList head{QStringLiteral("updateTray"), QStringLiteral("updateAutoLaunch on")};
        EXPECT_EQ(l.actions->calls, c.ahead + head + c.tail);
        EXPECT_EQ(l.state.container().read(initProvider), c.agree || c.accepted >= 1);
        // The gate follows the same condition as the init flag: consent given now or on an earlier
        // start. After a refusal it stays closed.
        EXPECT_EQ(outboundGate().isOpen(), c.agree || c.accepted >= 1);
        // The window is shown after a refusal too, as its call comes with the launch and not with
        // the consent.
        EXPECT_EQ(l.window->calls, (QStringList{QStringLiteral("init 14"), QStringLiteral("show")}));
        EXPECT_TRUE(l.state.attached);
    }
}

// Keeps what `task` ended with; runs on the caller's event loop.
QCoro::Task<> capture(QCoro::Task<HttpResponse> task, std::optional<std::exception_ptr> &failure)
{
    // The caller can tell three states apart: an empty optional while the task runs, a null
    // pointer after success and a set one after a failure. `failure` is a reference, so the
    // caller's variable has to live until the task has ended.
    try {
        (void)co_await std::move(task);
        failure = std::exception_ptr();
    } catch (...) {
        failure = std::current_exception();
    }
}

// The start-up commands that go online each fetch their own path from a
// local server through the application's request service, as the real
// ones do. While the disclaimer waits, one more request starts on its own,
// as a timer or a cell could start one. The server sees nothing before the
// user agrees; after a refusal it never sees anything.
TEST_F(BootstrapTest, NothingGoesOnlineBeforeTheConsent)
{
    const QStringList online{QStringLiteral("autoUpdateProfiles"), QStringLiteral("autoCheckUpdate"),
                             QStringLiteral("autoUpdateResources")};
    for (const bool agree : {true, false}) {
        SCOPED_TRACE(agree ? "agreed" : "refused");
        // A new server for each round, so its list of requests starts empty and a refusal cannot
        // be blamed for requests of the round before.
        TestHttpServer server([](const ReceivedRequest &) { return TestReply{200, {}, "ok"}; });
        ASSERT_TRUE(server.start());
        storeSettings(Config{});
        Launch &l = newLaunch();
        int fetched = 0;
        // Turns each recorded action that is named in `online` into a real request for a path of
        // the same name, so autoCheckUpdate fetches /autoCheckUpdate. Other actions end without
        // any traffic.
        l.actions->perform = [&](QString call) -> QCoro::Task<> {
            if (!online.contains(call))
                co_return;
            (void)co_await request().getTextResponseForUrl(server.url(u'/' + call));
            ++fetched;
        };
        // The stray request keeps using the token and the result slot, so both are declared ahead
        // of its task and destroyed after it.
        CancelToken strayToken;
        std::optional<std::exception_ptr> stray;
        QCoro::Task<> strayTask;
        // Minus one marks a hook that did not run. The 0 and 1 expected below can then come only
        // from values actually read while the user was being asked.
        qsizetype seenWhileAsked = -1;
        int waitingWhileAsked = -1;
        QStringList calledWhileAsked;
        l.disclaimer->agree = agree;
        l.disclaimer->whileAsked = [&]() -> QCoro::Task<> {
            // The request runs up to the gate before `capture` returns.
            strayTask = capture(request().downloadClient().get(QUrl(server.url(QStringLiteral("/stray"))), &strayToken),
                                stray);
            waitingWhileAsked = outboundGate().waiting();
            // Gives the event loop a turn before counting, so a request that had slipped past the
            // gate would have a chance to be seen by the server.
            QCoreApplication::processEvents();
            seenWhileAsked = server.requests().size();
            calledWhileAsked = l.actions->calls;
            co_return;
        };
        ASSERT_NE(awaitTask(l.bootstrap->init(14)), nullptr);
        EXPECT_FALSE(outboundGate().isOpen());
        awaitTask(l.bootstrap->attach());

        EXPECT_EQ(seenWhileAsked, 0);
        EXPECT_EQ(waitingWhileAsked, 1) << "only the stray request was made, and it waits";
        EXPECT_EQ(calledWhileAsked, (QStringList{QStringLiteral("updateTray"), QStringLiteral("updateAutoLaunch off")}));
        QStringList targets;
        if (agree) {
            // Three start-up fetches and the stray one have to finish. The fetches are counted on
            // completion, so a request that was sent but not answered does not count.
            ASSERT_TRUE(spinUntil([&] { return fetched == online.size() && stray.has_value(); }));
            EXPECT_FALSE(*stray) << "the waiting request went out as it would have";
            for (const ReceivedRequest &request : server.requests())
                targets.append(QString::fromLatin1(request.target));
            // The order in which the requests reach the server is not part of the rule, so the
            // targets are sorted before comparing.
            targets.sort();
            EXPECT_EQ(targets, (QStringList{QStringLiteral("/autoCheckUpdate"), QStringLiteral("/autoUpdateProfiles"),
                                            QStringLiteral("/autoUpdateResources"), QStringLiteral("/stray")}));
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(server.requests().isEmpty());
            // A refusal does not fail the waiting request; it stays at the gate. Cancelling its
            // token is what ends it, with an exception, and even then the server has seen nothing.
            EXPECT_EQ(outboundGate().waiting(), 1);
            strayToken.cancel();
            ASSERT_TRUE(spinUntil([&] { return stray.has_value(); }));
            EXPECT_TRUE(*stray);
            EXPECT_TRUE(server.requests().isEmpty());
        }
    }
}

} // namespace

namespace consentpagetest {

// The statement on the root navigator, as the program installs it.
class PageConsent final : public DisclaimerConsent
{
public:
    QCoro::Task<bool> requestConsent() override { return requestDisclaimerConsent(); }
};

// A reader's hand on the consent page: once it opens (looked for from the
// running event loop while the start-up waits), it reads to the end and
// presses Agree, or presses Exit.
class ConsentHand
{
public:
    ConsentHand(QWidget *root, bool agree)
    {
        // The timer fires only while an event loop runs, which is the case when the test awaits
        // attach. `root` is used on each tick and so has to outlive this object.
        QObject::connect(&_poll, &QTimer::timeout, &_poll, [this, root, agree] {
            auto *page = root->findChild<DisclaimerView *>();
            // Tries again on the next tick until the page exists, is still unanswered and has a
            // scroll position. The check for an answer also passes over a page from an earlier
            // round that has not gone yet.
            if (!page || page->isAnswered() || !page->body()->position())
                return;
            // Stopped before the click, so that events handled during the click cannot lead to a
            // second one.
            _poll.stop();
            found = true;
            consentMode = page->isConsentMode();
            if (agree) {
                ui::ScrubbableScrollPosition *position = page->body()->position();
                // Jumping to the largest extent counts as having read to the end before Agree is
                // pressed. Exit is pressed without any scrolling.
                position->jumpTo(position->metrics().maxScrollExtent);
            }
            Button *button = agree ? page->agreeButton() : page->exitButton();
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        });
        _poll.start(1);
    }

    // Stays false when no page turned up, so the test can tell a missing page from a wrong result
    // of the answer.
    bool found = false;
    bool consentMode = false;

private:
    QTimer _poll;
};

} // namespace consentpagetest

namespace {

TEST_F(BootstrapTest, OnTheFirstStartTheConsentPageDecidesWhetherTheCoreStarts)
{
    AppLocalizations::load(Locale(QStringLiteral("en")));
    // A window of the wide layout with the root navigator filling it.
    QWidget window;
    window.resize(1000, 700);
    new ui::ViewSizeScope(&window, QSizeF(1000, 700));
    auto *navigator = new ui::Navigator(&window);
    navigator->resize(window.size());
    navigator->add(std::make_unique<ui::PageRoute>(new QWidget));
    window.show();
    // Declared after the window, so it is destroyed first, while the navigator it refers to still
    // exists.
    ui::RootNavigatorScope root(navigator);
    // Puts the real page in the place of the fake disclaimer; it is set before the launches are
    // made.
    consent = std::make_shared<consentpagetest::PageConsent>();
    struct Case
    {
        bool agree;
        qint64 acceptedAfter;
        QStringList tail;
    };
    const Case cases[] = {
        {true, 1,
         {QStringLiteral("autoUpdateProfiles"), QStringLiteral("autoCheckUpdate"), QStringLiteral("startCore"),
          QStringLiteral("initStatus"), QStringLiteral("autoUpdateResources"),
          QStringLiteral("refreshLocationPermissions")}},
        {false, 0, {QStringLiteral("handleExit saving")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.agree ? "Agree" : "Exit");
        // Default settings are stored again for each round. Otherwise the agreement saved by the
        // first round would keep the second from asking.
        storeSettings(Config());
        Launch &l = newLaunch();
        ASSERT_NE(awaitTask(l.bootstrap->init(14)), nullptr);
        // Has to exist before attach is awaited: attach waits for an answer on the page, and this
        // is what gives it.
        const consentpagetest::ConsentHand hand(navigator, c.agree);
        awaitTask(l.bootstrap->attach());

        ASSERT_TRUE(hand.found);
        EXPECT_TRUE(hand.consentMode);
        EXPECT_EQ(l.state.container().read(appSettingProvider).acceptedDisclaimerVersion, c.acceptedAfter);
        const QStringList head{QStringLiteral("updateTray"), QStringLiteral("updateAutoLaunch off")};
        EXPECT_EQ(l.actions->calls, head + c.tail);
        EXPECT_EQ(l.state.container().read(initProvider), c.acceptedAfter == 1);
    }
}

TEST_F(BootstrapTest, ABrokenPreferencesStoreIsOfferedForDeletionThenTheAppExitsWithoutSaving)
{
    struct Case
    {
        std::optional<bool> answer;
        bool deleted;
    };
    // Only a clear yes deletes the file. A no and a dialog closed without an answer, the nullopt
    // case, both keep it.
    const Case cases[] = {{true, true}, {false, false}, {std::nullopt, false}};
    for (const Case &c : cases) {
        // Written again for each round, since the first one deletes it. The text is cut off in the
        // middle of an object and so cannot be parsed.
        QFile file(prefsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ broken");
        file.close();
        DialogsRecorder dialogs;
        dialogs.recorded().messageAnswers = {c.answer};
        Launch &l = newLaunch(true);
        ASSERT_NE(awaitTask(l.bootstrap->init(14)), nullptr);
        awaitTask(l.bootstrap->attach());

        ASSERT_EQ(dialogs.recorded().messages().size(), 1);
        EXPECT_EQ(dialogs.recorded().messages().front().title, QStringLiteral("Tip"));
        EXPECT_EQ(dialogs.recorded().messages().front().text, QStringLiteral("The cache is corrupted. Clear it?"));
        // Read after the exit action was recorded. An exit that saved could have put the file
        // back, which is why the list below expects "not saving".
        EXPECT_EQ(QFile::exists(prefsPath()), !c.deleted);
        // Nothing goes online or touches the login item on default settings;
        // no disclaimer, no core.
        EXPECT_EQ(l.actions->calls,
                  (QStringList{QStringLiteral("updateTray"), QStringLiteral("handleExit not saving")}));
        EXPECT_EQ(l.disclaimer->asked, 0);
    }
}

TEST_F(BootstrapTest, ASilentLaunchLeavesTheWindowHidden)
{
    storeSettings(withDisclaimerAccepted().copyWith([](Config &c) { c.appSettingProps.silentLaunch = true; }));
    Launch &l = newLaunch();
    ASSERT_NE(awaitTask(l.bootstrap->init(11)), nullptr);
    awaitTask(l.bootstrap->attach());
    // The silent setting replaces "show" with "hide". The 11 in place of the usual 14 shows that
    // init passes its argument on to the window.
    EXPECT_EQ(l.window->calls, (QStringList{QStringLiteral("init 11"), QStringLiteral("hide")}));
}

TEST_F(BootstrapTest, AttachRunsOnceAndThenFeedsTheLogList)
{
    storeSettings(withDisclaimerAccepted());
    Launch &l = newLaunch();
    ASSERT_NE(awaitTask(l.bootstrap->init(14)), nullptr);
    awaitTask(l.bootstrap->attach());
    // Compared with the count after the second attach: a repeated call must not add a single
    // action.
    const int calls = int(l.actions->calls.size());
    awaitTask(l.bootstrap->attach());
    EXPECT_EQ(l.actions->calls.size(), calls);

    LogCapture console;
    commonPrint().log(QStringLiteral("after attach"), LogLevel::warning);
    commonPrint().detach();
    // The printer is detached before the loop gets its turn, yet the line logged before that has
    // to be in the list. Detaching also keeps later output out, so exactly one entry is expected.
    QCoreApplication::processEvents();
    const FixedList<LogPtr> logs = l.state.container().read(logsProvider);
    ASSERT_EQ(logs.list().size(), 1);
    EXPECT_EQ(logs.list().front()->payload, QStringLiteral("[APP] after attach"));
    EXPECT_EQ(logs.list().front()->logLevel, LogLevel::warning);
}

TEST(DynamicColorSeeds, TonesFortyAndEightyOfAFullPalette)
{
    QList<qint64> palette;
    // Each of the 13 entries carries its own index in the low digits, so the result shows which
    // ones were picked: 4 for the light seed and 8 for the dark one. In steps of ten these are
    // tones 40 and 80.
    for (int tone = 0; tone < 13; ++tone)
        palette.append(0xFF000000 + tone);
    struct Case
    {
        std::optional<QList<qint64>> palette;
        std::optional<qint64> accent;
        DynamicColorSeeds expected;
    };
    DynamicColorSeeds full;
    full.accentColor = 0xFF112233;
    full.lightSeed = 0xFF000004;
    full.darkSeed = 0xFF000008;
    // Twelve entries are one too few. The palette is then ignored as a whole, although the indexes
    // 4 and 8 exist in it, and the result equals the defaults, as it does with no palette.
    const Case cases[] = {
        {palette, 0xFF112233, full},
        {palette.mid(0, 12), std::nullopt, DynamicColorSeeds()},
        {std::nullopt, std::nullopt, DynamicColorSeeds()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dynamicColorSeeds(c.palette, c.accent), c.expected);
}

TEST(DynamicColorSeeds, PortalValuesOutsideTheirRangeMeanUnset)
{
    // Each channel is scaled by 255 and the colour is made opaque: 1.0 gives FF, 0.2 gives 51,
    // which is 33 in hex, and 0.0 gives 00.
    EXPECT_EQ(accentFromPortalRgb(1.0, 0.2, 0.0), 0xFFFF3300);
    EXPECT_EQ(accentFromPortalRgb(-1.0, -1.0, -1.0), std::nullopt);
    // One channel out of range is enough to drop the whole colour; the 1.5 is not cut down to 1.0.
    EXPECT_EQ(accentFromPortalRgb(0.5, 1.5, 0.5), std::nullopt);
    EXPECT_EQ(brightnessFromPortalScheme(1), Brightness::dark);
    EXPECT_EQ(brightnessFromPortalScheme(2), Brightness::light);
    // Zero yields no brightness at all and not a default one, so a caller can tell "no preference"
    // from light.
    EXPECT_EQ(brightnessFromPortalScheme(0), std::nullopt);
}

} // namespace
