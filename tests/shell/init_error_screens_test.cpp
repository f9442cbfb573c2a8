/*
 * Renders the startup error page in different sizes, brightnesses and states and compares each
 * picture with a stored golden image. Small factory functions build the parameters, a table of
 * shots picks among them, and each shot mounts its own page in a scene of its own. A second test
 * turns the check on itself: it gives the comparison the wrong colours and expects it to fail.
 */
#include "app/shell/init_error_page.h"

#include "platform/ui/controls/control.h"
#include "tests/support/screen_scene.h"

#include <QTemporaryDir>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// The routines finish at once and do nothing, because the pictures depend only on the texts, and
// the shots go no further than opening the question.
InitErrorParams paramsWith(QString error, QString stack)
{
    InitErrorParams params;
    params.error = std::move(error);
    params.stack = std::move(stack);
    params.onClearData = []() -> QCoro::Task<> { co_return; };
    params.onExit = []() -> QCoro::Task<> { co_return; };
    params.copyText = [](const QString &) {};
    return params;
}

InitErrorParams sampleParams()
{
    return paramsWith(QStringLiteral("Failed to open database.sqlite: database disk image is malformed"),
                      QStringLiteral("#0 Database::open (app/database/database.cpp:118)\n"
                                     "#1 Bootstrap::run (app/bootstrap/bootstrap.cpp:64)\n"
                                     "#2 AppStartup::run (app/bootstrap/app_startup.cpp:31)"));
}

// A stack trace far longer than the window.
InitErrorParams longParams()
{
    QStringList frames;
    // The first arg fills both %1 places and the second fills %2, so the frames run from "#0
    // frame_0 (app/some/where.cpp:100)" to "#59 frame_59 (app/some/where.cpp:159)".
    for (int i = 0; i < 60; ++i)
        frames.append(QStringLiteral("#%1 frame_%1 (app/some/where.cpp:%2)").arg(i).arg(100 + i));
    return paramsWith(QStringLiteral("std::bad_alloc"), frames.join(u'\n'));
}

struct Shot
{
    const char *name;
    colour::Brightness brightness;
    QSize size;
    InitErrorParams (*params)();
    bool confirming;
};

TEST(InitErrorAppScreens, LightAndDarkWideNarrowLongAndAsking)
{
    const Shot shots[] = {
        {"init-error-light", colour::Brightness::light, {680, 580}, &sampleParams, false},
        {"init-error-dark", colour::Brightness::dark, {680, 580}, &sampleParams, false},
        // Too narrow for one line of buttons: they stack at the end edge.
        {"init-error-narrow-light", colour::Brightness::light, {300, 580}, &sampleParams, false},
        // The page scrolls; the action bar stays.
        {"init-error-long-dark", colour::Brightness::dark, {680, 580}, &longParams, false},
        {"init-error-confirm-light", colour::Brightness::light, {680, 580}, &sampleParams, true},
        {"init-error-confirm-dark", colour::Brightness::dark, {680, 580}, &sampleParams, true},
    };
    for (const Shot &shot : shots) {
        ScreenScene scene("pages");
        auto *app = new InitErrorApp(shot.params(), shot.brightness, &scene.window());
        scene.mount(app, shot.size);
        if (shot.confirming) {
            // The click only opens the question, and the scene has to settle before the picture is
            // taken.
            app->findChild<ui::Control *>(QStringLiteral("clearData"))->click();
            scene.settle();
        }
        scene.expectLooksLike(QLatin1String(shot.name));
    }
}

TEST(InitErrorAppScreens, AChangedColourFailsAndWritesTheDifference)
{
    // Declared before the scene, so the directory outlives it and is removed last.
    const QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    ScreenScene scene("pages", {.goldens = GoldenMode::compare, .outputDir = out.path()});
    auto *app = new InitErrorApp(sampleParams(), colour::Brightness::light, &scene.window());
    scene.mount(app, QSize(680, 580));
    // The dark colours against the light golden.
    app->setBrightness(colour::Brightness::dark, ui::Anim::instant);
    // Passes only if the comparison reports exactly one non-fatal failure whose message contains
    // this text; that failure is caught and does not count against the test.
    EXPECT_NONFATAL_FAILURE(scene.expectLooksLike("init-error-light"), "of the pixels");
    EXPECT_FALSE(QImage(scene.filesOf("init-error-light").diff).isNull());
    // With the light colours back, the same scene matches, so the failure above came from the
    // colours and not from the size or the texts.
    app->setBrightness(colour::Brightness::light, ui::Anim::instant);
    EXPECT_TRUE(scene.expectLooksLike("init-error-light"));
}

} // namespace
