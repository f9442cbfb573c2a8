// The faults a user met on the landed screens, each shown mended through the
// installed program with real input: a failed delay test in the error
// colour, a paced download's speeds and bytes, the close-all tooltip, the
// requests sheet under its header, the tray submenu of a large group within
// the screen, the window geometry over restarts, the profile picker's folder
// and filter, a long link's start, and the narrow dock's one selection.

#include "tests/e2e/real_window_fixture.h"

#include <QDir>
#include <QElapsedTimer>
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
    // The geometry is captured a moment after the last change.
    waitUntil([] { return false; }, 500);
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

} // namespace realwindowtest
