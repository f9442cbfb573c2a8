/*
 * Drives the floating scrollbar's hint pill with synthetic mouse events and a test clock, so
 * delays and fades can be checked at chosen milliseconds. PillScene builds the list with its bar
 * and records the fractions handed to the label callback. A drag runs press(), moveBy(),
 * release(), and the three share the pointer position `at`; press() must come first because it
 * puts `at` on the thumb. The tests then read back the pill's label, opacity, rate text and
 * geometry.
 */
#include "app/widgets/scroll/floating_scroll_bar.h"

#include "tests/widgets/scroll/scroll_bar_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What the floating bar hands back; made before the scene shows the list.
struct PillState
{
    // A base listed ahead of BarScene is constructed before it, so the callback that BarScene
    // takes can already write here. As members of PillScene these would be initialised after
    // BarScene, and `floating` would be reset to nullptr.
    FloatingScrollbar *floating = nullptr;
    std::vector<double> fractions;
};

// A 400-row list with a floating bar labelled "Row N" from the fraction.
struct PillScene : PillState, BarScene
{
    explicit PillScene(FloatingScrollbar::Options options = {}, std::function<void(ScrollView *)> beforeShow = {})
        : BarScene(400, nullptr, [this, options, beforeShow](ScrollView *view) {
            // Runs ahead of the bar's construction, so scopes it puts on the parent are already
            // there when the bar is made.
            if (beforeShow)
                beforeShow(view);
            floating = new FloatingScrollbar(
                view, view->controller(),
                [this](double fraction) -> std::optional<QString> {
                    fractions.push_back(fraction);
                    // Fraction 0 gives Row 1 and fraction 1 gives Row 400; 0.5 gives lround(199.5)
                    // + 1, Row 201.
                    return QStringLiteral("Row %1").arg(std::lround(fraction * 399) + 1);
                },
                options);
        })
    {
    }

    [[nodiscard]] ScrollbarHintPill *pill() const { return floating->pill(); }

    void press()
    {
        at = thumbCenter();
        sendMouse(bar(), QEvent::MouseButtonPress, at);
    }
    void moveBy(QPointF delta)
    {
        // Time passes before the move, so successive moves do not fall at the same instant.
        advance(16ms);
        at += delta;
        sendMouse(bar(), QEvent::MouseMove, at);
    }
    void release() { sendMouse(bar(), QEvent::MouseButtonRelease, at); }

    QPointF at;
};

TEST(FloatingScrollbar, ThePillShowsAFrameAfterTheDragBeginsAndGoesAfterItEnds)
{
    PillScene scene;
    EXPECT_EQ(scene.barCount(), 1);
    EXPECT_FALSE(scene.pill()->isVisible());
    EXPECT_TRUE(scene.pill()->testAttribute(Qt::WA_TransparentForMouseEvents));

    scene.press();
    EXPECT_TRUE(scene.floating->hintMounted());
    // Mounted and shown are separate steps: the pill is first laid out at opacity 0, and the next
    // frame starts the fade in.
    EXPECT_FALSE(scene.floating->hintShown());
    EXPECT_TRUE(scene.pill()->isVisible());
    EXPECT_DOUBLE_EQ(scene.pill()->opacity(), 0);
    EXPECT_GT(scene.pill()->height(), 0);
    scene.clock.pumpFrame();
    EXPECT_TRUE(scene.floating->hintShown());
    scene.advance(200ms);
    EXPECT_DOUBLE_EQ(scene.pill()->opacity(), 1);

    scene.moveBy({0, 100});
    // A 600 px track less the 48 px thumb leaves 552 px of travel. 100 / 552 * 399 is about 72.3,
    // which rounds to 72 and gives Row 73.
    EXPECT_EQ(scene.pill()->label(), QStringLiteral("Row %1").arg(std::lround(100.0 / 552 * 399) + 1));
    scene.release();
    EXPECT_EQ(scene.floating->scrubRate(), std::nullopt);
    // The pill is held for 500 ms after the release: at 499 it is still fully opaque, and one
    // millisecond later the fade out begins. It stays mounted until that fade has run.
    scene.advance(499ms);
    EXPECT_TRUE(scene.floating->hintShown());
    EXPECT_DOUBLE_EQ(scene.pill()->opacity(), 1);
    scene.advance(1ms);
    EXPECT_FALSE(scene.floating->hintShown());
    EXPECT_TRUE(scene.floating->hintMounted());
    scene.advance(75ms);
    EXPECT_GT(scene.pill()->opacity(), 0);
    EXPECT_LT(scene.pill()->opacity(), 1);
    scene.advance(120ms);
    EXPECT_FALSE(scene.floating->hintMounted());
    EXPECT_FALSE(scene.pill()->isVisible());
}

TEST(FloatingScrollbar, ANewDragDuringTheFadeShowsThePillAgainAtOnce)
{
    PillScene scene;
    scene.press();
    scene.clock.pumpFrame();
    scene.advance(200ms);
    scene.release();
    // 500 ms of hold plus 75 ms of fade. The ASSERTs make sure the opacity really is in between,
    // as the comparison below would otherwise prove nothing.
    scene.advance(575ms);
    const double fading = scene.pill()->opacity();
    ASSERT_GT(fading, 0);
    ASSERT_LT(fading, 1);
    scene.press();
    EXPECT_TRUE(scene.floating->hintShown());
    scene.advance(40ms);
    // The fade turns round from the opacity it had reached; a restart from 0 could still be below
    // it after 40 ms.
    EXPECT_GT(scene.pill()->opacity(), fading);
    // The old hide was dropped with the new drag.
    scene.advance(1000ms);
    EXPECT_TRUE(scene.floating->hintMounted());
    EXPECT_DOUBLE_EQ(scene.pill()->opacity(), 1);
}

TEST(FloatingScrollbar, NoLabelOnceTheContentFits)
{
    PillScene scene;
    scene.press();
    ASSERT_TRUE(scene.pill()->label());
    scene.view->setWidget(new TestRows(nullptr, 3));
    // The scene's callback has an answer for any fraction, so the missing label comes from the bar
    // noticing that there is nothing to scroll.
    EXPECT_EQ(scene.pill()->label(), std::nullopt);
    EXPECT_EQ(scene.pill()->sizeHint(), QSize(0, 0));
}

TEST(FloatingScrollbar, ThePillFollowsTheThumbClampedAboveTheBottomInset)
{
    PillScene scene({}, [](ScrollView *view) { new ui::BottomInsetScope(view->parentWidget(), 80); });
    scene.press();
    const QRect first = scene.pill()->geometry();
    EXPECT_GE(first.top(), 0);
    EXPECT_NEAR(first.center().y(), scene.bar()->thumb().center(), 1);
    // QRect::right() is left + width - 1, so 1 is added to get the real edge, here 20 px in from
    // the 400 px width.
    EXPECT_EQ(first.right() + 1, 400 - 20);
    // 600 px is more than the 552 px of thumb travel, so the list stops at its end and the last
    // fraction is exactly 1.
    scene.moveBy({0, 600});
    const QRect last = scene.pill()->geometry();
    EXPECT_DOUBLE_EQ(scene.position().pixels(), scene.position().metrics().maxScrollExtent);
    // The thumb's centre is now at 600 - 24 = 576, too low for the pill. Its bottom edge stops at
    // 512 instead: the height less the 80 px inset and an 8 px gap.
    EXPECT_NEAR(last.bottom() + 1, 600 - 80 - 8, 1);
    EXPECT_EQ(scene.fractions.back(), 1);
}

TEST(FloatingScrollbar, AReversedListPlacesThePillByTheReversedFractionAndLabelsTheOffsetOne)
{
    PillScene scene({.reversed = true});
    scene.press();
    // At offset 0 a reversed list has its 48 px thumb at the bottom of the track, so the centre is
    // 24 px above the end. The label fraction follows the offset and is still 0.
    EXPECT_DOUBLE_EQ(scene.floating->hintCenter(), 600 - 24);
    EXPECT_NEAR(scene.pill()->geometry().center().y(), 600 - 24, 1);
    EXPECT_EQ(scene.fractions.back(), 0);
    // Up the track scrolls a reversed list forward.
    scene.moveBy({0, -276});
    // 276 px is half of the 552 px travel; the tolerance allows for floating-point rounding.
    EXPECT_NEAR(scene.fractions.back(), 0.5, 1e-9);
}

TEST(FloatingScrollbar, TheRateShowsInThePillOnTouchPlatforms)
{
    const struct
    {
        TargetPlatform platform;
        QString fine;
        double right;
    } cases[] = {
        {TargetPlatform::android, QStringLiteral("\u00D71/4"), 40},
        {TargetPlatform::macOS, QString(), 20},
    };
    for (const auto &c : cases) {
        TargetPlatformScope platform(c.platform);
        // Declared after the platform scope, so the scene is both built and destroyed while that
        // platform is in force.
        PillScene scene;
        EXPECT_DOUBLE_EQ(scene.floating->rightInset(), c.right);
        scene.press();
        scene.moveBy({-100, 40});
        EXPECT_EQ(scene.pill()->rateText(), c.fine);
        const int fineWidth = scene.pill()->width();
        // Coming back 80 px leaves the pointer 20 px across, inside the 48 px full-rate band, so
        // the rate text goes and the pill narrows.
        scene.moveBy({80, 0});
        EXPECT_EQ(scene.pill()->rateText(), QString());
        if (!c.fine.isEmpty()) {
            EXPECT_LT(scene.pill()->width(), fineWidth);
        }
    }
}

} // namespace
