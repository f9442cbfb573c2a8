/*
 * Checks the state flags held by ui::WidgetStatesController, the lookup by state in
 * ui::WidgetStateProperty, and how a ui::Control reports into a controller it was given. The first
 * two are tested without a window. The others use StatesScene, where events sent to the first
 * control must appear as flags and notices in the shared controller, while the second control
 * serves to take the focus away.
 */
#include "platform/ui/controls/control.h"
#include "platform/ui/controls/widget_states.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using ui::WidgetState;
using ui::WidgetStates;

TEST(WidgetStatesController, OneNoticePerChangeAndNoneForAnEqualSet)
{
    ui::WidgetStatesController states;
    int notices = 0;
    QObject::connect(&states, &ui::WidgetStatesController::changed, &states, [&] { ++notices; });

    states.update(WidgetState::hovered, true);
    states.update(WidgetState::hovered, true);
    EXPECT_EQ(notices, 1);
    // Two flags are new here, yet replacing the whole set sends one notice.
    states.setValue({WidgetState::hovered, WidgetState::pressed, WidgetState::selected});
    EXPECT_EQ(notices, 2);
    // The same flags in another order make an equal set, so nothing is sent.
    states.setValue({WidgetState::selected, WidgetState::pressed, WidgetState::hovered});
    EXPECT_EQ(notices, 2);
    // Clearing a flag that was not set is no change either.
    states.update(WidgetState::disabled, false);
    EXPECT_EQ(notices, 2);
    states.update(WidgetState::pressed, false);
    EXPECT_EQ(notices, 3);
    EXPECT_EQ(states.value(), (WidgetStates{WidgetState::hovered, WidgetState::selected}));
}

TEST(WidgetStateProperty, AnswersFallThroughStateByState)
{
    const ui::WidgetStateProperty<int> top([](WidgetStates s) -> std::optional<int> {
        if (s.pressed())
            return 1;
        // An empty result means that this property has no answer for the state, which lets over()
        // ask the one beneath.
        return std::nullopt;
    });
    const ui::WidgetStateProperty<int> under(7);
    const auto merged = top.over(under);
    EXPECT_EQ(merged.resolve({WidgetState::pressed}), 1);
    EXPECT_EQ(merged.resolve({WidgetState::hovered}), 7);
    // A default property answers for no state, so the lower one decides; with no answer from
    // either, as below, the result stays empty.
    EXPECT_EQ(ui::WidgetStateProperty<int>().over(under).resolve({}), 7);
    EXPECT_EQ(top.over({}).resolve({}), std::nullopt);
}

struct StatesScene
{
    StatesScene()
    {
        window.resize(240, 100);
        first = new ui::Control(&window);
        first->setGeometry(10, 10, 80, 40);
        second = new ui::Control(&window);
        second->setGeometry(120, 10, 80, 40);
        first->setStatesController(shared);
        // Connected after the controller is attached, so a notice sent while attaching is not
        // counted.
        QObject::connect(shared.get(), &ui::WidgetStatesController::changed, &window, [this] { ++notices; });
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    std::shared_ptr<ui::WidgetStatesController> shared = std::make_shared<ui::WidgetStatesController>();
    ui::Control *first = nullptr;
    ui::Control *second = nullptr;
    int notices = 0;
};

TEST(WidgetStatesController, ASharedControllerFollowsHoverKeyboardFocusAndPress)
{
    StatesScene scene;
    // The control does not set this flag itself. It stands for one set by the owner, which the
    // control's own updates must leave alone.
    scene.shared->update(WidgetState::selected, true);

    QTest::mouseMove(scene.first, QPoint(20, 20));
    // The hover event is sent by hand, with an old position outside the control, so the check does
    // not depend on the platform delivering one.
    QHoverEvent hover(QEvent::HoverEnter, QPointF(20, 20), QPointF(20, 20), QPointF(-1, -1));
    QCoreApplication::sendEvent(scene.first, &hover);
    EXPECT_TRUE(scene.shared->has(WidgetState::hovered));

    QTest::mousePress(scene.first, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(scene.shared->has(WidgetState::pressed));
    // A click focuses the control, but only keyboard focus is "focused".
    EXPECT_FALSE(scene.shared->has(WidgetState::focused));
    QTest::mouseRelease(scene.first, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(scene.shared->has(WidgetState::pressed));

    // The click left the focus on the first control. It has to move away first, or the Tab focus
    // below would change nothing and send no notice.
    scene.second->setFocus(Qt::MouseFocusReason);
    const int before = scene.notices;
    scene.first->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(scene.shared->has(WidgetState::focused));
    EXPECT_EQ(scene.notices, before + 1);

    QTest::keyPress(scene.first, Qt::Key_Space);
    // The whole set is compared, so this also proves that the key press kept the hover, focus and
    // selected flags.
    EXPECT_EQ(scene.shared->value(), (WidgetStates{WidgetState::hovered, WidgetState::focused, WidgetState::pressed,
                                                   WidgetState::selected}));
    QTest::keyRelease(scene.first, Qt::Key_Space);

    scene.second->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(scene.shared->has(WidgetState::focused));
    EXPECT_TRUE(scene.shared->has(WidgetState::selected)) << "the owner's flag stays";
}

TEST(WidgetStatesController, AnInactiveControlReportsDisabledTakesNoPressAndKeepsItsChildrenEnabled)
{
    StatesScene scene;
    auto *child = new ui::Control(scene.first);
    // The child covers just the top left 10 x 10, so the clicks at (40, 20) land on the control
    // itself.
    child->setGeometry(0, 0, 10, 10);
    int clicks = 0;
    QObject::connect(scene.first, &ui::Control::clicked, &scene.window, [&] { ++clicks; });

    scene.first->setActive(false);
    EXPECT_TRUE(scene.shared->has(WidgetState::disabled));
    EXPECT_EQ(scene.first->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(scene.first, Qt::LeftButton, {}, QPoint(40, 20));
    scene.first->click();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(scene.shared->has(WidgetState::pressed));
    // This is where setActive(false) differs from setEnabled(false), which in Qt disables the
    // children as well.
    EXPECT_TRUE(child->isEnabled());

    scene.first->setActive(true);
    EXPECT_FALSE(scene.shared->has(WidgetState::disabled));
    EXPECT_EQ(scene.first->focusPolicy(), Qt::StrongFocus);
    QTest::mouseClick(scene.first, Qt::LeftButton, {}, QPoint(40, 20));
    // The mouse click and the click() made while inactive were dropped, not kept for later, so the
    // count is 1.
    EXPECT_EQ(clicks, 1);
}

} // namespace
