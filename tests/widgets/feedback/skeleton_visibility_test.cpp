/*
 * Drives SkeletonText and AnimatedVisibility on a hand-moved clock and checks what they show at
 * chosen moments. SkeletonScene steps a wall clock together with the frame clock, so a pulse's
 * phase can be predicted and then read back both from the widget and from its painted pixels.
 * BarScene puts an 80-pixel button inside a collapsible bar in a row layout, so that width,
 * clicks, focus and accessibility can be checked in the middle of a run. Its advance also delivers
 * posted events, because widths read before the layout has run would be stale.
 */
#include "app/widgets/boxes/animated_visibility.h"
#include "app/widgets/style/kit_curves.h"
#include "app/widgets/feedback/skeleton_text.h"
#include "app/widgets/clock/wall_clock.h"

#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/screen_scene.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A window on a manual clock with a look, and a wall clock that moves with
// the frame clock.
struct SkeletonScene
{
    // The look is attached to the window before make() adds a skeleton, so sizeHint() already
    // measures with textScale.
    explicit SkeletonScene(double textScale = 1)
    {
        new ui::LookScope(&motion.window, std::make_shared<const ui::Look>(
                                              ScreenScene::themeOf(ScreenScene::kSeed, colour::Brightness::light),
                                              textScale));
        motion.window.resize(200, 100);
        motion.window.show();
    }

    // The wall clock moves first, so that frames run by the motion clock read the new time. The
    // other way round, a pulse would be computed from the time before the step.
    void advance(std::chrono::milliseconds by)
    {
        wallMs += by.count();
        motion.advance(by);
    }

    // No layout manages the skeleton, so it gets its size by hand, and a child added to a window
    // that is already visible stays hidden until show().
    SkeletonText *make()
    {
        auto *skeleton = new SkeletonText({.width = 60}, &motion.window);
        skeleton->resize(skeleton->sizeHint());
        skeleton->show();
        return skeleton;
    }

    MotionScene motion{ui::FrameTime(1000)};
    // A multiple of the 1600 ms cycle.
    qint64 wallMs = 1600LL * 1000000000LL;
    // The lambda reads wallMs at each call and holds this, so a scene must not be copied or moved.
    // Declared last, the scope ends before wallMs does.
    WallClockScope wallClock{[this] { return wallMs; }};
};

// Starts from a transparent image and leaves out the window background, so the alpha at the centre
// comes from the skeleton's own painting alone.
int paintedAlpha(SkeletonText *skeleton)
{
    QImage image(skeleton->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    skeleton->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(skeleton->width() / 2, skeleton->height() / 2).alpha();
}

TEST(SkeletonText, SkeletonsMadeApartPulseInStepWithTheWallClock)
{
    SkeletonScene scene;
    SkeletonText *first = scene.make();
    scene.advance(400ms);
    // Made 400 ms after the first. A phase counted from each widget's creation would differ here,
    // while one taken from the wall clock agrees.
    SkeletonText *second = scene.make();
    scene.advance(16ms);
    EXPECT_TRUE(first->isPulsing());
    EXPECT_DOUBLE_EQ(first->phase(), second->phase());
    EXPECT_EQ(paintedAlpha(first), paintedAlpha(second));

    // Full at whole cycles of the wall clock, half 800 ms after.
    scene.advance(1600ms - 416ms);
    // 400 + 16 + 1184 ms make 1600 ms since the start, one whole cycle, so the opacity is back at
    // 1.
    EXPECT_DOUBLE_EQ(first->opacity(), 1);
    const int full = paintedAlpha(first);
    scene.advance(800ms);
    EXPECT_DOUBLE_EQ(first->opacity(), 0.5);
    EXPECT_DOUBLE_EQ(second->opacity(), 0.5);
    // Alpha is stored in 8 bits, so halving it can round either way; the tolerance of 2 absorbs
    // that.
    EXPECT_NEAR(paintedAlpha(first), full / 2, 2);
}

TEST(SkeletonText, TheBarIsTheScaledFontSizeCentredInOneLine)
{
    SkeletonScene scene(1.5);
    SkeletonText *skeleton = scene.make();
    // 20 at a text scale of 1.5 gives a bar 30 high, while the width of 60 is not scaled. The new
    // content changes the size hint, hence the second resize.
    skeleton->setContent({.width = 60, .style = ui::TextStyle{.fontSize = 20}});
    skeleton->resize(skeleton->sizeHint());
    const QRectF bar = skeleton->barRect();
    EXPECT_DOUBLE_EQ(bar.height(), 30);
    EXPECT_EQ(bar.width(), 60);
    EXPECT_GT(skeleton->height(), 30) << "one line of text is taller than its font size";
    EXPECT_NEAR(bar.center().y(), skeleton->height() / 2.0, 1e-9);
}

TEST(SkeletonText, WithMotionReducedTheBarIsStaticAndOpaque)
{
    SkeletonScene scene;
    ui::MotionScope reduced(true);
    // Half a cycle in, a pulsing bar would stand at opacity 0.5, so the 1 expected below cannot
    // come from a lucky phase.
    scene.wallMs += 800;
    SkeletonText *skeleton = scene.make();
    scene.advance(100ms);
    EXPECT_FALSE(skeleton->isPulsing());
    EXPECT_EQ(skeleton->opacity(), 1);
}

TEST(SkeletonText, IsHiddenFromAccessibility)
{
    SkeletonScene scene;
    SkeletonText *skeleton = scene.make();
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(skeleton);
    ASSERT_NE(access, nullptr);
    EXPECT_TRUE(access->state().invisible);
}

// A sidebar of 80 × 200 beside the content, in a row.
struct BarScene
{
    // Without margins or spacing the bar's width is exactly what the row reserves, and the
    // stretched empty widget takes up whatever the bar gives back.
    BarScene(bool visible = true)
    {
        auto *row = new QHBoxLayout(&motion.window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        bar = new AnimatedVisibility(VisibilityMotion::sidebar, visible);
        button = new QPushButton(QStringLiteral("Dashboard"));
        button->setFixedSize(80, 200);
        QObject::connect(button, &QPushButton::clicked, button, [this] { ++clicks; });
        bar->setChild(button);
        row->addWidget(bar);
        row->addWidget(new QWidget, 1);
        motion.window.resize(400, 200);
        motion.window.show();
        runPosted();
    }

    // Frames change the bar's size, but the row places its widgets on a posted layout request, so
    // that has to be delivered before a test reads geometry.
    void advance(std::chrono::milliseconds by)
    {
        motion.advance(by);
        runPosted();
    }

    MotionScene motion{ui::FrameTime(1000)};
    AnimatedVisibility *bar;
    QPushButton *button;
    int clicks = 0;
};

TEST(AnimatedVisibility, HidingTheSidebarSlidesItAwayTakingNoClicksAndThenNoSpace)
{
    BarScene scene;
    ASSERT_EQ(scene.bar->width(), 80);
    QTest::mouseClick(scene.motion.window.windowHandle(), Qt::LeftButton, {}, QPoint(40, 100));
    ASSERT_EQ(scene.clicks, 1);

    scene.bar->setVisibility(false);
    // This first frame starts the run's time. The next 150 ms are half of the 300 ms run, and 150
    // more complete it.
    scene.advance(1ms);
    scene.advance(150ms);
    const double v = scene.bar->value();
    EXPECT_GT(v, 0);
    EXPECT_LT(v, 1);
    // With v at 0.75, for example, the row should reserve 60 of the 80 pixels; a width is whole
    // pixels, hence the tolerance of 1.
    EXPECT_NEAR(scene.bar->width(), v * 80, 1) << "the reserved width shrinks";
    QTest::mouseClick(scene.motion.window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 100));
    // The point still lies within the shrinking bar, so finding no child there shows that the bar
    // lets the pointer through, not that it has already gone.
    EXPECT_EQ(scene.motion.window.childAt(5, 100), nullptr);
    EXPECT_EQ(scene.clicks, 1) << "no clicks on the way out";
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(scene.bar);
    EXPECT_TRUE(access->state().invisible);
    EXPECT_EQ(scene.button->focusPolicy(), Qt::NoFocus);

    scene.advance(150ms);
    EXPECT_FALSE(scene.bar->includesChild());
    EXPECT_EQ(scene.bar->width(), 0);

    scene.bar->setVisibility(true);
    scene.advance(301ms);
    EXPECT_EQ(scene.bar->width(), 80);
    EXPECT_TRUE(scene.button->isVisible());
    EXPECT_NE(scene.button->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(access->state().invisible);
}

TEST(AnimatedVisibility, TheExitFollowsTheFlippedAccelerateCurve)
{
    BarScene scene;
    scene.bar->setVisibility(false);
    // The run is timed from this frame, so the 90 ms that follow are 90 / 300 = 0.3 of it.
    scene.advance(1ms);
    scene.advance(90ms);
    // s = 0.3 of the way: 1 - standard-accelerate(0.3), slow at first.
    EXPECT_NEAR(scene.bar->value(), 1 - kitcurves::standardAccelerate()(0.3), 1e-9);
    scene.bar->setVisibility(true);
    scene.advance(1ms);
    // Turned round, the run keeps the curve it began on until it rests.
    const double back = scene.bar->value();
    // Only the direction is checked: the value climbs again from where the exit was turned round.
    scene.advance(30ms);
    EXPECT_GT(scene.bar->value(), back);
}

TEST(AnimatedVisibility, HidingABarThatIsAlreadyAtRestHiddenRemovesItAtOnce)
{
    BarScene scene(false);
    EXPECT_FALSE(scene.bar->includesChild());
    EXPECT_EQ(scene.bar->width(), 0);
    // No frame runs between the two calls, so the value is still 0 when the bar is hidden again
    // and there is no exit to play.
    scene.bar->setVisibility(true);
    scene.bar->setVisibility(false);
    EXPECT_FALSE(scene.bar->includesChild());
    EXPECT_FALSE(scene.bar->isRunning());
}

// Restored at start-up, the bar takes its place and its clicks at once,
// both ways, and even in the middle of a run.
TEST(AnimatedVisibility, AnInstantChangeTakesItsPlaceWithoutAFrame)
{
    BarScene scene;
    scene.bar->setVisibility(false, ui::Anim::instant);
    // Only posted events are delivered and the clock stands still, so the new width cannot come
    // from an animation.
    runPosted();
    EXPECT_FALSE(scene.bar->isRunning());
    EXPECT_FALSE(scene.bar->includesChild());
    EXPECT_EQ(scene.bar->width(), 0);
    EXPECT_FALSE(scene.button->isVisible());

    scene.bar->setVisibility(true, ui::Anim::instant);
    runPosted();
    EXPECT_FALSE(scene.bar->isRunning());
    EXPECT_EQ(scene.bar->width(), 80);
    EXPECT_TRUE(scene.button->isVisible());
    QTest::mouseClick(scene.motion.window.windowHandle(), Qt::LeftButton, {}, QPoint(40, 100));
    EXPECT_EQ(scene.clicks, 1);

    scene.bar->setVisibility(false);
    scene.advance(1ms);
    scene.advance(100ms);
    // Proves that the exit is still under way, otherwise the instant show below would not be
    // tested against a running animation.
    ASSERT_TRUE(scene.bar->isRunning());
    scene.bar->setVisibility(true, ui::Anim::instant);
    runPosted();
    EXPECT_FALSE(scene.bar->isRunning());
    EXPECT_EQ(scene.bar->width(), 80);
    EXPECT_TRUE(scene.button->isVisible());
}

TEST(AnimatedVisibility, AChildGivenDuringTheExitAppearsOnTheNextShow)
{
    BarScene scene;
    scene.bar->setVisibility(false);
    scene.advance(100ms);
    auto *next = new QPushButton(QStringLiteral("Proxies"));
    next->setFixedSize(80, 200);
    scene.bar->setChild(next);
    // The old button stays until the exit ends, so the content does not change while it slides
    // out.
    EXPECT_EQ(scene.bar->presentedChild(), scene.button);
    scene.advance(300ms);
    EXPECT_FALSE(scene.bar->includesChild());
    scene.bar->setVisibility(true);
    // The swap happens in setVisibility itself, before any frame of the entrance has run.
    EXPECT_EQ(scene.bar->presentedChild(), next);
    scene.advance(301ms);
    EXPECT_TRUE(next->isVisible());
}

} // namespace
