/*
 * Sends keys to a row's sort handle and checks what comes of them: whether the event goes on to
 * the list, whether the handle is grabbed afterwards, and which moves are reported. Each case of
 * the key table gets its own scene, whose recorder counts what the handle let through. The later
 * tests cover the grab ending with the focus, the timing of the fill and the scroll that follows a
 * moved row, with time advanced by hand through the scene.
 */
#include "tests/widgets/lists/reorder_test_support.h"

#include <QAccessible>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace reordertest {
namespace {

using Moves = std::vector<std::pair<int, int>>;

// Key events that reach the list were passed on by the handle.
class KeyRecorder final : public QObject
{
public:
    // Qt offers a key event that a widget ignores to its parent, so the count rises when the
    // handle leaves the key alone. Returning false still lets the list receive it.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            ++passed;
        return false;
    }
    int passed = 0;
};

struct HandleScene : ListScene
{
    HandleScene()
        : ListScene(3, Grip::handle)
    {
        // A widget has keyboard focus only while its window is active, so this must come before
        // focus() is used.
        QApplication::setActiveWindow(&window);
        list->installEventFilter(&recorder);
    }

    SortHandle *focus(int index)
    {
        SortHandle *handle = row(index)->handle;
        handle->setFocus();
        return handle;
    }
    // Delivers a single key-down or key-up straight to the handle, where QTest::keyClick() sends
    // both, so a case can test one half of a keystroke or an auto-repeat.
    void send(SortHandle *handle, QEvent::Type type, int key, bool repeat = false)
    {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(handle, &event);
    }

    KeyRecorder recorder;
};

struct KeyCase
{
    const char *name;
    int row;
    // State before the event under test, reached with an extra Space key-down.
    bool grabbed;
    QEvent::Type type;
    int key;
    bool repeat;
    // What the handle did with the event.
    bool passedOn;
    bool grabbedAfter;
    Moves moves;
};

TEST(SortHandle, KeyCases)
{
    const QEvent::Type down = QEvent::KeyPress;
    const QEvent::Type up = QEvent::KeyRelease;
    // Read "up moves the row" as: focus row 2, grab it, send Up without repeat, then expect
    // nothing passed on, the grab kept and the single move (2, 1).
    const KeyCase cases[] = {
        {"space grabs on key-down", 0, false, down, Qt::Key_Space, false, false, true, {}},
        {"space releases on key-down", 0, true, down, Qt::Key_Space, false, false, false, {}},
        {"space held does not toggle again", 0, true, down, Qt::Key_Space, true, false, true, {}},
        {"space key-up is swallowed", 0, true, up, Qt::Key_Space, false, false, true, {}},
        {"return grabs", 0, false, down, Qt::Key_Return, false, false, true, {}},
        {"keypad enter grabs", 0, false, down, Qt::Key_Enter, false, false, true, {}},
        {"select grabs", 0, false, down, Qt::Key_Select, false, false, true, {}},
        {"enter key-up is swallowed", 0, false, up, Qt::Key_Enter, false, false, false, {}},
        {"down moves the row", 0, true, down, Qt::Key_Down, false, false, true, {{0, 1}}},
        {"up moves the row", 2, true, down, Qt::Key_Up, false, false, true, {{2, 1}}},
        {"held down repeats the move", 1, true, down, Qt::Key_Down, true, false, true, {{1, 2}}},
        {"up on the first row is consumed", 0, true, down, Qt::Key_Up, false, false, true, {}},
        {"down on the last row is consumed", 2, true, down, Qt::Key_Down, false, false, true, {}},
        {"left is consumed", 1, true, down, Qt::Key_Left, false, false, true, {}},
        {"right is consumed", 1, true, down, Qt::Key_Right, false, false, true, {}},
        {"escape releases", 1, true, down, Qt::Key_Escape, false, false, false, {}},
        {"other keys pass while grabbed", 1, true, down, Qt::Key_A, false, true, true, {}},
        {"arrow key-up passes", 1, true, up, Qt::Key_Down, false, true, true, {}},
        {"down passes while not grabbed", 0, false, down, Qt::Key_Down, false, true, false, {}},
        {"up passes while not grabbed", 2, false, down, Qt::Key_Up, false, true, false, {}},
        {"escape passes while not grabbed", 1, false, down, Qt::Key_Escape, false, true, false, {}},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        HandleScene scene;
        SortHandle *handle = scene.focus(c.row);
        // The recorder is not reset after this Space, so the handle must consume it too: a leak
        // here would fail the cases that expect nothing passed on.
        if (c.grabbed)
            scene.send(handle, QEvent::KeyPress, Qt::Key_Space);
        ASSERT_EQ(handle->isGrabbed(), c.grabbed);
        scene.send(handle, c.type, c.key, c.repeat);
        scene.settle();
        EXPECT_EQ(scene.recorder.passed > 0, c.passedOn);
        EXPECT_EQ(handle->isGrabbed(), c.grabbedAfter);
        EXPECT_EQ(scene.moves, c.moves);
    }
}

TEST(SortHandle, LosingFocusReleasesTheGrab)
{
    HandleScene scene;
    SortHandle *first = scene.focus(0);
    QTest::keyClick(first, Qt::Key_Space);
    ASSERT_TRUE(first->isGrabbed());
    // Tab moves the focus on through Qt's focus chain; no Space or Escape is sent that would
    // release the grab.
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_FALSE(first->hasFocus());
    EXPECT_FALSE(first->isGrabbed());
}

// The circle's fill runs over 200 ms; with motion reduced it changes at once.
TEST(SortHandle, TheFillFollowsFocusAndGrab)
{
    HandleScene scene;
    SortHandle *handle = scene.row(1)->handle;
    const QColor container = handle->look().color(&colour::ColorScheme::secondaryContainer);
    const QColor focused = ColorExtension::opacity12(handle->look().color(&colour::ColorScheme::onSurface));
    EXPECT_EQ(handle->fillColor().alpha(), 0);
    handle->setFocus();
    scene.advance(100ms);
    const QColor halfway = handle->fillColor();
    EXPECT_GT(halfway.alpha(), 0);
    EXPECT_LT(halfway.alpha(), focused.alpha());
    // 100 + 150 ms goes 50 ms beyond the 200 ms run, which leaves room for the frame that starts
    // it.
    scene.advance(150ms);
    EXPECT_EQ(handle->fillColor(), focused);
    {
        ui::MotionScope reduced(true);
        // No time is advanced after the key, so the colour must already be final here.
        QTest::keyClick(handle, Qt::Key_Space);
        EXPECT_EQ(handle->fillColor(), container);
    }
}

// A keyboard move that takes the row below the viewport scrolls just enough
// to show its bottom edge, after the next frame, over 200 ms.
TEST(SortHandle, AMovedRowIsScrolledIntoView)
{
    ListScene scene(12, Grip::handle);
    QApplication::setActiveWindow(&scene.window);
    // Row 4 spans 224 to 280 px and fits the 300 px viewport. One step down it spans 280 to 336
    // and overhangs by 36 px, the offset expected below.
    SortHandle *handle = scene.row(4)->handle;
    handle->setFocus();
    QTest::keyClick(handle, Qt::Key_Space);
    QTest::keyClick(handle, Qt::Key_Down);
    ASSERT_EQ(handle->index(), 5);
    EXPECT_DOUBLE_EQ(scene.position().pixels(), 0);
    scene.advance(17ms);
    scene.advance(100ms);
    EXPECT_GT(scene.position().pixels(), 0);
    EXPECT_LT(scene.position().pixels(), 6 * 56 - 300);
    scene.settle();
    EXPECT_DOUBLE_EQ(scene.position().pixels(), 6 * 56 - 300);
    // Up again: the row's top is in view, nothing scrolls.
    QTest::keyClick(handle, Qt::Key_Up);
    scene.settle();
    // Back at index 4 the row spans 224 to 280 px, inside the visible 36 to 336.
    EXPECT_DOUBLE_EQ(scene.position().pixels(), 6 * 56 - 300);
    EXPECT_EQ(handle->accessibleName(), "Sort");
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(handle);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Sort");
    EXPECT_EQ(handle->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(handle->size(), QSize(48, 48));
}

} // namespace
} // namespace reordertest
