/*
 * Checks how a bottom sheet's extent stops, settles and closes, on a hand-driven clock and without
 * a window. The scene supplies detents as fractions of an 800 px area; a test places the sheet,
 * starts a settle or changes the stops, then runs the clock until it rests. Dismissals are merely
 * counted, so the extent lives on after one and its resting place can still be read.
 */
#include "app/widgets/sheets/snap_sheet.h"

#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/motion/unbounded_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using namespace std::chrono_literals;

// An extent on a manual clock with motion on, in an 800 px area.
struct ExtentScene
{
    explicit ExtentScene(std::vector<double> detents = {0.5625, 0.9}, bool fits = false)
        : extent(std::move(detents), [this] { ++dismissals; }, fits, frames)
    {
        QObject::connect(&extent, &SnapSheetExtent::changed, [this] { ++notifications; });
        extent.resize(800);
    }

    void settle() { clock.settle(); }

    ui::MotionScope motion{false};
    ui::ManualFrameClock clock;
    ui::FrameTicker frames{clock};
    int dismissals = 0;
    int notifications = 0;
    // Declared last: it is built from the ticker and its callbacks write to the counters, so it
    // must be created after them and destroyed before them.
    SnapSheetExtent extent;
};

// Positive velocities and directions make the sheet taller. Detents 0.5625 and 0.9 give stops at
// 450 and 720 px, so 585 is the exact middle and goes down. At 440 the sheet hangs 10 px below its
// lowest stop, and a fall of 700 closes it; from 460 even 5000 does not. At 200 it closes without
// speed, being under 450 / 2 = 225.
TEST(SnapSheetExtent, EdgeCasesOfStopsSettlingAndDismissal)
{
    struct Case
    {
        const char *name;
        std::vector<double> detents;
        double start;
        std::function<void(ExtentScene &)> act;
        double rests;
        int dismissals;
    };
    const auto release = [](double velocity) { return [velocity](ExtentScene &s) { s.extent.settleAt(velocity); }; };
    const Case cases[] = {
        {"nearest stop", {0.5625, 0.9}, 600, release(0), 720, 0},
        {"a tie keeps the lower stop", {0.5625, 0.9}, 585, release(0), 450, 0},
        {"a slow fall with an overhang settles back", {0.5625, 0.9}, 440, release(-100), 450, 0},
        {"a fast fall with an overhang closes", {0.5625, 0.9}, 440, release(-700), 450, 1},
        {"a projection below half the lowest stop closes", {0.5625, 0.9}, 200, release(0), 450, 1},
        {"no overhang, no dismissal by a fling", {0.5625, 0.9}, 460, release(-5000), 450, 0},
        {"a fling at the lowest stop stays", {0.5625, 0.9}, 450, release(-5000), 450, 0},
        {"a fling up goes to the top stop", {0.5625, 0.9}, 450, release(600), 720, 0},
        {"a wheel step down at the lowest stop stays", {0.5625, 0.9}, 450,
         [](ExtentScene &s) { s.extent.settleTowards(-1); }, 450, 0},
        {"a wheel step up goes one stop", {0.3, 0.6, 0.9}, 240, [](ExtentScene &s) { s.extent.settleTowards(1); }, 480,
         0},
        {"a wheel step down from between stops", {0.3, 0.6, 0.9}, 600,
         [](ExtentScene &s) { s.extent.settleTowards(-1); }, 480, 0},
    };
    for (const Case &c : cases) {
        ExtentScene scene(c.detents);
        scene.extent.setPixels(c.start);
        c.act(scene);
        scene.settle();
        EXPECT_NEAR(scene.extent.pixels(), c.rests, 1e-10) << c.name;
        EXPECT_EQ(scene.dismissals, c.dismissals) << c.name;
        EXPECT_FALSE(scene.extent.settling()) << c.name;
    }
}

TEST(SnapSheetExtent, ResistsAboveTheTopStopAndNeverPasses120px)
{
    ExtentScene scene;
    scene.extent.setPixels(720);
    scene.extent.applyDelta(30);
    const double small = scene.extent.pixels() - 720;
    EXPECT_GT(small, 0);
    EXPECT_LT(small, 30);
    scene.extent.applyDelta(600);
    EXPECT_LT(scene.extent.pixels() - 720, 120);
    EXPECT_GT(scene.extent.pixels() - 720, small);
    // Below the top stop a drag moves the sheet by its full length, down past the lowest stop too.
    scene.extent.setPixels(500);
    scene.extent.applyDelta(100);
    EXPECT_DOUBLE_EQ(scene.extent.pixels(), 600);
    scene.extent.applyDelta(-400);
    EXPECT_DOUBLE_EQ(scene.extent.pixels(), 200);
    // 600 - 400 = 200, which is 250 under the lowest stop. The height stays at 450: below that
    // stop the sheet slides down instead of shrinking.
    EXPECT_DOUBLE_EQ(scene.extent.overhang(), 250);
    EXPECT_DOUBLE_EQ(scene.extent.height(), 450);
}

// The stop is 2 px away, so the requested 3000 is cut to omega times the distance: 13.963 * 2 =
// 27.9. Starting closer to a stop lowers the limit in proportion.
TEST(SnapSheetExtent, AShortSettleStartsAtAClampedVelocity)
{
    ExtentScene scene({0.5625});
    scene.extent.setPixels(448);
    scene.extent.settleAt(3000);
    const ui::SpringDescription &spring = SnapSheetExtent::settleSpring();
    const double omega = std::sqrt(spring.stiffness / spring.mass);
    EXPECT_NEAR(omega, 13.963, 1e-3);
    EXPECT_NEAR(scene.extent.settleVelocity(), omega * 2, 1e-9);
    EXPECT_NEAR(scene.extent.settleVelocity(), 27.9, 0.05);
    EXPECT_TRUE(scene.extent.settling());
    scene.settle();
    EXPECT_EQ(scene.extent.pixels(), 450);
    EXPECT_EQ(scene.dismissals, 0);
}

// The arguments of fitContent are the content's height, the room it had and the bottom inset.
// Content shorter than its room cuts the stops to min(450, 300) and min(720, 300). Content that
// fills its room may be taller still, so it sets no cap.
TEST(SnapSheetExtent, FittingContentCapsTheStopsAndTallContentKeepsThemUncapped)
{
    ExtentScene fitting({0.5625, 0.9}, true);
    fitting.extent.fitContent(300, 450, 0);
    EXPECT_EQ(fitting.extent.stops(), (std::vector<double>{300, 300}));
    EXPECT_EQ(fitting.extent.pixels(), 300);
    EXPECT_TRUE(fitting.extent.isOpen());

    ExtentScene tall({0.5625, 0.9}, true);
    tall.extent.fitContent(450, 450, 0);
    EXPECT_EQ(tall.extent.stops(), (std::vector<double>{450, 720}));
    EXPECT_EQ(tall.extent.pixels(), 450);
    EXPECT_FALSE(tall.extent.isOpen());
    // A later measurement that still fills its room keeps the limit open.
    tall.extent.fitContent(720, 720, 0);
    EXPECT_EQ(tall.extent.stops(), (std::vector<double>{450, 720}));

    // A keyboard of 250 px over content of 300 px.
    ExtentScene keyboard({0.5625, 0.9}, true);
    keyboard.extent.fitContent(300, 450, 0);
    // The 200 px measured now just fill what the keyboard left, so the earlier 300 stands and the
    // cap becomes 300 + 250 = 550. The lower stop of 450 fits under it.
    keyboard.extent.fitContent(200, 200, 250);
    EXPECT_EQ(keyboard.extent.stops(), (std::vector<double>{450, 550}));
    EXPECT_EQ(keyboard.extent.pixels(), 450);
}

// Moved stops change pixels() silently, here to 300 and then 280, so a listener to changed does
// not hear of a resize or a measurement. The second setPixels(100) changes nothing and stays
// silent too.
TEST(SnapSheetExtent, OnlySetPixelsNotifies)
{
    ExtentScene scene({0.5625, 0.9}, true);
    scene.notifications = 0;
    scene.extent.fitContent(300, 450, 0);
    scene.extent.resize(600);
    scene.extent.fitContent(280, 337.5, 0);
    EXPECT_EQ(scene.notifications, 0);
    EXPECT_EQ(scene.extent.pixels(), 280);
    scene.extent.setPixels(100);
    scene.extent.setPixels(100);
    EXPECT_EQ(scene.notifications, 1);
}

TEST(SnapSheetExtent, AResizeKeepsTheFractionAndLandsARunningSettle)
{
    ExtentScene resting;
    resting.extent.resize(600);
    EXPECT_DOUBLE_EQ(resting.extent.pixels(), 337.5);

    ExtentScene running;
    running.extent.setPixels(600);
    // 600 is nearer to 720 than to 450, so this heads for the 0.9 stop. The resize lands it there,
    // at 0.9 * 600 = 540, rather than keeping the fraction of a passing position.
    running.extent.settleAt(0);
    running.clock.advance(50ms);
    ASSERT_TRUE(running.extent.isSettling());
    running.extent.resize(600);
    EXPECT_DOUBLE_EQ(running.extent.pixels(), 540);
    EXPECT_FALSE(running.extent.isSettling());
    // One end of the settle, after the frame.
    EXPECT_TRUE(running.extent.settling());
    running.clock.pumpFrame();
    EXPECT_FALSE(running.extent.settling());
    running.settle();
    EXPECT_DOUBLE_EQ(running.extent.pixels(), 540);
}

TEST(SnapSheetExtent, StopsThatMoveUnderARunningSettleReaimIt)
{
    ExtentScene scene({0.5625, 0.9}, true);
    scene.extent.fitContent(700, 720, 0);
    ASSERT_EQ(scene.extent.stops(), (std::vector<double>{450, 700}));
    scene.extent.settleTowards(1);
    scene.clock.advance(50ms);
    ASSERT_TRUE(scene.extent.isSettling());
    scene.extent.fitContent(600, 700, 0);
    scene.settle();
    EXPECT_NEAR(scene.extent.pixels(), 600, 1e-10);
}

TEST(SnapSheetExtent, OpenFollowsPixelsAndSettles)
{
    ExtentScene scene;
    int heard = 0;
    QObject::connect(&scene.extent.open(), &SheetOpen::changed, [&heard] { ++heard; });
    EXPECT_FALSE(scene.extent.open().value());
    scene.extent.settleTowards(1);
    // Heading for the top stop counts as open from the start.
    EXPECT_TRUE(scene.extent.open().value());
    scene.settle();
    EXPECT_TRUE(scene.extent.isAtMax());
    // A lone flip of the value would give one signal; more than two show that the signal also
    // follows the pixels during the settle.
    EXPECT_GT(heard, 2);
}

} // namespace
