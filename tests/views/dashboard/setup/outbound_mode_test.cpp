/*
 * Checks the outbound mode picker from the inside out: first the free functions for row height,
 * mode index and colours, then the mounted rows. The widget tests change the mode by a tap or
 * through the scene's container and read the result back from ModeRows. One continuous position, 0
 * for rule, 1 for global and 2 for direct, drives the highlight's place and its colours. Slides
 * advance on the scene's own clock, so a test can stop partway and compare geometry, pixels and
 * stored frames.
 */
#include "app/views/dashboard/setup/outbound_mode.h"
#include "app/views/dashboard/setup/outbound_mode_content.h"

#include "platform/colour/hct.h"
#include "platform/ui/look/colors.h"

#include "tests/views/dashboard/setup/setup_test_support.h"

#include <QTest>

#include "tests/views/dashboard/card_binding_host.h"

#include <gtest/gtest.h>

namespace outboundmodetest {

using namespace std::chrono_literals;
using dashboardtest::expectLightAndDark;
using dashboardtest::mountCard;
using setuptest::recordingSetup;
using setuptest::RecordingSetupAction;

// Grabs the whole window rather than the widget, so the pixel includes whatever lies behind it.
// The image is indexed with logical coordinates, which match its pixels at a device pixel ratio of
// 1.
QRgb pixelAt(ScreenScene &scene, QWidget *widget, QPointF point)
{
    const QPoint at = widget->mapTo(&scene.window(), point.toPoint());
    return scene.window().grab().toImage().pixel(at);
}

// Compares red, green and blue separately and ignores alpha. The default allows each channel to be
// off by 3 of 255, which absorbs rounding when a blend is painted.
void expectNear(QColor actual, QColor expected, int tolerance = 3)
{
    EXPECT_NEAR(actual.red(), expected.red(), tolerance);
    EXPECT_NEAR(actual.green(), expected.green(), tolerance);
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance);
}

TEST(OutboundModeContent, RowsShareTheHeightAndNeverGoBelowZero)
{
    struct Case
    {
        double height, gap, row;
    };
    // Three rows share what two gaps leave: (128 - 2 * 4) / 3 = 40 and (9 - 8) / 3 = 1/3. A height
    // of 7 would give a negative row, so it is held at 0.
    const Case cases[] = {{128, 4, 40}, {8, 4, 0}, {7, 4, 0}, {0, 4, 0}, {9, 4, 1.0 / 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_DOUBLE_EQ(modeRowHeightOf(c.height, c.gap), c.row);
    }
    EXPECT_EQ(modeIndexOf(Mode::rule), 0);
    EXPECT_EQ(modeIndexOf(Mode::global), 1);
    EXPECT_EQ(modeIndexOf(Mode::direct), 2);
}

TEST(OutboundModeContent, TonalPairsAreDarkTonesWithLightTextInADarkSchemeAndTheReverseInALightOne)
{
    for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        const colour::ColorScheme scheme = ScreenScene::themeOf(ScreenScene::kSeed, brightness).colorScheme;
        const bool dark = brightness == colour::Brightness::dark;
        for (const Mode mode : {Mode::global, Mode::direct}) {
            // The last digit is 1 for dark and the rest is the mode's enum value, so a failure
            // names its combination.
            SCOPED_TRACE(int(mode) * 10 + int(dark));
            const ModeColors colors = ModeColors::of(scheme, mode);
            const colour::Hct background = colour::Hct::fromArgb(ui::toArgb(colors.background));
            const colour::Hct foreground = colour::Hct::fromArgb(ui::toArgb(colors.foreground));
            EXPECT_NEAR(background.tone(), dark ? 30 : 90, 1);
            EXPECT_NEAR(foreground.tone(), dark ? 90 : 10, 1);
            // The chroma has an upper bound here and no lower one. The hue below is compared with
            // the seed colour's as a plain number, without wrapping at 360.
            EXPECT_LE(background.chroma(), 36.5);
            const QColor seed =
                mode == Mode::global ? ColorSchemeExtension::warning(scheme) : ColorSchemeExtension::success(scheme);
            EXPECT_NEAR(background.hue(), colour::Hct::fromArgb(ui::toArgb(seed)).hue(), 2);
        }
        // Rule has no seed colour of its own: its pair comes straight from the scheme and must
        // match exactly.
        const ModeColors rule = ModeColors::of(scheme, Mode::rule);
        EXPECT_EQ(rule.background, ui::toQColor(scheme.secondaryContainer));
        EXPECT_EQ(rule.foreground, ui::toQColor(scheme.onSecondaryContainer));
    }
}

TEST(OutboundModeContent, HighlightBlendsTheModesOnEitherSideOfItsPosition)
{
    const colour::ColorScheme scheme = ScreenScene::themeOf(ScreenScene::kSeed, colour::Brightness::light).colorScheme;
    const ModeColors rule = ModeColors::of(scheme, Mode::rule);
    const ModeColors global = ModeColors::of(scheme, Mode::global);
    const ModeColors direct = ModeColors::of(scheme, Mode::direct);
    EXPECT_EQ(highlightColorsAt(scheme, 0), rule);
    EXPECT_EQ(highlightColorsAt(scheme, 1), global);
    EXPECT_EQ(highlightColorsAt(scheme, 2), direct);
    // The whole part of the position picks the pair and the fraction is the blend: 1.5 is global
    // and direct at 0.5, 0.25 is rule and global at 0.25.
    EXPECT_EQ(highlightColorsAt(scheme, 1.5), ModeColors::lerp(global, direct, 0.5));
    EXPECT_EQ(highlightColorsAt(scheme, 0.25), ModeColors::lerp(rule, global, 0.25));

    const QColor base = ui::toQColor(scheme.onSurfaceVariant);
    // The arguments are row, then position. The weight of the mode's colour falls with the
    // distance between them: row 1 at 1.5 gets half, row 0 at 1 none, and row 0 at 2 stays at the
    // base colour instead of going past it.
    EXPECT_EQ(rowForegroundAt(scheme, 1, 1), global.foreground);
    EXPECT_EQ(rowForegroundAt(scheme, 0, 1), base);
    EXPECT_EQ(rowForegroundAt(scheme, 0, 2), base);
    EXPECT_EQ(rowForegroundAt(scheme, 1, 1.5), lerpColor(base, global.foreground, 0.5));
}

TEST(OutboundMode, ATapOnTheCurrentModeStillCallsTheActionAndNothingMoves)
{
    std::shared_ptr<RecordingSetupAction> setup;
    ScreenScene scene("dashboard_setup", {.overrides = {recordingSetup(setup)}});
    auto *card = mountCard<OutboundMode>(scene, 4, 1120, dashboardtest::boundCard<OutboundMode>(outboundModeCard));
    ModeRows *rows = card->modeRows();
    const QRectF before = rows->highlightRect();
    ui::MotionScope motion(false);
    ModeRow *rule = rows->rows()[0];
    EXPECT_TRUE(rule->isSelected());
    QTest::mouseClick(rule, Qt::LeftButton, {}, rule->rect().center());
    // The pointer was handed in empty and is filled through the override, so it is checked before
    // the first use.
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->modes, QList<Mode>{Mode::rule});
    EXPECT_FALSE(rows->isSliding());
    EXPECT_EQ(rows->highlightRect(), before);

    ModeRow *global = rows->rows()[1];
    QTest::mouseClick(global, Qt::LeftButton, {}, global->rect().center());
    // The list keeps growing, so this also checks the order of the taps. The extra parentheses
    // stop the macro from splitting at the comma inside the braces.
    EXPECT_EQ(setup->modes, (QList<Mode>{Mode::rule, Mode::global}));
    // The clock has not moved since the click, yet the selection is already on the new row: it
    // follows the mode, while the highlight catches up.
    EXPECT_TRUE(rows->isSliding());
    EXPECT_TRUE(global->isSelected());
    EXPECT_FALSE(rule->isSelected());
}

TEST(OutboundMode, RuleToDirectSlidesAcrossGlobalWithTheBlendOfGlobalAndDirect)
{
    ScreenScene scene("dashboard_setup");
    auto *card = mountCard<OutboundMode>(scene, 4, 1120, dashboardtest::boundCard<OutboundMode>(outboundModeCard));
    ModeRows *rows = card->modeRows();
    // Distance between the tops of two neighbouring rows; the highlight's top at position t is t
    // times this.
    const double pitch = rows->rowHeight() + rows->gap();
    ASSERT_GT(rows->rowHeight(), 0);
    setuptest::expectFrame(scene, "outbound-slide-0");

    ui::MotionScope motion(false);
    setuptest::setMode(scene.container(), Mode::direct);
    ASSERT_TRUE(rows->isSliding());
    const colour::ColorScheme &scheme = scene.look().scheme();
    const ModeColors global = ModeColors::of(scheme, Mode::global);
    const ModeColors direct = ModeColors::of(scheme, Mode::direct);
    bool sawHalf = false;
    bool sawBlend = false;
    // Steps of 1 ms are fine enough to land just past 1 and inside the 1.4 to 1.6 window. The 400
    // step limit turns a slide that never ends into a failure below instead of a hang.
    for (int ms = 0; ms < 400 && rows->isSliding(); ++ms) {
        scene.clock().advance(1ms);
        // Delivers events posted during the tick, so that the reads below see their effect without
        // running an event loop.
        QCoreApplication::sendPostedEvents();
        const double t = rows->position();
        EXPECT_DOUBLE_EQ(rows->highlightRect().top(), t * pitch);
        // From 0 to 2 the halfway point is 1, and the first sample at or past it is used. At t =
        // 1.1 the global row's text would have a weight of 1 - 0.1 = 0.9.
        if (!sawHalf && t >= 1) {
            sawHalf = true;
            EXPECT_LT(t, 1.2);
            // The global row's text takes the global foreground.
            EXPECT_EQ(rowForegroundAt(scheme, 1, t), lerpColor(ui::toQColor(scheme.onSurfaceVariant),
                                                               global.foreground, 1 - std::abs(1 - t)));
            setuptest::expectFrame(scene, "outbound-slide-50");
        }
        if (!sawBlend && t > 1.4 && t < 1.6) {
            sawBlend = true;
            const QRectF box = rows->highlightRect();
            // Sampled 3 pixels inside the left edge at mid-height, to hit the highlight's fill.
            const QColor shown = pixelAt(scene, rows, {box.left() + 3, box.center().y()});
            expectNear(shown, ModeColors::lerp(global, direct, t - 1).background);
        }
    }
    // The checks inside the loop are conditional; these flags prove that both of them ran.
    EXPECT_TRUE(sawHalf);
    EXPECT_TRUE(sawBlend);
    EXPECT_FALSE(rows->isSliding());
    EXPECT_DOUBLE_EQ(rows->position(), 2);
    setuptest::expectFrame(scene, "outbound-slide-100");
}

TEST(OutboundMode, RowsShorterThanTheTwoGapsDrawNothing)
{
    ScreenScene scene("dashboard_setup");
    auto *rows = scene.mount(new ModeRows([](Mode) {}, &scene.window()), QSize(240, 6));
    rows->setMode(Mode::global);
    scene.settle();
    EXPECT_EQ(rows->rowHeight(), 0);
    EXPECT_TRUE(rows->highlightRect().isEmpty());
    for (ModeRow *row : rows->rows())
        EXPECT_FALSE(row->isVisible());
    // Nothing drawn means one flat colour, so each pixel must equal the first. The assertion stops
    // at the first difference instead of reporting thousands.
    const QImage image = scene.render();
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), first) << x << "," << y;
}

TEST(OutboundModeScreens, EachModeLightAndDarkWideAndNarrow)
{
    for (const setuptest::Width &width : setuptest::kWidths) {
        for (const Mode mode : kOutboundModes) {
            // A new scene for each combination, so no mode or running slide carries over from the
            // one before.
            ScreenScene scene("dashboard_setup");
            auto *card =
                mountCard<OutboundMode>(scene, 4, width.grid, dashboardtest::boundCard<OutboundMode>(outboundModeCard));
            setuptest::setMode(scene.container(), mode);
            scene.settle();
            EXPECT_EQ(card->modeRows()->position(), modeIndexOf(mode));
            expectLightAndDark(scene, QStringLiteral("outbound-%1-%2").arg(enumName(mode), width.name));
        }
    }
}

} // namespace outboundmodetest
