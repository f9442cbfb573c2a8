// The faults a user met on the landed screens, each shown mended through the
// installed program with real input: a failed delay test in the error
// colour, a paced download's speeds and bytes, the close-all tooltip, the
// requests sheet under its header, the tray submenu of a large group within
// the screen, the window geometry over restarts, the profile picker's folder
// and filter, a long link's start, and the narrow dock's one selection; and
// what a new user met: a keyring prompt cancelled, the wide sidebar after a
// language switch, a refused port, a link that answers with a web page, a
// broken file picked in the file picker and an update check with no release
// source.

#include "tests/e2e/real_window_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <string>
#include <vector>

namespace realwindowtest {

// A delay test of a proxy whose upstream refuses (an HTTP proxy on a closed
// port): its card trades the lightning button for "Timeout" or "Failed" in
// the error colour, read from the screen in the card's delay area.
TEST_F(RealWindow, aDelayTestOfADeadUpstreamShowsItsFailureInTheErrorColour)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QString error = app.control.call("addProfileFromLink", {_origin.url(QStringLiteral("/dead")).toStdString()});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(app.waitFor([&] { return groupNamed(app, "Proxy").is_object(); })) << app.output().constData();
    ASSERT_EQ(clickUntil(app, app.settled("Proxies"), window->rect, "dead-untested",
                         [&] { return app.card("Proxy.dead").value("visible", false); }),
              "");
    const QRect card = Program::rectOf(app.card("Proxy.dead"));
    // Below the name: the proxy's type and its delay.
    const QRect delayArea = card.adjusted(0, card.height() / 2, 0, 0);
    EXPECT_EQ(errorColoured(stillScreen(), delayArea), 0) << "the untested card already shows the error colour";

    const auto failed = [&] {
        const json delay = app.card("Proxy.dead").value("delay", json());
        return delay.is_number() && delay.get<qint64>() < 1;
    };
    ASSERT_EQ(clickUntil(app, app.control.settledRect(QStringLiteral("Delay test"), true), card, "dead-tested", failed),
              "")
        << app.control.read("delays").dump();
    // The card fades from the spinner to the text.
    EXPECT_TRUE(waitUntil([&] { return errorColoured(_desktop.screen(), delayArea) >= 12; }))
        << "the failed test shows no text in the error colour (" << errorColoured(_desktop.screen(), delayArea)
        << " such pixels)";
    step("dead-failed");

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

// A download through the mixed port from the test's own server, which sends
// at a fixed rate: the dashboard's speed header and the connection's row
// read that rate within a quarter, and once the body has arrived the
// request holds at least its size.
TEST_F(RealWindow, aThrottledDownloadShowsItsRateInTheHeaderAndTheRowAndItsBytesOnceDone)
{
    constexpr qint64 rate = 192 * 1024;
    constexpr qint64 seconds = 22;
    e2e::PacedServer paced(rate * seconds, rate);
    ASSERT_NE(paced.port(), 0) << "the paced server does not listen";
    _settings["appSettingProps"]["dashboardWidgets"] = {"networkSpeed", "requests", "connections"};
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
    ASSERT_EQ(clickUntil(app, app.settled("Dashboard"), window->rect, "dashboard",
                         [&] { return app.control.read("currentPageLabel") == "dashboard"; }),
              "");
    ASSERT_EQ(clickUntil(app, app.settled("startButton"), window->rect, "started",
                         [&] { return !app.control.read("runTime").is_null(); }),
              "");

    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                QStringLiteral("%{size_download}"), QStringLiteral("--max-time"), QString::number(seconds + 40),
                QStringLiteral("-x"), QStringLiteral("http://127.0.0.1:%1").arg(_mixedPort),
                QStringLiteral("http://127.0.0.1:%1/paced").arg(paced.port())});
    QElapsedTimer clock;
    clock.start();
    const auto within = [&](double speed) { return speed >= 0.75 * rate && speed <= 1.25 * rate; };
    // The readings of `speedOf` (bytes per second, -1 for none) every
    // 250 ms for `ms`, once the transfer has run its first seconds.
    const auto samples = [&](const std::function<double()> &speedOf, int ms) {
        std::vector<double> read;
        waitUntil([&] { return clock.elapsed() > 3000; });
        QElapsedTimer span;
        span.start();
        while (span.elapsed() < ms && curl.state() != QProcess::NotRunning) {
            read.push_back(speedOf());
            waitUntil([] { return false; }, 250);
        }
        return read;
    };

    // The dashboard's speed header.
    const auto headerSpeed = [&] {
        for (const QString &text : app.texts("networkSpeed")) {
            if (const double speed = downloadSpeedIn(text); speed >= 0)
                return speed;
        }
        return -1.0;
    };
    const std::vector<double> header = samples(headerSpeed, 4000);
    step("header-speed");
    EXPECT_TRUE(within(median(header))) << "the header reads a median of " << median(header) << " B/s for "
                                        << rate << " B/s: " << app.texts("networkSpeed").join(u'|').toStdString();

    // The connection's row on the Connections page.
    const auto pacedRow = [&] {
        for (const json &row : app.control.value({{"command", "geometry"}, {"trackerRows", true}})) {
            if (row.value("list", std::string()) == "live"
                && row.value("destinationPort", std::string()) == std::to_string(paced.port()))
                return row;
        }
        return json();
    };
    ASSERT_EQ(clickUntil(app, app.settled("Live connections"), window->rect, "connections",
                         [&] { return pacedRow().is_object(); }),
              "")
        << app.control.value({{"command", "geometry"}, {"trackerRows", true}}).dump();
    const std::vector<double> row = samples(
        [&] {
            const json shown = pacedRow();
            return shown.is_object() ? downloadSpeedIn(QString::fromStdString(shown.value("speedText", std::string())))
                                     : -1.0;
        },
        3000);
    step("row-speed");
    EXPECT_TRUE(within(median(row))) << "the row reads a median of " << median(row) << " B/s for " << rate
                                     << " B/s: " << pacedRow().dump();

    // The page's close-all action says what it does when the pointer rests
    // on it (a press would cut the download).
    const std::optional<QRect> closeAll = app.control.settledRect(QStringLiteral("Close connections"), true);
    ASSERT_TRUE(closeAll) << "no action labelled \"Close connections\" on the page";
    const QImage unhovered = stillScreen();
    const auto tooltip = [&] {
        for (const json &tip : app.control.value({{"command", "geometry"}, {"tooltips", true}}))
            if (tip.value("text", std::string()) == "Close connections")
                return tip;
        return json();
    };
    ASSERT_TRUE(_desktop.hover(closeAll->center()));
    ASSERT_TRUE(app.waitFor([&] { return tooltip().is_object(); }))
        << "no tooltip on the close-all action: " << app.control.value({{"command", "geometry"}, {"tooltips", true}}).dump();
    const QRect tip = Program::rectOf(tooltip());
    EXPECT_TRUE(screenChanges(unhovered, tip)) << "the tooltip does not show on the screen";
    stillScreen();
    step("close-tooltip");
    EXPECT_TRUE(curl.state() != QProcess::NotRunning) << "the download ended while the pointer rested on the action";
    ASSERT_TRUE(_desktop.hover(window->rect.center()));

    // The request, once the body has arrived, holds its bytes.
    ASSERT_TRUE(waitUntil([&] { return curl.state() == QProcess::NotRunning; }, (seconds + 40) * 1000));
    EXPECT_EQ(curl.exitCode(), 0) << curl.readAllStandardError().constData();
    EXPECT_EQ(curl.readAllStandardOutput().toLongLong(), paced.bytes());
    EXPECT_TRUE(app.waitFor([&] { return requestTo(app, paced.port()).value("download", qint64(0)) >= paced.bytes(); }))
        << "the finished request holds " << requestTo(app, paced.port()).dump();
    EXPECT_GT(requestTo(app, paced.port()).value("upload", qint64(0)), 0);

    // The dashboard's requests card opens the requests sheet, whose rows
    // start right under its header.
    ASSERT_EQ(clickUntil(app, app.settled("Dashboard"), window->rect, "dashboard-after",
                         [&] { return app.control.read("currentPageLabel") == "dashboard"; }),
              "");
    const auto recentRows = [&] {
        json rows = json::array();
        for (const json &shown : app.control.value({{"command", "geometry"}, {"trackerRows", true}}))
            if (shown.value("list", std::string()) == "recent" && shown.value("visible", false))
                rows.push_back(shown);
        return rows;
    };
    ASSERT_EQ(clickUntil(app, app.settled("requests"), window->rect, "requests-sheet",
                         [&] { return !recentRows().empty(); }),
              "")
        << app.control.value({{"command", "geometry"}, {"trackerRows", true}}).dump();
    // The side sheet stands at the window's top; its header (the close
    // button, the title and the search, 64 px with its padding) comes first.
    const json rows = recentRows();
    const int below = Program::rectOf(rows.front()).top() - window->rect.top();
    EXPECT_GE(below, 64) << "the first row is drawn over the header";
    EXPECT_LE(below, 112) << "the first row starts " << below << " px below the window's top, not under the header";
    for (const json &shown : rows)
        EXPECT_GE(Program::rectOf(shown).top(), Program::rectOf(rows.front()).top()) << shown.dump();
    for (const json &shown : rows)
        if (shown.value("destinationPort", std::string()) == std::to_string(paced.port()))
            EXPECT_GE(shown.value("download", qint64(0)), paced.bytes()) << shown.dump();

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

// The tray's submenu of a group of 600 proxies opens in one column within
// the screen's height, as native menus do, beside its parent.
TEST_F(RealWindow, theTraySubmenuOfSixHundredProxiesFitsTheScreen)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const QString error = app.control.call("addProfileFromLink", {_origin.url(QStringLiteral("/many")).toStdString()});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(app.waitFor([&] {
        const json group = groupNamed(app, "Many");
        return group.is_object() && group.value("all", json::array()).size() == manyProxies;
    })) << app.control.read("groups").dump().substr(0, 300);

    std::optional<XWindow> icon;
    ASSERT_TRUE(app.waitFor([&] { return (icon = trayIcon(app)).has_value(); })) << "no icon in the tray";
    // A click that the tray did not pass on yet (seen on a loaded machine)
    // is made again, as a person would.
    std::optional<XWindow> menu;
    for (int click = 0; click < 3 && !menu; ++click) {
        ASSERT_TRUE(_desktop.click(icon->rect.center()));
        (void)waitUntil(
            [&] {
                const QList<XWindow> menus = openMenus(app);
                if (!menus.isEmpty())
                    menu = menus.first();
                return menu.has_value();
            },
            15000);
    }
    ASSERT_TRUE(menu) << "the tray click opened no menu";
    stillScreen();
    step("tray-menu");

    // The pointer goes down the menu's rows until the group's submenu opens.
    const QRect screen(0, 0, 1280, 800);
    std::optional<XWindow> submenu;
    for (int y = menu->rect.top() + 4; y < menu->rect.bottom() && !submenu; y += 10) {
        ASSERT_TRUE(_desktop.hover(QPoint(menu->rect.left() + menu->rect.width() / 3, y)));
        (void)waitUntil(
            [&] {
                for (const XWindow &open : openMenus(app)) {
                    if (open.id != menu->id && open.rect.height() > screen.height() / 2)
                        submenu = open;
                }
                return submenu.has_value();
            },
            400);
    }
    ASSERT_TRUE(submenu) << "no row of the tray menu opened the submenu of 600 proxies";
    stillScreen();
    submenu = _desktop.window(submenu->id);
    ASSERT_TRUE(submenu);
    step("tray-submenu");
    EXPECT_TRUE(screen.contains(submenu->rect)) << "the submenu stands at " << submenu->rect.x() << ","
                                                << submenu->rect.y() << " " << submenu->rect.width() << "x"
                                                << submenu->rect.height() << ", beyond the screen";
    EXPECT_LT(submenu->rect.width(), screen.width() / 3) << "the submenu is more than one column wide";
    EXPECT_FALSE(submenu->rect.intersects(menu->rect)) << "the submenu hides its parent";

    ASSERT_TRUE(_desktop.keys(QStringLiteral("Escape")));
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Escape")));
    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

// A window resized (and moved) by the user comes back at that size on each
// of five starts, and where the window manager places a window of that size:
// the saved geometry is the window's own, so nothing creeps.
TEST_F(RealWindow, fiveRestartsKeepTheWindowGeometry)
{
    auto app = std::make_unique<Program>(_env);
    agreeOnFirstStart(*app);
    if (HasFatalFailure())
        return;
    std::optional<XWindow> window = settledMainWindow(*app);
    ASSERT_TRUE(window);
    const QSize size(900, 620);
    ASSERT_TRUE(_desktop.move(window->id, QPoint(150, 70)));
    ASSERT_TRUE(_desktop.resize(window->id, size));
    ASSERT_TRUE(app->waitFor([&] {
        window = settledMainWindow(*app);
        return window && window->rect.size() == size;
    })) << "the window did not take the size";
    // The ordered exit captures the geometry it ends with.
    stillScreen();
    step("placed");
    ::kill(pid_t(app->pid()), SIGTERM);
    ASSERT_TRUE(app->waitForExit());
    EXPECT_EQ(app->exitCode(), 0) << app->output().constData();
    app.reset();

    std::optional<QRect> first;
    for (int start = 1; start <= 5; ++start) {
        Program again(_env);
        std::optional<XWindow> shown;
        ASSERT_TRUE(again.waitFor([&] { return (shown = mainWindow(again)).has_value(); })) << "start " << start;
        ASSERT_TRUE(waitUntil([&] { return e2e::coloursIn(_desktop.screen(), shown->rect) > 8; }));
        shown = settledMainWindow(again);
        ASSERT_TRUE(shown) << "start " << start;
        const std::string name = "restart-" + std::to_string(start);
        step(name.c_str());
        const QRect rect = shown->rect;
        if (!first)
            first = rect;
        EXPECT_EQ(rect.size(), size) << "start " << start << ": " << rect.width() << "x" << rect.height();
        EXPECT_EQ(rect.topLeft(), first->topLeft())
            << "start " << start << " at " << rect.x() << "," << rect.y() << ", the first at " << first->x() << ","
            << first->y();
        ::kill(pid_t(again.pid()), SIGTERM);
        ASSERT_TRUE(again.waitForExit());
        EXPECT_EQ(again.exitCode(), 0) << again.output().constData();
    }
}

// "File" in "Add profile" opens the picker in the Downloads folder with the
// profiles' types first, in the program's dark look; Link's dialog keeps
// the start of a long link in sight.
TEST_F(RealWindow, addProfileOpensThePickerInDownloadsWithYamlFirstAndKeepsALongLinksStart)
{
    const QString downloads = _home.path() + QStringLiteral("/Downloads");
    ASSERT_TRUE(QDir().mkpath(downloads));
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const auto labelled = [&](const char *label) { return app.control.settledRect(QLatin1String(label), true); };
    const auto shown = [&](const char *label) { return app.control.shownRect(QLatin1String(label), true).has_value(); };
    ASSERT_EQ(clickUntil(app, app.settled("Profiles"), window->rect, "profiles-empty",
                         [&] { return app.control.read("currentPageLabel") == "profiles"; }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Add profile"), window->rect, "add-profile", [&] { return shown("File"); }), "");
    const QImage before = stillScreen();
    ASSERT_TRUE(_desktop.click(labelled("File")->center()));
    // The picker's widget of that object name, or an empty object.
    const auto field = [&](const char *name) {
        const json answer = app.control.value({{"command", "geometry"}, {"name", name}});
        return answer.is_object() ? answer : json::object();
    };
    ASSERT_TRUE(app.waitFor([&] { return field("fileTypeCombo").value("visible", false); }))
        << "no file picker\n" << app.output().right(3000).constData();
    std::optional<XWindow> picker;
    ASSERT_TRUE(waitUntil([&] {
        for (const XWindow &candidate : _desktop.windowsOf(app.pid())) {
            if (candidate.viewable && !candidate.overrideRedirect && candidate.id != window->id
                && candidate.rect.width() > 200)
                picker = candidate;
        }
        return picker.has_value();
    })) << "the picker has no window of its own";
    ASSERT_TRUE(screenChanges(before, picker->rect));
    stillScreen();
    const QImage opened = step("file-picker");
    EXPECT_EQ(field("lookInCombo").value("text", std::string()), downloads.toStdString());
    EXPECT_EQ(field("fileTypeCombo").value("text", std::string()), "Profiles (*.yaml *.yml)");
    EXPECT_LT(lightShare(opened, _desktop.window(picker->id).value_or(*picker).rect), 0.5)
        << "the picker is light over the dark program";

    ASSERT_TRUE(_desktop.keys(QStringLiteral("Escape")));
    ASSERT_TRUE(app.waitFor([&] { return !field("fileTypeCombo").value("visible", false); }))
        << "Escape left the picker open";

    // A link longer than the field, typed into Link's dialog: its start is
    // in sight once the rest is typed, as it was while it was all there was.
    ASSERT_EQ(clickUntil(app, labelled("Link"), window->rect, "link-dialog", [&] { return shown("Submit"); }), "");
    std::optional<QRect> linkField = labelled("Link");
    ASSERT_TRUE(linkField);
    const QString link = _origin.url(QStringLiteral("/picks?subscription="))
                         + QStringLiteral("0123456789abcdef").repeated(8) + QStringLiteral("&flag=meta");
    // The start that fits the field's first line.
    const qsizetype head = QStringLiteral("http://127.0.0.1").size();
    const QImage empty = stillScreen();
    ASSERT_TRUE(_desktop.click(linkField->center()));
    ASSERT_TRUE(_desktop.type(link.left(head)));
    ASSERT_TRUE(screenChanges(empty, *linkField)) << "the typed link does not show";
    const QImage begun = stillScreen();
    step("link-start");
    // The editor's first line (not the second: 17 px) over a third of its
    // width, left of the caret: where the start stands.
    const auto startOf = [](const QImage &screen, const QRect &field) {
        return screen.copy(QRect(field.topLeft(), QSize(field.width() / 3, 17)));
    };
    const QImage started = startOf(begun, *linkField);
    ASSERT_TRUE(_desktop.type(link.mid(head)));
    ASSERT_TRUE(screenChanges(begun, *linkField)) << "the rest of the link does not show";
    // Home, as a user checks the start of what was typed: a line that
    // scrolls brings it back; a field of several lines shows it already.
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Home")));
    stillScreen();
    // The dialog may grow with the field and stand elsewhere.
    linkField = labelled("Link");
    ASSERT_TRUE(linkField);
    const QImage typed = step("link-long");
    const QImage shownStart = startOf(typed, *linkField);
    EXPECT_LT(unmatchedShare(started, shownStart), 0.02) << "the start of the long link went out of sight";
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Escape")));

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

// In the narrow window the dock shows one selection: after each click on a
// destination, every other one looks as it did when clean and not chosen
// (no ring or fill stays behind, also once the keyboard has been used), and
// the chosen one looks otherwise.
TEST_F(RealWindow, theNarrowDockShowsOneSelection)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    ASSERT_TRUE(_desktop.resize(window->id, QSize(500, 760)));
    ASSERT_TRUE(app.waitFor([&] { return !app.shown("Dashboard") && app.shown("navigationDock").has_value(); }))
        << "no dock in the narrow window";
    window = settledMainWindow(app);
    ASSERT_TRUE(window);
    struct Place
    {
        const char *label;
        const char *page;
        QRect rect;
    };
    enum : std::size_t { dashboard, proxies, profiles, tools };
    std::vector<Place> places{{"Dashboard", "dashboard", {}},
                              {"Proxies", "proxies", {}},
                              {"Profiles", "profiles", {}},
                              {"Tools", "tools", {}}};
    for (Place &place : places) {
        const std::optional<QRect> rect = app.control.settledRect(QLatin1String(place.label), true);
        ASSERT_TRUE(rect) << "no " << place.label << " in the dock";
        place.rect = *rect;
    }
    // The dock as it rests with the pointer away from it (the icons lean
    // towards a pointer over the bar).
    const QPoint away(window->rect.center().x(), window->rect.top() + 120);
    const auto resting = [&](const std::string &name) {
        EXPECT_TRUE(_desktop.hover(away));
        stillScreen();
        return step(name.c_str());
    };
    const auto choose = [&](std::size_t index) {
        const Place &place = places[index];
        EXPECT_TRUE(_desktop.click(place.rect.center()));
        EXPECT_TRUE(app.waitFor([&] { return app.control.read("currentPageLabel") == place.page; }))
            << "the dock's " << place.label << " did not change the page";
        return resting(std::string("dock-") + place.page);
    };
    // Each destination clean and not chosen: before any key was pressed.
    const QImage dashboardChosen = resting("dock-dashboard");
    const QImage profilesChosen = choose(profiles);
    if (HasFailure())
        return;
    const std::vector<QImage> clean{profilesChosen, dashboardChosen, dashboardChosen, dashboardChosen};
    EXPECT_GT(e2e::changedShare(dashboardChosen, profilesChosen, places[profiles].rect), 0.05)
        << "Profiles looks the same chosen and not";

    // Keys move the focus (and may light its ring); the clicks that follow
    // still leave one selection.
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Tab")));
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Tab")));
    for (const std::size_t chosen : {tools, dashboard, proxies, profiles}) {
        const QImage look = choose(chosen);
        for (std::size_t other = 0; other < places.size(); ++other) {
            const double changed = e2e::changedShare(clean[other], look, places[other].rect);
            if (other == chosen)
                EXPECT_GT(changed, 0.05) << places[other].label << " looks the same chosen and not";
            else
                EXPECT_LT(changed, 0.02) << places[other].label << " keeps a mark with " << places[chosen].label
                                         << " chosen (" << changed << " of it changed)";
        }
    }

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

// The services of a session bus on which the desktop's keyring starts when
// it is first asked, with no keyring made yet, and its prompter shows on the
// test's display: the first secret written asks "choose password for new
// keyring". The folder they are described in, under `home`; empty and why
// when they cannot be.
QString keyringOnDemandServices(const QString &home, QString &why)
{
    const QString prompter = QStringLiteral("/usr/libexec/gcr-prompter");
    if (!QFile::exists(prompter)) {
        why = QStringLiteral("gcr-prompter is not installed");
        return {};
    }
    const QString services = home + QStringLiteral("/dbus-services");
    const auto service = [&](const char *name, const QString &exec) {
        QFile file(services + u'/' + QLatin1String(name) + QStringLiteral(".service"));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(QLatin1String(name), exec).toUtf8());
        return file.flush();
    };
    if (!QDir().mkpath(services)
        || !service("org.freedesktop.secrets",
                    QStringLiteral("/usr/bin/gnome-keyring-daemon --start --foreground --components=secrets"))
        || !service("org.gnome.keyring.SystemPrompter", prompter)) {
        why = QStringLiteral("the service files cannot be written");
        return {};
    }
    return services;
}

// Tools, then General, reached by clicks and the wheel.
std::string openGeneral(Program &app, const QRect &whole,
                        const std::function<std::string(Program &, const std::optional<QRect> &, const QRect &,
                                                        const char *, const std::function<bool()> &)> &clickUntil,
                        const std::function<std::optional<QRect>(const char *)> &scrolledTo)
{
    std::string failed = clickUntil(app, app.settled("Tools"), whole, "tools",
                                    [&] { return app.control.read("currentPageLabel") == "tools"; });
    if (!failed.empty())
        return failed;
    return clickUntil(app, scrolledTo("General"), whole, "general", [&] {
        return app.control.shownRect(QStringLiteral("Startup and background"), true).has_value();
    });
}

// Turning on External controller in a session whose keyring does not exist
// yet brings up the desktop's prompt to make one; Escape cancels it. The
// switch goes back off, the notice says that the keyring was not unlocked
// and how to retry, and nothing of the change is stored.
TEST_F(RealWindow, aCancelledKeyringPromptLeavesTheControllerOffAndSaysWhy)
{
    QString why;
    const QString services = keyringOnDemandServices(_home.path(), why);
    ASSERT_FALSE(services.isEmpty()) << why.toStdString();
    // The services start with the bus's environment: the test's home and
    // display.
    ASSERT_TRUE(startSessionBus(why, services)) << why.toStdString();
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto scrolledTo = [&](const char *label) { return wheelToRow(app, label, whole.center()); };
    const auto click = [this](Program &p, const std::optional<QRect> &at, const QRect &region, const char *name,
                              const std::function<bool()> &done) { return clickUntil(p, at, region, name, done); };
    ASSERT_EQ(openGeneral(app, whole, click, scrolledTo), "");
    const auto controllerOpen = [&] { return app.control.read("inbound").value("externalController", true); };
    ASSERT_FALSE(controllerOpen());

    const std::optional<QRect> row = scrolledTo("External controller");
    ASSERT_TRUE(row) << "no External controller row";
    stillScreen();
    ASSERT_TRUE(_desktop.click(row->center()));
    ASSERT_TRUE(app.waitFor(controllerOpen)) << "the switch did not turn on";
    // The prompt is a window of its own, not the program's, and takes the
    // focus.
    const auto programs = [&](unsigned long id) {
        for (const XWindow &own : _desktop.windowsOf(app.pid()))
            if (own.id == id)
                return true;
        return false;
    };
    unsigned long prompt = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            const unsigned long active = _desktop.activeWindow();
            if (active != 0 && !programs(active))
                prompt = active;
            return prompt != 0;
        },
        60000))
        << "no keyring prompt took the focus\n" << app.output().right(3000).constData();
    stillScreen();
    step("keyring-prompt");
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Escape")));

    const QString notice = QStringLiteral("The secret could not be stored: the keyring was not unlocked. Try again and "
                                          "unlock the keyring when the desktop asks for it.");
    EXPECT_TRUE(app.waitFor([&] { return app.control.shownRect(notice, true).has_value(); }))
        << "no notice in the user's words\n" << app.output().right(3000).constData();
    EXPECT_TRUE(app.waitFor([&] { return !controllerOpen(); })) << "the switch stayed on";
    stillScreen();
    step("keyring-cancelled");
    // Nothing of the change is in the stored settings.
    QFile stored(dataDir() + QStringLiteral("/shared_preferences.json"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const json store = json::parse(stored.readAll().toStdString(), nullptr, false);
    const json config = json::parse(store.value("config", std::string("{}")), nullptr, false);
    EXPECT_NE(config["patchClashConfig"].value("external-controller", std::string()), "127.0.0.1:9090")
        << config["patchClashConfig"].dump();

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

// Tools, Language, Russian, in the wide window: every sidebar row stands in
// its own place, one below the other, and takes a click; the same after the
// switch back.
TEST_F(RealWindow, theWideSidebarLaysOutItsRowsAgainAfterALanguageSwitch)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    // Wide: the desktop layout, whose rail stands beside the page.
    ASSERT_TRUE(_desktop.resize(window->id, QSize(1200, 760)));
    ASSERT_TRUE(app.waitFor([&] {
        window = settledMainWindow(app);
        return window && window->rect.width() == 1200;
    })) << "the window did not widen";
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QString::fromUtf8(label), true); };
    const auto shown = [&](const char *label) { return app.control.shownRect(QString::fromUtf8(label), true).has_value(); };
    stillScreen();
    step("wide");
    // A sidebar row by its name (each row is named by its label).
    const auto row = [&](const char *label) { return app.control.settledRect(QString::fromUtf8(label)); };
    // The rows in order, of one width in one column, each below the one
    // before and none over another, and only the row at `chosen` tinted as
    // chosen: most of any other row shows the rail's own colour, read below
    // the last row. With the pointer away from the rail, whose rows tint
    // under it.
    const auto laidOut = [&](const std::vector<const char *> &rows, std::size_t chosen) -> std::string {
        std::vector<QRect> rects;
        for (const char *name : rows) {
            const std::optional<QRect> rect = row(name);
            if (!rect)
                return std::string("no row ") + name;
            if (rect->height() < 24)
                return std::string(name) + " is " + std::to_string(rect->height()) + " px high";
            if (!rects.empty() && rect->top() < rects.back().bottom())
                return std::string(name) + " lies over the row above it";
            if (!rects.empty() && (rect->left() != rects.front().left() || rect->width() != rects.front().width()))
                return std::string(name) + " stands out of the column";
            rects.push_back(*rect);
        }
        if (!_desktop.hover(whole.center()))
            return "the pointer did not move";
        const QImage screen = stillScreen();
        const QRgb rail = screen.pixel(rects.back().center().x(), rects.back().bottom() + 40);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const QRect area = rects[i].intersected(screen.rect());
            qint64 plain = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    plain += screen.pixel(x, y) == rail ? 1 : 0;
            const bool tinted = plain * 2 < qint64(area.width()) * area.height();
            if (tinted != (i == chosen))
                return std::string(rows[i]) + (tinted ? " looks chosen" : " does not look chosen");
        }
        return {};
    };
    const std::vector<const char *> english{"Dashboard", "Proxies", "Profiles", "Live connections", "Tools"};
    const std::vector<const char *> russian{"Обзор", "Прокси", "Профили", "Активные соединения", "Инструменты"};
    enum : std::size_t { dashboard, tools = 4 };
    ASSERT_EQ(laidOut(english, dashboard), "");
    ASSERT_EQ(clickUntil(app, row("Tools"), whole, "tools",
                         [&] { return app.control.read("currentPageLabel") == "tools"; }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Language"), whole, "language-dialog", [&] { return shown("Russian"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("Russian"), whole, "russian", [&] { return app.control.read("locale") == "ru"; }),
              "");
    ASSERT_TRUE(app.waitFor([&] { return shown("Инструменты") && !shown("Tools"); }))
        << "the sidebar kept its English names";
    EXPECT_EQ(laidOut(russian, tools), "");
    step("sidebar-russian");
    EXPECT_EQ(app.control.read("currentPageLabel"), "tools");
    // A row takes its click: Dashboard, then Tools again.
    ASSERT_EQ(clickUntil(app, row("Обзор"), whole, "russian-dashboard",
                         [&] { return app.control.read("currentPageLabel") == "dashboard"; }),
              "");
    ASSERT_EQ(clickUntil(app, row("Инструменты"), whole, "russian-tools",
                         [&] { return app.control.read("currentPageLabel") == "tools"; }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Язык"), whole, "language-dialog-russian", [&] { return shown("По умолчанию"); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("По умолчанию"), whole, "default",
                         [&] { return app.control.read("locale").is_null(); }),
              "");
    ASSERT_TRUE(app.waitFor([&] { return shown("Tools") && !shown("Инструменты"); }));
    EXPECT_EQ(laidOut(english, tools), "");
    step("sidebar-english");
    ASSERT_EQ(clickUntil(app, row("Profiles"), whole, "english-profiles",
                         [&] { return app.control.read("currentPageLabel") == "profiles"; }),
              "");

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

// 99999 typed as the mixed port and Submit clicked: the field stays under
// the pointer while its range message shows and the dialog expands, it
// keeps the focus, and the next click there and the port typed land in it,
// not in the SOCKS port.
TEST_F(RealWindow, aRefusedPortKeepsTheFieldInUseUnderThePointer)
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
    const auto scrolledTo = [&](const char *label) { return wheelToRow(app, label, whole.center()); };
    const auto click = [this](Program &p, const std::optional<QRect> &at, const QRect &region, const char *name,
                              const std::function<bool()> &done) { return clickUntil(p, at, region, name, done); };
    ASSERT_EQ(openGeneral(app, whole, click, scrolledTo), "");
    ASSERT_EQ(clickUntil(app, scrolledTo("Port"), whole, "port-dialog", [&] { return shown("Mixed port"); }), "");

    const std::optional<QRect> field = labelled("Mixed port");
    ASSERT_TRUE(field);
    // The band under the field where its message shows, and what it shows
    // before anything is typed.
    const QRect band(field->left(), field->bottom() + 18, field->width(), 32);
    EXPECT_EQ(errorColoured(stillScreen(), band), 0) << "a message before anything was typed";
    const auto textOf = [&](const char *label) {
        return app.control.value({{"command", "geometry"}, {"label", label}}).value("text", std::string());
    };
    ASSERT_TRUE(_desktop.click(field->center()));
    ASSERT_TRUE(_desktop.keys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(_desktop.type(QStringLiteral("99999")));
    ASSERT_TRUE(app.waitFor([&] { return textOf("Mixed port") == "99999"; })) << textOf("Mixed port");
    stillScreen();
    step("port-typed");
    // The message that typing brings up grows the dialog around the field.
    const std::optional<QRect> typed = labelled("Mixed port");
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->topLeft(), field->topLeft())
        << "the field moved from " << field->y() << " to " << typed->y() << " as it was typed in";
    // Expanded: the More button says Collapse (the fields below may lie
    // past the room below the field, where the content scrolls).
    ASSERT_EQ(clickUntil(app, labelled("Submit"), whole, "port-refused", [&] { return shown("Collapse"); }), "");
    const std::optional<QRect> after = labelled("Mixed port");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->topLeft(), field->topLeft()) << "the field moved from " << field->y() << " to " << after->y();
    // The range message, in the error colour, under the field.
    EXPECT_GE(errorColoured(stillScreen(), band), 40) << "no message under the field";
    EXPECT_EQ(app.control.read("inbound").value("mixedPort", 0), _mixedPort) << "the refused port was stored";

    // The field kept the focus: keys go on into it without a click.
    ASSERT_TRUE(_desktop.keys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(_desktop.type(QStringLiteral("40000")));
    EXPECT_TRUE(app.waitFor([&] { return textOf("Mixed port") == "40000"; }))
        << "the keys did not reach the field: " << textOf("Mixed port");
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 moved = probe.serverPort();
    probe.close();
    // A click where the pointer still is lands in the same field.
    ASSERT_TRUE(_desktop.click(field->center()));
    ASSERT_TRUE(_desktop.keys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(_desktop.type(QString::number(moved)));
    EXPECT_TRUE(app.waitFor([&] { return textOf("Mixed port") == std::to_string(moved); })) << textOf("Mixed port");
    EXPECT_EQ(textOf("SOCKS port"), "0") << "the port went into the SOCKS field";
    stillScreen();
    step("port-retyped");
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Return")));
    EXPECT_TRUE(app.waitFor([&] { return !shown("Mixed port"); })) << "the dialog stayed open";
    EXPECT_TRUE(app.waitFor([&] { return app.control.read("inbound").value("mixedPort", 0) == moved; }))
        << app.control.read("inbound").dump();
    EXPECT_EQ(app.control.read("inbound").value("socksPort", -1), 0) << "the port went into the SOCKS field";

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

// A link whose server answers with its sign-in page: the notice says so in
// the user's terms with the core's words below, and has one button; About's
// "Check for updates" in a build with no release source says so.
TEST_F(RealWindow, aWebPageLinkABrokenFileAndAnUpdateCheckWithoutASourceAreToldPlainly)
{
    _origin.setHandler([this](const ReceivedRequest &request) {
        if (request.target == "/login")
            return TestReply{200, {{"Content-Type", "text/html"}}, "<html><body>Sign in</body></html>\n"};
        return serve(request);
    });
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QString::fromUtf8(label), true); };
    const auto shown = [&](const QString &label) { return app.control.shownRect(label, true).has_value(); };

    // Profiles, Add profile, Link: the link typed and submitted.
    ASSERT_EQ(clickUntil(app, app.settled("Profiles"), whole, "profiles",
                         [&] { return app.control.read("currentPageLabel") == "profiles"; }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Add profile"), whole, "add-profile",
                         [&] { return shown(QStringLiteral("Link")); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Link"), whole, "link-dialog", [&] { return shown(QStringLiteral("Submit")); }),
              "");
    const std::optional<QRect> linkField = labelled("Link");
    ASSERT_TRUE(linkField);
    ASSERT_TRUE(_desktop.click(linkField->center()));
    ASSERT_TRUE(_desktop.type(_origin.url(QStringLiteral("/login"))));
    // The user's words first, the core's below them.
    const QString told = QStringLiteral("The link returned a web page, not a profile\nthe configuration is not a mapping");
    const auto message = [&]() -> std::optional<QRect> {
        const json answer = app.control.value({{"command", "geometry"}, {"text", told.toStdString()}});
        if (!answer.is_object() || !answer.value("visible", false))
            return std::nullopt;
        return Program::rectOf(answer);
    };
    ASSERT_EQ(clickUntil(app, labelled("Submit"), whole, "web-page-refused", [&] { return message().has_value(); }),
              "")
        << app.output().right(3000).constData();
    const std::optional<QRect> text = message();
    ASSERT_TRUE(text);
    // Titled "Add profile": a title of that name stands just above the text.
    bool titled = false;
    for (const json &title : app.control.value({{"command", "geometry"}, {"every", "Add profile"}})) {
        const QRect rect = Program::rectOf(title);
        titled = titled || (rect.bottom() < text->top() && text->top() - rect.bottom() < 80
                            && std::abs(rect.left() - text->left()) < 40);
    }
    EXPECT_TRUE(titled) << "no title Add profile above the notice";
    // One button.
    EXPECT_FALSE(shown(QStringLiteral("Cancel"))) << "a notice with a Cancel button";
    ASSERT_EQ(clickUntil(app, labelled("Confirm"), whole, "web-page-closed", [&] { return !message(); }), "");
    EXPECT_TRUE(app.control.read("profiles").empty());

    // A broken file picked in the file picker: the line the flow left open
    // on line 4 is found unclosed on, then the core's words.
    const QString downloads = _home.path() + QStringLiteral("/Downloads");
    ASSERT_TRUE(QDir().mkpath(downloads));
    QFile broken(downloads + QStringLiteral("/broken.yaml"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("proxy-groups:\n"
                 "  - name: Choice\n"
                 "    type: select\n"
                 "    proxies: [DIRECT\n"
                 "rules:\n"
                 "  - MATCH,Choice\n");
    broken.close();
    const auto fileRefusal = [&]() -> std::optional<QRect> {
        const json answer = app.control.value(
            {{"command", "geometry"}, {"text", "The file is not a valid profile, at line 5\n"}, {"textStart", true}});
        if (!answer.is_object() || !answer.value("visible", false))
            return std::nullopt;
        return Program::rectOf(answer);
    };
    const auto pickerOpen = [&] {
        const json answer = app.control.value({{"command", "geometry"}, {"name", "fileTypeCombo"}});
        return answer.is_object() && answer.value("visible", false);
    };
    ASSERT_EQ(clickUntil(app, labelled("Add profile"), whole, "add-profile-file",
                         [&] { return shown(QStringLiteral("File")); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("File"), whole, "file-picker", pickerOpen), "");
    // The picker opens with its name field taking the keys.
    ASSERT_TRUE(_desktop.type(QStringLiteral("broken.yaml")));
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Return")));
    ASSERT_TRUE(app.waitFor([&] { return fileRefusal().has_value(); }))
        << "no refusal naming the line\n" << app.output().right(3000).constData();
    stillScreen();
    step("broken-file-refused");
    EXPECT_FALSE(shown(QStringLiteral("Cancel"))) << "a notice with a Cancel button";
    ASSERT_EQ(clickUntil(app, labelled("Confirm"), whole, "broken-file-closed", [&] { return !fileRefusal(); }), "");
    EXPECT_TRUE(app.control.read("profiles").empty());

    // Tools, About, Check for updates.
    ASSERT_EQ(clickUntil(app, app.settled("Tools"), whole, "tools",
                         [&] { return app.control.read("currentPageLabel") == "tools"; }),
              "");
    const std::optional<QRect> about = wheelToRow(app, "About", whole.center());
    ASSERT_EQ(clickUntil(app, about, whole, "about", [&] { return shown(QStringLiteral("Larkmoor")); }), "");
    const QString none = QStringLiteral("No update source is set up in this build");
    ASSERT_EQ(clickUntil(app, labelled("Check for updates"), whole, "no-update-source", [&] { return shown(none); }), "")
        << app.output().right(3000).constData();

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

} // namespace realwindowtest
