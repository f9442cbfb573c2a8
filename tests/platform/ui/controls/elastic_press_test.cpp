/*
 * Checks how ui::ElasticPress lifts, pulls and repaints a control while it is pressed, and how it
 * comes back to rest. The tests send mouse events straight to the control, advance the scene's
 * time by hand, then read the values the press reports and the pixels of a grabbed image. A
 * counter in the control shows that it still receives its own presses.
 */
#include "platform/ui/controls/elastic_press.h"

#include "tests/platform/ui/ui_test_support.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A 48 × 48 control that paints a red square inset by 8 and counts the
// presses it receives.
class PaintedControl : public QWidget
{
public:
    explicit PaintedControl(QWidget *parent)
        : QWidget(parent)
    {
        resize(48, 48);
    }

    int presses = 0;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(8, 8, 32, 32, Qt::red); }
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
};

void sendMouse(QWidget *to, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    // The held buttons describe the state after the event, so a release no longer lists its
    // button.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, to->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &event);
}

bool paintedRedAt(QWidget *control, QPoint at)
{
    // The match is exact, so a pixel blended with the background does not count as red.
    return control->grab().toImage().pixelColor(at) == QColor(Qt::red);
}

struct PressScene : MotionScene
{
    PressScene() { window.show(); }
    PaintedControl *control = new PaintedControl(&window);
    // Members are initialised in the order of declaration, so control has to stay above this line.
    ui::ElasticPress *press = new ui::ElasticPress(control);
};

TEST(ElasticPress, SwellsWhilePressedAndSettlesBackOnRelease)
{
    PressScene scene;
    // At rest the square starts at x = 8, so x = 5 is not red. Swollen, its half side of 16
    // becomes 20 and its edge moves to 24 - 20 = 4.
    EXPECT_FALSE(paintedRedAt(scene.control, {5, 24}));
    sendMouse(scene.control, QEvent::MouseButtonPress, {24, 24});
    EXPECT_EQ(scene.control->presses, 1);
    scene.advance(400ms);
    EXPECT_NEAR(scene.press->lift(), 1, 0.05);
    EXPECT_TRUE(scene.press->isTransformed());
    // Swollen by a quarter about the centre, the square reaches x = 4.
    EXPECT_TRUE(paintedRedAt(scene.control, {5, 24}));

    sendMouse(scene.control, QEvent::MouseButtonRelease, {24, 24});
    scene.clock.settle();
    EXPECT_EQ(scene.press->lift(), 0);
    EXPECT_FALSE(scene.press->isTransformed());
    EXPECT_FALSE(paintedRedAt(scene.control, {5, 24}));
    // Once settled, the press must stop asking for frames.
    EXPECT_FALSE(scene.frames.framesWanted());
}

TEST(ElasticPress, APullFollowsThePointerUpToALimit)
{
    PressScene scene;
    sendMouse(scene.control, QEvent::MouseButtonPress, {24, 24});
    sendMouse(scene.control, QEvent::MouseMove, {524, -476});
    scene.advance(500ms);
    // This is 10.5 px for a side of 48. The pointer goes 500 px right and up, and on both axes the
    // pull must end between 9.45 and 10.5 px, with the sign of the movement.
    const double limit = 0.21875 * 48;
    EXPECT_GT(scene.press->pull().x(), 0.9 * limit);
    EXPECT_LT(scene.press->pull().x(), limit);
    EXPECT_LT(scene.press->pull().y(), -0.9 * limit);
    EXPECT_GT(scene.press->pull().y(), -limit);
    // Hiding the control cancels the press like a release.
    scene.control->hide();
    scene.clock.settle();
    EXPECT_FALSE(scene.press->isPressed());
    EXPECT_EQ(scene.press->pull(), QPointF());
}

TEST(ElasticPress, OnlyTheEnabledPrimaryButtonPresses)
{
    PressScene scene;
    // This press still reaches the control and is the first of the two counted at the end.
    sendMouse(scene.control, QEvent::MouseButtonPress, {24, 24}, Qt::RightButton);
    EXPECT_FALSE(scene.press->isPressed());

    scene.press->setEnabled(false);
    sendMouse(scene.control, QEvent::MouseButtonPress, {24, 24});
    scene.advance(300ms);
    EXPECT_FALSE(scene.press->isPressed());
    EXPECT_EQ(scene.press->lift(), 0);
    // The control still takes its pointer.
    EXPECT_EQ(scene.control->presses, 2);
}

} // namespace
