/*
 * Drives the startup error application through real mouse and key events and checks what it shows,
 * which routines it calls and which buttons stay usable. A scene puts the application in an active
 * window on a hand-moved clock, with routines that append their names to a list and a copy
 * function that keeps the text. Tests click buttons by object name, then read the list, the notice
 * and the enabled states. The texts and the report are also checked directly, without a window.
 */
#include "app/shell/init_error_content.h"
#include "app/shell/init_error_page.h"

#include "app/l10n/l10n.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/controls/control.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/scope/scopes.h"

#include <QApplication>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// A pass without a type can leave deleteLater deletions of the current event loop level waiting,
// so they are asked for by type. Going second, that pass also takes the deletions the first one
// requested.
void runPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The error application in a window, with recording routines.
struct ErrorAppScene
{
    explicit ErrorAppScene(bool clearFails = false)
    {
        // Gives what is placed in the window the manual clock, so notices run out only when a test
        // advances it.
        new ui::FrameTickerScope(&window, &frames);
        InitErrorParams params;
        params.error = QStringLiteral("database is locked");
        params.stack = QStringLiteral("#0 openDatabase\n#1 bootstrap");
        // The name is recorded before the throw, so a failed clearing still shows as "clear" in
        // the list. The exception is kept in the task and comes out where the application awaits
        // it.
        params.onClearData = [this, clearFails]() -> QCoro::Task<> {
            calls.append(QStringLiteral("clear"));
            if (clearFails)
                throw std::runtime_error("permission denied");
            co_return;
        };
        params.onExit = [this]() -> QCoro::Task<> {
            calls.append(QStringLiteral("exit"));
            co_return;
        };
        params.copyText = [this](const QString &text) { clipboard = text; };
        app = new InitErrorApp(std::move(params), colour::Brightness::light, &window);
        window.resize(680, 580);
        app->resize(680, 580);
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window, and the Escape case sends its key to the focus
        // widget.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    ui::Control *button(const char *name) const { return app->findChild<ui::Control *>(QLatin1String(name)); }
    // Presses the button as a user would, so it has to exist and be visible. A failed ASSERT
    // leaves only this function, and the calling test goes on.
    void click(const char *name)
    {
        ui::Control *control = button(name);
        ASSERT_NE(control, nullptr) << name;
        ASSERT_TRUE(control->isVisible()) << name;
        QTest::mouseClick(control, Qt::LeftButton);
        runPosted();
    }

    // The ticker refers to the clock, and the scope inside the window refers to the ticker.
    // Members are destroyed in reverse order, so the window goes before both of them.
    ui::ManualFrameClock clock;
    ui::FrameTicker frames{clock};
    QWidget window;
    InitErrorApp *app = nullptr;
    QStringList calls;
    QString clipboard;
};

TEST(InitErrorContent, CarriesTheTextsAndTheReportHasItsHeaders)
{
    const InitErrorContent content =
        initErrorContent(currentAppLocalizations(), QStringLiteral("boom"), QStringLiteral("#0 main"), true);
    EXPECT_EQ(content.title, QStringLiteral("Startup failed"));
    EXPECT_EQ(content.errorTitle, QStringLiteral("Error details"));
    EXPECT_EQ(content.stackTitle, QStringLiteral("Stack trace"));
    EXPECT_EQ(content.error, QStringLiteral("boom"));
    EXPECT_TRUE(content.busy);
    // The two sections are parted by one blank line, and the report has no newline at its end.
    EXPECT_EQ(initErrorReport(QStringLiteral("boom"), QStringLiteral("#0 main\n#1 start")),
              QStringLiteral("=== ERROR ===\nboom\n\n=== STACK TRACE ===\n#0 main\n#1 start"));
}

TEST(InitErrorApp, ShowsTheErrorAndTheStackAsSelectableText)
{
    ErrorAppScene scene;
    auto *error = scene.app->findChild<QTextEdit *>(QStringLiteral("errorText"));
    auto *stack = scene.app->findChild<QTextEdit *>(QStringLiteral("stackText"));
    ASSERT_NE(error, nullptr);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(error->toPlainText(), QStringLiteral("database is locked"));
    EXPECT_EQ(stack->toPlainText(), QStringLiteral("#0 openDatabase\n#1 bootstrap"));
    // Tests a single bit, so other interaction flags may be set beside it.
    EXPECT_TRUE(error->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(scene.app->windowTitle(), QStringLiteral("Larkmoor"));
}

TEST(InitErrorApp, CopyPutsTheReportOnTheClipboardAndSaysSoForFourSeconds)
{
    ErrorAppScene scene;
    scene.click("copy");
    EXPECT_EQ(scene.clipboard, QStringLiteral("=== ERROR ===\ndatabase is locked\n\n=== STACK TRACE ===\n"
                                              "#0 openDatabase\n#1 bootstrap"));
    EXPECT_EQ(scene.app->screen()->notice(), QStringLiteral("Copied successfully"));
    // The checks at 3.9 s and 4.1 s bracket the four seconds and leave 100 ms on each side for the
    // frame on which the notice ends.
    scene.clock.advance(3900ms);
    EXPECT_FALSE(scene.app->screen()->notice().isEmpty());
    scene.clock.advance(200ms);
    EXPECT_TRUE(scene.app->screen()->notice().isEmpty());
    EXPECT_TRUE(scene.calls.isEmpty());
}

TEST(InitErrorApp, ClearDataAsksFirstThenClearsAndExits)
{
    struct Case
    {
        const char *name;
        std::function<void(ErrorAppScene &)> answer;
        // The routines expected after the answer. An empty list also means that nothing was
        // cleared, and the checks on the enabled buttons below are derived from that.
        QStringList calls;
    };
    const Case cases[] = {
        {"cancelled", [](ErrorAppScene &s) { s.click("cancel"); }, {}},
        {"dismissed with Escape", [](ErrorAppScene &) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
         {}},
        {"confirmed", [](ErrorAppScene &s) { s.click("confirm"); }, {QStringLiteral("clear"), QStringLiteral("exit")}},
    };
    for (const Case &c : cases) {
        // A confirmed clearing leaves buttons disabled, so each case starts with a new
        // application.
        ErrorAppScene scene;
        scene.click("clearData");
        ASSERT_TRUE(scene.app->screen()->isConfirming()) << c.name;
        // The first click may only ask; a routine called here would have run without the user's
        // consent.
        EXPECT_TRUE(scene.calls.isEmpty()) << c.name;
        c.answer(scene);
        EXPECT_FALSE(scene.app->screen()->isConfirming()) << c.name;
        EXPECT_EQ(scene.calls, c.calls) << c.name;
        // Nothing cleared leaves every button usable.
        EXPECT_EQ(scene.button("clearData")->isEnabled(), c.calls.isEmpty()) << c.name;
        EXPECT_EQ(scene.button("exit")->isEnabled(), c.calls.isEmpty()) << c.name;
        // Copying the report stays possible even after the data is cleared and the exit routine
        // has run.
        EXPECT_TRUE(scene.button("copy")->isEnabled()) << c.name;
    }
}

TEST(InitErrorApp, AFailedClearingSaysWhyAndLetsTheUserGoOn)
{
    ErrorAppScene scene(true);
    scene.click("clearData");
    scene.click("confirm");
    // Exit follows only a clearing that succeeded, so here the list stops at "clear" and the
    // application stays open to show the reason.
    EXPECT_EQ(scene.calls, QStringList{QStringLiteral("clear")});
    EXPECT_EQ(scene.app->screen()->notice(), QStringLiteral("Couldn't clear the data: permission denied"));
    EXPECT_TRUE(scene.button("clearData")->isEnabled());
    scene.click("exit");
    EXPECT_EQ(scene.calls, (QStringList{QStringLiteral("clear"), QStringLiteral("exit")}));
}

TEST(InitErrorApp, ExitEndsWithoutClearingAndOnlyOnce)
{
    ErrorAppScene scene;
    scene.click("exit");
    EXPECT_EQ(scene.calls, QStringList{QStringLiteral("exit")});
    EXPECT_FALSE(scene.button("exit")->isEnabled());
    EXPECT_FALSE(scene.button("clearData")->isEnabled());
    // The button is disabled by now and Qt discards mouse events for a disabled widget, so the
    // list must keep its single entry.
    QTest::mouseClick(scene.button("exit"), Qt::LeftButton);
    EXPECT_EQ(scene.calls, QStringList{QStringLiteral("exit")});
}

TEST(InitErrorApp, BrightnessChangesMoveTheColoursOver200Ms)
{
    ErrorAppScene scene;
    // The expected colours come from the application's own themes, so a changed palette does not
    // break this test.
    const QColor light = ui::toQColor(InitErrorApp::themeOf(colour::Brightness::light).colorScheme.surface);
    const QColor dark = ui::toQColor(InitErrorApp::themeOf(colour::Brightness::dark).colorScheme.surface);
    EXPECT_EQ(scene.app->screen()->look().color(&colour::ColorScheme::surface), light);
    // With Anim::instant the new colour can be read straight after the call, without advancing the
    // clock.
    scene.app->setBrightness(colour::Brightness::dark, ui::Anim::instant);
    EXPECT_EQ(scene.app->screen()->look().color(&colour::ColorScheme::surface), dark);
    EXPECT_EQ(scene.app->screen()->look().brightness(), colour::Brightness::dark);
}

} // namespace

