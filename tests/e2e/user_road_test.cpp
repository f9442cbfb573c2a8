// The installed program walked as a user walks it: on a desktop of the
// test's own (a virtual X server, openbox and a system tray) the first start
// asks for consent, and every answer, close and menu choice is a real click,
// wheel step or key press through the X server. The program's test-control
// socket only tells where the consent page's buttons are and whether Agree
// takes input. A screenshot of every step lands in the build tree.

#include "tests/e2e/desktop_program.h"
#include "tests/e2e/x_desktop.h"
#include "tests/support/reserved_port.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <functional>
#include <unistd.h>

namespace userroadtest {

using e2e::alive;
using e2e::processesWhere;
using e2e::stepDeadlineMs;
using e2e::waitUntil;

using nlohmann::json;

// The test build's program, installed once per test run into a prefix of
// this test's own (the main-road test installs into another at the same time).
QString installedProgram()
{
    static const QString program = e2e::installTestBuild(QStringLiteral(LARKMOOR_BUILD_DIR "/e2e-user-install"));
    return program;
}


// The last row of a menu, in the menu's coordinates: what lies below the
// last separator, a thin line of one colour across the menu's middle.
std::optional<QRect> lastMenuRow(const QImage &menu)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < menu.height(); ++y) {
        for (int x = 0; x < menu.width(); ++x)
            ++counts[menu.pixel(x, y)];
    }
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    const int from = menu.width() / 5;
    const int to = menu.width() - menu.width() / 5;
    const auto lineRow = [&](int y) {
        const QRgb colour = menu.pixel(from, y);
        if (colour == background)
            return false;
        for (int x = from; x < to; ++x) {
            if (menu.pixel(x, y) != colour)
                return false;
        }
        return true;
    };
    // The menu's own border is a line too: leave its outer rows out.
    int bottom = menu.height() - 1;
    while (bottom > 0 && menu.pixel(menu.width() / 2, bottom) != background)
        --bottom;
    for (int y = bottom; y > 2; --y) {
        if (!lineRow(y))
            continue;
        int thickness = 1;
        while (y - thickness > 0 && lineRow(y - thickness))
            ++thickness;
        if (thickness <= 2 && bottom - y >= 8)
            return QRect(QPoint(0, y + 1), QPoint(menu.width() - 1, bottom));
        y -= thickness - 1;
    }
    return std::nullopt;
}

// The share of pure black among the pixels of `image`.
double blackShare(const QImage &image)
{
    qint64 black = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xffffff) == 0)
                ++black;
        }
    }
    const qint64 all = qint64(image.width()) * image.height();
    return all > 0 ? double(black) / double(all) : 1.0;
}

class Program final : public e2e::ControlledProgram
{
public:
    explicit Program(const QProcessEnvironment &environment, const QStringList &arguments = {})
        : ControlledProgram(installedProgram(), environment, arguments)
    {
    }
};

class UserRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QStringList missing = XDesktop::missingPrograms();
        if (!missing.isEmpty())
            GTEST_SKIP() << "the user's road needs a desktop; not installed: " << missing.join(u' ').toStdString()
                         << " (scripts/install-deps.sh installs them)";
        ASSERT_FALSE(installedProgram().isEmpty()) << "cmake --install of the test build failed";
        ASSERT_TRUE(_home.isValid());
        const QString home = _home.path();
        QProcessEnvironment env;
        ASSERT_TRUE(e2e::prepareDesktopHome(home, env));

        // A listener port of its own (other tests run at the same time) and
        // no update check; everything else is a first start's.
        const quint16 port = testenv::reservedPort();
        ASSERT_NE(port, 0);
        const json settings = {{"patchClashConfig", {{"mixed-port", port}}},
                               {"appSettingProps", {{"autoCheckUpdate", false}}}};
        const json store = {{"config", settings.dump()}, {"version", 1}};
        QFile preferences(home + QStringLiteral("/.local/share/Larkmoor/shared_preferences.json"));
        ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
        preferences.write(QByteArray::fromStdString(store.dump()));
        preferences.close();

        QString why;
        ASSERT_TRUE(_desktop.start(env, why)) << why.toStdString();
        _env = _desktop.environment();

        const QString test = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        _shots = StepShots(&_desktop, QStringLiteral(LARKMOOR_BUILD_DIR "/screenshots/e2e/") + test);
    }

    QImage shot(const char *step) { return _shots.save(step); }

    [[nodiscard]] std::optional<XWindow> mainWindow(Program &program) const { return _desktop.mainWindowOf(program.pid()); }

    [[nodiscard]] std::optional<XWindow> trayIcon(Program &program) const
    {
        const std::optional<XWindow> tray = _desktop.trayWindow();
        for (const XWindow &window : _desktop.windowsOf(program.pid())) {
            if (tray && window.viewable && _desktop.isInside(window.id, tray->id))
                return window;
        }
        return std::nullopt;
    }

    // Looks for the main window and its frame; true once both are there.
    bool framedMainWindow(Program &program, std::optional<XWindow> &window, std::optional<FrameExtents> &frame) const
    {
        window = mainWindow(program);
        frame = window ? _desktop.frameExtents(window->id) : std::nullopt;
        return window && frame && frame->any();
    }

    // The program's windows as the server knows them, for failure messages.
    [[nodiscard]] std::string windowsText(Program &program) const
    {
        QStringList lines;
        for (const XWindow &window : _desktop.windowsOf(program.pid()))
            lines.append(QStringLiteral("0x%1 \"%2\" %3,%4 %5x%6 depth %7%8%9")
                             .arg(QString::number(window.id, 16), window.title, QString::number(window.rect.x()),
                                  QString::number(window.rect.y()), QString::number(window.rect.width()),
                                  QString::number(window.rect.height()), QString::number(window.depth),
                                  window.viewable ? QStringLiteral(" viewable") : QString(),
                                  window.overrideRedirect ? QStringLiteral(" override-redirect") : QString()));
        return QStringLiteral("windows of %1:\n%2\n")
            .arg(QString::number(program.pid()), lines.join(u'\n'))
            .toStdString();
    }

    // Waits for the consent page in the main window, scrolls it to its end
    // with the wheel as a reader does and clicks Agree (0) or Exit (1).
    void answerDisclaimer(Program &program, int index)
    {
        std::optional<XWindow> window;
        std::optional<FrameExtents> frame;
        ASSERT_TRUE(program.waitFor([&] { return framedMainWindow(program, window, frame); }))
            << "no main window\n" << windowsText(program) << program.output().constData();
        const std::optional<QRect> list = program.control.settledRect(QStringLiteral("disclaimerBody"));
        ASSERT_TRUE(list.has_value()) << "no consent page\n" << program.output().constData();
        EXPECT_TRUE(program.coresSeen().isEmpty()) << "the core started before consent";
        ASSERT_TRUE(program.waitFor([&] {
            const nlohmann::json at = program.control.value({{"command", "geometry"}, {"name", "disclaimerAgree"}});
            return at.value("enabled", false) || !_desktop.wheel(list->center(), 5);
        })) << "the wheel did not reach the end of the statement";
        const std::optional<QRect> button = program.control.settledRect(
            index == 0 ? QStringLiteral("disclaimerAgree") : QStringLiteral("disclaimerExit"));
        ASSERT_TRUE(button.has_value());
        shot("disclaimer");
        ASSERT_TRUE(_desktop.click(button->center()));
    }

    QTemporaryDir _home{QDir::tempPath() + QStringLiteral("/lm-user-road-XXXXXX")};
    XDesktop _desktop;
    QProcessEnvironment _env;
    StepShots _shots;
};

TEST_F(UserRoad, agreesClosesReopensAndExitsFromTheTray)
{
    Program app(_env);
    answerDisclaimer(app, 0);
    if (HasFatalFailure())
        return;

    // Consent given: the core child starts and the main window stands framed.
    ASSERT_TRUE(app.waitFor([&] { return !app.coresSeen().isEmpty(); }))
        << "no core after \"Agree\"\n"
        << app.output().constData();
    const QSet<qint64> cores = app.coresSeen();
    std::optional<XWindow> window;
    std::optional<FrameExtents> frame;
    const bool framed = app.waitFor([&] { return framedMainWindow(app, window, frame); });
    const QImage framedShot = shot("window");
    ASSERT_TRUE(window) << "no main window\n" << windowsText(app) << app.output().constData();
    EXPECT_TRUE(framed) << "the main window has no frame from the window manager\n" << windowsText(app);
    const QImage painted = framedShot.copy(window->rect.intersected(framedShot.rect()));
    EXPECT_LT(blackShare(painted), 0.5) << "the main window shows black\n" << windowsText(app);
    EXPECT_FALSE(_desktop.compositorRunning());

    // The window manager's close (Alt+F4 on the focused window) hides the
    // window; the program and its core go on. A click on the title bar
    // focuses it first; the keys go once the window manager says it has the
    // focus, since it closes the window it knows as focused.
    if (frame && frame->top > 0) {
        ASSERT_TRUE(_desktop.click(QPoint(window->rect.center().x(), window->rect.top() - int(frame->top) / 2)));
    }
    ASSERT_TRUE(app.waitFor([&] { return _desktop.activeWindow() == window->id; }))
        << "the main window did not take the focus\n" << windowsText(app);
    ASSERT_TRUE(_desktop.keys(QStringLiteral("alt+F4")));
    const bool hidden = app.waitFor([&] { return !mainWindow(app); });
    shot("closed");
    ASSERT_TRUE(hidden) << "the window stayed after the window manager's close\n"
                        << windowsText(app) << app.output().constData();
    EXPECT_TRUE(app.running());
    for (const qint64 core : cores)
        EXPECT_TRUE(alive(core));

    // A second start shows the running copy's window and leaves with 0.
    {
        Program second(_env);
        ASSERT_TRUE(second.waitForExit()) << second.output().constData();
        EXPECT_EQ(second.exitCode(), 0) << second.output().constData();
        EXPECT_TRUE(second.coresSeen().isEmpty());
    }
    const bool shown = app.waitFor([&] { return framedMainWindow(app, window, frame); });
    const QImage reopenedShot = shot("reopened");
    ASSERT_TRUE(window) << "the second start did not bring the window back\n"
                        << windowsText(app) << app.output().constData();
    EXPECT_TRUE(shown) << "the window came back without its frame\n" << windowsText(app);
    // Shown again, it is in the taskbar again: the program took it out
    // while hidden.
    EXPECT_TRUE(app.waitFor([&] {
        return !_desktop.states(window->id).contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR"));
    })) << _desktop.states(window->id).join(u' ').toStdString();
    EXPECT_LT(blackShare(reopenedShot.copy(window->rect.intersected(reopenedShot.rect()))), 0.5)
        << "the window came back black\n" << windowsText(app);

    // A click on the status-bar icon opens the menu; its last row, "Exit",
    // ends the program with 0 and the core with it.
    std::optional<XWindow> icon;
    ASSERT_TRUE(app.waitFor([&] { return (icon = trayIcon(app)).has_value(); })) << "no icon in the tray";
    std::optional<XWindow> menu;
    const auto menuShown = [&] {
        for (const XWindow &candidate : _desktop.windowsOf(app.pid())) {
            if (candidate.viewable && candidate.overrideRedirect && candidate.rect.height() > 40)
                menu = candidate;
        }
        return menu.has_value();
    };
    // The icon's window can be mapped before the tray has embedded it and
    // passes it input (seen on a loaded machine): a click that opened
    // nothing is made again, as a person would.
    for (int click = 0; click < 3 && !menu; ++click) {
        ASSERT_TRUE(_desktop.click(icon->rect.center()));
        (void)waitUntil(menuShown, 15000);
    }
    ASSERT_TRUE(menu) << "the tray click opened no menu\n" << windowsText(app) << app.output().constData();
    std::optional<QRect> exitRow;
    ASSERT_TRUE(waitUntil([&] {
        exitRow = lastMenuRow(_desktop.screen().copy(menu->rect));
        return exitRow.has_value();
    })) << "no separated last row in the menu";
    shot("menu");
    ASSERT_TRUE(_desktop.click(menu->rect.topLeft() + QPoint(exitRow->left() + exitRow->width() / 4, exitRow->center().y())));
    const bool exited = app.waitForExit();
    shot("exited");
    ASSERT_TRUE(exited) << "the menu's exit did not end the program\n" << app.output().constData();
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
    EXPECT_EQ(app.coresSeen(), cores);
    for (const qint64 core : cores)
        EXPECT_TRUE(waitUntil([&] { return !alive(core); })) << "the core " << core << " outlived the program";
    EXPECT_TRUE(app.leftInSession().isEmpty());
}

// A profile link opened from a browser starts a second copy with it: the
// running window asks "Add profile" naming the URL.
TEST_F(UserRoad, aLinkFromASecondStartAsksToAddItsProfileInTheRunningWindow)
{
    Program app(_env);
    answerDisclaimer(app, 0);
    if (HasFatalFailure())
        return;
    std::optional<XWindow> window;
    std::optional<FrameExtents> frame;
    ASSERT_TRUE(app.waitFor([&] { return framedMainWindow(app, window, frame); }))
        << "no main window\n" << windowsText(app) << app.output().constData();
    const QImage before = shot("window");

    {
        Program second(_env, {QStringLiteral("clash://install-config?url=https%3A%2F%2Fsub.example%2Fhome")});
        ASSERT_TRUE(second.waitForExit()) << second.output().constData();
        EXPECT_EQ(second.exitCode(), 0) << second.output().constData();
        EXPECT_TRUE(second.coresSeen().isEmpty());
        EXPECT_TRUE(_desktop.windowsOf(second.pid()).isEmpty());
    }
    ASSERT_TRUE(app.waitFor([&] { return app.output().contains("[APP] asking to add a profile from "); }))
        << app.output().constData();
    // The question opens inside the main window, over the home page.
    QImage asked;
    ASSERT_TRUE(waitUntil([&] {
        asked = _desktop.screen();
        window = mainWindow(app);
        return window && asked.copy(window->rect) != before.copy(window->rect);
    })) << "the window did not change for the question\n" << windowsText(app);
    shot("add-profile");
    EXPECT_EQ(mainWindow(app)->id, window->id) << "the question opened a window of its own";
}

TEST_F(UserRoad, declinesAndLeavesWithoutTheCore)
{
    Program app(_env);
    answerDisclaimer(app, 1);
    if (HasFatalFailure())
        return;
    const bool exited = app.waitForExit();
    shot("declined");
    ASSERT_TRUE(exited) << "\"Exit\" in the disclaimer did not end the program\n" << app.output().constData();
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
    EXPECT_TRUE(app.coresSeen().isEmpty());
    EXPECT_FALSE(app.output().contains("start-up step startCore")) << app.output().constData();
    EXPECT_TRUE(app.leftInSession().isEmpty());
}

} // namespace userroadtest
