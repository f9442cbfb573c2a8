// The installed test build as a new user meets it, through its real window
// on a virtual X screen of 1280 x 800 x 24 (Xvfb, with openbox and a tray):
// the statement of terms first, then the home page with its sidebar, a
// profile, the proxy started from its button, the page switches and the
// narrow dock, the window closed and shown again, the ordered exit. Input
// goes only through the X server's test input (xdotool: pointer moves,
// clicks, wheel steps, keys); the test-control socket reads state and tells
// where a widget is, so the clicks land where a person would click. A
// picture of the screen is saved for every step under the build tree
// (screenshots/e2e/real_window/<test>/), and a step that must change the
// screen fails when the region it concerns stayed the same.
//
// A new step is one more call of `step()` with its picture; what the
// dashboard's cards show joins the checks of the running step as they land. The mended faults
// of the first road have their runs in real_window_mends_test.cpp.

#include "tests/common/net/dav_test_servers.h"
#include "tests/e2e/real_window_fixture.h"
#include "tests/support/portal_test_server.h"
#include "tests/support/reserved_port.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <csignal>

namespace realwindowtest {

TEST_F(RealWindow, exitOnTheConsentPageLeavesWithoutEverStartingTheCore)
{
    Program app(_env);
    ASSERT_TRUE(app.waitFor([&] { return mainWindow(app).has_value(); })) << app.output().constData();
    const std::optional<QRect> exit = app.settled("disclaimerExit");
    ASSERT_TRUE(exit) << "no consent page\n" << app.output().constData();
    ASSERT_TRUE(waitUntil([&] { return e2e::coloursIn(_desktop.screen(), *exit) > 2; }));
    // The page has arrived: a click during its entrance is not the page's.
    stillScreen();
    step("consent");
    ASSERT_TRUE(_desktop.click(exit->center()));
    ASSERT_TRUE(app.waitForExit()) << "Exit did not end the program\n" << app.output().constData();
    step("exited");
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
    EXPECT_TRUE(app.coresSeen().isEmpty());
    EXPECT_FALSE(app.output().contains("start-up step startCore")) << app.output().constData();
    EXPECT_TRUE(app.leftInSession().isEmpty());
    // The settings were saved on the way out, still without consent.
    QFile preferences(dataDir() + QStringLiteral("/shared_preferences.json"));
    ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
    const json store = json::parse(preferences.readAll().toStdString());
    const json config = json::parse(store["config"].get<std::string>());
    EXPECT_EQ(config["appSettingProps"].value("acceptedDisclaimerVersion", 0), 0);
    EXPECT_EQ(config["patchClashConfig"]["mixed-port"], _mixedPort);
}

TEST_F(RealWindow, firstStartProfileProxyPagesCloseAndOrderedExit)
{
    auto app = std::make_unique<Program>(_env);
    agreeOnFirstStart(*app);
    if (HasFatalFailure())
        return;
    std::optional<XWindow> window = mainWindow(*app);
    ASSERT_TRUE(window);
    const QSet<qint64> cores = app->coresSeen();
    ASSERT_EQ(cores.size(), 1);

    // A subscription served here becomes the current profile.
    QImage before = _desktop.screen();
    const QString error = app->control.call("addProfileFromLink", {_origin.url(QStringLiteral("/sub")).toStdString()});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(app->waitFor([&] { return app->control.read("currentProfile").is_object(); }));
    EXPECT_EQ(app->control.read("currentProfile")["label"], "window.yaml");
    stillScreen();
    step("profile");

    // Adding it went to the profiles page; once there, a sidebar destination
    // shows its page and Dashboard brings the dashboard back.
    ASSERT_TRUE(app->waitFor([&] { return app->control.read("currentPageLabel") == "profiles"; }))
        << app->control.read("currentPageLabel").dump();
    const std::optional<QRect> proxies = app->settled("Proxies");
    ASSERT_TRUE(proxies) << "no Proxies destination in the sidebar";
    before = stillScreen();
    ASSERT_TRUE(_desktop.click(proxies->center()));
    ASSERT_TRUE(app->waitFor([&] { return app->control.read("currentPageLabel") == "proxies"; }))
        << "the click on Proxies did not change the page";
    ASSERT_TRUE(screenChanges(before, window->rect));
    step("proxies");
    before = stillScreen();
    ASSERT_TRUE(_desktop.click(app->settled("Dashboard")->center()));
    ASSERT_TRUE(app->waitFor([&] { return app->control.read("currentPageLabel") == "dashboard"; }));
    ASSERT_TRUE(screenChanges(before, window->rect));
    step("dashboard");

    // A window 500 wide shows the floating dock instead of the sidebar, with
    // the start button on the dashboard.
    before = stillScreen();
    ASSERT_TRUE(_desktop.resize(window->id, QSize(500, 760)));
    std::optional<QRect> start;
    ASSERT_TRUE(app->waitFor([&] { return !app->shown("Dashboard") && app->shown("startButton").has_value(); }))
        << "no dock with the start button in the narrow window";
    start = app->settled("startButton");
    ASSERT_TRUE(start);
    window = mainWindow(*app);
    ASSERT_TRUE(screenChanges(before, window->rect));
    step("narrow");
    // The window is dark (the default theme), and so is the dock's pill
    // under its light labels.
    const std::optional<QRect> dock = app->shown("navigationDock");
    ASSERT_TRUE(dock) << "no navigation dock";
    EXPECT_LT(lightShare(_desktop.screen(), *dock), 0.25) << "the dock's pill is light in the dark window";
    before = stillScreen();

    // The start button starts proxying: the mixed port carries a page.
    const QStringList idleSpeed = app->texts("networkSpeed");
    ASSERT_TRUE(_desktop.click(start->center()));
    ASSERT_TRUE(app->waitFor([&] { return !app->control.read("runTime").is_null(); })) << app->output().constData();
    ASSERT_TRUE(screenChanges(before, *start)) << "the start button looks the same running";
    EXPECT_EQ(fetchThroughProxy("/page"), pageBody);
    EXPECT_TRUE(app->waitFor([&] {
        const json traffic = app->control.read("totalTraffic");
        return traffic.value("up", 0) > 0 && traffic.value("down", 0) > 0;
    })) << app->control.read("totalTraffic").dump();

    // The dashboard's cards show what runs: from the picture before the
    // start, the speed card has drawn its non-zero samples and the usage
    // card its totals.
    EXPECT_EQ(fetchThroughProxy("/bulk").size(), bulkBytes);
    for (const char *card : {"networkSpeed", "trafficUsage"}) {
        const std::optional<QRect> rect = app->shown(card);
        ASSERT_TRUE(rect) << card << " is not on the dashboard";
        // Any changed pixel: on a loaded machine the chart may still be
        // rising when the wait ends, so a share of the card is not asked.
        EXPECT_TRUE(figureChanges(before, *rect)) << card << " looks as it did before any traffic";
    }
    EXPECT_TRUE(app->waitFor([&] { return app->texts("networkSpeed") != idleSpeed; }))
        << "the speed reads " << idleSpeed.join(u'|').toStdString() << " with traffic flowing";

    // A connection held open through the mixed port counts among the live
    // ones while it lasts, and the count goes back when it ends.
    const std::optional<QRect> connections = app->shown("connections");
    ASSERT_TRUE(connections) << "no live-connections card";
    {
        QTcpSocket held;
        held.connectToHost(QHostAddress::LocalHost, _mixedPort);
        const int originPort = QUrl(_origin.url(QStringLiteral("/"))).port();
        const QByteArray target = QStringLiteral("127.0.0.1:%1").arg(originPort).toLatin1();
        const std::string port = "\"destinationPort\":\"" + std::to_string(originPort) + '"';
        held.write("CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n");
        QByteArray reply;
        ASSERT_TRUE(waitUntil([&] {
            reply += held.readAll();
            return reply.contains("\r\n\r\n") || held.state() == QAbstractSocket::UnconnectedState;
        }));
        ASSERT_TRUE(reply.startsWith("HTTP/1.1 200")) << reply.constData();
        EXPECT_TRUE(app->waitFor([&] {
            for (const json &request : app->control.read("requests")) {
                if (request.dump().find(port) != std::string::npos)
                    return true;
            }
            return false;
        })) << "the held connection is not among the requests: " << app->control.read("requests").dump();
        EXPECT_TRUE(figureChanges(before, *connections)) << "the live connections stay at none while one is open";
        EXPECT_TRUE(app->waitFor([&] { return app->texts("connections").contains(QStringLiteral("1")); }))
            << app->texts("connections").join(u'|').toStdString();
        step("connection-held");
    }
    EXPECT_TRUE(waitUntil([&] { return e2e::changedShare(before, _desktop.screen(), *connections) == 0; }))
        << "the live connections do not go back when the held one ends";
    EXPECT_TRUE(app->texts("connections").contains(QStringLiteral("0")))
        << app->texts("connections").join(u'|').toStdString();

    // The run time counts, in its cell and on its card; the intranet IP
    // card has stopped loading and shows its value.
    const std::optional<QRect> runTime = app->shown("runTime");
    ASSERT_TRUE(runTime) << "no run-time card";
    const qint64 ran = app->control.read("runTime").get<qint64>();
    const QImage counted = _desktop.screen();
    EXPECT_TRUE(app->waitFor([&] { return app->control.read("runTime").get<qint64>() > ran; }));
    EXPECT_TRUE(figureChanges(counted, *runTime)) << "the run time on its card stands still";
    const std::optional<QRect> address = app->shown("intranetIp");
    ASSERT_TRUE(address) << "no intranet-IP card";
    QImage last = _desktop.screen();
    int same = 0;
    EXPECT_TRUE(waitUntil([&] {
        const QImage now = _desktop.screen();
        same = e2e::changedShare(last, now, *address) == 0 ? same + 1 : 0;
        last = now;
        return same >= 20;
    })) << "the intranet IP card keeps moving (still loading)";
    EXPECT_GT(e2e::coloursIn(last, *address), 8) << "the intranet IP card shows no value";
    const QRegularExpression ipv4(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    EXPECT_TRUE(app->waitFor([&] { return !app->texts("intranetIp").filter(ipv4).isEmpty(); }))
        << app->texts("intranetIp").join(u'|').toStdString();
    // Network detection shows the address the local lookup answered through
    // the core.
    ASSERT_TRUE(app->shown("networkDetection")) << "no network-detection card";
    EXPECT_TRUE(app->waitFor(
        [&] { return app->texts("networkDetection").contains(QString::fromLatin1(lookedUpAddress)); }))
        << app->texts("networkDetection").join(u'|').toStdString();
    EXPECT_TRUE(std::any_of(_origin.requests().begin(), _origin.requests().end(),
                            [](const ReceivedRequest &r) { return r.target == "/trace"; }));
    step("running");

    // A click on the core-status button asks whether to restart the core;
    // Cancel leaves the core as it was.
    const std::optional<QRect> coreStatus = app->settled("coreStatus");
    ASSERT_TRUE(coreStatus) << "no core-status button on the dashboard";
    before = _desktop.screen();
    ASSERT_TRUE(_desktop.click(coreStatus->center()));
    answerQuestion(*app, before, window->rect, "Cancel", "restart-question");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(app->waitFor([&] { return !app->control.shownRect(QStringLiteral("Cancel"), true); }))
        << "Cancel left the question open";
    EXPECT_EQ(app->control.read("coreStatus"), "connected");
    EXPECT_EQ(app->coresSeen(), cores) << "Cancel restarted the core";
    for (const qint64 core : cores)
        EXPECT_TRUE(e2e::alive(core));
    stillScreen();
    step("restart-cancelled");

    // Ctrl+W hides the window; a second start shows it again and leaves
    // with 0.
    // A click on the title bar focuses the window first, as the window
    // manager hands keys to the window it knows as focused.
    const std::optional<userroadtest::FrameExtents> frame = _desktop.frameExtents(window->id);
    if (frame && frame->top > 0)
        ASSERT_TRUE(_desktop.click(QPoint(window->rect.center().x(), window->rect.top() - int(frame->top) / 2)));
    ASSERT_TRUE(app->waitFor([&] { return _desktop.activeWindow() == window->id; })) << "the window has no focus";
    ASSERT_TRUE(_desktop.keys(QStringLiteral("ctrl+w")));
    ASSERT_TRUE(app->waitFor([&] { return !mainWindow(*app); })) << "Ctrl+W left the window";
    step("hidden");
    EXPECT_TRUE(app->running());
    {
        e2e::Program second(installedProgram(), _env);
        ASSERT_TRUE(second.waitForExit()) << second.output().constData();
        EXPECT_EQ(second.exitCode(), 0) << second.output().constData();
        EXPECT_TRUE(second.coresSeen().isEmpty());
    }
    ASSERT_TRUE(app->waitFor([&] { return mainWindow(*app).has_value(); })) << "the second start did not show it";
    window = mainWindow(*app);
    ASSERT_TRUE(waitUntil([&] { return e2e::coloursIn(_desktop.screen(), window->rect) > 8; }));
    step("shown-again");

    // A second start with a profile link asks "Add profile" in this window;
    // a click on Confirm adds that profile.
    before = stillScreen();
    {
        const QString link = QStringLiteral("clash://install-config?url=")
                             + QString::fromLatin1(QUrl::toPercentEncoding(_origin.url(QStringLiteral("/sub"))));
        e2e::Program second(installedProgram(), _env, {link});
        ASSERT_TRUE(second.waitForExit()) << second.output().constData();
        EXPECT_EQ(second.exitCode(), 0) << second.output().constData();
        EXPECT_TRUE(second.coresSeen().isEmpty());
    }
    answerQuestion(*app, before, window->rect, "Confirm", "add-profile");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(app->waitFor([&] { return app->control.read("profiles").size() == 2; }))
        << app->control.read("profiles").dump();
    EXPECT_FALSE(app->control.shownRect(QStringLiteral("Confirm"), true));
    step("profile-added");

    // SIGTERM: the ordered exit, code 0; the core ended and reaped with it.
    ::kill(pid_t(app->pid()), SIGTERM);
    ASSERT_TRUE(app->waitForExit());
    EXPECT_EQ(app->exitCode(), 0) << app->output().constData();
    for (const qint64 core : cores)
        EXPECT_TRUE(waitUntil([&] { return !e2e::alive(core); })) << "the core " << core << " outlived the program";
    EXPECT_TRUE(app->leftInSession().isEmpty());
    step("terminated");
    app.reset();

    QFile preferences(dataDir() + QStringLiteral("/shared_preferences.json"));
    ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
    const json store = json::parse(preferences.readAll().toStdString());
    const json config = json::parse(store["config"].get<std::string>());
    EXPECT_EQ(config["appSettingProps"]["acceptedDisclaimerVersion"], 1);
    EXPECT_EQ(config["patchClashConfig"]["mixed-port"], _mixedPort);
    EXPECT_FALSE(config["currentProfileId"].is_null());

    // The next start shows the home page without the consent page.
    Program again(_env);
    ASSERT_TRUE(again.waitFor([&] { return again.control.read("init") == true; })) << again.output().constData();
    ASSERT_TRUE(again.waitFor([&] { return again.shown("startButton") || again.shown("Dashboard"); }))
        << "no home page on the second start";
    EXPECT_FALSE(again.shown("disclaimerAgree"));
    std::optional<XWindow> shown;
    ASSERT_TRUE(again.waitFor([&] { return (shown = mainWindow(again)).has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return e2e::coloursIn(_desktop.screen(), shown->rect) > 8; }));
    step("second-start");
    ::kill(pid_t(again.pid()), SIGTERM);
    ASSERT_TRUE(again.waitForExit());
    EXPECT_EQ(again.exitCode(), 0);
}

// An age-encrypted subscription (made with the age tools) asks for its key
// in the real dialog; the key typed on the keyboard decrypts it, and the
// profile is added with its key kept in the Secret Service.
TEST_F(RealWindow, anAgeEncryptedSubscriptionAsksForItsKeyInTheRealDialog)
{
    for (const char *tool : {"dbus-daemon", "dbus-send", "gnome-keyring-daemon", "age", "age-keygen"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
    }
    QString why;
    ASSERT_TRUE(startKeyring(why)) << why.toStdString();
    ASSERT_TRUE(encryptSubscription());
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);

    QImage before = stillScreen();
    e2e::ControlClient caller(app.control.path(), [&] { return app.running(); });
    ASSERT_TRUE(caller.send({{"command", "call"},
                             {"action", "addProfileFromLink"},
                             {"arguments", {_origin.url(QStringLiteral("/sub-age")).toStdString()}}}));
    ASSERT_TRUE(app.waitFor([&] { return app.control.shownRect(QStringLiteral("Age secret key"), true).has_value(); }))
        << "no question for the age key\n" << app.output().constData();
    ASSERT_TRUE(screenChanges(before, window->rect));
    // The add waits for the answer, so the page's busy bar runs behind the
    // question: only the question has to stand still.
    const std::optional<QRect> field = app.control.settledRect(QStringLiteral("Age secret key"), true);
    ASSERT_TRUE(field);
    before = stillScreen(field);
    step("age-key");
    ASSERT_TRUE(_desktop.click(field->center()));
    ASSERT_TRUE(_desktop.type(_ageSecret));
    ASSERT_TRUE(screenChanges(before, *field)) << "the typed key does not show";
    stillScreen(field);
    step("age-key-typed");
    const std::optional<QRect> submit = app.control.settledRect(QStringLiteral("Submit"), true);
    ASSERT_TRUE(submit);
    ASSERT_TRUE(_desktop.click(submit->center()));
    const std::optional<json> added = caller.answer();
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->value("ok", false)) << added->dump();
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("profiles").size() == 1; }))
        << app.output().right(3000).constData();
    EXPECT_EQ(app.control.read("currentProfile")["url"], _origin.url(QStringLiteral("/sub-age")).toStdString());
    EXPECT_FALSE(app.control.shownRect(QStringLiteral("Submit"), true));
    stillScreen();
    step("age-profile-added");

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0);
}


// What a user does with profiles and proxies: a subscription added through
// the Link row of "Add profile" by typing its link into the real dialog, its
// card with the traffic its server reports, a second profile made current by
// a click on its card and the first one again; then on the Proxies page a
// click on a card of a Selector group, the delay test from its button, and
// the switch to the list in the settings sheet, which keeps the selection.
TEST_F(RealWindow, profilesAddedAndPickedThenAProxyChosenTestedAndListed)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QLatin1String(label), true); };
    const auto shown = [&](const char *label) { return app.control.shownRect(QLatin1String(label), true).has_value(); };

    // The Profiles destination shows the empty page, whose button opens
    // "Add profile"; its Link row asks in the real dialog.
    ASSERT_EQ(clickUntil(app, app.settled("Profiles"), whole, "profiles-empty",
                         [&] { return app.control.read("currentPageLabel") == "profiles"; }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Add profile"), whole, "add-profile", [&] { return shown("Link"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("Link"), whole, "link-dialog", [&] { return shown("Submit"); }), "");

    // The link typed there adds the subscription, which becomes the current
    // profile; its card reads the traffic of the subscription-userinfo
    // header: 0.5 GiB up and 1 GiB down of 100 GiB.
    const std::optional<QRect> field = labelled("Link");
    ASSERT_TRUE(field);
    const QImage empty = stillScreen();
    ASSERT_TRUE(_desktop.click(field->center()));
    const QString link = _origin.url(QStringLiteral("/picks"));
    ASSERT_TRUE(_desktop.type(link));
    ASSERT_TRUE(screenChanges(empty, *field)) << "the typed link does not show";
    stillScreen();
    step("link-typed");
    ASSERT_EQ(clickUntil(app, labelled("Submit"), whole, "profile-card",
                         [&] {
                             return app.control.read("profiles").size() == 1 && shown("1.5GB / 100GB")
                                    && groupNamed(app, "Proxy").is_object();
                         }),
              "");
    EXPECT_EQ(app.control.read("currentProfile")["label"], "picks.yaml");
    EXPECT_EQ(app.control.read("currentProfile")["url"], link.toStdString());
    EXPECT_FALSE(shown("Submit"));

    // A second profile; a click on its card makes it current and the core
    // applies it, and a click on the first card brings that one back.
    const QString error =
        app.control.call("addProfileFromLink", {_origin.url(QStringLiteral("/second")).toStdString()});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("profiles").size() == 2; }));
    struct Pick
    {
        const char *label;
        const char *group;
        const char *name;
    };
    for (const Pick &pick : {Pick{"second.yaml", "Second", "second-current"}, Pick{"picks.yaml", "Proxy", "first-current"}}) {
        const std::optional<QRect> card = labelled(pick.label);
        ASSERT_TRUE(card) << "no card " << pick.label;
        ASSERT_EQ(clickUntil(app, card, *card, pick.name,
                             [&] {
                                 return app.control.read("currentProfile")["label"] == pick.label
                                        && groupNamed(app, pick.group).is_object();
                             }),
                  "")
            << app.control.read("groups").dump();
    }
    EXPECT_FALSE(groupNamed(app, "Second").is_object());

    // The Proxies page shows the group's cards; a click on "up" chooses it,
    // and the core reports the choice.
    ASSERT_EQ(clickUntil(app, app.settled("Proxies"), whole, "proxies-tabs",
                         [&] { return app.card("Proxy.up").value("visible", false); }),
              "");
    EXPECT_EQ(app.control.read("currentPageLabel"), "proxies");
    EXPECT_EQ(groupNamed(app, "Proxy").value("now", std::string()), "DIRECT");
    EXPECT_FALSE(app.card("Proxy.up").value("selected", true));
    const QRect upCard = Program::rectOf(app.card("Proxy.up"));
    ASSERT_EQ(clickUntil(app, upCard, upCard, "proxy-chosen",
                         [&] {
                             return groupNamed(app, "Proxy").value("now", std::string()) == "up"
                                    && app.card("Proxy.up").value("selected", false);
                         }),
              "")
        << "the core reports " << groupNamed(app, "Proxy").dump();
    EXPECT_EQ(app.control.read("currentProfile")["selectedMap"], json({{"Proxy", "up"}}));

    // The delay test fills in real delays, through the upstream for "up".
    const int tunnels = _upstream.tunnels();
    const auto shownDelay = [&](const char *id) {
        const json delay = app.card(id).value("delay", json());
        return delay.is_number() ? delay.get<qint64>() : qint64(0);
    };
    ASSERT_EQ(clickUntil(app, labelled("Delay test"), upCard, "delays",
                         [&] { return shownDelay("Proxy.up") > 0 && shownDelay("Proxy.DIRECT") > 0; }),
              "")
        << app.control.read("delays").dump();
    EXPECT_GT(_upstream.tunnels(), tunnels) << "the test of up did not go through it";

    // The settings sheet from the menu switches to the list at once; there
    // the group's header names the choice, and expanded, its card is still
    // the chosen one.
    ASSERT_EQ(clickUntil(app, labelled("More"), whole, "menu", [&] { return app.menuItem("Settings").has_value(); }),
              "");
    ASSERT_EQ(clickUntil(app, app.menuItem("Settings"), whole, "settings-sheet", [&] { return shown("List"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("List"), whole, "list-chosen",
                         [&] { return app.control.read("proxiesStyle").value("type", std::string()) == "list"; }),
              "");
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Escape")));
    ASSERT_TRUE(app.waitFor([&] { return !shown("List") && app.header("Proxy").value("visible", false); }))
        << "Escape left the settings sheet open, or the list shows no header of Proxy";
    stillScreen();
    step("list");
    ASSERT_EQ(clickUntil(app, Program::rectOf(app.header("Proxy")), whole, "list-expanded",
                         [&] { return app.card("Proxy.up").value("visible", false); }),
              "");
    EXPECT_TRUE(app.card("Proxy.up").value("selected", false)) << "the list lost the choice";
    EXPECT_EQ(groupNamed(app, "Proxy").value("now", std::string()), "up");

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

// The network page drives the desktop's proxy settings (GSettings, here its
// keyfile backend in the test's own config home): with the proxy running
// they hold the mixed port; the user opens Tools, "Advanced configuration"
// and "Network", switches "System proxy" off, adds a bypass domain and
// switches it on again; then the dashboard's system-proxy card opens its
// sheet, whose switch turns the desktop proxy off again.
TEST_F(RealWindow, theNetworkPageSwitchesTheDesktopProxyAndItsBypassList)
{
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        GTEST_SKIP() << "gsettings is not installed";
    _env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    const auto desktopKey = [&](const QString &schema, const QString &key) {
        QProcess read;
        read.setProcessEnvironment(_env);
        read.start(gsettings, {QStringLiteral("get"), schema, key});
        read.waitForFinished(10000);
        return QString::fromUtf8(read.readAllStandardOutput()).trimmed();
    };
    const QString proxy = QStringLiteral("org.gnome.system.proxy");
    if (desktopKey(proxy, QStringLiteral("mode")).isEmpty())
        GTEST_SKIP() << "the GSettings schema " << proxy.toStdString() << " is not installed";
    const auto modeIs = [&](const char *mode) {
        return desktopKey(proxy, QStringLiteral("mode")) == QLatin1Char('\'') + QLatin1String(mode) + QLatin1Char('\'');
    };

    _settings["appSettingProps"]["dashboardWidgets"] = {"systemProxyButton", "networkSpeed"};
    ASSERT_TRUE(savePreferences());
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QString error = app.control.call("addProfileFromLink", {_origin.url(QStringLiteral("/sub")).toStdString()});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("currentPageLabel") == "profiles"; }));
    ASSERT_EQ(clickUntil(app, app.settled("Dashboard"), window->rect, "network-dashboard",
                         [&] { return app.control.read("currentPageLabel") == "dashboard"; }),
              "");
    ASSERT_EQ(clickUntil(app, app.settled("startButton"), window->rect, "network-started",
                         [&] { return !app.control.read("runTime").is_null(); }),
              "");
    ASSERT_TRUE(app.waitFor([&] { return modeIs("manual"); })) << desktopKey(proxy, QStringLiteral("mode")).toStdString();
    EXPECT_EQ(desktopKey(proxy + QStringLiteral(".http"), QStringLiteral("host")), QStringLiteral("'127.0.0.1'"));
    EXPECT_EQ(desktopKey(proxy + QStringLiteral(".http"), QStringLiteral("port")), QString::number(_mixedPort));

    const auto labelled = [&](const char *label) { return app.control.settledRect(QLatin1String(label), true); };
    // Shown now, without waiting for it to stand still.
    const auto showsLabel = [&](const char *label) {
        return app.control.shownRect(QLatin1String(label), true).has_value();
    };
    ASSERT_EQ(clickUntil(app, app.settled("Tools"), window->rect, "network-tools",
                         [&] { return app.control.read("currentPageLabel") == "tools"; }),
              "");
    // The row lies below the fold of the tools page: the wheel brings it.
    ASSERT_TRUE(app.waitFor([&] {
        return showsLabel("Advanced configuration") || !_desktop.wheel(window->rect.center(), 3);
    })) << "the tools page shows no Advanced configuration row";
    ASSERT_EQ(clickUntil(app, labelled("Advanced configuration"), window->rect, "network-advanced",
                         [&] { return showsLabel("Added rules"); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Network"), window->rect, "network-page",
                         [&] { return showsLabel("Bypass domains"); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("System proxy"), window->rect, "network-proxy-off",
                         [&] { return modeIs("none"); }),
              "");

    ASSERT_EQ(clickUntil(app, labelled("Bypass domains"), window->rect, "network-bypass-list",
                         [&] { return showsLabel("Add"); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Add"), window->rect, "network-bypass-add",
                         [&] { return showsLabel("Value"); }),
              "");
    ASSERT_TRUE(_desktop.click(labelled("Value")->center()));
    ASSERT_TRUE(_desktop.type(QStringLiteral("intranet.test")));
    ASSERT_EQ(clickUntil(app, labelled("Confirm"), window->rect, "network-bypass-added",
                         [&] { return !showsLabel("Value"); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Back"), window->rect, "network-bypass-back",
                         [&] { return showsLabel("Stack mode"); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("System proxy"), window->rect, "network-proxy-on",
                         [&] { return modeIs("manual"); }),
              "");
    EXPECT_TRUE(app.waitFor(
        [&] { return desktopKey(proxy, QStringLiteral("ignore-hosts")).contains(QStringLiteral("'intranet.test'")); }))
        << desktopKey(proxy, QStringLiteral("ignore-hosts")).toStdString();

    ASSERT_EQ(clickUntil(app, app.settled("Dashboard"), window->rect, "network-back-on-dashboard",
                         [&] { return app.control.read("currentPageLabel") == "dashboard"; }),
              "");
    const std::optional<QRect> card = app.settled("systemProxyButton");
    ASSERT_TRUE(card) << "no system-proxy card";
    ASSERT_EQ(clickUntil(app, QRect(card->left() + 8, card->top() + 8, 32, 24), window->rect, "network-sheet",
                         [&] { return showsLabel("Bypass domains"); }),
              "");
    // The sheet's title reads "System proxy" too: the switch row is the one
    // above "Bypass domains".
    const std::optional<QRect> bypass = labelled("Bypass domains");
    ASSERT_TRUE(bypass);
    const QRect switchRow(bypass->left(), bypass->top() - 40, bypass->width(), 24);
    ASSERT_EQ(clickUntil(app, switchRow, window->rect, "network-sheet-proxy-off",
                         [&] { return modeIs("none"); }),
              "");

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().right(3000).constData();
}

// The tools page from the sidebar: the language switches the interface at
// once and is saved; five clicks on the about page's icon turn developer
// mode on, whose page adds test log lines; the statement opens to read.
TEST_F(RealWindow, toolsLanguageAboutDeveloperModeAndTheStatement)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QString::fromUtf8(label), true); };
    const auto shown = [&](const char *label) {
        return app.control.shownRect(QString::fromUtf8(label), true).has_value();
    };
    const auto savedLocale = [&]() -> json {
        QFile preferences(dataDir() + QStringLiteral("/shared_preferences.json"));
        if (!preferences.open(QIODevice::ReadOnly))
            return nullptr;
        const json store = json::parse(preferences.readAll().toStdString(), nullptr, false);
        if (!store.is_object() || !store.contains("config"))
            return nullptr;
        const json config = json::parse(store["config"].get<std::string>(), nullptr, false);
        return config.is_object() ? config["appSettingProps"].value("locale", json()) : json();
    };

    ASSERT_EQ(clickUntil(app, app.settled("Tools"), whole, "tools",
                         [&] { return app.control.read("currentPageLabel") == "tools"; }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Language"), whole, "language-dialog",
                         [&] { return shown("Simplified Chinese"); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Simplified Chinese"), whole, "chinese",
                         [&] { return app.control.read("locale") == "zh_CN"; }),
              "");
    EXPECT_TRUE(app.waitFor([&] { return shown("语言") && !shown("Language"); }))
        << "the tools page's rows are not in Chinese";
    // The sidebar's entries follow too: no English name is left on the screen.
    EXPECT_TRUE(app.waitFor([&] { return !shown("Tools") && !shown("Dashboard") && !shown("Profiles"); }))
        << "the sidebar kept its English names";
    EXPECT_TRUE(app.waitFor([&] { return savedLocale() == "zh_CN"; })) << savedLocale().dump();
    ASSERT_EQ(clickUntil(app, labelled("语言"), whole, "language-dialog-chinese", [&] { return shown("默认"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("默认"), whole, "default", [&] { return app.control.read("locale").is_null(); }),
              "");
    EXPECT_TRUE(app.waitFor([&] { return shown("Language") && !shown("语言"); })) << "Default did not bring English back";
    EXPECT_TRUE(app.waitFor([&] { return savedLocale().is_null(); })) << savedLocale().dump();

    // About, then five clicks on the icon: the notice, and the Tools page
    // offers the developer page.
    // The Other section lies below the fold: the wheel brings it up.
    const auto wheelTo = [&](const char *label) {
        const std::optional<QRect> body = app.settled("toolsBody");
        return body && app.waitFor([&] {
                   const std::optional<QRect> row = app.control.shownRect(QString::fromUtf8(label), true);
                   return (row && body->contains(*row)) || !_desktop.wheel(body->center(), 3);
               });
    };
    ASSERT_TRUE(wheelTo("About")) << "the wheel did not bring the About row up";
    ASSERT_EQ(clickUntil(app, labelled("About"), whole, "about", [&] { return shown("Larkmoor"); }), "");
    const std::optional<QRect> icon = labelled("Larkmoor");
    ASSERT_TRUE(icon);
    stillScreen();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(_desktop.click(icon->center()));
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("developerMode") == true; }))
        << "five clicks on the icon left developer mode off";
    EXPECT_TRUE(app.waitFor([&] { return shown("Developer mode is enabled."); })) << "no notice";
    step("developer-mode-on");
    ASSERT_EQ(clickUntil(app, labelled("Back"), whole, "tools-developer",
                         [&] { return shown("Developer mode") && !shown("Larkmoor"); }),
              "");

    // The developer page's Logs test adds 1000 lines to the log list.
    ASSERT_TRUE(wheelTo("Developer mode"));
    ASSERT_EQ(clickUntil(app, labelled("Developer mode"), whole, "developer", [&] { return shown("Logs test"); }), "");
    const qint64 before = app.control.read("logCount").get<qint64>();
    ASSERT_EQ(clickUntil(app, labelled("Logs test"), whole, "logs-test",
                         [&] { return app.control.read("logCount").get<qint64>() >= before + 1000; }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Back"), whole, "tools-again", [&] { return shown("Disclaimer"); }), "");

    // The statement in reading mode: no consent bar; Back returns to Tools.
    ASSERT_TRUE(wheelTo("Disclaimer"));
    ASSERT_EQ(clickUntil(app, labelled("Disclaimer"), whole, "statement",
                         [&] { return app.shown("disclaimerBody").has_value(); }),
              "");
    EXPECT_FALSE(app.shown("disclaimerAgree").has_value());
    ASSERT_EQ(clickUntil(app, labelled("Back"), whole, "tools-back",
                         [&] { return !app.shown("disclaimerBody") && shown("Disclaimer"); }),
              "");
    EXPECT_EQ(app.control.read("acceptedDisclaimerVersion"), 1);

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}


// Tools, "Hotkey management", "Show/Hide": Ctrl+Alt+H pressed into the
// recorder and saved shows as the row's caps and is stored as view's binding
// (H is the HID usage 458763). The new combination then hides and shows the
// window from anywhere; the old Ctrl+Alt+V is let go.
TEST_F(RealWindow, aHotKeyRecordedForShowHideTogglesTheWindow)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QString::fromUtf8(label), true); };
    const auto shown = [&](const char *label) {
        return app.control.shownRect(QString::fromUtf8(label), true).has_value();
    };
    const auto savedView = [&]() -> json {
        QFile preferences(dataDir() + QStringLiteral("/shared_preferences.json"));
        if (!preferences.open(QIODevice::ReadOnly))
            return nullptr;
        const json store = json::parse(preferences.readAll().toStdString(), nullptr, false);
        if (!store.is_object() || !store.contains("config"))
            return nullptr;
        const json config = json::parse(store["config"].get<std::string>(), nullptr, false);
        if (!config.is_object() || !config.contains("hotKeyActions"))
            return nullptr;
        for (const json &binding : config["hotKeyActions"])
            if (binding.value("action", "") == "view")
                return binding;
        return nullptr;
    };

    ASSERT_EQ(clickUntil(app, app.settled("Tools"), whole, "hotkey-tools",
                         [&] { return app.control.read("currentPageLabel") == "tools"; }),
              "");
    ASSERT_TRUE(app.waitFor([&] { return shown("Hotkey management") || !_desktop.wheel(whole.center(), 3); }))
        << "the tools page shows no Hotkey management row";
    ASSERT_EQ(clickUntil(app, labelled("Hotkey management"), whole, "hotkey-page", [&] { return shown("Show/Hide"); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Show/Hide"), whole, "hotkey-recorder",
                         [&] { return shown("Press a key combination"); }),
              "");
    // Real presses reach the recorder with their X key codes: each shows as
    // the combination of the keys' usages, left and right modifier keys
    // alike. Ctrl+W and Super+Escape are recorded, not acted on.
    const struct
    {
        const char *keys;
        const char *shows;
    } presses[] = {
        {"Control_R+F1", "Ctrl+F1"},   {"Shift_R+1", "Shift+1"},       {"Alt_R+a", "Alt+A"},
        {"Super_R+a", "Super+A"},      {"super+Escape", "Super+Esc"}, {"ctrl+w", "Ctrl+W"},
        {"Caps_Lock+a", "Caps Lock+A"},
    };
    for (const auto &press : presses) {
        ASSERT_TRUE(_desktop.keys(QString::fromLatin1(press.keys)));
        ASSERT_TRUE(app.waitFor([&] { return shown(press.shows); })) << "the recorder shows no " << press.shows;
    }
    // Caps Lock toggles a lock on the display: leave it off.
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Caps_Lock")));
    ASSERT_TRUE(mainWindow(app).has_value()) << "a key in the recorder hid the window";
    ASSERT_TRUE(_desktop.keys(QStringLiteral("ctrl+alt+h")));
    ASSERT_TRUE(app.waitFor([&] { return shown("Ctrl+Alt+H"); })) << "the recorder shows no Ctrl+Alt+H";
    ASSERT_EQ(clickUntil(app, labelled("Save"), whole, "hotkey-saved", [&] { return !shown("Press a key combination") && !shown("Save"); }),
              "");
    EXPECT_TRUE(app.waitFor([&] { return shown("Ctrl+Alt+H"); })) << "the Show/Hide row shows no caps";
    json view;
    ASSERT_TRUE(app.waitFor([&] {
        view = savedView();
        return view.is_object() && view.value("key", json()) == json(458763);
    })) << view.dump();
    // The modifiers are a set, stored in the order they were found held.
    std::vector<std::string> modifiers = view.value("modifiers", std::vector<std::string>());
    std::sort(modifiers.begin(), modifiers.end());
    EXPECT_EQ(modifiers, (std::vector<std::string>{"alt", "control"})) << view.dump();

    // The manager grabs the new combination once the recorder has closed:
    // the press is repeated until one hides the window.
    int polls = 0;
    ASSERT_TRUE(app.waitFor([&] {
        if (!mainWindow(app))
            return true;
        if (polls++ % 50 == 0)
            (void)_desktop.keys(QStringLiteral("ctrl+alt+h"));
        return false;
    })) << "ctrl+alt+h did not hide the window";
    ASSERT_TRUE(_desktop.keys(QStringLiteral("ctrl+alt+h")));
    ASSERT_TRUE(app.waitFor([&] { return mainWindow(app).has_value(); })) << "ctrl+alt+h did not show the window";
    // The old combination is let go: for a second and a half the window
    // stays.
    ASSERT_TRUE(_desktop.keys(QStringLiteral("ctrl+alt+v")));
    polls = 0;
    (void)app.waitFor([&] { return ++polls > 150 || !mainWindow(app); });
    EXPECT_TRUE(mainWindow(app).has_value()) << "ctrl+alt+v still toggles the window";

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().right(3000).constData();
}

// Tools → Theme: "Light" turns the window's surfaces light and stores the
// mode, "Dark" turns them back; the preview's second destination changes
// its page; the page stays open while the window narrows to 500 (over the
// whole window) and widens again (beside the sidebar), the dock or the
// sidebar under it; in the narrow window "Docked" turns the floating dock
// into the docked bar.
TEST_F(RealWindow, theThemePageTurnsTheWindowLightAndDocksTheBar)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QString::fromUtf8(label), true); };
    const auto savedThemeMode = [&]() -> json {
        QFile preferences(dataDir() + QStringLiteral("/shared_preferences.json"));
        if (!preferences.open(QIODevice::ReadOnly))
            return nullptr;
        const json store = json::parse(preferences.readAll().toStdString(), nullptr, false);
        if (!store.is_object() || !store.contains("config"))
            return nullptr;
        const json config = json::parse(store["config"].get<std::string>(), nullptr, false);
        return config.is_object() && config.contains("themeProps") ? config["themeProps"].value("themeMode", json())
                                                                    : json();
    };

    const std::optional<QRect> tools = app.settled("Tools");
    ASSERT_TRUE(tools);
    // The sidebar: from the window's left edge past its entries.
    const QRect sidebar(whole.left(), whole.top(), tools->right() + 8 - whole.left(), whole.height());
    ASSERT_EQ(clickUntil(app, tools, whole, "theme-tools",
                         [&] { return app.control.read("currentPageLabel") == "tools"; }),
              "");
    // The account rows come first: the Theme row may lie below the fold.
    ASSERT_EQ(clickUntil(app, wheelToRow(app, "Theme", whole.center()), whole, "theme",
                         [&] { return app.shown("themePreview").has_value(); }),
              "");
    EXPECT_LT(lightShare(stillScreen(), sidebar), 0.5) << "the default window is not dark";

    ASSERT_EQ(clickUntil(app, labelled("Light"), whole, "theme-light",
                         [&] { return lightShare(_desktop.screen(), sidebar) > 0.5; }),
              "");
    EXPECT_TRUE(app.waitFor([&] { return savedThemeMode() == "light"; })) << savedThemeMode().dump();
    ASSERT_EQ(clickUntil(app, labelled("Dark"), whole, "theme-dark",
                         [&] { return lightShare(_desktop.screen(), sidebar) < 0.5; }),
              "");
    EXPECT_TRUE(app.waitFor([&] { return savedThemeMode() == "dark"; })) << savedThemeMode().dump();

    // The preview's second destination: the miniature changes its page.
    const std::optional<QRect> preview = app.settled("themePreview");
    ASSERT_TRUE(preview);
    ASSERT_EQ(clickUntil(app, app.settled("miniDestination1"), *preview, "theme-preview-page", [] { return true; }),
              "");

    // Narrow: the theme page stays open, now over the whole window; Back
    // shows the tools page with its floating dock.
    QImage before = stillScreen();
    ASSERT_TRUE(_desktop.resize(window->id, QSize(500, 760)));
    ASSERT_TRUE(screenChanges(before, whole));
    ASSERT_TRUE(app.waitFor([&] { return !app.shown("Tools") && app.shown("themeBody"); }))
        << "the theme page closed when the window narrowed";
    window = mainWindow(app);
    ASSERT_TRUE(window);
    stillScreen();
    step("theme-narrowed");
    const std::optional<QRect> narrowBody = app.settled("themeBody");
    ASSERT_TRUE(narrowBody);
    EXPECT_LT(narrowBody->left() - window->rect.left(), 24) << "the theme page does not cover the narrow window";
    ASSERT_EQ(clickUntil(app, labelled("Back"), window->rect, "theme-narrow-back",
                         [&] { return !app.shown("themeBody") && app.shown("navigationDock"); }),
              "");
    const std::optional<QRect> dock = app.settled("navigationDock");
    ASSERT_TRUE(dock) << "no dock in the narrow window";
    const std::optional<QRect> narrowTools = app.settled("toolsBody");
    ASSERT_TRUE(narrowTools);
    EXPECT_LT(narrowTools->left() - window->rect.left(), 8) << "room kept for a sidebar in the narrow window";
    const QImage floatingDock = stillScreen();

    // Opened again in the narrow window: "Docked" below the fold turns the
    // floating dock into the docked bar.
    ASSERT_EQ(clickUntil(app, wheelToRow(app, "Theme", window->rect.center()), window->rect, "theme-narrow",
                         [&] { return app.shown("themePreview").has_value(); }),
              "");
    const std::optional<QRect> body = app.settled("themeBody");
    ASSERT_TRUE(body);
    ASSERT_TRUE(app.waitFor([&] {
        const std::optional<QRect> row = app.control.shownRect(QStringLiteral("Docked"), true);
        return (row && body->contains(*row)) || !_desktop.wheel(body->center(), 3);
    })) << "the wheel did not bring the Docked choice up";
    ASSERT_EQ(clickUntil(app, labelled("Docked"), *body, "theme-docked", [] { return true; }), "");
    ASSERT_EQ(clickUntil(app, labelled("Back"), window->rect, "theme-docked-bar",
                         [&] { return !app.shown("themeBody"); }),
              "");
    EXPECT_TRUE(screenChanges(floatingDock, *dock)) << "the bar at the bottom did not change to the docked bar";

    // Opened once more and widened: the page stays, beside the sidebar, and
    // Back leaves the tools page with the sidebar.
    ASSERT_EQ(clickUntil(app, wheelToRow(app, "Theme", window->rect.center()), window->rect, "theme-narrow-again",
                         [&] { return app.shown("themePreview").has_value(); }),
              "");
    before = stillScreen();
    ASSERT_TRUE(_desktop.resize(window->id, whole.size()));
    ASSERT_TRUE(app.waitFor([&] { return app.shown("Tools").has_value(); })) << "no sidebar in the wide window";
    window = mainWindow(app);
    ASSERT_TRUE(window);
    ASSERT_TRUE(screenChanges(before, window->rect));
    stillScreen();
    step("theme-widened");
    const std::optional<QRect> wideBody = app.settled("themeBody");
    ASSERT_TRUE(wideBody) << "the theme page closed when the window widened";
    const std::optional<QRect> toolsEntry = app.settled("Tools");
    ASSERT_TRUE(toolsEntry) << "no sidebar beside the theme page";
    EXPECT_GT(wideBody->left(), toolsEntry->right()) << "the theme page is not beside the sidebar";
    EXPECT_FALSE(app.shown("navigationDock")) << "a dock in the wide window";
    ASSERT_EQ(clickUntil(app, labelled("Back"), window->rect, "theme-wide-back",
                         [&] { return !app.shown("themeBody") && app.shown("toolsBody"); }),
              "");
    EXPECT_TRUE(app.settled("Tools")) << "no sidebar once the theme page closed";

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

// With the proxy running on the test's mixed port, the port dialog of the
// general page moves it: the row reads the new port, the core listens there
// and no longer on the old one.
TEST_F(RealWindow, thePortDialogMovesTheMixedPortOfTheRunningProxy)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QLatin1String(label), true); };
    const auto shown = [&](const QString &label) { return app.control.shownRect(label, true).has_value(); };

    const QString error = app.control.call("addProfileFromLink", {_origin.url(QStringLiteral("/sub")).toStdString()});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("currentProfile").is_object(); }));
    ASSERT_TRUE(app.control.call("setRunning", {true}).isEmpty());
    ASSERT_TRUE(app.waitFor([&] { return !app.control.read("runTime").is_null(); })) << app.output().constData();
    ASSERT_EQ(fetchThroughProxy("/page"), pageBody);

    ASSERT_EQ(clickUntil(app, app.settled("Tools"), whole, "tools",
                         [&] { return app.control.read("currentPageLabel") == "tools"; }),
              "");
    // The rows lie below the fold: the wheel brings each up.
    const auto scrolledTo = [&](const char *label) { return wheelToRow(app, label, whole.center()); };
    ASSERT_EQ(clickUntil(app, scrolledTo("General"), whole, "general",
                         [&] { return shown(QStringLiteral("Startup and background")); }),
              "");
    ASSERT_EQ(clickUntil(app, scrolledTo("Port"), whole, "port-dialog", [&] { return shown(QStringLiteral("Mixed port")); }),
              "");

    const quint16 moved = testenv::reservedPort();
    ASSERT_NE(moved, 0);
    const std::optional<QRect> field = labelled("Mixed port");
    ASSERT_TRUE(field);
    ASSERT_TRUE(_desktop.click(field->center()));
    ASSERT_TRUE(_desktop.keys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(_desktop.type(QString::number(moved)));
    stillScreen();
    step("port-typed");
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Return")));
    ASSERT_TRUE(app.waitFor([&] { return !shown(QStringLiteral("Mixed port")) && shown(QString::number(moved)); }))
        << "the dialog stayed open or the Port row does not read " << moved;
    stillScreen();
    step("port-moved");

    // The core takes the new port in place, 600 ms after the change.
    const quint16 old = _mixedPort;
    _mixedPort = moved;
    QByteArray body;
    EXPECT_TRUE(app.waitFor([&] { return (body = fetchThroughProxy("/page")) == pageBody; })) << body.constData();
    _mixedPort = old;
    EXPECT_NE(fetchThroughProxy("/page"), pageBody) << "the old port still carries the proxy";

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

// The global DNS page from the advanced configuration: its empty state adds
// an entry through the add sheet, and the added key is saved with the
// general settings.
TEST_F(RealWindow, theGlobalDnsPageAddsAnEntryThatIsSaved)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QString::fromUtf8(label), true); };
    const auto shown = [&](const char *label) {
        return app.control.shownRect(QString::fromUtf8(label), true).has_value();
    };
    const auto savedDnsKeys = [&]() -> json {
        QFile preferences(dataDir() + QStringLiteral("/shared_preferences.json"));
        if (!preferences.open(QIODevice::ReadOnly))
            return nullptr;
        const json store = json::parse(preferences.readAll().toStdString(), nullptr, false);
        if (!store.is_object() || !store.contains("config"))
            return nullptr;
        const json config = json::parse(store["config"].get<std::string>(), nullptr, false);
        return config.is_object() ? config["patchClashConfig"].value("dns-override-keys", json()) : json();
    };

    ASSERT_EQ(clickUntil(app, app.settled("Tools"), whole, "dns-tools",
                         [&] { return app.control.read("currentPageLabel") == "tools"; }),
              "");
    ASSERT_TRUE(app.waitFor([&] { return shown("Advanced configuration") || !_desktop.wheel(whole.center(), 3); }))
        << "the tools page shows no Advanced configuration row";
    ASSERT_EQ(clickUntil(app, labelled("Advanced configuration"), whole, "dns-advanced",
                         [&] { return shown("Added rules"); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("DNS"), whole, "dns-empty", [&] { return shown("Add override entry"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("Add override entry"), whole, "dns-add-sheet", [&] { return shown("IPv6"); }),
              "");
    // The pick adds the entry behind the sheet, which stays open for more
    // picks; the settings document is saved shortly after the change.
    json keys;
    ASSERT_EQ(clickUntil(app, labelled("IPv6"), whole, "dns-added",
                         [&] {
                             keys = savedDnsKeys();
                             return keys.is_array() && std::find(keys.begin(), keys.end(), json("ipv6")) != keys.end();
                         }),
              "")
        << keys.dump();

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().right(3000).constData();
}

// The logs page from the sidebar with the proxy running: the core's lines and
// the app's own "[APP]" lines; typing in the search field narrows them; Export
// logs opens the real save dialog, and a typed name with Return writes the
// whole list in its text form into Downloads.
// The subscription at `link` as the current profile and the proxy running.
void runWithProfile(Program &app, const QString &link)
{
    const QString error = app.control.call("addProfileFromLink", {link.toStdString()});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("currentProfile").is_object(); }));
    ASSERT_TRUE(app.control.call("setRunning", {true}).isEmpty());
    ASSERT_TRUE(app.waitFor([&] { return !app.control.read("runTime").is_null(); })) << app.output().constData();
}

TEST_F(RealWindow, theLogsPageShowsNarrowsAndExportsTheLines)
{
    _settings["appSettingProps"]["openLogs"] = true;
    // The core logs each connection it carries at info.
    _settings["patchClashConfig"]["log-level"] = "info";
    ASSERT_TRUE(savePreferences());
    const QString downloads = _home.path() + QStringLiteral("/Downloads");
    ASSERT_TRUE(QDir().mkpath(downloads));
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QString::fromUtf8(label), true); };
    // The body lines of the log rows on the screen.
    const auto shownLines = [&] {
        QStringList lines;
        for (const json &row : app.control.value({{"command", "geometry"}, {"recordRows", true}}))
            for (const json &line : row.value("body", json::array()))
                lines.append(QString::fromStdString(line.get<std::string>()));
        return lines;
    };
    // A line of the core: the connection to the origin it carried.
    const QString originPort = QString::number(QUrl(_origin.url(QString())).port());
    const auto coreLines = [&](const QStringList &lines) {
        return std::count_if(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(originPort); });
    };

    runWithProfile(app, _origin.url(QStringLiteral("/sub")));
    if (HasFatalFailure())
        return;

    ASSERT_EQ(clickUntil(app, app.settled("Logs"), whole, "logs",
                         [&] { return app.control.read("currentPageLabel") == "logs"; }),
              "");
    ASSERT_EQ(fetchThroughProxy("/page"), pageBody);
    // The app's own lines ("[APP] setup ===> …", shown without the tag) and
    // the core's line of the fetch.
    QStringList lines;
    EXPECT_TRUE(app.waitFor([&] {
        lines = shownLines();
        return coreLines(lines) > 0 && lines.contains(QStringLiteral("setup ===> window.yaml"));
    })) << "no app and core lines together: " << lines.join(u'\n').toStdString() << app.output().right(4000).constData();
    step("logs");

    // The search narrows the list to the app's own lines.
    ASSERT_EQ(clickUntil(app, labelled("Search"), whole, "logs-search", [] { return true; }), "");
    stillScreen();
    ASSERT_TRUE(_desktop.type(QStringLiteral("APP")));
    EXPECT_TRUE(app.waitFor([&] {
        lines = shownLines();
        return lines.contains(QStringLiteral("setup ===> window.yaml")) && coreLines(lines) == 0;
    })) << "the search left other lines: " << lines.join(u'\n').toStdString();
    stillScreen();
    step("logs-searched");
    ASSERT_EQ(clickUntil(app, labelled("Back"), whole, "logs-unsearched",
                         [&] { return labelled("Export logs").has_value(); }),
              "");

    // Export: the real save dialog, a typed name and Return.
    ASSERT_EQ(clickUntil(app, labelled("Export logs"), whole, "export-dialog",
                         [&] { return app.shown("fileNameEdit").has_value(); }),
              "");
    ASSERT_TRUE(_desktop.keys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(_desktop.type(QStringLiteral("exported.log")));
    stillScreen();
    step("export-named");
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Return")));
    const QString exported = downloads + QStringLiteral("/exported.log");
    EXPECT_TRUE(app.waitFor([&] { return QFile::exists(exported); })) << "nothing written in Downloads";
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Log(logLevel: LogLevel."))) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("payload: [APP] "))) << text.left(300).toStdString();
    // "Export successful" titled "Tip": the message dialog's Confirm closes it.
    ASSERT_TRUE(app.waitFor([&] { return labelled("Confirm").has_value(); })) << "no success message";
    step("exported");
    ASSERT_EQ(clickUntil(app, labelled("Confirm"), whole, "export-confirmed",
                         [&] { return !app.control.shownRect(QStringLiteral("Confirm"), true) && labelled("Export logs"); }),
              "");

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().right(3000).constData();
}

// A fetch of http://localhost:<port>/ through the mixed port makes the core
// resolve "localhost"; the dashboard's DNS-queries card opens the queries in
// a sheet with a row for it, and a click on the row shows its details.
TEST_F(RealWindow, theDnsQueriesCardOpensTheQueriesAndTheirDetails)
{
    _settings["appSettingProps"]["dashboardWidgets"].push_back("dnsQueries");
    ASSERT_TRUE(savePreferences());
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto shown = [&](const char *label) {
        return app.control.shownRect(QString::fromUtf8(label), true).has_value();
    };
    // The shown record row whose first body line is `domain`.
    const auto rowOf = [&](const QString &domain) -> std::optional<QRect> {
        for (const json &row : app.control.value({{"command", "geometry"}, {"recordRows", true}})) {
            const json body = row.value("body", json::array());
            if (!body.empty() && QString::fromStdString(body.front().get<std::string>()) == domain && row.value("visible", false))
                return QRect(row.value("x", 0), row.value("y", 0), row.value("width", 0), row.value("height", 0));
        }
        return std::nullopt;
    };

    runWithProfile(app, _origin.url(QStringLiteral("/sub")));
    if (HasFatalFailure())
        return;
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("30"), QStringLiteral("-x"),
                QStringLiteral("http://127.0.0.1:%1").arg(_mixedPort),
                QStringLiteral("http://localhost:%1/page").arg(QUrl(_origin.url(QString())).port())});
    ASSERT_TRUE(waitUntil([&] { return curl.state() == QProcess::NotRunning; }));

    ASSERT_EQ(clickUntil(app, app.settled("Dashboard"), whole, "dashboard",
                         [&] { return app.control.read("currentPageLabel") == "dashboard"; }),
              "");
    ASSERT_EQ(clickUntil(app, app.settled("dnsQueries"), whole, "dns-sheet",
                         [&] { return rowOf(QStringLiteral("localhost")).has_value(); }),
              "")
        << app.control.value({{"command", "geometry"}, {"recordRows", true}}).dump();
    // Once the row is laid out, a click on its empty part (its labels and
    // chips take their own taps).
    stillScreen();
    const std::optional<QRect> localhost = rowOf(QStringLiteral("localhost"));
    ASSERT_TRUE(localhost);
    const QPoint empty(localhost->left() + localhost->width() * 3 / 4, localhost->center().y());
    ASSERT_TRUE(_desktop.click(empty));
    const bool details = app.waitFor([&] { return shown("Domain"); });
    stillScreen();
    step("dns-details");
    ASSERT_TRUE(details) << "no details after a click at " << empty.x() << "," << empty.y();
    EXPECT_TRUE(app.waitFor([&] { return shown("localhost"); })) << "the details show no domain localhost";

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().right(3000).constData();
}

// Backup and restore through a WebDAV server (rclone on 127.0.0.1), the
// password kept in the Secret Service: the account bound in the real form,
// Remote Backup lands Larkmoor/backup.zip in the served folder; a profile
// deleted from its card's menu comes back with Remote Restore, profiles only.
TEST_F(RealWindow, aWebDavBackupAndARestoreOfTheProfilesBringADeletedProfileBack)
{
    for (const char *tool : {"dbus-daemon", "dbus-send", "gnome-keyring-daemon", "rclone"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
    }
    QString why;
    ASSERT_TRUE(startKeyring(why)) << why.toStdString();
    QTemporaryDir served;
    davtest::ServerProcess rclone;
    QString skip;
    QString failure;
    const QString root = served.filePath(QStringLiteral("dav"));
    const QString base = davtest::startRclone(rclone, root, skip, failure);
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QString::fromUtf8(label), true); };
    const auto shown = [&](const char *label) {
        return app.control.shownRect(QString::fromUtf8(label), true).has_value();
    };
    const auto labels = [&] {
        QStringList out;
        for (const json &profile : app.control.read("profiles"))
            out.append(QString::fromStdString(profile.value("label", std::string())));
        return out;
    };
    for (const char *path : {"/sub", "/second"}) {
        const QString error = app.control.call("addProfileFromLink", {_origin.url(QLatin1String(path)).toStdString()});
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("profiles").size() == 2; }));

    // Tools, then "Backup and restore" below the fold.
    ASSERT_EQ(clickUntil(app, app.settled("Tools"), whole, "backup-tools",
                         [&] { return app.control.read("currentPageLabel") == "tools"; }),
              "");
    ASSERT_EQ(clickUntil(app, wheelToRow(app, "Backup and restore", whole.center()), whole, "backup-page",
                         [&] { return shown("Bind"); }),
              "");

    // The account in the real form.
    ASSERT_EQ(clickUntil(app, labelled("Bind"), whole, "backup-form", [&] { return shown("Save"); }), "");
    const struct
    {
        const char *field;
        QString text;
    } typed[] = {{"Address", base},
                 {"Account", QString::fromUtf8(davtest::kDavUser)},
                 {"Password", QString::fromUtf8(davtest::kDavPassword)}};
    for (const auto &t : typed) {
        const std::optional<QRect> field = labelled(t.field);
        ASSERT_TRUE(field) << t.field;
        ASSERT_TRUE(_desktop.click(field->center()));
        ASSERT_TRUE(_desktop.type(t.text));
    }
    stillScreen();
    step("backup-form-filled");
    ASSERT_EQ(clickUntil(app, labelled("Save"), whole, "backup-bound",
                         [&] { return !shown("Save") && shown("Edit") && shown(davtest::kDavUser); }),
              "");

    // The Remote section's rows come first in the page: the first row of a
    // label is the remote one.
    const auto remoteRow = [&](const char *label) -> std::optional<QRect> {
        stillScreen();
        std::optional<QRect> top;
        for (const json &place : app.control.value({{"command", "geometry"}, {"every", label}})) {
            const QRect rect = Program::rectOf(place);
            if (!top || rect.y() < top->y())
                top = rect;
        }
        return top;
    };
    // "Backup successful" titled "Backup" (the message's text is painted;
    // its Confirm button is found), and the archive on the server.
    const QString archive = root + QStringLiteral("/served/Larkmoor/backup.zip");
    ASSERT_EQ(clickUntil(app, remoteRow("Backup"), whole, "backup-done",
                         [&] { return labelled("Confirm").has_value() && QFile::exists(archive); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Confirm"), whole, "backup-confirmed", [&] { return !shown("Confirm"); }),
              "");

    // The second profile deleted from its card's menu on the Profiles page.
    ASSERT_EQ(clickUntil(app, app.settled("Profiles"), whole, "backup-profiles",
                         [&] { return app.control.read("currentPageLabel") == "profiles"; }),
              "");
    const std::optional<QRect> card = labelled("second.yaml");
    ASSERT_TRUE(card);
    ASSERT_TRUE(_desktop.click(card->center()));
    stillScreen();
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Menu")));
    ASSERT_TRUE(app.waitFor([&] { return app.menuItem("Delete").has_value(); })) << "no menu on the card";
    ASSERT_EQ(clickUntil(app, app.menuItem("Delete"), whole, "backup-delete-question",
                         [&] { return labelled("Confirm").has_value(); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Confirm"), whole, "backup-deleted",
                         [&] { return app.control.read("profiles").size() == 1; }),
              "");
    EXPECT_EQ(labels(), QStringList{QStringLiteral("window.yaml")});

    // Back to the page: Remote "Restore", "Restore profiles only".
    ASSERT_EQ(clickUntil(app, app.settled("Tools"), whole, "restore-tools",
                         [&] { return app.control.read("currentPageLabel") == "tools"; }),
              "");
    // The tools page kept its way to the backup page (the screen is still
    // after the click); else the row opens it.
    if (!shown("Edit")) {
        ASSERT_EQ(clickUntil(app, wheelToRow(app, "Backup and restore", whole.center()), whole, "restore-page",
                             [&] { return shown("Edit"); }),
                  "");
    }
    ASSERT_EQ(clickUntil(app, remoteRow("Restore"), whole, "restore-options",
                         [&] { return shown("Restore profiles only"); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Restore profiles only"), whole, "restore-done",
                         [&] { return labelled("Confirm").has_value(); }),
              "");
    // "Restore successful", and the deleted profile is back in the store.
    EXPECT_TRUE(app.waitFor([&] { return labels().contains(QStringLiteral("second.yaml")); }))
        << labels().join(", ").toStdString();
    ASSERT_EQ(clickUntil(app, labelled("Confirm"), whole, "restore-confirmed", [&] { return !shown("Confirm"); }),
              "");
    ASSERT_EQ(clickUntil(app, app.settled("Profiles"), whole, "restore-profiles",
                         [&] { return app.control.read("currentPageLabel") == "profiles"; }),
              "");
    EXPECT_TRUE(app.waitFor([&] { return shown("second.yaml"); })) << "the restored profile has no card";

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().right(3000).constData();
}

// With the proxy running on a subscription, the user opens that card's
// context menu, Extend, then Add: the type left DOMAIN, "localhost" typed as
// the content, REJECT chosen in the drop-down, Confirm; Back closes the view.
// The running core now refuses localhost through the mixed port, while
// 127.0.0.1 still passes.
TEST_F(RealWindow, aRuleAddedInTheExtendViewRejectsItsHostThroughTheRunningProxy)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QLatin1String(label), true); };
    const auto shown = [&](const char *label) { return app.control.shownRect(QLatin1String(label), true).has_value(); };
    const QString error = app.control.call("addProfileFromLink", {_origin.url(QStringLiteral("/sub")).toStdString()});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("currentPageLabel") == "profiles"; }));
    ASSERT_EQ(clickUntil(app, app.settled("Dashboard"), whole, "rule-dashboard",
                         [&] { return app.control.read("currentPageLabel") == "dashboard"; }),
              "");
    ASSERT_EQ(clickUntil(app, app.settled("startButton"), whole, "rule-started",
                         [&] { return !app.control.read("runTime").is_null(); }),
              "");
    // The same page by name and by address, through the mixed port.
    const auto fetch = [&](const QString &host) {
        QProcess curl;
        QString url = _origin.url(QStringLiteral("/page"));
        url.replace(QStringLiteral("127.0.0.1"), host);
        curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("30"),
                                            QStringLiteral("-x"), QStringLiteral("http://127.0.0.1:%1").arg(_mixedPort),
                                            url});
        if (!waitUntil([&] { return curl.state() == QProcess::NotRunning; }))
            return QByteArray("curl did not end");
        return curl.exitCode() == 0 ? curl.readAllStandardOutput() : curl.readAllStandardError();
    };
    ASSERT_EQ(fetch(QStringLiteral("localhost")), pageBody) << "localhost does not pass before the rule";

    ASSERT_EQ(clickUntil(app, app.settled("Profiles"), whole, "rule-profiles",
                         [&] { return app.control.read("currentPageLabel") == "profiles"; }),
              "");
    const std::optional<QRect> card = labelled("window.yaml");
    ASSERT_TRUE(card);
    ASSERT_TRUE(_desktop.rightClick(card->center()));
    ASSERT_TRUE(app.waitFor([&] { return app.menuItem("Extend").has_value(); })) << "no context menu with Extend";
    stillScreen();
    step("rule-card-menu");
    ASSERT_EQ(clickUntil(app, app.menuItem("Extend"), whole, "rule-extend", [&] { return shown("Added rules"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("Add"), whole, "rule-dialog", [&] { return shown("Rule target"); }), "");

    const std::optional<QRect> content = labelled("Content");
    ASSERT_TRUE(content);
    const QImage empty = stillScreen();
    ASSERT_TRUE(_desktop.click(content->center()));
    ASSERT_TRUE(_desktop.type(QStringLiteral("localhost")));
    ASSERT_TRUE(screenChanges(empty, *content)) << "the typed content does not show";
    ASSERT_EQ(clickUntil(app, labelled("Rule target"), whole, "rule-targets",
                         [&] { return app.menuItem("REJECT").has_value(); }),
              "");
    ASSERT_EQ(clickUntil(app, app.menuItem("REJECT"), whole, "rule-target-chosen",
                         [&] { return !app.menuItem("REJECT").has_value(); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Confirm"), whole, "rule-added", [&] { return !shown("Rule target"); }), "");
    ASSERT_TRUE(app.waitFor([&] { return shown("localhost"); })) << "the added rule is not listed";

    ASSERT_TRUE(_desktop.keys(QStringLiteral("Escape")));
    ASSERT_TRUE(app.waitFor([&] { return !shown("Added rules"); })) << "Back left the extend view open";
    stillScreen();
    step("rule-closed");
    EXPECT_TRUE(waitUntil([&] { return fetch(QStringLiteral("localhost")) != pageBody; }))
        << "localhost still passes through the proxy";
    EXPECT_EQ(fetch(QStringLiteral("127.0.0.1")), pageBody);

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().right(3000).constData();
}

// With the proxy running, the Resources page from the Tools page's More
// section: the GEOIP row's Edit dialog takes an address of the test's
// server; once the core has it, the row's Sync (from its context menu)
// makes the core download that file into its home folder, and the row's
// size chip follows without reopening the page.
TEST_F(RealWindow, theResourcesPageSyncsAGeodataFileFromANewAddress)
{
    const QByteArray served(3 * 1024, 'g');
    _origin.setHandler([this, served](const ReceivedRequest &request) {
        if (request.target == "/geo/GEOIP.dat") {
            TestReply reply;
            reply.body = served;
            return reply;
        }
        return serve(request);
    });
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QLatin1String(label), true); };
    const auto shown = [&](const QString &label) { return app.control.shownRect(label, true).has_value(); };
    const QString file = dataDir() + QStringLiteral("/GEOIP.dat");
    QFile::remove(file);

    const QString error = app.control.call("addProfileFromLink", {_origin.url(QStringLiteral("/sub")).toStdString()});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("currentProfile").is_object(); }));
    ASSERT_TRUE(app.control.call("setRunning", {true}).isEmpty());
    ASSERT_TRUE(app.waitFor([&] { return !app.control.read("runTime").is_null(); })) << app.output().constData();

    ASSERT_EQ(clickUntil(app, app.settled("Tools"), whole, "tools",
                         [&] { return app.control.read("currentPageLabel") == "tools"; }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Resources"), whole, "resources",
                         [&] { return app.shown("geo_resource_GEOIP").has_value(); }),
              "");
    EXPECT_TRUE(shown(QStringLiteral("Unknown"))) << "the missing GEOIP.dat shows no time";

    // The row's tap edits its address: the dialog opens with it selected.
    ASSERT_EQ(clickUntil(app, app.settled("geo_resource_GEOIP"), whole, "geoip-dialog",
                         [&] { return shown(QStringLiteral("GEOIP.dat")); }),
              "");
    const QString address = _origin.url(QStringLiteral("/geo/GEOIP.dat"));
    ASSERT_TRUE(_desktop.type(address));
    stillScreen();
    step("geoip-address-typed");
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Return")));
    ASSERT_TRUE(app.waitFor([&] { return !shown(QStringLiteral("GEOIP.dat")); })) << "the dialog stayed open";

    // Sync from the context menu until the core, told of the address in
    // place, has the served file.
    QByteArray onDisk;
    const auto downloaded = [&] {
        QFile geoip(file);
        onDisk = geoip.open(QIODevice::ReadOnly) ? geoip.readAll() : QByteArray();
        return onDisk == served;
    };
    for (int attempt = 0; attempt < 4 && !downloaded(); ++attempt) {
        const std::optional<QRect> row = app.settled("geo_resource_GEOIP");
        ASSERT_TRUE(row);
        stillScreen();
        ASSERT_TRUE(_desktop.rightClick(row->center()));
        // The keys go to the menu only once it is up: a busy machine may
        // show it well after the still screen before it.
        ASSERT_TRUE(app.waitFor([&] { return app.menuItem("Sync").has_value(); })) << "no context menu with Sync";
        stillScreen();
        step("geoip-menu");
        // The menu's rows are painted: the keyboard picks its first, Sync.
        ASSERT_TRUE(_desktop.keys(QStringLiteral("Down")));
        ASSERT_TRUE(_desktop.keys(QStringLiteral("Return")));
        (void)app.waitFor([&] { return downloaded(); });
    }
    ASSERT_EQ(onDisk, served) << "the core did not download the served file";
    EXPECT_TRUE(app.waitFor([&] { return shown(QStringLiteral("3KB")); })) << "the size chip did not follow";
    step("geoip-synced");

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().right(3000).constData();
}

// A custom profile composed in its editor: "Add profile", Custom, Import
// from URL with the address of the test's server, whose configuration
// sends every request through the test's own HTTP proxy; Back asks for a
// name, "Imported" is typed over the selected "Unnamed", and the card of
// that name, made current with the proxy running, carries a request
// through that proxy.
TEST_F(RealWindow, aCustomProfileImportedNamedOnLeavingAndUsed)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QLatin1String(label), true); };
    const auto shown = [&](const char *label) { return app.control.shownRect(QLatin1String(label), true).has_value(); };

    ASSERT_EQ(clickUntil(app, app.settled("Profiles"), whole, "profiles-empty",
                         [&] { return app.control.read("currentPageLabel") == "profiles"; }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Add profile"), whole, "add-profile", [&] { return shown("Custom"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("Custom"), whole, "custom-editor",
                         [&] { return shown("Import") && shown("Rule"); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Import"), whole, "import-menu",
                         [&] { return app.menuItem("Import from URL").has_value(); }),
              "");
    ASSERT_EQ(clickUntil(app, app.menuItem("Import from URL"), whole, "url-dialog", [&] { return shown("Submit"); }),
              "");
    const std::optional<QRect> field = labelled("URL");
    ASSERT_TRUE(field);
    const QImage empty = stillScreen();
    ASSERT_TRUE(_desktop.click(field->center()));
    ASSERT_TRUE(_desktop.type(_origin.url(QStringLiteral("/custom-import"))));
    ASSERT_TRUE(screenChanges(empty, *field)) << "the typed address does not show";
    stillScreen();
    step("url-typed");
    // The overview counts the imported rule.
    const QImage beforeImport = stillScreen();
    ASSERT_EQ(clickUntil(app, labelled("Submit"), whole, "imported", [&] { return !shown("Submit"); }), "");
    const std::optional<QRect> ruleTile = labelled("Rule");
    ASSERT_TRUE(ruleTile);
    ASSERT_TRUE(figureChanges(beforeImport, *ruleTile)) << "the rule tile did not count the import";
    stillScreen();
    step("overview");

    // Back asks for a name with "Unnamed" selected; typing replaces it.
    ASSERT_EQ(clickUntil(app, labelled("Back"), whole, "rename-dialog", [&] { return shown("Rename"); }), "");
    ASSERT_TRUE(_desktop.type(QStringLiteral("Imported")));
    stillScreen();
    step("rename-typed");
    ASSERT_EQ(clickUntil(app, labelled("Submit"), whole, "imported-card",
                         [&] { return !shown("Rename") && shown("Imported"); }),
              "");
    const json profiles = app.control.read("profiles");
    ASSERT_EQ(profiles.size(), 1u) << profiles.dump();
    EXPECT_EQ(profiles[0]["label"], "Imported");

    // Current with the proxy running, it sends the request through "up".
    const std::optional<QRect> card = labelled("Imported");
    ASSERT_TRUE(card);
    ASSERT_EQ(clickUntil(app, card, *card, "imported-current",
                         [&] { return app.control.read("currentProfile")["label"] == "Imported"; }),
              "");
    ASSERT_TRUE(app.control.call("setRunning", {true}).isEmpty());
    ASSERT_TRUE(app.waitFor([&] { return !app.control.read("runTime").is_null(); })) << app.output().constData();
    const int counted = _upstream.countedRequests();
    QByteArray answer;
    EXPECT_TRUE(app.waitFor([&] {
        answer = fetchThroughProxy("/generate_204");
        return _upstream.countedRequests() > counted;
    })) << answer.constData();

    // A rule added in its form: Edit, the Rule tile, the add menu's Add;
    // "localhost" typed into Content, REJECT picked as the split strategy,
    // Save. Leaving the editor applies it: requests for localhost are
    // refused while those for 127.0.0.1 still go through "up".
    ASSERT_TRUE(_desktop.rightClick(card->center()));
    ASSERT_TRUE(app.waitFor([&] { return app.menuItem("Edit").has_value(); })) << "no context menu with Edit";
    ASSERT_EQ(clickUntil(app, app.menuItem("Edit"), whole, "rule-editor", [&] { return shown("Rule"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("Rule"), whole, "rule-list", [&] { return shown("Add"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("Add"), whole, "rule-add-menu", [&] { return app.menuItem("Add").has_value(); }),
              "");
    ASSERT_EQ(clickUntil(app, app.menuItem("Add"), whole, "rule-form", [&] { return shown("Split strategy"); }), "");
    const std::optional<QRect> content = labelled("Content");
    ASSERT_TRUE(content);
    // The field lies at the row's end.
    ASSERT_TRUE(_desktop.click(QPoint(content->right() - 48, content->center().y())));
    ASSERT_TRUE(_desktop.type(QStringLiteral("localhost")));
    stillScreen();
    step("rule-content-typed");
    ASSERT_EQ(clickUntil(app, labelled("Split strategy"), whole, "rule-targets", [&] { return shown("REJECT"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("REJECT"), whole, "rule-target-picked",
                         [&] { return shown("Save") && !shown("Basic strategies"); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Save"), whole, "rule-saved", [&] { return !shown("Split strategy"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("Back"), whole, "rule-overview", [&] { return shown("Import"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("Back"), whole, "rule-left",
                         [&] { return !shown("Import") && shown("Imported"); }),
              "");
    const auto fetchFor = [&](const QString &host) {
        QUrl url(_origin.url(QStringLiteral("/generate_204")));
        url.setHost(host);
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("10"),
                                            QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                                            QStringLiteral("%{http_code}"), QStringLiteral("-x"),
                                            QStringLiteral("http://127.0.0.1:%1").arg(_mixedPort), url.toString()});
        if (!waitUntil([&] { return curl.state() == QProcess::NotRunning; }))
            return QByteArray("curl did not end");
        return curl.exitCode() == 0 ? curl.readAllStandardOutput() : QByteArray("failed");
    };
    QByteArray refused;
    EXPECT_TRUE(app.waitFor([&] { return (refused = fetchFor(QStringLiteral("localhost"))) != "204"; }))
        << "localhost still answers: " << refused.constData();
    const int before = _upstream.countedRequests();
    QByteArray through;
    EXPECT_TRUE(app.waitFor([&] {
        through = fetchFor(QStringLiteral("127.0.0.1"));
        return through == "204" && _upstream.countedRequests() > before;
    })) << through.constData();

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().right(3000).constData();
}

// A subscription's profile edited in the code editor: the card's Edit, then
// the Profile row; a click at the end of the text, Return and "allow-l" show
// the completion list with allow-lan, Return inserts "allow-lan: " and
// "true" follows. Ctrl+S in the editor, then Save in the form: the stored
// profile file holds the line.
TEST_F(RealWindow, theCodeEditorCompletesAKeyThatIsSavedInTheProfile)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QLatin1String(label), true); };
    const auto shown = [&](const char *label) { return app.control.shownRect(QLatin1String(label), true).has_value(); };
    const QString error = app.control.call("addProfileFromLink", {_origin.url(QStringLiteral("/sub")).toStdString()});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("currentPageLabel") == "profiles"; }));
    const std::optional<QRect> card = labelled("window.yaml");
    ASSERT_TRUE(card);
    ASSERT_TRUE(_desktop.rightClick(card->center()));
    ASSERT_TRUE(app.waitFor([&] { return app.menuItem("Edit").has_value(); })) << "no context menu with Edit";
    stillScreen();
    step("complete-card-menu");
    ASSERT_EQ(clickUntil(app, app.menuItem("Edit"), whole, "complete-form",
                         [&] { return !app.menuItem("Edit").has_value(); }),
              "");
    // The row is below the form's fields.
    const QPoint inForm(whole.right() - 180, whole.center().y());
    ASSERT_TRUE(app.waitFor([&] { return shown("Profile") || !_desktop.wheel(inForm, 3); }))
        << "the form shows no Profile row";
    const QImage form = stillScreen();
    ASSERT_EQ(clickUntil(app, labelled("Profile"), whole, "complete-editor", [&] { return !shown("Profile"); }), "");
    ASSERT_TRUE(screenChanges(form, whole)) << "the editor does not show";

    // Below the last line: the caret goes to the end of the text.
    ASSERT_TRUE(_desktop.click(QPoint(whole.center().x(), whole.bottom() - 80)));
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Return")));
    // The new line keeps the rules' indentation: taken back to the root.
    ASSERT_TRUE(_desktop.keys(QStringLiteral("shift+Home")));
    ASSERT_TRUE(_desktop.type(QStringLiteral("allow-l")));
    stillScreen();
    step("complete-list");
    ASSERT_TRUE(app.waitFor([&] { return app.shown("editorCompletionPopup").has_value(); }))
        << "typing shows no completion list";
    EXPECT_EQ(app.texts("editorCompletionPopup").value(0), QStringLiteral("allow-lan"));
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Return")));
    ASSERT_TRUE(app.waitFor([&] { return !app.shown("editorCompletionPopup").has_value(); }))
        << "Return left the list open";
    ASSERT_TRUE(_desktop.type(QStringLiteral("true")));
    stillScreen();
    step("complete-typed");

    ASSERT_TRUE(_desktop.keys(QStringLiteral("ctrl+s")));
    ASSERT_TRUE(app.waitFor([&] { return shown("Profile") && shown("Save"); })) << "Ctrl+S did not close the editor";
    const auto stored = [&] {
        for (const QFileInfo &file : QDir(dataDir() + QStringLiteral("/profiles")).entryInfoList({QStringLiteral("*.yaml")})) {
            QFile text(file.filePath());
            if (text.open(QIODevice::ReadOnly) && QString::fromUtf8(text.readAll()).split(u'\n').contains(QStringLiteral("allow-lan: true")))
                return true;
        }
        return false;
    };
    // A subscription edited by hand: its auto update goes off, so that the
    // next download does not replace the edit.
    ASSERT_EQ(clickUntil(app, labelled("Save"), whole, "complete-auto-update", [&] { return shown("Confirm"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("Confirm"), whole, "complete-saved", stored), "")
        << "no stored profile holds allow-lan: true";

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().right(3000).constData();
}

// A custom profile whose proxy hop-a is dialed through hop-b, both HTTP
// proxies of the test's own. Set up through the test control; then, by
// clicks: the editor's More, "Dialer proxy", hop-a's row and hop-b in its
// sheet. Made current, a fetch through the mixed port passes both tunnel
// proxies; with hop-a's dialer set back to None it passes hop-a's alone.
TEST_F(RealWindow, aDialerProxyChosenInTheEditorCarriesTheNextFetchThroughBothHops)
{
    e2e::TunnelProxy hopA{"/generate_204"};
    e2e::TunnelProxy hopB{"/generate_204"};
    ASSERT_TRUE(hopA.listen(QHostAddress::LocalHost));
    ASSERT_TRUE(hopB.listen(QHostAddress::LocalHost));
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QLatin1String(label), true); };
    const auto shown = [&](const char *label) { return app.control.shownRect(QLatin1String(label), true).has_value(); };

    // The control's answer: "" or its error.
    const auto call = [&](const char *action, json arguments, json *result = nullptr) {
        return app.control.call(action, std::move(arguments), result).toStdString();
    };
    json id;
    ASSERT_EQ(call("addCustomProfile", json::array({"Dial"}), &id), "");
    ASSERT_TRUE(id.is_number_integer()) << id.dump();
    const qint64 profileId = id.get<qint64>();
    for (const auto &[name, port] : {std::pair{"hop-a", hopA.serverPort()}, std::pair{"hop-b", hopB.serverPort()}}) {
        const json definition = {{"name", name}, {"type", "http"}, {"server", "127.0.0.1"}, {"port", port}};
        ASSERT_EQ(call("putCustomProxy", json::array({definition})), "") << name;
    }
    const json group = {{"name", "Out"}, {"type", "select"}, {"proxies", {"hop-a", "hop-b"}}};
    ASSERT_EQ(call("putProxyGroup", json::array({profileId, group})), "");
    ASSERT_EQ(call("putRule", json::array({profileId, "MATCH,Out"})), "");

    // The editor of "Dial", its More screen and the dialer list.
    ASSERT_EQ(clickUntil(app, app.settled("Profiles"), whole, "dial-profiles",
                         [&] { return app.control.read("currentPageLabel") == "profiles" && shown("Dial"); }),
              "");
    const auto openDialers = [&](const char *prefix) -> std::string {
        const std::optional<QRect> card = labelled("Dial");
        if (!card)
            return "no card Dial";
        if (!_desktop.rightClick(card->center()))
            return "the right click did not reach the display";
        if (!app.waitFor([&] { return app.menuItem("Edit").has_value(); }))
            return "no context menu with Edit";
        const std::string name = std::string(prefix);
        if (std::string error = clickUntil(app, app.menuItem("Edit"), whole, (name + "-editor").c_str(),
                                           [&] { return shown("More") && shown("Rule"); });
            !error.empty())
            return error;
        if (std::string error = clickUntil(app, labelled("More"), whole, (name + "-more").c_str(),
                                           [&] { return shown("Dialer proxy"); });
            !error.empty())
            return error;
        return clickUntil(app, labelled("Dialer proxy"), whole, (name + "-dialers").c_str(),
                          [&] { return shown("hop-a") && shown("hop-b"); });
    };
    // Leaves the dialer list, the More screen and the editor.
    const auto leaveEditor = [&](const char *prefix) -> std::string {
        for (int i = 0; i < 3; ++i) {
            const std::string name = std::string(prefix) + "-back-" + std::to_string(i);
            if (std::string error = clickUntil(app, labelled("Back"), whole, name.c_str(), [] { return true; });
                !error.empty())
                return error;
        }
        return app.waitFor([&] { return app.control.read("currentPageLabel") == "profiles" && shown("Dial"); })
            ? std::string()
            : std::string("the profiles page did not come back");
    };
    // Taps hop-a and picks `dialer` in its sheet; hop-a's row changes.
    const auto pickDialer = [&](const char *dialer, const char *name) -> std::string {
        const std::optional<QRect> row = labelled("hop-a");
        if (!row)
            return "no row hop-a";
        const QImage before = stillScreen();
        if (std::string error = clickUntil(app, row, whole, (std::string(name) + "-sheet").c_str(),
                                           [&] { return shown("None") && shown("Local proxies"); });
            !error.empty())
            return error;
        // The sheet's entry: the list behind it is under the sheet's dim layer.
        const std::optional<QRect> choice = labelled(dialer);
        if (std::string error = clickUntil(app, choice, whole, name, [&] { return !shown("Local proxies"); });
            !error.empty())
            return error;
        return figureChanges(before, *row) ? std::string() : std::string("hop-a's row did not change");
    };

    ASSERT_EQ(openDialers("dial"), "");
    ASSERT_EQ(pickDialer("hop-b", "dial-picked"), "");
    ASSERT_EQ(leaveEditor("dial"), "");

    // Current and running: the fetch passes hop-b, then hop-a.
    const std::optional<QRect> card = labelled("Dial");
    ASSERT_TRUE(card);
    ASSERT_EQ(clickUntil(app, card, *card, "dial-current",
                         [&] { return app.control.read("currentProfile")["label"] == "Dial"; }),
              "");
    ASSERT_TRUE(app.control.call("setRunning", {true}).isEmpty());
    ASSERT_TRUE(app.waitFor([&] { return !app.control.read("runTime").is_null(); })) << app.output().constData();
    const auto fetchCounts = [&](int a, int b) {
        QByteArray answer;
        // A fetch made before the core has taken the new setting in may
        // open a tunnel at hop-b and still not reach hop-a: such tries are
        // counted, and hop-b may hold one tunnel more for each.
        int unreached = 0;
        const bool passed = app.waitFor([&] {
            const int before = hopA.countedRequests();
            answer = fetchThroughProxy("/generate_204");
            if (hopA.countedRequests() == before)
                ++unreached;
            return hopA.countedRequests() >= a;
        });
        EXPECT_TRUE(passed) << answer.constData() << app.output().right(3000).constData();
        EXPECT_EQ(hopA.countedRequests(), a);
        EXPECT_GE(hopB.tunnels(), b) << "hop-b's tunnels";
        EXPECT_LE(hopB.tunnels(), b + unreached) << "hop-b's tunnels, " << unreached << " tries that did not reach hop-a";
    };
    fetchCounts(1, 1);
    if (HasFailure())
        return;

    // None for hop-a: the next fetch passes hop-a alone.
    ASSERT_EQ(openDialers("none"), "");
    ASSERT_EQ(pickDialer("None", "none-picked"), "");
    ASSERT_EQ(leaveEditor("none"), "");
    const int tunnelsOfB = hopB.tunnels();
    fetchCounts(hopA.countedRequests() + 1, tunnelsOfB);

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().right(3000).constData();
}

// Tools → Theme, the colour and text choices: a click on the light-blue
// swatch recolours the selected sidebar entry and stores the seed; Custom
// and a drag of the slider to 120 % set the window's texts larger (the
// sidebar's Tools entry grows) and store the scale; the font card and
// "DejaVu Serif" set the page's texts in that family and store it, and
// Default brings the platform font back.
TEST_F(RealWindow, theThemePageSetsTheSeedTheTextScaleAndTheFontFamily)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QString::fromUtf8(label), true); };
    const auto shown = [&](const char *label) { return app.control.shownRect(QLatin1String(label), true).has_value(); };
    const auto savedTheme = [&]() -> json {
        QFile preferences(dataDir() + QStringLiteral("/shared_preferences.json"));
        if (!preferences.open(QIODevice::ReadOnly))
            return nullptr;
        const json store = json::parse(preferences.readAll().toStdString(), nullptr, false);
        if (!store.is_object() || !store.contains("config"))
            return nullptr;
        const json config = json::parse(store["config"].get<std::string>(), nullptr, false);
        return config.is_object() && config.contains("themeProps") ? config["themeProps"] : json();
    };

    const std::optional<QRect> tools = app.settled("Tools");
    ASSERT_TRUE(tools);
    const QRect sidebar(whole.left(), whole.top(), tools->right() + 8 - whole.left(), whole.height());
    ASSERT_EQ(clickUntil(app, tools, whole, "colours-tools",
                         [&] { return app.control.read("currentPageLabel") == "tools"; }),
              "");
    ASSERT_EQ(clickUntil(app, wheelToRow(app, "Theme", whole.center()), whole, "colours-theme",
                         [&] { return app.shown("themePreview").has_value(); }),
              "");
    const std::optional<QRect> body = app.settled("themeBody");
    ASSERT_TRUE(body);

    // The seed: the selected entry of the sidebar takes the new colours.
    const std::optional<QRect> swatch = wheelToRow(app, "#03A9F4", body->center());
    ASSERT_TRUE(swatch) << "no light-blue swatch on the theme page";
    const std::optional<QRect> selectedEntry = app.settled("Tools");
    ASSERT_TRUE(selectedEntry);
    ASSERT_EQ(clickUntil(app, swatch, *selectedEntry, "colours-seed",
                         [&] { return savedTheme().value("primaryColor", json()) == 4278430196LL; }),
              "")
        << savedTheme().dump();

    // Custom, then the slider dragged from 100 % to 120 %: the wheel first
    // brings the whole card up (the slider is its last row).
    for (int turn = 0; turn < 12; ++turn) {
        const std::optional<QRect> row = app.shown("textScaleSlider");
        if ((row && body->contains(*row)) || !_desktop.wheel(body->center(), 3))
            break;
        stillScreen();
    }
    const std::optional<QRect> custom = labelled("Custom");
    ASSERT_TRUE(custom) << "no Custom choice for the text scale";
    ASSERT_EQ(clickUntil(app, custom, *body, "colours-text-custom",
                         [&] { return savedTheme().value("textScale", json()).value("enable", false); }),
              "")
        << savedTheme().dump();
    std::optional<QRect> slider;
    ASSERT_TRUE(app.waitFor([&] { return (slider = app.settled("textScaleSlider")) && app.enabled("textScaleSlider"); }))
        << "the slider did not come on";
    const QImage beforeScale = stillScreen();
    const std::optional<QRect> toolsBefore = app.settled("Tools");
    ASSERT_TRUE(toolsBefore);
    // 80 % at the track's left end, 140 % at its right: 100 % is a third
    // of the way, 120 % two thirds.
    const int left = slider->left() + 8;
    const int span = slider->width() - 16;
    ASSERT_TRUE(_desktop.drag(QPoint(left + span / 3, slider->center().y()),
                              QPoint(left + span * 2 / 3, slider->center().y())));
    ASSERT_TRUE(app.waitFor([&] {
        return savedTheme().value("textScale", json()) == json{{"enable", true}, {"scale", 1.2}};
    })) << savedTheme().dump();
    ASSERT_TRUE(screenChanges(beforeScale, sidebar)) << "the sidebar's texts kept their size";
    stillScreen();
    step("colours-text-120");
    const std::optional<QRect> toolsAfter = app.settled("Tools");
    ASSERT_TRUE(toolsAfter);
    EXPECT_GT(toolsAfter->height() * toolsAfter->width(), toolsBefore->height() * toolsBefore->width())
        << "the sidebar label did not grow";

    // The font family: the card opens the list; a family sets every text.
    const std::optional<QRect> fontCard = wheelToRow(app, "Font family: Default", body->center());
    ASSERT_TRUE(fontCard) << "no font card";
    ASSERT_EQ(clickUntil(app, fontCard, whole, "colours-font-page", [&] { return shown("Default"); }), "");
    const std::optional<QRect> defaultRow = labelled("Default");
    ASSERT_TRUE(defaultRow);
    // The theme page's texts beside the sheet (the narrow window's sidebar
    // shows only glyphs).
    const QRect pageTexts(body->left(), body->top(), defaultRow->left() - 24 - body->left(), body->height());
    const QImage platformFont = stillScreen(pageTexts);
    // The families are read after the page has arrived; the list scrolls.
    ASSERT_TRUE(app.waitFor([&] { return shown("Installed fonts") || shown("DejaVu Serif"); }))
        << "no installed fonts listed";
    const std::optional<QRect> serif = wheelToRow(app, "DejaVu Serif", defaultRow->center());
    ASSERT_TRUE(serif) << "DejaVu Serif is not offered";
    ASSERT_EQ(clickUntil(app, serif, pageTexts, "colours-font-serif",
                         [&] { return savedTheme().value("systemFontFamily", json()) == "DejaVu Serif"; }),
              "")
        << savedTheme().dump();
    // Back up the list to Default, the first row.
    for (int turn = 0; turn < 12 && !shown("Default"); ++turn) {
        if (!_desktop.wheel(serif->center(), -3))
            break;
        stillScreen();
    }
    ASSERT_EQ(clickUntil(app, labelled("Default"), pageTexts, "colours-font-default",
                         [&] { return !savedTheme().contains("systemFontFamily")
                                      || savedTheme()["systemFontFamily"].is_null(); }),
              "")
        << savedTheme().dump();
    EXPECT_LT(e2e::changedShare(platformFont, stillScreen(pageTexts), pageTexts), 0.01)
        << "Default did not bring the platform font back";

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().right(3000).constData();
}

// A custom profile "Mine" whose group "Out" uses the subscription "subs"
// (the proxies hk-1 and us-1) as its proxy provider, set up through the test
// control; then, by clicks: the card made current, its editor, "External
// resources", the row "subs", "Add filters" and "Hong Kong" to keep (found by
// a search), back to the form, whose filters list shows it, Save, and out of
// the editor. The core then reports "Out" with hk-1 and without us-1.
TEST_F(RealWindow, aProviderFilterSetInTheExternalResourcesNarrowsTheGroup)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QLatin1String(label), true); };
    const auto shown = [&](const char *label) { return app.control.shownRect(QLatin1String(label), true).has_value(); };
    const auto call = [&](const char *action, json arguments, json *result = nullptr) {
        return app.control.call(action, std::move(arguments), result).toStdString();
    };
    // The member names the core reports for the group "Out"; none without it.
    const auto membersOfOut = [&]() -> std::optional<QStringList> {
        for (const json &group : app.control.read("groups")) {
            if (!group.is_object() || group.value("name", "") != "Out")
                continue;
            QStringList names;
            for (const json &member : group.value("all", json::array()))
                names.append(QString::fromStdString(member.is_object() ? member.value("name", "") : member.get<std::string>()));
            return names;
        }
        return std::nullopt;
    };

    ASSERT_EQ(call("addProfileFromLink", json::array({_origin.url(QStringLiteral("/subs")).toStdString()})), "");
    json id;
    ASSERT_EQ(call("addCustomProfile", json::array({"Mine"}), &id), "");
    ASSERT_TRUE(id.is_number_integer()) << id.dump();
    const qint64 profileId = id.get<qint64>();
    const json group = {{"name", "Out"}, {"type", "select"}, {"use", {"subs"}}};
    ASSERT_EQ(call("putProxyGroup", json::array({profileId, group})), "");
    ASSERT_EQ(call("putRule", json::array({profileId, "MATCH,Out"})), "");

    ASSERT_EQ(clickUntil(app, app.settled("Profiles"), whole, "mine-profiles",
                         [&] { return app.control.read("currentPageLabel") == "profiles" && shown("Mine"); }),
              "");
    const std::optional<QRect> card = labelled("Mine");
    ASSERT_TRUE(card);
    ASSERT_EQ(clickUntil(app, card, *card, "mine-current",
                         [&] { return app.control.read("currentProfile")["label"] == "Mine"; }),
              "");
    ASSERT_TRUE(app.waitFor([&] {
        const std::optional<QStringList> members = membersOfOut();
        return members && members->contains(QStringLiteral("us-1"));
    })) << "the core never reported Out with both proxies\n" << app.output().right(3000).constData();

    // The editor, External resources and the options form of "subs".
    ASSERT_TRUE(_desktop.rightClick(labelled("Mine")->center()));
    ASSERT_TRUE(app.waitFor([&] { return app.menuItem("Edit").has_value(); }));
    ASSERT_EQ(clickUntil(app, app.menuItem("Edit"), whole, "mine-editor",
                         [&] { return shown("External resources") && shown("Rule"); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("External resources"), whole, "mine-providers",
                         [&] { return shown("Proxies") && shown("subs"); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("subs"), whole, "subs-options",
                         [&] { return shown("Add filters") && shown("Add setting"); }),
              "");
    // The picker's sections open folded; a search shows the matching
    // presets, those to keep first.
    ASSERT_EQ(clickUntil(app, labelled("Add filters"), whole, "subs-picker", [&] { return shown("Search"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("Search"), whole, "subs-search", [] { return true; }), "");
    ASSERT_TRUE(_desktop.type(QStringLiteral("Hong")));
    ASSERT_TRUE(app.waitFor([&] { return shown("Hong Kong"); })) << "the search shows no Hong Kong";
    stillScreen();
    step("subs-presets");
    const QImage beforePick = stillScreen();
    const std::optional<QRect> hongKong = labelled("Hong Kong");
    ASSERT_TRUE(hongKong);
    ASSERT_TRUE(_desktop.click(hongKong->center()));
    ASSERT_TRUE(screenChanges(beforePick, *hongKong)) << "the pick does not show";
    stillScreen();
    step("subs-picked");
    // The sheet's own Back (the page beside the side sheet has one too):
    // it leaves the search, then the picker.
    const std::optional<QRect> clear = labelled("Clear search");
    ASSERT_TRUE(clear);
    const QRect sheetBack(QPoint(hongKong->left(), clear->top()), clear->size());
    for (int i = 0; i < 2 && !shown("Add setting"); ++i)
        ASSERT_EQ(clickUntil(app, sheetBack, whole, ("subs-back-" + std::to_string(i)).c_str(), [] { return true; }), "");
    ASSERT_TRUE(app.waitFor([&] { return shown("Add setting"); })) << "the picker did not close";
    // The filters list shows the pick at once, a whole row high.
    const std::optional<QRect> keptRow = labelled("Hong Kong");
    ASSERT_TRUE(keptRow) << "the filters list does not show Hong Kong";
    EXPECT_GE(keptRow->height(), 40) << "the row of Hong Kong is not open";
    stillScreen();
    step("subs-filtered");
    ASSERT_EQ(clickUntil(app, labelled("Save"), whole, "subs-saved", [&] { return !shown("Add setting"); }), "");

    // Out of the page and the editor: the profile is applied again.
    for (int i = 0; i < 2; ++i) {
        const std::string name = "mine-back-" + std::to_string(i);
        ASSERT_EQ(clickUntil(app, labelled("Back"), whole, name.c_str(), [] { return true; }), "");
    }
    std::optional<QStringList> members;
    EXPECT_TRUE(app.waitFor([&] {
        members = membersOfOut();
        return members && members->contains(QStringLiteral("hk-1")) && !members->contains(QStringLiteral("us-1"));
    })) << (members ? members->join(u',').toStdString() : std::string("no group Out"));

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().right(3000).constData();
}

// The pixels of `region` in the colour of the test's icon "web": an icon
// of 28 px or more shows at least 400 of them.
inline int webIconPixels(const QImage &image, const QRect &region)
{
    const QRect area = region.intersected(image.rect());
    int matched = 0;
    const auto near = [](int a, int b) { return std::abs(a - b) < 24; };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            matched += near(qRed(pixel), qRed(webIconColour)) && near(qGreen(pixel), qGreen(webIconColour))
                           && near(qBlue(pixel), qBlue(webIconColour))
                       ? 1
                       : 0;
        }
    }
    return matched;
}

// A custom profile's groups composed by clicks, with an icon set imported
// from the test's server through the test control first: "Add profile",
// Custom, the proxy-group section's Add; "Web" typed as the name, DIRECT
// added from "Add nodes", the suggested icon "web" picked from the Icon row,
// Save. The row's menu copies it as "Web-01" below it; leaving the editor
// names the profile "Mine", and a click on its card makes it current. The
// core then reports both groups with DIRECT and the icon's address.
TEST_F(RealWindow, aProxyGroupAddedWithItsSuggestedIconAndCopiedReachesTheCore)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QLatin1String(label), true); };
    const auto shown = [&](const char *label) { return app.control.shownRect(QLatin1String(label), true).has_value(); };
    json setId;
    ASSERT_EQ(app.control.call("importIconSet", json::array({_origin.url(QStringLiteral("/icons.json")).toStdString(), "Test icons"}),
                               &setId),
              "");

    ASSERT_EQ(clickUntil(app, app.settled("Profiles"), whole, "web-profiles",
                         [&] { return app.control.read("currentPageLabel") == "profiles"; }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Add profile"), whole, "web-add-profile", [&] { return shown("Custom"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("Custom"), whole, "web-editor",
                         [&] { return shown("Import") && shown("Proxy group is empty"); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Add"), whole, "web-group-form", [&] { return shown("Add nodes"); }), "");
    const std::optional<QRect> name = labelled("Name");
    ASSERT_TRUE(name);
    ASSERT_TRUE(_desktop.click(QPoint(name->right() - 48, name->center().y())));
    ASSERT_TRUE(_desktop.type(QStringLiteral("Web")));
    stillScreen();
    step("web-named");
    ASSERT_EQ(clickUntil(app, labelled("Add nodes"), whole, "web-picker", [&] { return shown("Basic strategies"); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Basic strategies"), whole, "web-strategies", [&] { return shown("DIRECT"); }),
              "");
    const std::optional<QRect> direct = labelled("DIRECT");
    ASSERT_EQ(clickUntil(app, direct, *direct, "web-direct", [] { return true; }), "");
    // The sheet's Back, right of the editor's own.
    const auto sheetBack = [&]() -> std::optional<QRect> {
        std::optional<QRect> back;
        for (const json &place : app.control.value({{"command", "geometry"}, {"every", "Back"}}))
            if (!back || place.value("x", 0) > back->x())
                back = Program::rectOf(place);
        return back;
    };
    ASSERT_EQ(clickUntil(app, sheetBack(), whole, "web-members", [&] { return shown("Icon") && shown("DIRECT"); }),
              "");

    // The icon picker suggests the set's "web" for the name "Web".
    ASSERT_EQ(clickUntil(app, labelled("Icon"), whole, "web-icons", [&] { return shown("web"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("web"), whole, "web-icon-picked", [&] { return shown("Icon") && !shown("web"); }),
              "");
    ASSERT_TRUE(waitUntil([&] { return webIconPixels(_desktop.screen(), *labelled("Icon")) >= 400; }))
        << "the Icon row does not show the icon";
    ASSERT_EQ(clickUntil(app, labelled("Save"), whole, "web-saved", [&] { return !shown("Add nodes") && shown("Web"); }),
              "");
    std::optional<QRect> row = labelled("Web");
    ASSERT_TRUE(row);
    EXPECT_GE(webIconPixels(stillScreen(), *row), 400) << "the row Web does not show its icon";

    // Copy from the row's menu: "Web-01" below it.
    ASSERT_TRUE(_desktop.rightClick(row->center()));
    ASSERT_TRUE(app.waitFor([&] { return app.menuItem("Copy").has_value(); })) << "no row menu with Copy";
    stillScreen();
    step("web-row-menu");
    ASSERT_EQ(clickUntil(app, app.menuItem("Copy"), whole, "web-copied", [&] { return shown("Web-01"); }), "");
    row = labelled("Web");
    const std::optional<QRect> copy = labelled("Web-01");
    ASSERT_TRUE(row && copy);
    EXPECT_GE(copy->top(), row->bottom()) << "the copy is not below its source";
    EXPECT_GE(webIconPixels(stillScreen(), *copy), 400) << "the copy does not show the icon";

    // Leaving names the profile; its card makes it current.
    ASSERT_EQ(clickUntil(app, labelled("Back"), whole, "web-rename", [&] { return shown("Rename"); }), "");
    ASSERT_TRUE(_desktop.type(QStringLiteral("Mine")));
    ASSERT_EQ(clickUntil(app, labelled("Submit"), whole, "web-mine-card",
                         [&] { return !shown("Rename") && shown("Mine"); }),
              "");
    const std::optional<QRect> card = labelled("Mine");
    ASSERT_TRUE(card);
    ASSERT_EQ(clickUntil(app, card, *card, "web-mine-current",
                         [&] { return app.control.read("currentProfile")["label"] == "Mine"; }),
              "");
    const std::string iconUrl = webIconUrl().toStdString();
    const auto reported = [&] {
        for (const char *name : {"Web", "Web-01"}) {
            const json group = groupNamed(app, name);
            if (group.is_null() || group.value("icon", "") != iconUrl)
                return false;
            QStringList members;
            for (const json &member : group.value("all", json::array()))
                members.append(QString::fromStdString(member.is_object() ? member.value("name", "") : member.get<std::string>()));
            if (members != QStringList{QStringLiteral("DIRECT")})
                return false;
        }
        return true;
    };
    EXPECT_TRUE(app.waitFor(reported)) << app.control.read("groups").dump();

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().right(3000).constData();
}

// A current custom profile "Mine" whose group "Out" lists the custom proxy
// "up" (the test's own HTTP proxy) and every request matches, set up
// through the test control with the proxy running; then, by clicks: Tools,
// "Custom profile resources", "Proxies", the row "up" renamed "up2" in its
// form and saved, and the page left. The core then reports "Out" with
// "up2", and a fetch through the mixed port passes the upstream.
TEST_F(RealWindow, aCustomProxyRenamedOnItsPageIsAppliedToTheGroupsThatNameIt)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QLatin1String(label), true); };
    const auto shown = [&](const char *label) { return app.control.shownRect(QLatin1String(label), true).has_value(); };
    const auto call = [&](const char *action, json arguments, json *result = nullptr) {
        return app.control.call(action, std::move(arguments), result).toStdString();
    };
    // The member names the core reports for the group "Out"; none without it.
    const auto membersOfOut = [&]() -> std::optional<QStringList> {
        const json group = groupNamed(app, "Out");
        if (!group.is_object())
            return std::nullopt;
        QStringList names;
        for (const json &member : group.value("all", json::array()))
            names.append(QString::fromStdString(member.is_object() ? member.value("name", "") : member.get<std::string>()));
        return names;
    };

    json id;
    ASSERT_EQ(call("addCustomProfile", json::array({"Mine"}), &id), "");
    ASSERT_TRUE(id.is_number_integer()) << id.dump();
    const qint64 profileId = id.get<qint64>();
    const json up = {{"name", "up"}, {"type", "http"}, {"server", "127.0.0.1"}, {"port", _upstream.serverPort()}};
    ASSERT_EQ(call("putCustomProxy", json::array({up})), "");
    const json group = {{"name", "Out"}, {"type", "select"}, {"proxies", {"up"}}};
    ASSERT_EQ(call("putProxyGroup", json::array({profileId, group})), "");
    ASSERT_EQ(call("putRule", json::array({profileId, "MATCH,Out"})), "");
    ASSERT_EQ(call("selectProfile", json::array({profileId})), "");
    // The first profile added became current at once and was applied before
    // its groups and rules were written: applied again, as leaving its
    // editor would.
    ASSERT_EQ(call("applyProfile", json::array()), "");
    // Started once the core holds the profile.
    ASSERT_TRUE(app.waitFor([&] { return membersOfOut() == QStringList{QStringLiteral("up")}; }))
        << "the core never reported Out with up: " << app.control.read("groups").dump() << "\n"
        << app.output().right(3000).constData();
    ASSERT_EQ(call("setRunning", json::array({true})), "");

    ASSERT_EQ(clickUntil(app, app.settled("Tools"), whole, "up-tools",
                         [&] { return app.control.read("currentPageLabel") == "tools"; }),
              "");
    const std::optional<QRect> resources = wheelToRow(app, "Custom profile resources", whole.center());
    ASSERT_EQ(clickUntil(app, resources, whole, "up-resources", [&] { return shown("Proxies"); }), "");
    // The row, not the sidebar's entry of the same name.
    std::optional<QRect> row;
    for (const json &place : app.control.value({{"command", "geometry"}, {"every", "Proxies"}}))
        if (!row || place.value("x", 0) > row->x())
            row = Program::rectOf(place);
    ASSERT_EQ(clickUntil(app, row, whole, "up-proxies", [&] { return shown("up"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("up"), whole, "up-form", [&] { return shown("Name") && shown("Save"); }), "");
    const std::optional<QRect> name = labelled("Name");
    ASSERT_TRUE(name);
    ASSERT_TRUE(_desktop.click(QPoint(name->right() - 48, name->center().y())));
    ASSERT_TRUE(_desktop.keys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(_desktop.type(QStringLiteral("up2")));
    stillScreen();
    step("up-renamed");
    ASSERT_EQ(clickUntil(app, labelled("Save"), whole, "up-saved", [&] { return !shown("Save") && shown("up2"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("Back"), whole, "up-left", [&] { return !shown("up2") && shown("Proxies"); }), "");

    std::optional<QStringList> members;
    EXPECT_TRUE(app.waitFor([&] { return (members = membersOfOut()) == QStringList{QStringLiteral("up2")}; }))
        << (members ? members->join(u',').toStdString() : std::string("no group Out"));
    const int tunnels = _upstream.tunnels();
    QByteArray answer;
    EXPECT_TRUE(app.waitFor([&] {
        answer = fetchThroughProxy("/generate_204");
        return _upstream.tunnels() > tunnels;
    })) << answer.constData();

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().right(3000).constData();
}

// The sign-in through the account portal (its stand-in on 127.0.0.1, with
// an account that asks for a two-step code and has one usable plan
// "Basic"): the statement first, then the login page; the e-mail, a
// password with a space and the code typed into the real fields bring the
// dashboard with the plan card and the plan's profile, current. A second
// start signs in with the stored session alone; Tools → "退出登录" → "退出"
// brings the login page back and removes the profile. The session is kept
// in the Secret Service, so the run has a keyring of its own.
TEST_F(RealWindow, theSignInWithItsCodeBringsThePlanAndSigningOutFromToolsEndsIt)
{
    for (const char *tool : {"dbus-daemon", "dbus-send", "gnome-keyring-daemon"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
    }
    QString why;
    ASSERT_TRUE(startKeyring(why)) << why.toStdString();
    PortalTestServer portal;
    ASSERT_TRUE(portal.start());
    const QString email = QStringLiteral("window@example.com");
    const QString password = QStringLiteral("open sesame");
    portal.addAccount({.email = email,
                       .password = password,
                       .twoFactorCode = QStringLiteral("123456"),
                       .subscriptions = {portal.subscription(QStringLiteral("1"), QStringLiteral("Basic"))}});
    _settings["lookupEndpoints"]["accountPortal"] = {{"apiBase", portal.apiBase().toStdString()}};
    ASSERT_TRUE(savePreferences());
    {
        // The full pages stay, whatever the simple mode would choose.
        QFile preferences(dataDir() + QStringLiteral("/shared_preferences.json"));
        ASSERT_TRUE(preferences.open(QIODevice::ReadWrite));
        json store = json::parse(preferences.readAll().toStdString());
        store["lmSimpleMode"] = false;
        preferences.resize(0);
        preferences.write(QByteArray::fromStdString(store.dump()));
    }
    // What the field of this label holds, and what the plan card reads
    // (nothing while it is not there).
    const auto fieldText = [](Program &app, const char *label) {
        const json field = app.control.value({{"command", "geometry"}, {"label", label}});
        return field.is_object() ? field.value("text", std::string()) : std::string();
    };
    const auto cardTexts = [](Program &app) {
        return app.shown("lmAccountCard") ? app.texts("lmAccountCard") : QStringList();
    };
    const auto bearerOf = [](const ReceivedRequest &request) { return request.header("Authorization"); };

    Program app(_env);
    std::optional<XWindow> window;
    ASSERT_TRUE(app.waitFor([&] { return (window = mainWindow(app)).has_value(); })) << app.output().constData();
    // The statement shows first, on the program's navigator; it is read to
    // its end and agreed to.
    const std::optional<QRect> list = app.settled("disclaimerBody");
    ASSERT_TRUE(list) << "no consent page under the sign-in gate\n" << app.output().constData();
    ASSERT_TRUE(waitUntil([&] { return e2e::coloursIn(_desktop.screen(), *list) > 8; }));
    stillScreen();
    step("portal-consent");
    ASSERT_TRUE(app.waitFor([&] { return app.enabled("disclaimerAgree") || !_desktop.wheel(list->center(), 3); }))
        << "the wheel did not reach the end of the statement";
    stillScreen();
    // Nothing reaches the portal before the statement is agreed.
    EXPECT_TRUE(portal.requests().isEmpty());
    ASSERT_EQ(clickUntil(app, app.settled("disclaimerAgree"), window->rect, "portal-login",
                         [&] { return app.shown("lmLoginEmail").has_value(); }),
              "");
    EXPECT_FALSE(app.shown("Dashboard")) << "the program shows beside the login page";

    // The password form, typed into.
    const std::optional<QRect> emailField = app.settled("lmLoginEmail");
    ASSERT_TRUE(emailField);
    ASSERT_TRUE(_desktop.click(emailField->center()));
    ASSERT_TRUE(_desktop.type(email));
    ASSERT_TRUE(app.waitFor([&] { return fieldText(app, "邮箱") == email.toStdString(); })) << fieldText(app, "邮箱");
    const std::optional<QRect> passwordField = app.settled("lmLoginPassword");
    ASSERT_TRUE(passwordField);
    ASSERT_TRUE(_desktop.click(passwordField->center()));
    ASSERT_TRUE(_desktop.type(password));
    ASSERT_TRUE(app.waitFor([&] { return fieldText(app, "密码") == password.toStdString(); }));
    stillScreen();
    step("portal-login-typed");
    ASSERT_EQ(clickUntil(app, app.settled("lmLoginSubmit"), window->rect, "portal-code",
                         [&] { return app.shown("lmLoginCode").has_value(); }),
              "");
    const QList<ReceivedRequest> logins = portal.requestsTo(QStringLiteral("auth/login"));
    ASSERT_FALSE(logins.isEmpty());
    const json sent = json::parse(logins.last().body.toStdString(), nullptr, false);
    EXPECT_EQ(sent.value("email", std::string()), email.toStdString());
    EXPECT_EQ(sent.value("password", std::string()), password.toStdString()) << "the password was not sent as typed";

    // The code field takes the keys at once: it has the focus on entry.
    const std::optional<QRect> codeField = app.settled("lmLoginCode");
    ASSERT_TRUE(codeField);
    ASSERT_TRUE(_desktop.type(QStringLiteral("123456")));
    ASSERT_TRUE(app.waitFor([&] { return fieldText(app, "两步验证码") == "123456"; }))
        << "the code field did not take the keys: " << fieldText(app, "两步验证码");
    stillScreen();
    step("portal-code-typed");
    ASSERT_EQ(clickUntil(app, app.settled("lmLoginVerify"), window->rect, "portal-dashboard",
                         [&] {
                             const QStringList texts = cardTexts(app);
                             return texts.contains(QStringLiteral("Basic")) && texts.contains(QStringLiteral("生效中"));
                         }),
              "")
        << cardTexts(app).join(u'|').toStdString();
    EXPECT_TRUE(cardTexts(app).contains(email)) << cardTexts(app).join(u'|').toStdString();
    EXPECT_EQ(app.control.read("currentPageLabel"), "dashboard");
    EXPECT_FALSE(app.shown("lmLoginEmail"));
    // The plan's profile: the only one, current, labelled after the plan,
    // from the server's address for it, fetched once.
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("profiles").size() == 1; }))
        << app.control.read("profiles").dump();
    const json profile = app.control.read("currentProfile");
    EXPECT_EQ(profile.value("label", std::string()), "Basic") << profile.dump();
    EXPECT_EQ(profile.value("url", std::string()), portal.subscriptionUrl(QStringLiteral("1")).toStdString());
    EXPECT_EQ(portal.requestsTo(QStringLiteral("/portal-sub/1")).size(), 1) << [&] {
        std::string seen;
        for (const ReceivedRequest &request : portal.requests())
            seen += request.method.toStdString() + " " + request.target.toStdString() + "\n";
        return seen + app.output().right(6000).toStdString();
    }();
    const QList<ReceivedRequest> verified = portal.requestsTo(QStringLiteral("subscriptions"));
    ASSERT_FALSE(verified.isEmpty());
    const QByteArray bearer = bearerOf(verified.last());
    ASSERT_TRUE(bearer.startsWith("Bearer ")) << bearer.constData();

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().right(3000).constData();

    // The second start: the stored session, no login page on the way.
    const qsizetype seenBefore = portal.requests().size();
    Program again(_env);
    bool loginShown = false;
    ASSERT_TRUE(again.waitFor([&] {
        loginShown = loginShown || again.shown("lmLoginEmail").has_value();
        return cardTexts(again).contains(QStringLiteral("Basic"));
    })) << "no plan card after the second start\n" << again.output().right(3000).constData();
    EXPECT_FALSE(loginShown) << "the login page showed with a stored session";
    const QList<ReceivedRequest> &seen = portal.requests();
    EXPECT_TRUE(std::any_of(seen.begin() + seenBefore, seen.end(),
                            [&](const ReceivedRequest &request) { return bearerOf(request) == bearer; }))
        << "the second start did not use the stored session";
    std::optional<XWindow> second;
    ASSERT_TRUE(again.waitFor([&] { return (second = mainWindow(again)).has_value(); }));
    stillScreen();
    step("portal-second-start");

    // Tools → "退出登录" → "退出".
    ASSERT_EQ(clickUntil(again, again.settled("Tools"), second->rect, "portal-tools",
                         [&] { return again.shown("lmSignOut").has_value(); }),
              "");
    ASSERT_EQ(clickUntil(again, again.settled("lmSignOut"), second->rect, "portal-sign-out-question",
                         [&] { return again.control.shownRect(QStringLiteral("退出"), true).has_value(); }),
              "");
    ASSERT_EQ(clickUntil(again, again.control.settledRect(QStringLiteral("退出"), true), second->rect,
                         "portal-signed-out", [&] { return again.shown("lmLoginEmail").has_value(); }),
              "");
    EXPECT_EQ(fieldText(again, "邮箱"), email.toStdString()) << "the login page lost the e-mail";
    EXPECT_FALSE(again.shown("Dashboard"));
    ASSERT_TRUE(again.waitFor([&] { return again.control.read("profiles").empty(); }))
        << again.control.read("profiles").dump();
    const QList<ReceivedRequest> logouts = portal.requestsTo(QStringLiteral("auth/logout"));
    ASSERT_EQ(logouts.size(), 1);
    EXPECT_EQ(logouts.first().method, "POST");
    EXPECT_EQ(bearerOf(logouts.first()), bearer);

    ::kill(pid_t(again.pid()), SIGTERM);
    ASSERT_TRUE(again.waitForExit());
    EXPECT_EQ(again.exitCode(), 0) << again.output().right(3000).constData();
    // The token never left the credential store: not in the preferences,
    // not in either run's output.
    const QByteArray token = bearer.mid(7);
    QFile preferences(dataDir() + QStringLiteral("/shared_preferences.json"));
    ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
    EXPECT_FALSE(preferences.readAll().contains(token));
    EXPECT_FALSE(app.output().contains(token));
    EXPECT_FALSE(again.output().contains(token));
}

// Simple mode, at its default, for an account without a two-step code and
// one usable plan on the portal's stand-in: after the statement and the
// sign-in the program holds two pages, the simple home and Tools, with the
// plan's profile current. The round button connects (the chip reads
// "已连接" and the run time counts; a page fetched through the mixed port
// moves the speed line) and disconnects again; the Tools switch "简洁模式"
// brings the full pages back, and a second click leaves the two.
TEST_F(RealWindow, theSimpleHomeConnectsWithItsRoundButtonAndToolsTurnsSimpleModeOff)
{
    for (const char *tool : {"dbus-daemon", "dbus-send", "gnome-keyring-daemon", "curl"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
    }
    QString why;
    ASSERT_TRUE(startKeyring(why)) << why.toStdString();
    PortalTestServer portal;
    ASSERT_TRUE(portal.start());
    const QString email = QStringLiteral("simple@example.com");
    const QString password = QStringLiteral("pw");
    portal.addAccount({.email = email,
                       .password = password,
                       .subscriptions = {portal.subscription(QStringLiteral("1"), QStringLiteral("Basic"))}});
    _settings["lookupEndpoints"]["accountPortal"] = {{"apiBase", portal.apiBase().toStdString()}};
    ASSERT_TRUE(savePreferences());
    // The texts the simple home shows, in the widgets' order.
    const auto homeTexts = [](Program &app) {
        return app.shown("simpleHomeBody") ? app.texts("simpleHomeBody") : QStringList();
    };
    const auto firstMatching = [](const QStringList &texts, const QRegularExpression &pattern) {
        for (const QString &text : texts) {
            if (pattern.match(text).hasMatch())
                return text;
        }
        return QString();
    };
    const QRegularExpression runTime(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    const QRegularExpression speed(QStringLiteral("/s"));
    const auto pages = [](Program &app) {
        QStringList shown;
        for (const char *page : {"Dashboard", "Proxies", "Profiles", "Tools"}) {
            if (app.shown(page))
                shown.append(QLatin1String(page));
        }
        return shown;
    };

    Program app(_env);
    std::optional<XWindow> window;
    ASSERT_TRUE(app.waitFor([&] { return (window = mainWindow(app)).has_value(); })) << app.output().constData();
    const std::optional<QRect> statement = app.settled("disclaimerBody");
    ASSERT_TRUE(statement) << app.output().constData();
    ASSERT_TRUE(app.waitFor(
        [&] { return app.enabled("disclaimerAgree") || !_desktop.wheel(statement->center(), 3); }));
    ASSERT_EQ(clickUntil(app, app.settled("disclaimerAgree"), window->rect, "simple-login",
                         [&] { return app.shown("lmLoginEmail").has_value(); }),
              "");
    for (const auto &[field, typed] : {std::pair{"lmLoginEmail", email}, std::pair{"lmLoginPassword", password}}) {
        const std::optional<QRect> place = app.settled(field);
        ASSERT_TRUE(place) << field;
        ASSERT_TRUE(_desktop.click(place->center()));
        ASSERT_TRUE(_desktop.type(typed));
    }
    ASSERT_EQ(clickUntil(app, app.settled("lmLoginSubmit"), window->rect, "simple-home",
                         [&] { return app.shown("lmConnectButton").has_value(); }),
              "");
    EXPECT_EQ(app.control.read("simpleMode"), true);
    EXPECT_EQ(app.control.read("currentPageLabel"), "dashboard");
    ASSERT_TRUE(app.waitFor([&] { return pages(app) == QStringList{"Dashboard", "Tools"}; }))
        << pages(app).join(u' ').toStdString();
    ASSERT_TRUE(app.waitFor([&] {
        const json profile = app.control.read("currentProfile");
        return profile.is_object()
               && profile.value("url", std::string()) == portal.subscriptionUrl(QStringLiteral("1")).toStdString();
    })) << app.control.read("profiles").dump();
    EXPECT_TRUE(homeTexts(app).contains(QStringLiteral("未连接"))) << homeTexts(app).join(u'|').toStdString();

    // The round button connects.
    ASSERT_EQ(clickUntil(app, app.settled("lmConnectButton"), window->rect, "simple-connected",
                         [&] { return !app.control.read("runTime").is_null(); }),
              "")
        << app.output().right(3000).constData();
    ASSERT_TRUE(app.waitFor([&] { return homeTexts(app).contains(QStringLiteral("已连接")); }))
        << homeTexts(app).join(u'|').toStdString();
    const QString startedAt = firstMatching(homeTexts(app), runTime);
    ASSERT_FALSE(startedAt.isEmpty()) << homeTexts(app).join(u'|').toStdString();
    ASSERT_TRUE(app.waitFor([&] {
        const QString now = firstMatching(homeTexts(app), runTime);
        return !now.isEmpty() && now != startedAt;
    })) << "the run time does not count";
    // The plan's only proxy is a stand-in address: the line goes direct, so
    // that the page arrives through the mixed port.
    ASSERT_TRUE(app.control.call("changeProxyDebounce", {"Choice", "DIRECT"}).isEmpty());
    ASSERT_TRUE(app.waitFor([&] {
        for (const json &group : app.control.read("groups"))
            if (group.value("name", std::string()) == "Choice")
                return group.value("now", std::string()) == "DIRECT";
        return false;
    })) << app.control.read("groups").dump();
    const QString speedBefore = firstMatching(homeTexts(app), speed);
    ASSERT_FALSE(speedBefore.isEmpty()) << homeTexts(app).join(u'|').toStdString();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("30"),
                                        QStringLiteral("-x"), QStringLiteral("http://127.0.0.1:%1").arg(_mixedPort),
                                        _origin.url(QStringLiteral("/page"))});
    ASSERT_TRUE(waitUntil([&] { return curl.state() == QProcess::NotRunning; }));
    EXPECT_EQ(curl.readAllStandardOutput(), pageBody) << curl.readAllStandardError().constData();
    EXPECT_TRUE(app.waitFor([&] { return firstMatching(homeTexts(app), speed) != speedBefore; }))
        << "the speed line stayed at " << speedBefore.toStdString();
    stillScreen();
    step("simple-fetched");

    // And disconnects.
    ASSERT_EQ(clickUntil(app, app.settled("lmConnectButton"), window->rect, "simple-stopped",
                         [&] { return app.control.read("runTime").is_null(); }),
              "");
    EXPECT_TRUE(app.waitFor([&] { return homeTexts(app).contains(QStringLiteral("未连接")); }))
        << homeTexts(app).join(u'|').toStdString();

    // Tools → "简洁模式": the full pages, then the two again.
    ASSERT_EQ(clickUntil(app, app.settled("Tools"), window->rect, "simple-tools",
                         [&] { return app.shown("toolsSimpleModeSwitch").has_value(); }),
              "");
    ASSERT_EQ(clickUntil(app, app.settled("toolsSimpleModeSwitch"), window->rect, "simple-mode-off",
                         [&] { return pages(app) == QStringList{"Dashboard", "Proxies", "Profiles", "Tools"}; }),
              "")
        << pages(app).join(u' ').toStdString();
    EXPECT_EQ(app.control.read("simpleMode"), false);
    ASSERT_EQ(clickUntil(app, app.settled("toolsSimpleModeSwitch"), window->rect, "simple-mode-on",
                         [&] { return pages(app) == QStringList{"Dashboard", "Tools"}; }),
              "")
        << pages(app).join(u' ').toStdString();
    EXPECT_EQ(app.control.read("simpleMode"), true);

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().right(3000).constData();
}

} // namespace realwindowtest
