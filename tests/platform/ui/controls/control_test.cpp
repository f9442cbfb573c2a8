/*
 * Drives a ui::Control with synthetic mouse, key and focus events in a shown and activated window,
 * and checks its clicked signal, its state flags and its optional elastic press. ControlScene owns
 * the window and counts the clicks. Every test case builds a fresh scene, so no press, focus or
 * count carries over from one case to the next.
 */
#include "platform/ui/controls/control.h"
#include "platform/ui/controls/elastic_press.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

struct ControlScene
{
    ControlScene()
    {
        window.resize(200, 100);
        // The window is the parent and deletes the control, so this raw pointer is valid for as
        // long as the scene.
        control = new ui::Control(&window);
        control->setGeometry(10, 10, 80, 40);
        QObject::connect(control, &ui::Control::clicked, &window, [this] { ++clicks; });
        window.show();
        window.activateWindow();
        // A widget holds keyboard focus only while its window is active, so later focus checks
        // rest on this wait. It is an EXPECT because the ASSERT macros return from the function,
        // which a constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    ui::Control *control = nullptr;
    int clicks = 0;
};

TEST(Control, ClicksAndKeysActivateOnceDragsOutAndDisabledDoNot)
{
    struct Case
    {
        const char *name;
        std::function<void(ControlScene &)> act;
        int clicks;
    };
    const Case cases[] = {
        {"a click", [](ControlScene &s) { QTest::mouseClick(s.control, Qt::LeftButton); }, 1},
        {"another button", [](ControlScene &s) { QTest::mouseClick(s.control, Qt::RightButton); }, 0},
        {"a press dragged out",
         [](ControlScene &s) {
             QTest::mousePress(s.control, Qt::LeftButton, {}, QPoint(5, 5));
             // The move lists the left button as still held. With x = 200 against a width of 80 it
             // lies outside, and the press must be dropped on the move itself, before the release.
             QMouseEvent move(QEvent::MouseMove, QPointF(200, 5), s.control->mapToGlobal(QPointF(200, 5)),
                              Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(s.control, &move);
             EXPECT_FALSE(s.control->state().pressed);
             QTest::mouseRelease(s.control, Qt::LeftButton, {}, QPoint(200, 5));
         },
         0},
        {"Enter", [](ControlScene &s) { QTest::keyClick(s.control, Qt::Key_Return); }, 1},
        {"Space", [](ControlScene &s) { QTest::keyClick(s.control, Qt::Key_Space); }, 1},
        {"another key", [](ControlScene &s) { QTest::keyClick(s.control, Qt::Key_A); }, 0},
        {"disabled",
         [](ControlScene &s) {
             s.control->setEnabled(false);
             QTest::mouseClick(s.control, Qt::LeftButton);
             QTest::keyClick(s.control, Qt::Key_Space);
             // A click() from code is ignored too: the mouse, the key and this call together must
             // give 0 clicks.
             s.control->click();
         },
         0},
    };
    for (const Case &c : cases) {
        ControlScene scene;
        c.act(scene);
        EXPECT_EQ(scene.clicks, c.clicks) << c.name;
        EXPECT_FALSE(scene.control->state().pressed) << c.name;
    }
}

TEST(Control, StatesFollowThePointerAndTheKeyboard)
{
    ControlScene scene;
    int changes = 0;
    QObject::connect(scene.control, &ui::Control::stateChanged, &scene.window, [&] { ++changes; });

    QTest::mousePress(scene.control, Qt::LeftButton);
    EXPECT_TRUE(scene.control->state().pressed);
    QTest::mouseRelease(scene.control, Qt::LeftButton);
    EXPECT_FALSE(scene.control->state().pressed);
    EXPECT_EQ(scene.clicks, 1);

    // The click may have left the focus here, and setFocus on the focus widget sends no new focus
    // event, so the new reason would go unseen.
    scene.control->clearFocus();
    scene.control->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(scene.control->state().focused);
    EXPECT_TRUE(scene.control->state().focusVisible);
    scene.control->clearFocus();
    scene.control->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(scene.control->state().focusVisible);

    QTest::keyPress(scene.control, Qt::Key_Space);
    EXPECT_TRUE(scene.control->state().pressed);
    // Focus lost mid-press: released, no click.
    scene.control->clearFocus();
    EXPECT_FALSE(scene.control->state().pressed);
    // The release comes after the press was cancelled, so the count stays at the 1 from the mouse
    // click.
    QTest::keyRelease(scene.control, Qt::Key_Space);
    EXPECT_EQ(scene.clicks, 1);

    scene.control->setEnabled(false);
    EXPECT_TRUE(scene.control->state().disabled);
    // A loose bound: pressed alone goes on and off twice, and focus and disabled change besides.
    // How many notices a step sends is left open.
    EXPECT_GT(changes, 4);
}

TEST(Control, AccessibleNameAndElasticPressAreOptions)
{
    ControlScene scene;
    scene.control->setAccessibleLabel(QStringLiteral("Copy"));
    EXPECT_EQ(scene.control->accessibleName(), QStringLiteral("Copy"));
    EXPECT_FALSE(scene.control->isElastic());
    scene.control->setElastic(true);
    // Fatal on failure, since the pointer is dereferenced below.
    ASSERT_NE(scene.control->elasticPress(), nullptr);
    QTest::mousePress(scene.control, Qt::LeftButton);
    EXPECT_TRUE(scene.control->elasticPress()->isPressed());
    QTest::mouseRelease(scene.control, Qt::LeftButton);
    EXPECT_EQ(scene.clicks, 1);
    scene.control->setElastic(false);
    EXPECT_EQ(scene.control->elasticPress(), nullptr);
}

} // namespace
