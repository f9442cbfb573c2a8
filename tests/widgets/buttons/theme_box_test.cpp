/*
 * Checks the boxes that change the theme for the widgets below them: dense button themes, a box
 * that recolours its subtree from a seed, and the selectable colour swatch built on such a box.
 * Colour schemes come from a generator that the tests place on the window, above the boxes that
 * use it, with a fixed seed standing in for a missing one. The swatch tests then drive selection,
 * either at once or over the scene's clock, and read the ring, its inset and the badge.
 */
#include "app/widgets/buttons/theme_box.h"
#include "app/widgets/style/button_style.h"
#include "platform/ui/look/colors.h"

#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QHBoxLayout>

#include <QTest>

#include <gtest/gtest.h>

namespace themeboxtest {

// Lays the theme's entry for this kind over the kind's defaults and resolves it at rest. There is
// no button and so no style of its own, which leaves just these two layers.
ResolvedButtonStyle resolvedOf(const ButtonThemeData &data, ButtonKind kind, const ui::Look &look)
{
    return resolveButtonStyle(data.of(kind).over(ButtonStyle::defaultsOf(kind, look)), {});
}

// The surrounding theme sets one property that the dense theme also sets, the filled padding, and
// others that it does not, so both the override and the pass-through can be seen.
TEST(CommonMinButtonTheme, DenseOverTheSurroundingTheme)
{
    ScreenScene scene("widgets");
    auto *outer = new QWidget;
    ButtonThemeData surrounding;
    surrounding.of(ButtonThemeData::filledSlot).background = QColor(Qt::green);
    surrounding.of(ButtonThemeData::filledSlot).padding = QMarginsF(30, 30, 30, 30);
    surrounding.of(ButtonThemeData::iconSlot).foreground = QColor(Qt::red);
    auto *scope = new ButtonThemeScope(outer, surrounding);
    // Both dense themes sit under the widget that carries the surrounding scope, so they merge
    // with it.
    auto *filled = new CommonMinFilledButtonTheme(outer);
    auto *icons = new CommonMinIconButtonTheme(outer);
    scene.mount(outer, QSize(200, 100));
    const ui::Look &look = scene.look();

    const ResolvedButtonStyle f = resolvedOf(filled->data(), ButtonKind::filled, look);
    EXPECT_EQ(f.padding, QMarginsF(8, 0, 8, 0)) << "the dense padding wins over the surrounding one";
    EXPECT_EQ(f.tapTarget, TapTarget::shrinkWrap);
    EXPECT_EQ(f.background, QColor(Qt::green)) << "the rest comes from the surrounding theme";
    const ResolvedButtonStyle plain = resolveButtonStyle(ButtonStyle::defaultsOf(ButtonKind::filled, look), {});
    // The dense height is measured against the default one, so a default minimum of 40 gives 32.
    EXPECT_EQ(f.minimumSize.height(), plain.minimumSize.height() - 8);

    const ResolvedButtonStyle i = resolvedOf(icons->data(), ButtonKind::icon, look);
    EXPECT_EQ(i.padding, QMarginsF(4, 0, 4, 0));
    // The expected size goes through the look's own conversion rather than being a bare 20.
    EXPECT_EQ(i.iconSize, look.ap(20));
    EXPECT_EQ(i.tapTarget, TapTarget::shrinkWrap);
    EXPECT_EQ(i.foreground, QColor(Qt::red));

    // A new surrounding theme reaches the buttons below.
    surrounding.of(ButtonThemeData::filledSlot).background = QColor(Qt::blue);
    // Changing the local data is not enough; setValue publishes it to the scope's dependents.
    scope->setValue(surrounding);
    EXPECT_EQ(resolvedOf(filled->data(), ButtonKind::filled, look).background, QColor(Qt::blue));
}

constexpr colour::Argb kDynamicSeed = 0xFF00796B;

// A generator as the application root fills it, straight from the colour
// layer: the dynamic seed stands in when there is no colour.
ColorSchemeGenerator generatorFor(int *calls)
{
    // The counter goes up on every call, which lets a test show that a box really asked the
    // generator and did not build its scheme some other way.
    return [calls](std::optional<colour::Argb> seed, colour::Brightness brightness) {
        ++*calls;
        return colour::ColorScheme::fromSeed(seed.value_or(kDynamicSeed), brightness,
                                             colour::SchemeVariant::tonalSpot);
    };
}

// The inner view has no scheme of its own; it reports the look it gets from the box around it, so
// its scheme shows what the box hands down.
TEST(PrimaryColorBox, RethemesItsSubtreeFromTheGenerator)
{
    ScreenScene scene("widgets");
    int calls = 0;
    new ColorSchemeGeneratorScope(&scene.window(), generatorFor(&calls));
    auto *outer = new QWidget;
    auto *box = new PrimaryColorBox(0xFFE91E63, outer);
    auto *inner = new ui::View;
    box->setChild(inner);
    scene.mount(outer, QSize(100, 100));

    const auto schemeOf = [](colour::Argb seed, colour::Brightness b) {
        return colour::ColorScheme::fromSeed(seed, b, colour::SchemeVariant::tonalSpot);
    };
    EXPECT_GT(calls, 0);
    EXPECT_EQ(inner->look().scheme(), schemeOf(0xFFE91E63, colour::Brightness::light));
    EXPECT_NE(scene.look().scheme().primary, inner->look().scheme().primary) << "the page keeps its own scheme";

    // No colour reaches the generator as an empty seed, which it replaces with the dynamic one.
    box->setPrimaryColor(std::nullopt);
    EXPECT_EQ(inner->look().scheme(), schemeOf(kDynamicSeed, colour::Brightness::light));

    // The box keeps its seed and has to ask again for the new brightness; a scheme stored from the
    // light look would fail the comparison.
    scene.setBrightness(colour::Brightness::dark);
    scene.settle();
    EXPECT_EQ(inner->look().scheme(), schemeOf(kDynamicSeed, colour::Brightness::dark)) << "follows the brightness";
}

// The swatch shows its own scheme inside, while its ring belongs to the page around it.
TEST(ColorSchemeBox, DynamicSwatchAndPageRing)
{
    ScreenScene scene("widgets");
    int calls = 0;
    new ColorSchemeGeneratorScope(&scene.window(), generatorFor(&calls));
    auto *row = new QWidget;
    auto *dynamic = new ColorSchemeBox(std::nullopt, row);
    auto *pink = new ColorSchemeBox(0xFFE91E63, row);
    scene.mount(row, QSize(120, 60));
    EXPECT_EQ(dynamic->schemeBox()->innerLook()->scheme().primary,
              colour::ColorScheme::fromSeed(kDynamicSeed, colour::Brightness::light, colour::SchemeVariant::tonalSpot)
                  .primary);
    pink->setSelected(true);
    EXPECT_EQ(pink->ringColor(), scene.look().color(&colour::ColorScheme::primary)) << "the page's primary";
    // The two primaries must differ, or the check above could not tell whose colour the ring uses.
    EXPECT_NE(pink->ringColor(), ui::toQColor(pink->schemeBox()->innerLook()->scheme().primary));
    // Read without moving the clock: selection in this scene is already at its end values.
    EXPECT_EQ(pink->inset(), defaultThemeBox.selectedInset);
    EXPECT_EQ(pink->checkScale(), 1);

    int pressed = 0;
    dynamic->onPressed([&] { ++pressed; });
    dynamic->setFocus();
    QTest::keyClick(dynamic, Qt::Key_Space);
    EXPECT_EQ(pressed, 1);
}

TEST(ColorSchemeBox, InstantSelectionShowsRingAndBadgeAtOnce)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *box = new ColorSchemeBox(0xFF2196F3, &scene.window);
    scene.window.show();
    // The instant mode is what skips the run: the checks follow directly, with no frame in
    // between, in both directions.
    box->setSelected(true, ui::Anim::instant);
    EXPECT_EQ(box->inset(), defaultThemeBox.selectedInset);
    EXPECT_EQ(box->checkScale(), 1);
    box->setSelected(false, ui::Anim::instant);
    EXPECT_EQ(box->inset(), 0);
    EXPECT_EQ(box->checkScale(), 0);
}

TEST(ColorSchemeBox, RingInsetAndBadgeRun200Ms)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *box = new ColorSchemeBox(0xFF2196F3, &scene.window);
    scene.window.show();
    box->setSelected(true);
    // This short step comes before the measured time. The totals are then 101 ms, inside the 200
    // ms run, and 201 ms, just past its end.
    scene.advance(1ms);
    scene.advance(100ms);
    EXPECT_GT(box->inset(), 0);
    EXPECT_LT(box->inset(), defaultThemeBox.selectedInset);
    EXPECT_GT(box->checkScale(), 0);
    EXPECT_GT(box->ringColor().alphaF(), 0);
    scene.advance(100ms);
    EXPECT_EQ(box->inset(), defaultThemeBox.selectedInset);
    EXPECT_EQ(box->checkScale(), 1);
    box->setSelected(false);
    // Deselecting runs the same way back, 1 + 200 ms, and the ring must fade to fully clear, not
    // just shrink.
    scene.advance(1ms);
    scene.advance(200ms);
    EXPECT_EQ(box->inset(), 0);
    EXPECT_EQ(box->checkScale(), 0);
    EXPECT_EQ(box->ringColor().alpha(), 0);
}

TEST(ColorSchemeBox, Goldens)
{
    // Two brightnesses and two directions give four pictures, named for example "color-scheme-box"
    // and "color-scheme-box-dark-rtl". Each pass builds its own scene, so nothing carries over
    // between them.
    for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            ScreenScene scene("widgets", {.brightness = brightness});
            int calls = 0;
            new ColorSchemeGeneratorScope(&scene.window(), generatorFor(&calls));
            auto *row = kittest::pageIn(direction);
            auto *layout = new QHBoxLayout(row);
            layout->setSpacing(12);
            // The first swatch has no seed and takes its colours from the dynamic one.
            layout->addWidget(new ColorSchemeBox(std::nullopt));
            for (const colour::Argb seed : {0xFFE91E63u, 0xFF2196F3u, 0xFF4CAF50u, 0xFFFFC107u}) {
                auto *box = new ColorSchemeBox(seed);
                // One selected swatch among unselected ones puts both appearances in the same
                // picture.
                box->setSelected(seed == 0xFF2196F3u);
                layout->addWidget(box);
            }
            layout->addStretch(1);
            scene.mount(row, QSize(320, 72));
            scene.expectLooksLike(QStringLiteral("color-scheme-box%1%2")
                                      .arg(brightness == colour::Brightness::dark ? "-dark" : "",
                                           direction == Qt::RightToLeft ? "-rtl" : ""));
        }
    }
}

} // namespace themeboxtest
