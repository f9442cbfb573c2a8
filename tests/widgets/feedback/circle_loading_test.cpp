/*
 * Checks the timing, angles, size and colours of the circular loader and the linear progress bar
 * by reading their state and single pixels. Time comes from a manual clock, so a test moves it by
 * exact amounts and reads the widget straight after. The loader's steps are logged by one shared
 * helper, and the tests compare that log with the expected shapes and offsets or with the time its
 * spring takes.
 */
#include "app/widgets/feedback/loading.h"
#include "app/widgets/style/feedback_style.h"

#include "platform/ui/look/look.h"
#include "platform/ui/shapes/shape_set.h"

#include "tests/platform/ui/ui_test_support.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Draws only the widget and its children, without a window background, so pixels they leave alone
// stay transparent. The image is filled first because a new QImage holds undefined pixels.
QImage renderOf(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

std::chrono::milliseconds nowOf(const ui::ManualFrameClock &clock)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now());
}

// A loader of 48 px in the scene's window, shown.
CommonCircleLoading *shownLoader(MotionScene &scene)
{
    auto *loader = new CommonCircleLoading(&scene.window);
    loader->setGeometry(0, 0, 48, 48);
    scene.window.show();
    loader->show();
    return loader;
}

// When each step of `loader` ends, by moving the clock a millisecond at a
// time, until `count` steps have ended.
struct StepLog
{
    std::vector<std::chrono::milliseconds> ends;
    // Angles at the first frame of each new step.
    std::vector<double> startAngles;
    std::vector<double> startOffsets;
    std::vector<int> startShapes;
    // Set as soon as one overshooting frame shows full progress and the expected angle; it does
    // not say that every such frame did.
    bool heldDuringOvershoot = false;
    bool overshot = false;
};

StepLog runSteps(MotionScene &scene, CommonCircleLoading &loader, int count)
{
    StepLog log;
    int steps = loader.steps();
    while (int(log.ends.size()) < count) {
        scene.advance(1ms);
        if (loader.morphValue() > 1) {
            log.overshot = true;
            // The quarter turn counts as exactly 90 here, however far the spring overshoots: with
            // an offset of 180 and a steady turn of 0.25 the angle is 90 + 180 + 90 = 360.
            const double expected = 90 + loader.rotationOffset() + 360 * loader.rotationValue();
            if (loader.progress() == 1 && std::abs(loader.angle() - expected) < 1e-9)
                log.heldDuringOvershoot = true;
        }
        if (loader.steps() != steps) {
            steps = loader.steps();
            log.ends.push_back(nowOf(scene.clock));
            log.startAngles.push_back(loader.angle());
            log.startOffsets.push_back(loader.rotationOffset());
            log.startShapes.push_back(loader.shapeIndex());
        }
        // Gives up after 60 s on the clock, so a loader that has stopped leaves a short log for
        // the caller to assert on.
        if (nowOf(scene.clock) > 60s)
            break;
    }
    return log;
}

// The first time the spring counts as settled, to the millisecond.
std::chrono::milliseconds springSettles()
{
    const ui::SpringSimulation spring(CommonCircleLoading::spring(), 0, 1, defaultLoading.springVelocity);
    int ms = 0;
    // isDone takes seconds, hence the division. The loop relies on the spring settling at some
    // point.
    while (!spring.isDone(ms / 1000.0))
        ++ms;
    return std::chrono::milliseconds(ms);
}

TEST(CommonCircleLoading, CyclesSevenShapesAndComesBackToTheFirstAQuarterTurnEarlierInItsStep)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *loader = shownLoader(scene);

    // The first frame: the soft burst, turned by 90°.
    EXPECT_EQ(CommonCircleLoading::shapeSequence()[0], shapes::Form::softBurst);
    EXPECT_EQ(loader->shapeIndex(), 0);
    EXPECT_DOUBLE_EQ(loader->angle(), 90);

    const StepLog log = runSteps(scene, *loader, 7);
    ASSERT_EQ(log.ends.size(), 7u);
    // Index 0 comes last because the first entry is the shape after the first step, not the one
    // shown at the start.
    const std::vector<int> shapes{1, 2, 3, 4, 5, 6, 0};
    EXPECT_EQ(log.startShapes, shapes);
    // Each step adds 90 and wraps at 360. The first frame stands at 90, so the next steps begin at
    // 180, 270 and 0, and the seventh at 90 + 630 = 720, which is 0 again.
    const std::vector<double> offsets{180, 270, 0, 90, 180, 270, 0};
    EXPECT_EQ(log.startOffsets, offsets);
    // Back at the soft burst, the step offset is 0°: seven quarter turns on
    // top of the steady turn, which a new step starts from.
    const double g = loader->rotationValue();
    // The clock has not moved since the last step was logged, so `g` belongs to the same frame as
    // that angle.
    EXPECT_NEAR(log.startAngles.back(), 360 * g, 1e-9);
    // The remainder drops whole turns, and the tolerance of 0.002 is about 9 ms of a turn.
    EXPECT_NEAR(g, double(log.ends.back().count() % 4666) / 4666, 2e-3) << "one turn every 4666 ms";
}

TEST(CommonCircleLoading, AStepLastsAsLongAsItsSpringWhenThatIsLongerThan650Ms)
{
    const auto spring = springSettles();
    // With a spring quicker than the minimum, the bounds below would measure the minimum instead.
    ASSERT_GT(spring, defaultLoading.minimumStep);
    MotionScene scene(ui::FrameTime(1000));
    auto *loader = shownLoader(scene);
    const StepLog log = runSteps(scene, *loader, 3);
    ASSERT_EQ(log.ends.size(), 3u);
    std::chrono::milliseconds start{0};
    for (const auto end : log.ends) {
        // The spring's time starts at the first frame after the step's.
        EXPECT_GE(end - start, spring);
        EXPECT_LE(end - start, spring + 3ms);
        start = end;
    }
    EXPECT_TRUE(log.overshot) << "the spring overshoots";
    EXPECT_TRUE(log.heldDuringOvershoot) << "the shape and the quarter turn hold at the target while it does";
}

TEST(CommonCircleLoading, AStepLastsAtLeast650MsWhenTheSpringIsQuicker)
{
    // While motion is reduced the spring lands at once.
    MotionScene scene(ui::FrameTime(1000));
    // Has to exist before the loader, so that its very first step is already reduced.
    ui::MotionScope reduced(true);
    auto *loader = shownLoader(scene);
    EXPECT_EQ(loader->progress(), 1);
    // 649 ms and then 1 ms pin the edge: the step must not end early and must end at 650. The next
    // one needs another 650 of its own.
    scene.advance(649ms);
    EXPECT_EQ(loader->steps(), 0);
    scene.advance(1ms);
    EXPECT_EQ(loader->steps(), 1);
    EXPECT_EQ(loader->shapeIndex(), 1);
    scene.advance(650ms);
    EXPECT_EQ(loader->steps(), 2);
}

TEST(CommonCircleLoading, MeasuresAtMost48AndItsSlotsShorterSide)
{
    // The side is the smallest of width, height and 48: 400 by 400 gives 48, and 100 by 30 gives
    // 30, centred so that it spans 35 to 65 across.
    const struct
    {
        QSize slot;
        double side;
    } cases[] = {{QSize(24, 24), 24}, {QSize(400, 400), 48}, {QSize(100, 30), 30}, {QSize(12, 12), 12}};
    QWidget host;
    auto *loader = new CommonCircleLoading(&host);
    for (const auto &c : cases) {
        loader->setGeometry(QRect(QPoint(), c.slot));
        const QRectF box = loader->indicatorRect();
        EXPECT_EQ(box.width(), c.side) << c.slot.width() << "×" << c.slot.height();
        EXPECT_EQ(box.height(), c.side);
        EXPECT_EQ(box.center(), QRectF(QPoint(), c.slot).center()) << "centred";
    }
    EXPECT_EQ(loader->sizeHint(), QSize(48, 48));
}

TEST(CommonCircleLoading, DestroyedMidStepOrMidWaitItsLoopEndsQuietly)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *loader = shownLoader(scene);
    scene.advance(100ms);
    ASSERT_GT(loader->morphValue(), 0);
    // Deleted while a morph is running; the 3 s that follow would bring up anything the loop had
    // left behind.
    delete loader;
    scene.advance(3s);
    EXPECT_EQ(scene.frames.tickingCount(), 0);

    ui::MotionScope reduced(true);
    auto *waiting = shownLoader(scene);
    // With motion reduced the loop waits on a delay and not on frames, which is the other place
    // where deletion can interrupt it. The 1 s advanced below is longer than that delay.
    ASSERT_EQ(scene.clock.pendingDelays(), 1) << "waiting out its 650 ms";
    delete waiting;
    scene.advance(1s);
    EXPECT_EQ(scene.frames.tickingCount(), 0);
}

TEST(CommonCircleLoading, HiddenItAsksForNoFrames)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *loader = shownLoader(scene);
    scene.advance(10ms);
    EXPECT_GT(scene.frames.tickingCount(), 0);
    loader->hide();
    EXPECT_EQ(scene.frames.tickingCount(), 0);
    loader->show();
    EXPECT_GT(scene.frames.tickingCount(), 0);
}

TEST(CommonCircleLoading, PaintsPrimaryWithoutAColourAndAGivenColourUnchanged)
{
    QWidget host;
    host.resize(48, 48);
    auto *loader = new CommonCircleLoading(&host);
    loader->setGeometry(0, 0, 48, 48);
    const QColor primary = loader->look().color(&colour::ColorScheme::primary);
    EXPECT_EQ(renderOf(loader).pixelColor(24, 24), primary);
    EXPECT_EQ(renderOf(loader).pixelColor(1, 1).alpha(), 0) << "no background";
    // Unlike the default, this colour is not read from the scheme, so a match shows that it is
    // painted as given.
    const QColor onPrimary(250, 240, 10);
    loader->setContent({.color = onPrimary});
    EXPECT_EQ(renderOf(loader).pixelColor(24, 24), onPrimary);
}

TEST(LinearProgressBar, DeterminateFillsItsShareClamped)
{
    QWidget host;
    auto *bar = new LinearProgressBar(&host, {.value = 0.25, .trackColor = QColor(Qt::gray), .height = 6});
    bar->setGeometry(0, 0, 200, 6);
    const QColor primary = bar->look().color(&colour::ColorScheme::primary);
    // A quarter of 200 px is 50, so pixel 40 lies in the filled part and pixel 60 on the track.
    const QImage image = renderOf(bar);
    EXPECT_EQ(image.pixelColor(40, 3), primary);
    EXPECT_EQ(image.pixelColor(60, 3), QColor(Qt::gray));
    EXPECT_EQ(bar->heightForWidth(200), 6);

    const struct
    {
        double value;
        double filled;
    } cases[] = {{-0.3, 0}, {0, 0}, {0.5, 0.5}, {1, 1}, {1.7, 1}};
    for (const auto &c : cases) {
        bar->setContent({.value = c.value});
        EXPECT_EQ(bar->barSpan(), std::make_pair(0.0, c.filled)) << c.value;
    }
}

TEST(LinearProgressBar, IndeterminateMovesOnlyWhileShownAndFramesRun)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *bar = new LinearProgressBar(&scene.window);
    bar->setGeometry(0, 0, 200, 4);
    scene.window.show();
    EXPECT_TRUE(bar->isRunning());
    scene.advance(400ms);
    const auto moving = bar->barSpan();
    EXPECT_LT(moving.first, moving.second);
    scene.advance(300ms);
    EXPECT_NE(bar->barSpan(), moving);

    bar->hide();
    EXPECT_FALSE(bar->isRunning());
    EXPECT_FALSE(scene.frames.framesWanted());
    const auto still = bar->barSpan();
    // Time passes on the clock while the bar is hidden, and its span must not follow.
    scene.advance(500ms);
    EXPECT_EQ(bar->barSpan(), still);

    bar->show();
    EXPECT_TRUE(bar->isRunning());
    // Giving a value turns the running bar into a determinate one, which stops it although it is
    // still shown.
    bar->setContent({.value = 0.4});
    EXPECT_FALSE(bar->isRunning()) << "a share asks for no frames";
}

TEST(LinearProgressBar, IndeterminateIsAStillBarWhileMotionIsReduced)
{
    MotionScene scene(ui::FrameTime(1000));
    ui::MotionScope reduced(true);
    auto *bar = new LinearProgressBar(&scene.window);
    bar->setGeometry(0, 0, 200, 4);
    scene.window.show();
    EXPECT_FALSE(bar->isRunning());
    // On the 200 px bar this is the stretch from 60 to 140.
    EXPECT_EQ(bar->barSpan(), std::make_pair(0.3, 0.7));
}

} // namespace
