// The account portal's press feedback on the test clock: the scale follows a
// held press over 120 ms, a release inside taps, a drag out cancels, a card
// without a tap never shrinks, the keyboard taps a focused pressable, and the
// portal's buttons shrink the same.

#include "app/widgets/account_portal/lm_buttons.h"
#include "app/widgets/account_portal/lm_card.h"
#include "app/widgets/account_portal/lm_pressable.h"

#include "tests/platform/ui/ui_test_support.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

namespace lmpressabletest {

using namespace std::chrono_literals;

struct PressScene
{
    PressScene()
    {
        scene.window.resize(300, 200);
        pressable = new LmPressable(&scene.window);
        auto *face = new QWidget;
        face->setMinimumSize(120, 48);
        pressable->setChild(face);
        pressable->setGeometry(20, 20, 120, 48);
        pressable->setOnTap([this] { ++taps; });
        scene.window.show();
    }

    // One frame a millisecond, so that 120 ms lands on a frame.
    MotionScene scene{ui::FrameTime(1000)};
    LmPressable *pressable = nullptr;
    int taps = 0;
};

TEST(LmPressableTest, AHeldPressShrinksOver120MsAndAReleaseInsideTapsOnce)
{
    PressScene s;
    QTest::mousePress(s.pressable, Qt::LeftButton, {}, QPoint(5, 5));
    s.scene.advance(1ms); // the first frame starts the run's time
    s.scene.advance(60ms);
    const double halfway = s.pressable->scale();
    EXPECT_LT(halfway, 1.0);
    EXPECT_GT(halfway, 0.97);
    s.scene.advance(60ms);
    EXPECT_DOUBLE_EQ(s.pressable->scale(), 0.97);
    EXPECT_EQ(s.taps, 0) << "a press alone does not tap";

    QTest::mouseRelease(s.pressable, Qt::LeftButton, {}, QPoint(5, 5));
    s.scene.advance(1ms);
    s.scene.advance(120ms);
    EXPECT_DOUBLE_EQ(s.pressable->scale(), 1.0);
    EXPECT_EQ(s.taps, 1);
}

TEST(LmPressableTest, ADragOutCancelsForGoodAndTheEmptyPartsTakeThePress)
{
    PressScene s;
    // The corner of the rectangle is as much the pressable as its middle.
    QTest::mousePress(s.pressable, Qt::LeftButton, {}, QPoint(119, 47));
    QTest::mouseMove(s.pressable, QPoint(200, 47));
    // Coming back inside does not revive the press.
    QTest::mouseMove(s.pressable, QPoint(60, 20));
    QTest::mouseRelease(s.pressable, Qt::LeftButton, {}, QPoint(60, 20));
    s.scene.advance(1ms);
    s.scene.advance(120ms);
    EXPECT_EQ(s.taps, 0);
    EXPECT_DOUBLE_EQ(s.pressable->scale(), 1.0);

    QTest::mouseClick(s.pressable, Qt::LeftButton, {}, QPoint(119, 47));
    EXPECT_EQ(s.taps, 1) << "the next press starts clean";
}

TEST(LmPressableTest, TheKeyboardTapsAFocusedPressableAndOneWithoutATapTakesNothing)
{
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(key);
        PressScene s;
        EXPECT_EQ(s.pressable->focusPolicy(), Qt::StrongFocus);
        s.pressable->setFocus();
        QTest::keyClick(s.pressable, key);
        EXPECT_EQ(s.taps, 1);
    }

    PressScene s;
    s.pressable->setOnTap({});
    EXPECT_EQ(s.pressable->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(s.pressable, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(s.taps, 0);
}

TEST(LmCardTest, OnlyACardWithATapShrinksUnderAPress)
{
    for (const bool taps : {false, true}) {
        SCOPED_TRACE(taps);
        MotionScene scene(ui::FrameTime(1000));
        auto *inner = new QWidget;
        inner->setMinimumSize(100, 40);
        auto *card = new LmCard(inner, QMarginsF(20, 20, 20, 20), &scene.window);
        int tapped = 0;
        if (taps)
            card->setOnTap([&tapped] { ++tapped; });
        card->setGeometry(30, 30, 200, 100);
        scene.window.show();
        QTest::mousePress(card->pressable(), Qt::LeftButton, {}, QPoint(100, 50));
        scene.advance(1ms);
        scene.advance(120ms);
        EXPECT_DOUBLE_EQ(card->pressable()->scale(), taps ? 0.97 : 1.0);
        QTest::mouseRelease(card->pressable(), Qt::LeftButton, {}, QPoint(100, 50));
        EXPECT_EQ(tapped, taps ? 1 : 0);
        // A card without a tap is no button: a reader would meet a button
        // without a name around the card's own controls.
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(card->pressable());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), taps ? QAccessible::Button : QAccessible::Client);
    }
}

// The kit's button in the portal's look keeps the portal's press: named by
// its label, at the given height, shrinking to 0.97 under a held press and
// tapping once on release; without a tap it takes no press and paints as
// it does with one.
TEST(LmButtonTest, TheLabelNamesTheButtonAndAHeldPressShrinksItAndTaps)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *button = new LmButton(ButtonKind::filled, QStringLiteral("登录"), 48, &scene.window);
    int taps = 0;
    button->setOnPressed([&taps] { ++taps; });
    button->setGeometry(0, 0, 200, 48);
    scene.window.show();
    EXPECT_EQ(button->sizeHint().height(), 48);
    EXPECT_EQ(button->accessibleName(), QStringLiteral("登录"));
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(100, 24));
    scene.advance(1ms);
    scene.advance(120ms);
    EXPECT_DOUBLE_EQ(button->scale(), 0.97);
    EXPECT_EQ(taps, 0);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(100, 24));
    scene.advance(1ms);
    scene.advance(120ms);
    EXPECT_DOUBLE_EQ(button->scale(), 1.0);
    EXPECT_EQ(taps, 1);

    const QImage tapping = button->grab().toImage();
    button->setOnPressed({});
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(100, 24));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(button->grab().toImage(), tapping) << "without a tap the button looks the same";
}

} // namespace lmpressabletest
