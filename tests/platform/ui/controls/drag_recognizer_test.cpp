/*
 * Feeds mouse events to a widget with a vertical ui::DragRecognizer and checks what its start,
 * update and end callbacks report. DragScene records the callbacks, and the tests advance the time
 * by hand between events, so the expected velocities do not depend on how fast the test runs.
 * Velocities are in pixels per second, negative when the pointer moves up.
 */
#include "platform/ui/controls/drag_recognizer.h"

#include "tests/platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <vector>

namespace {

// A target with the recogniser and a record of what it reported.
struct DragScene : MotionScene
{
    DragScene()
    {
        target->setGeometry(0, 0, 400, 300);
        window.show();
        new ui::DragRecognizer(target, ui::DragAxis::vertical,
                               {
                                   .onStart = [this] { ++starts; },
                                   .onUpdate = [this](double dy) { deltas.push_back(dy); },
                                   .onEnd = [this](double v) { ends.push_back(v); },
                               });
    }

    // The base class is built first, so its window already exists when this initialiser uses it as
    // the parent.
    QWidget *target = new QWidget(&window);
    int starts = 0;
    std::vector<double> deltas;
    std::vector<double> ends;
};

TEST(DragRecognizer, ClaimsPastTheSlopWithTheWholeMovementAndTimesVelocityByTheFrameClock)
{
    DragScene scene;
    QTest::mousePress(scene.target, Qt::LeftButton, {}, QPoint(100, 200));
    // A movement no longer than the slop is not yet a drag; it has to go beyond it.
    QTest::mouseMove(scene.target, QPoint(100, 200 - int(ui::DragRecognizer::kSlop)));
    EXPECT_EQ(scene.starts, 0);
    scene.advance(10ms);
    QTest::mouseMove(scene.target, QPoint(100, 190));
    EXPECT_EQ(scene.starts, 1);
    // The first update counts from the press, 190 - 200 = -10, so the distance spent on the slop
    // is not lost.
    ASSERT_EQ(scene.deltas, (std::vector<double>{-10}));
    // Four steps, to 170, 150, 130 and 110. With the first move that is -90 px in 50 ms, or -1800
    // px/s.
    for (int y = 170; y >= 110; y -= 20) {
        scene.advance(10ms);
        QTest::mouseMove(scene.target, QPoint(100, y));
    }
    QTest::mouseRelease(scene.target, Qt::LeftButton, {}, QPoint(100, 110));
    ASSERT_EQ(scene.ends.size(), 1u);
    // 20 px every 10 ms over the last 100 ms of samples.
    EXPECT_NEAR(scene.ends.front(), -90.0 / 0.05, 1e-6);
}

TEST(DragRecognizer, APointerThatRestedBeforeTheReleaseHasNoVelocity)
{
    DragScene scene;
    QTest::mousePress(scene.target, Qt::LeftButton, {}, QPoint(100, 100));
    scene.advance(10ms);
    QTest::mouseMove(scene.target, QPoint(100, 150));
    scene.clock.advance(ui::VelocityTracker::kStillness + 10ms);
    QTest::mouseRelease(scene.target, Qt::LeftButton, {}, QPoint(100, 150));
    // The rest cancels the speed but not the drag, which still ends once.
    ASSERT_EQ(scene.ends.size(), 1u);
    EXPECT_EQ(scene.ends.front(), 0);
}

TEST(DragRecognizer, AClickIsNoDragAndAChildKeepsItsOwnPress)
{
    DragScene scene;
    QTest::mouseClick(scene.target, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(scene.starts, 0);
    EXPECT_TRUE(scene.ends.empty());
    auto *field = new QLineEdit(scene.target);
    field->setGeometry(0, 0, 200, 40);
    field->show();
    QTest::mousePress(field, Qt::LeftButton, {}, QPoint(10, 10));
    // These 90 px are well past the slop, but the press went to the line edit, so the parent must
    // not claim the movement.
    QTest::mouseMove(field, QPoint(10, 100));
    QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(10, 100));
    EXPECT_EQ(scene.starts, 0);
    EXPECT_TRUE(scene.deltas.empty());
}

} // namespace
