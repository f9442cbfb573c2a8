/*
 * Checks how the text size section decides which scale to show and when it writes one to the
 * theme. A value under the finger comes before the stored custom scale, and that before the
 * desktop's scale, which is clamped to the slider's range; badge, slider and sample text follow
 * the result. ScaleScene sets the desktop's scale, taps the two halves of the toggle and sends
 * mouse events to the slider. Tests of finished states call settle(), while those of running
 * animations use storeMidway() and move the clock by hand.
 */
#include "app/views/theme/text_scale_item.h"

#include "app/providers/state/system_text_scale.h"
#include "app/views/theme/theme_content.h"
#include "app/widgets/boxes/animated_size_box.h"
#include "app/widgets/boxes/text_scale_box.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/buttons/segmented_toggle.h"
#include "app/widgets/inputs/slider.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/text/figure_badge.h"
#include "app/widgets/text/text.h"
#include "platform/ui/motion/motion.h"
#include "tests/views/theme/theme_scene.h"

#include <QAccessible>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <chrono>

namespace textscaleitemtest {

using namespace std::chrono_literals;
using themescene::ThemeScene;

struct ScaleScene : ThemeScene
{
    [[nodiscard]] TextScaleItem *item() const { return page->textScaleItem(); }
    [[nodiscard]] Slider *slider() const { return item()->slider(); }
    [[nodiscard]] QString badge() const { return item()->badge()->text(); }
    void platform(double scale)
    {
        // Plays the part of the desktop's setting by writing its provider directly. The theme is
        // not touched, so this shows on the item while it follows the desktop.
        scene.container().notifier(systemTextScaleProvider).setValue(scale);
        settle();
    }
    // Stores without settling, and lets one frame run the page's part.
    void storeMidway(const std::function<void(ThemeProps &)> &change)
    {
        scene.container().notifier(themeSettingProvider).update(
            [&change](const ThemeProps &p) { return p.copyWith(change); });
        // Posted work runs before the clock moves, so the page has taken up the change when the
        // frame comes. The 16 ms count towards the animation: tests that want its midpoint advance
        // by half its length minus 16.
        runPosted();
        scene.clock().advance(16ms);
    }
    void tapHalf(bool custom)
    {
        item()->toggle()->half(custom)->click();
        settle();
    }
    // The slider's x for `value`.
    [[nodiscard]] QPointF at(double value) const
    {
        // Maps the value linearly onto the track. With the limits that the clamping cases show,
        // 0.8 and 1.4, a value of 1.1 gives f = 0.3 / 0.6 = 0.5, the middle of the track.
        const QRectF track = slider()->frame().track;
        const double f = (value - textscale::kMin) / (textscale::kMax - textscale::kMin);
        return {track.left() + track.width() * f, track.center().y()};
    }
    void mouse(QEvent::Type type, QPointF position, Qt::MouseButtons buttons)
    {
        // `buttons` is what is still held after the event: the left button for press and moves,
        // none for the release. sendEvent() delivers at once and takes no ownership, so the event
        // can live on the stack.
        QMouseEvent event(type, position, slider()->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(slider(), &event);
        settle();
    }
};

TEST(TextScaleFigures, PercentTextAndShownValue)
{
    const struct
    {
        TextScale setting;
        double system;
        std::optional<double> dragging;
        double shown;
        const char *percent;
    } cases[] = {
        {{.enable = false, .scale = 1.2}, 2.0, std::nullopt, 1.4, "140%"},
        {{.enable = false, .scale = 1.2}, 0.5, std::nullopt, 0.8, "80%"},
        {{.enable = false, .scale = 1.2}, 1.25, std::nullopt, 1.25, "125%"},
        {{.enable = true, .scale = 1.05}, 2.0, std::nullopt, 1.05, "105%"},
        {{.enable = true, .scale = 1.0}, 1.0, 0.95, 0.95, "95%"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.percent);
        const double shown = textscale::shown(c.setting, c.system, c.dragging);
        EXPECT_DOUBLE_EQ(shown, c.shown);
        EXPECT_EQ(textscale::percentText(shown), c.percent);
    }
    // Needs both conditions: a custom scale in use and a value other than 1.0. A stored 1.2 that
    // is switched off has no effect on the text, so there is nothing to reset.
    EXPECT_FALSE(textscale::offersReset({.enable = false, .scale = 1.2}));
    EXPECT_FALSE(textscale::offersReset({.enable = true, .scale = 1.0}));
    EXPECT_TRUE(textscale::offersReset({.enable = true, .scale = 1.2}));
}

TEST(TextScaleItem, FollowingTheDesktopShowsItsScaleClampedOnADisabledSlider)
{
    const struct
    {
        double platform;
        const char *percent;
        double value;
    } cases[] = {{2.0, "140%", 1.4}, {0.5, "80%", 0.8}, {1.25, "125%", 1.25}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.percent);
        ScaleScene s;
        s.platform(c.platform);
        EXPECT_EQ(s.badge(), c.percent);
        EXPECT_DOUBLE_EQ(s.slider()->value(), c.value);
        EXPECT_FALSE(s.slider()->isEnabled());
        EXPECT_FALSE(s.item()->resetButton()->isVisibleTo(s.item()));
        // The sample is scaled by the clamped value, not the raw one, so it agrees with the badge
        // even for a desktop scale of 2.0.
        EXPECT_DOUBLE_EQ(s.item()->sampleScale()->textScale(), c.value);
    }
}

TEST(TextScaleItem, CustomDragWritesAtTheEndAndResetReturnsTo100)
{
    ScaleScene s;
    // A desktop scale unlike the stored 1.0 tells the two apart: had Custom started from the
    // desktop's value, the badge would read 130%.
    s.platform(1.3);
    s.tapHalf(true);
    EXPECT_EQ(s.theme().textScale, (TextScale{.enable = true, .scale = 1.0})) << "the stored scale, not the desktop's";
    EXPECT_EQ(s.badge(), "100%");
    EXPECT_TRUE(s.slider()->isEnabled());
    EXPECT_FALSE(s.item()->resetButton()->isVisibleTo(s.item()));

    s.mouse(QEvent::MouseButtonPress, s.at(1.0), Qt::LeftButton);
    s.mouse(QEvent::MouseMove, s.at(1.1), Qt::LeftButton);
    s.mouse(QEvent::MouseMove, s.at(1.2), Qt::LeftButton);
    // The drag moves the shown value only.
    EXPECT_EQ(s.badge(), "120%");
    EXPECT_DOUBLE_EQ(s.item()->sampleScale()->textScale(), 1.2);
    EXPECT_EQ(s.theme().textScale.scale, 1.0);
    s.mouse(QEvent::MouseButtonRelease, s.at(1.2), Qt::NoButton);
    // Compared with a tolerance because the value went to an x position and back, which floating
    // point does not guarantee to return exactly.
    EXPECT_NEAR(s.theme().textScale.scale, 1.2, 1e-9);
    EXPECT_TRUE(s.theme().textScale.enable);
    EXPECT_TRUE(s.item()->resetButton()->isVisibleTo(s.item()));

    s.item()->resetButton()->click();
    s.settle();
    // Reset sets the scale back but leaves Custom on; it does not return to following the desktop.
    EXPECT_EQ(s.theme().textScale, (TextScale{.enable = true, .scale = 1.0}));
    EXPECT_EQ(s.badge(), "100%");
    EXPECT_FALSE(s.item()->resetButton()->isVisibleTo(s.item()));

    // Back to following: the stored scale stays for the next Custom.
    s.store([](ThemeProps &p) { p.textScale.scale = 1.15; });
    s.tapHalf(false);
    EXPECT_EQ(s.theme().textScale, (TextScale{.enable = false, .scale = 1.15}));
    // The desktop's 1.3 from the start of the test shows again, while 1.15 stays stored unused.
    EXPECT_EQ(s.badge(), "130%");
}

TEST(TextScaleItem, TheChosenHalfTakesNoTapAndReportsItsSelection)
{
    ScaleScene s;
    bool written = false;
    // Declared after `written`, so it is destroyed first and the listener's reference to the flag
    // stays valid for as long as the subscription lives.
    const cells::Subscription sub =
        s.scene.container().listen(themeSettingProvider, [&written](const auto &) { written = true; });
    // Following is already chosen in a new scene, so this tap must not write. The next one changes
    // the setting, which proves that the listener works and that the silence here means something.
    s.tapHalf(false);
    EXPECT_FALSE(written);
    s.tapHalf(true);
    EXPECT_TRUE(written);
    // Cleared so that the second tap on Custom is judged by itself.
    written = false;
    s.tapHalf(true);
    EXPECT_FALSE(written);

    SegmentedToggle *toggle = s.item()->toggle();
    for (const bool custom : {false, true}) {
        QAccessibleInterface *half = QAccessible::queryAccessibleInterface(toggle->half(custom));
        ASSERT_NE(half, nullptr);
        // Custom was tapped last, so its half reports selected and the other does not.
        EXPECT_EQ(bool(half->state().selected), custom);
        EXPECT_EQ(half->text(QAccessible::Name), custom ? "Custom" : "Follow system");
    }
}

TEST(TextScaleItem, TheSampleGrowsOver200msWhileTheSliderRowKeepsItsSize)
{
    ScaleScene s;
    s.tapHalf(true);
    ui::MotionScope motion{false};
    // Both heights are taken after the switch to Custom has settled, so that what differs later
    // comes from the scale alone.
    const int rowHeight = s.item()->sliderRow()->height();
    const int before = s.item()->sampleBox()->height();
    s.storeMidway([](ThemeProps &p) { p.textScale.scale = 1.4; });
    // 16 ms from storeMidway() and 84 here make 100, half of the 200. The height must then lie
    // strictly between the two ends, which rules out both a jump and a late start.
    s.scene.clock().advance(84ms);
    const double halfway = s.item()->sampleBox()->shownHeight();
    EXPECT_TRUE(s.item()->sampleBox()->isAnimating());
    // Brings the total to 250 ms, past the end of the animation.
    s.scene.clock().advance(150ms);
    s.settle();
    const int after = s.item()->sampleBox()->height();
    EXPECT_GT(after, before);
    EXPECT_GT(halfway, before);
    EXPECT_LT(halfway, after);
    // The row holding the slider must not grow with the text, or the track would shift under the
    // pointer during a drag.
    EXPECT_EQ(s.item()->sliderRow()->height(), rowHeight);
    EXPECT_EQ(s.badge(), "140%");
}

// A reader hears the slider with its name and value, not the two letters
// that stand beside it as pictures of small and large text.
TEST(TextScaleItem, TheSliderRowsLettersAreHiddenFromAssistiveTechnology)
{
    ScaleScene s;
    // The kit's text widgets carry no meta-object of their own: found by type.
    QList<TooltipText *> letters;
    for (QWidget *child : s.item()->sliderRow()->findChildren<QWidget *>())
        if (auto *text = dynamic_cast<TooltipText *>(child))
            letters.append(text);
    ASSERT_EQ(letters.size(), 2);
    for (TooltipText *letter : letters) {
        EXPECT_EQ(letter->content().text, QStringLiteral("A"));
        EXPECT_TRUE(KitAccessibility::isHidden(letter));
    }
    // Hiding the letters must not take their neighbour in the same row along.
    EXPECT_FALSE(KitAccessibility::isHidden(s.slider()));
    QAccessibleInterface *slider = QAccessible::queryAccessibleInterface(s.slider());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->text(QAccessible::Name), QStringLiteral("Text scaling"));
}

TEST(FigureBadge, DigitsKeepTheirPlaceWhateverTheFigures)
{
    ScreenScene scene(QStringLiteral("theme"));
    auto *badge = scene.mount(new FigureBadge(&scene.window()), QSize(80, 30));
    badge->setText(QStringLiteral("111%"));
    const double ones = badge->textWidth();
    badge->setText(QStringLiteral("100%"));
    // A 1 is narrower than a 0 in many fonts; equal widths for 111% and 100% mean the text does
    // not jitter while the value changes. 80% has a digit less and may be narrower.
    EXPECT_DOUBLE_EQ(badge->textWidth(), ones);
    badge->setText(QStringLiteral("80%"));
    EXPECT_LT(badge->textWidth(), ones);
    EXPECT_EQ(badge->accessibleName(), "80%");
}

TEST(SegmentedToggle, TheThumbSlidesOver250ms)
{
    ScaleScene s;
    ui::MotionScope motion{false};
    SegmentedToggle *toggle = s.item()->toggle();
    // Position 0 is the following half, 1 the custom half.
    EXPECT_EQ(toggle->thumbPosition(), 0);
    s.storeMidway([](ThemeProps &p) { p.textScale.enable = true; });
    // 16 + 109 = 125 ms, half of the 250.
    s.scene.clock().advance(109ms);
    EXPECT_GT(toggle->thumbPosition(), 0.5) << "ease-out: past halfway at half time";
    EXPECT_LT(toggle->thumbPosition(), 1);
    // Now at 275 ms: the thumb has arrived exactly, and the emphasis of the halves has changed
    // over completely.
    s.scene.clock().advance(150ms);
    EXPECT_EQ(toggle->thumbPosition(), 1);
    EXPECT_EQ(toggle->half(true)->emphasis(), 1);
    EXPECT_EQ(toggle->half(false)->emphasis(), 0);
}

} // namespace textscaleitemtest
