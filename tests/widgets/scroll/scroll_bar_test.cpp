/*
 * Checks the common scroll bar's look, timing, geometry and dragging, and the rules that decide
 * which scrollable gets a bar. BarScene supplies a list in a 400 × 600 view with a controlled
 * clock, and its callback can add scopes or a bar of the test's own before the list is shown.
 * Mouse events go straight to the bar, while the results are read from the bar and from the scroll
 * position they share. Animations advance when a test advances the clock, so the order of jumps,
 * events and waits matters.
 */
#include "app/widgets/scroll/scroll_bar.h"
#include "app/widgets/scroll/scroll_behavior.h"

#include "tests/widgets/scroll/scroll_bar_test_support.h"

#include <gtest/gtest.h>

#include <QScrollArea>

#include <optional>
#include <vector>

namespace {

// Over the thumb, with the pointer only passing by.
void hover(CommonScrollBar *bar, QPointF at)
{
    sendMouse(bar, QEvent::MouseMove, at, false);
}

void leave(CommonScrollBar *bar)
{
    // sendEvent() delivers before it returns, so the event can live on the stack and the hover
    // state may be checked right after the call.
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(bar, &event);
}

TEST(CommonScrollBar, ThumbAlphaAndThicknessFollowTheSchemeAndTheEmphasis)
{
    const struct
    {
        bool dark;
        bool hovered;
        double alpha;
        double thickness;
    } cases[] = {
        {false, false, 0.25, 6},
        {false, true, 0.5, 10},
        {true, false, 0.35, 6},
        {true, true, 0.65, 10},
    };
    for (const auto &c : cases) {
        BarScene scene(400, nullptr, [&](ScrollView *view) {
            if (c.dark)
                useDarkLook(view->parentWidget());
        });
        // A thumb that has not been scrolled is transparent. The jump brings it in, and the 300 ms
        // below cover both that fade and the 120 ms emphasis.
        scene.position().jumpTo(2000);
        if (c.hovered)
            hover(scene.bar(), scene.thumbCenter());
        scene.advance(300ms);
        const CommonScrollBar *bar = scene.bar();
        EXPECT_DOUBLE_EQ(bar->fadeOpacity(), 1) << c.dark << c.hovered;
        // QColor stores alpha in 16 bits, so 0.35 does not come back exactly.
        EXPECT_NEAR(bar->thumbColor().alphaF(), c.alpha, 1e-3) << c.dark << c.hovered;
        EXPECT_DOUBLE_EQ(bar->thickness(), c.thickness) << c.dark << c.hovered;
        const QColor onSurface = bar->look().color(&colour::ColorScheme::onSurface);
        // rgb() leaves the alpha out, so this compares the hue alone; the fade and the emphasis
        // show in the alpha.
        EXPECT_EQ(bar->thumbColor().rgb(), onSurface.rgb());
    }
}

TEST(CommonScrollBar, HoverRunsTheEmphasisUpOver120msAndLeavingRunsItBack)
{
    BarScene scene;
    CommonScrollBar *bar = scene.bar();
    hover(bar, scene.thumbCenter());
    EXPECT_TRUE(bar->isHovered());
    // Half of the 120 ms run, so emphasis and thickness must lie strictly between their ends; the
    // next 120 ms carry it well past the finish.
    scene.advance(60ms);
    EXPECT_GT(bar->emphasis(), 0);
    EXPECT_LT(bar->emphasis(), 1);
    EXPECT_GT(bar->thickness(), 6);
    EXPECT_LT(bar->thickness(), 10);
    scene.advance(120ms);
    EXPECT_DOUBLE_EQ(bar->emphasis(), 1);
    // The geometry stays: the emphasis repaints the strip and lays out nothing.
    const QRect strip = bar->geometry();
    leave(bar);
    EXPECT_FALSE(bar->isHovered());
    scene.advance(60ms);
    EXPECT_GT(bar->emphasis(), 0);
    scene.advance(120ms);
    EXPECT_DOUBLE_EQ(bar->emphasis(), 0);
    EXPECT_EQ(bar->geometry(), strip);
    EXPECT_EQ(strip, QRect(400 - defaultScrollBar.stripWidth(), 0, defaultScrollBar.stripWidth(), 600));
}

TEST(CommonScrollBar, TheThumbFades1200msAfterTheLastScrollOver250ms)
{
    BarScene scene;
    CommonScrollBar *bar = scene.bar();
    EXPECT_DOUBLE_EQ(bar->fadeOpacity(), 0);
    scene.position().jumpTo(100);
    scene.advance(600ms);
    EXPECT_DOUBLE_EQ(bar->fadeOpacity(), 1);
    // A new scroll restarts the wait.
    scene.position().jumpTo(200);
    // Counted from the second jump. Had the wait kept running from the first one, the fade would
    // have begun after 600 ms of this stretch.
    scene.advance(1199ms);
    EXPECT_DOUBLE_EQ(bar->fadeOpacity(), 1);
    // Now 1329 ms after the jump, 129 ms into the 250 ms fade. The 160 ms that follow pass its end
    // at 1450 ms.
    scene.advance(130ms);
    EXPECT_GT(bar->fadeOpacity(), 0);
    EXPECT_LT(bar->fadeOpacity(), 1);
    scene.advance(160ms);
    EXPECT_DOUBLE_EQ(bar->fadeOpacity(), 0);
    EXPECT_EQ(bar->thumbColor().alpha(), 0);
}

TEST(CommonScrollBar, ThumbAlwaysShownNeverFades)
{
    BarScene scene(400, nullptr, [](ScrollView *view) {
        new CommonScrollBar(view, view->controller(), {.thumbAlwaysShown = true});
    });
    scene.position().jumpTo(100);
    // Far beyond the 1450 ms after which an ordinary thumb is gone.
    scene.advance(3000ms);
    EXPECT_DOUBLE_EQ(scene.bar()->fadeOpacity(), 1);
}

TEST(CommonScrollBar, ThumbGeometry)
{
    const struct
    {
        const char *name;
        // The rows give the current offset first, then the smallest and the largest one.
        ui::ScrollMetrics metrics;
        double insetStart, insetEnd;
        bool reversed;
        // For half the content, length is 600 * 600 / 1200 = 300 and offset is 300 / 600 * (600 -
        // 300) = 150. The long list would give about 16 px, so the 48 px minimum applies. With 8
        // px insets the track is 584 px and the end offset is 8 + 584 - 48 = 544. Overscrolled by
        // 300, half the viewport shows content, so the length halves to 150.
        double length, offset;
    } cases[] = {
        {"long list at its start: the minimum length", {0, 0, 21800}, 0, 0, false, 48, 0},
        {"long list at its end", {21800, 0, 21800}, 0, 0, false, 48, 552},
        {"half the content in view", {300, 0, 600}, 0, 0, false, 300, 150},
        {"insets shorten the track", {0, 0, 21800}, 8, 8, false, 48, 8},
        {"insets at the end", {21800, 0, 21800}, 8, 8, false, 48, 544},
        {"reversed at its start sits at the bottom", {0, 0, 21800}, 0, 0, true, 48, 552},
        {"overscroll shrinks the thumb", {-300, 0, 600}, 0, 0, false, 150, 0},
        {"nothing to scroll", {0, 0, 0}, 0, 0, false, 600, 0},
    };
    for (const auto &c : cases) {
        const ThumbGeometry geometry = ThumbGeometry::of(c.metrics, 600, c.insetStart, c.insetEnd, c.reversed);
        EXPECT_DOUBLE_EQ(geometry.length, c.length) << c.name;
        EXPECT_DOUBLE_EQ(geometry.offset, c.offset) << c.name;
    }
}

TEST(ScrollBehavior, OneBarPerVerticalScrollable)
{
    struct Case
    {
        const char *name;
        ScrollBehaviorPtr behavior;
        // nullopt keeps the platform the tests run on, which ScrubRates checks is not a touch one.
        std::optional<TargetPlatform> platform;
        bool ownBar;
        int bars;
    };
    const Case cases[] = {
        {"app-wide", nullptr, std::nullopt, false, 1},
        {"app-wide on a touch platform", nullptr, TargetPlatform::iOS, false, 0},
        {"shown", std::make_shared<ShowBarScrollBehavior>(), std::nullopt, false, 1},
        {"shown on a touch platform", std::make_shared<ShowBarScrollBehavior>(), TargetPlatform::android, false, 1},
        {"hidden", std::make_shared<HiddenBarScrollBehavior>(), std::nullopt, false, 0},
        {"own bar under the app-wide one", nullptr, std::nullopt, true, 1},
        {"own bar under the hidden one", std::make_shared<HiddenBarScrollBehavior>(), std::nullopt, true, 1},
    };
    for (const Case &c : cases) {
        std::optional<TargetPlatformScope> platform;
        if (c.platform)
            platform.emplace(*c.platform);
        // Stays null unless the case places its own bar; then the surviving bar must be that very
        // one, not a second bar from the behaviour.
        CommonScrollBar *own = nullptr;
        BarScene scene(400, c.behavior, [&](ScrollView *view) {
            if (c.ownBar)
                own = new CommonScrollBar(view, view->controller(), {.thumbAlwaysShown = true});
        });
        EXPECT_EQ(scene.barCount(), c.bars) << c.name;
        if (own) {
            EXPECT_EQ(scene.bar(), own) << c.name;
        }
    }
}

TEST(ScrollBehavior, AnOwnBarPlacedLaterTakesThePlaceOfTheBehavioursBar)
{
    BarScene scene;
    ASSERT_EQ(scene.barCount(), 1);
    // The list is already shown with its bar. The count is checked with no event processing in
    // between, so the swap has to happen within the constructor.
    auto *own = new CommonScrollBar(scene.view, scene.view->controller(), {.thumbAlwaysShown = true});
    EXPECT_EQ(scene.barCount(), 1);
    EXPECT_EQ(scene.bar(), own);
}

TEST(ScrollBehavior, HorizontalScrollablesNeverGetABar)
{
    MotionScene scene;
    new ScrollBehaviorScope(&scene.window, std::make_shared<ShowBarScrollBehavior>());
    auto *area = new QScrollArea(&scene.window);
    scene.window.show();
    // Even the behaviour that shows a bar on touch platforms gives none here: the axis decides
    // first.
    EXPECT_EQ(applyScrollBehavior(area, nullptr, Qt::Horizontal), nullptr);
    EXPECT_EQ(CommonScrollBar::of(area), nullptr);
}

TEST(ScrollBehavior, ThePopupPaddingInsetsTheTrack)
{
    BarScene scene(400, std::make_shared<ShowBarScrollBehavior>(QMarginsF(0, 8, 0, 8)));
    CommonScrollBar *bar = scene.bar();
    EXPECT_EQ(bar->trackInsets(), QMarginsF(0, 8, 0, 8));
    EXPECT_DOUBLE_EQ(bar->thumb().offset, 8);
    scene.position().jumpTo(scene.position().metrics().maxScrollExtent);
    // At the end of the list the thumb's lower edge stops at 592, 8 px short of the track's 600,
    // so the padding counts at both ends.
    EXPECT_DOUBLE_EQ(bar->thumb().offset + bar->thumb().length, 600 - 8);
}

TEST(ScrollBehavior, ANewBehaviourReachesTheBarItGave)
{
    MotionScene motion;
    auto *scope = new ScrollBehaviorScope(&motion.window, std::make_shared<ShowBarScrollBehavior>());
    auto *view = new ScrollView(&motion.window);
    view->setGeometry(0, 0, 400, 300);
    view->setWidget(new TestRows(nullptr, 40));
    motion.window.show();
    CommonScrollBar *bar = CommonScrollBar::of(view);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // The same `bar` pointer is used after both changes: a new behaviour must update or hide the
    // existing bar, since deleting it would leave callers with a dangling pointer.
    scope->setValue(std::make_shared<ShowBarScrollBehavior>(QMarginsF(0, 8, 0, 8)));
    EXPECT_EQ(bar->trackInsets(), QMarginsF(0, 8, 0, 8));
    scope->setValue(std::make_shared<HiddenBarScrollBehavior>());
    EXPECT_FALSE(bar->isVisible());
}

TEST(ScrollBehavior, AFloatingAppBarClearsTheTopOfTheTrack)
{
    BarScene scene(400, nullptr, [](ScrollView *view) {
        new ui::FloatingBarScope(view->parentWidget(), 64);
        new ui::SafeAreaScope(view->parentWidget(), QMarginsF(0, 24, 0, 0));
    });
    // The 64 px app bar less the 24 px safe area leaves 40 px to clear.
    EXPECT_EQ(scene.bar()->trackInsets(), QMarginsF(0, 40, 0, 0));
}

TEST(ZeroDividerExtentEstimation, RowsAreEstimatedAt100AndDividersAtNothing)
{
    // Even indices are rows and odd ones the dividers between them. Without an index the estimate
    // is 0.
    const std::vector<double> expected{100, 0, 100, 0, 100};
    for (int index = 0; index < 5; ++index)
        EXPECT_DOUBLE_EQ(zeroDividerExtentEstimation(index, 400), expected[std::size_t(index)]) << index;
    EXPECT_DOUBLE_EQ(zeroDividerExtentEstimation(std::nullopt, 400), 0);
}

// A thumb drag on a 400-row list: pressed at the thumb, moved by `moves`
// (sideways offset from the press, downward step), 8 ms apart.
struct Scrub
{
    // Gets the rate on the press, then again when it changes, and nullopt once the drag ends.
    std::vector<std::optional<double>> reported;
    // Read before the release, so a fling cannot alter it.
    double pixelsAfterMoves = 0;
    bool flingsAfterRelease = false;
};

Scrub scrub(const std::vector<QPointF> &moves)
{
    // Declared ahead of the scene, so it outlives the bar whose callback writes into it by
    // reference.
    Scrub result;
    BarScene scene(400, nullptr, [&](ScrollView *view) {
        new CommonScrollBar(view, view->controller(),
                            {.onScrub = [&](std::optional<double> rate) { result.reported.push_back(rate); }});
    });
    CommonScrollBar *bar = scene.bar();
    QPointF at = scene.thumbCenter();
    const QPointF origin = at;
    sendMouse(bar, QEvent::MouseButtonPress, at);
    EXPECT_TRUE(scene.position().scrubbing());
    for (const QPointF &move : moves) {
        scene.advance(8ms);
        // x is measured from the press while y adds up, so three moves of {-100, 20} stay 100 px
        // across and end 60 px down.
        at = QPointF(origin.x() + move.x(), at.y() + move.y());
        sendMouse(bar, QEvent::MouseMove, at);
    }
    result.pixelsAfterMoves = scene.position().pixels();
    sendMouse(bar, QEvent::MouseButtonRelease, at);
    EXPECT_FALSE(scene.position().scrubbing());
    result.flingsAfterRelease = scene.position().isScrolling();
    return result;
}

TEST(CommonScrollBar, ScrubbingSidewaysSlowsTheThumbOnTouchPlatforms)
{
    // 21800 px of scrolling over 552 px of thumb travel.
    const double perPixel = 21800.0 / 552.0;
    {
        TargetPlatformScope touch(TargetPlatform::android);
        // 100 px across: a quarter of the 40 px down; back within 48 px: full rate.
        const Scrub fine = scrub({{-100, 40}, {-20, 0}});
        // The first move already counts at the rate of the place it reaches: 40 / 4 = 10 thumb
        // pixels, about 395 px of list. Coming back sideways adds nothing, as its step down is 0.
        EXPECT_NEAR(fine.pixelsAfterMoves, 10 * perPixel, 1e-6);
        EXPECT_EQ(fine.reported, (std::vector<std::optional<double>>{1.0, 0.25, 1.0, std::nullopt}));

        // A fast fine scrub released at a quarter does not fling.
        const Scrub unflung = scrub({{-100, 20}, {-100, 20}, {-100, 20}});
        // 60 px down at a quarter is 15 thumb pixels.
        EXPECT_NEAR(unflung.pixelsAfterMoves, 15 * perPixel, 1e-6);
        EXPECT_FALSE(unflung.flingsAfterRelease);
        EXPECT_EQ(unflung.reported.back(), std::nullopt);

        const Scrub eighth = scrub({{-150, 80}});
        EXPECT_NEAR(eighth.pixelsAfterMoves, 10 * perPixel, 1e-6);
        // Entry 0 is the full rate reported on the press. The move lands 150 px across, where 80 /
        // 8 gives 10 thumb pixels.
        EXPECT_EQ(eighth.reported[1], 0.125);
    }
    // On the desktop the rate stays 1 however far across, and the release flings.
    const Scrub desktop = scrub({{-100, 20}, {-100, 20}, {-100, 20}});
    EXPECT_NEAR(desktop.pixelsAfterMoves, 60 * perPixel, 1e-6);
    EXPECT_EQ(desktop.reported, (std::vector<std::optional<double>>{1.0, std::nullopt}));
    EXPECT_TRUE(desktop.flingsAfterRelease);
}

TEST(CommonScrollBar, ScrubRates)
{
    const struct
    {
        double across;
        // The rate halves at 48, 96 and 144 px, with the limit itself belonging to the slower
        // band: 47 is still 1 and 48 is already 0.5. Beyond 144 px it stays at an eighth.
        double rate;
    } cases[] = {{0, 1}, {47, 1}, {48, 0.5}, {95, 0.5}, {96, 0.25}, {143, 0.25}, {144, 0.125}, {1000, 0.125}};
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(scrubRateFor(c.across, TargetPlatform::iOS), c.rate) << c.across;
        EXPECT_DOUBLE_EQ(scrubRateFor(c.across, TargetPlatform::macOS), 1) << c.across;
    }
    EXPECT_FALSE(isTouchPlatform(TargetPlatform::linux));
    // The desktop expectations in this file rest on this: a test that sets no platform scope must
    // not run as a touch platform.
    EXPECT_FALSE(isTouchPlatform(targetPlatform()));
}

TEST(CommonScrollBar, ATrackTapPagesTowardsThePointer)
{
    BarScene scene;
    CommonScrollBar *bar = scene.bar();
    sendMouse(bar, QEvent::MouseButtonPress, QPointF(7, 400));
    sendMouse(bar, QEvent::MouseButtonRelease, QPointF(7, 400));
    // The press at 400 is below the thumb, which covers 0 to 48, so the list moves down by one 600
    // px viewport without starting a scrub.
    EXPECT_DOUBLE_EQ(scene.position().pixels(), 600);
    EXPECT_FALSE(scene.position().scrubbing());
    // At offset 600 the thumb starts near 600 / 21800 * 552 = 15 px, so y = 2 is on the track
    // above it and pages back.
    sendMouse(bar, QEvent::MouseButtonPress, QPointF(7, 2));
    sendMouse(bar, QEvent::MouseButtonRelease, QPointF(7, 2));
    EXPECT_DOUBLE_EQ(scene.position().pixels(), 0);
    // A wheel over the strip scrolls the list below it.
    sendWheel(bar, -120);
    EXPECT_GT(scene.position().pixels(), 0);
}

TEST(CommonScrollBar, InASnapSheetItHidesUntilTheSheetIsOpenAndNeverDuringItsDrag)
{
    SheetScene scene;
    SnapSheetRoute *route = scene.pushList(80);
    SnapSheetExtent &extent = route->sheet()->extent();
    CommonScrollBar *bar = CommonScrollBar::of(scene.list);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->sheetHides());
    EXPECT_DOUBLE_EQ(bar->presence(), 0);
    // An invisible bar must also let the mouse through, or it would take presses meant for the
    // list while the sheet is not open.
    EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents));

    extent.settleTowards(1);
    scene.settle();
    EXPECT_DOUBLE_EQ(bar->presence(), 1);
    EXPECT_FALSE(bar->testAttribute(Qt::WA_TransparentForMouseEvents));
    const double open = extent.pixels();

    // Down, then up past the list's start: the list moves, the sheet never.
    ui::ScrubbableScrollPosition &position = *scene.list->position();
    QPointF at(defaultScrollBar.stripWidth() / 2.0, bar->thumb().center());
    sendMouse(bar, QEvent::MouseButtonPress, at);
    // 80 px down and then 160 px up: the thumb would end 80 px above its start. The surplus has to
    // be dropped at offset 0, where a normal drag could begin to pull the sheet down.
    for (double dy : {40.0, 40.0, -40.0, -40.0, -40.0, -40.0}) {
        scene.advance(16ms);
        at.ry() += dy;
        sendMouse(bar, QEvent::MouseMove, at);
        EXPECT_DOUBLE_EQ(extent.pixels(), open);
    }
    EXPECT_DOUBLE_EQ(position.pixels(), 0);

    // The sheet leaves its top stop while the thumb is held: the bar stays.
    extent.settleTowards(-1);
    scene.advance(600ms);
    EXPECT_FALSE(extent.open().value());
    // Presence is kept for as long as the thumb is held, even though the sheet is no longer open.
    // Hiding starts with the release: partly gone at 125 ms, fully gone by 275 ms.
    EXPECT_DOUBLE_EQ(bar->presence(), 1);
    sendMouse(bar, QEvent::MouseButtonRelease, at);
    scene.advance(125ms);
    EXPECT_GT(bar->presence(), 0);
    EXPECT_LT(bar->presence(), 1);
    scene.advance(150ms);
    EXPECT_DOUBLE_EQ(bar->presence(), 0);
}

} // namespace
