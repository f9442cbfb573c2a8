// The header strip over the recording window host: when it is shown, what a
// double click and a press-and-move on it ask of the window, and the
// caption controller's state and late answers.

#include "app/manager/window_caption_controller.h"
#include "app/manager/window_header.h"
#include "app/providers/app_state_cells.h"
#include "app/widgets/scaffold/window_header_bar.h"
#include "tests/manager/window_test_support.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

namespace windowheadertest {

// One mouse event at `at` in the bar, as the window system delivers it.
void sendMouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    // The global position is derived from the local one, so code that measures by either sees the
    // same movement.
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void press(QWidget *widget, QPoint at)
{
    sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}
// Qt reports no causing button for a move, only the buttons held down, and a drag is recognised by
// those.
void moveHeld(QWidget *widget, QPoint to)
{
    sendMouse(widget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
}
void release(QWidget *widget, QPoint at)
{
    // The held buttons describe the state after the event, so the left one is no longer among
    // them.
    sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}
// Qt delivers a double click as press, release, double click, release: the double-click event
// takes the place of the second press.
void doubleClick(QWidget *widget, QPoint at)
{
    press(widget, at);
    release(widget, at);
    sendMouse(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    release(widget, at);
}

class WindowHeaderTest : public ::testing::Test, public windowtest::WindowFixture
{
protected:
    // Sets both values the strip depends on, then lets the widgets follow. The height is the same
    // throughout because only the width chooses the layout here.
    void setLayout(qint64 version, double width)
    {
        cells().notifier(versionProvider).setValue(version);
        cells().notifier(viewSizeProvider).setValue(ViewSize{.width = width, .height = 500});
        settle();
    }

    // A container over a plain page, shown at 400 x 300 in the narrow
    // layout above version 10.
    WindowHeaderContainer &container()
    {
        // Built on first use, which also fills in `page`, so a test has to call this before it
        // reads that pointer. The page belongs to the container afterwards.
        if (!_container) {
            setLayout(14, 400);
            page = new QWidget;
            _container = std::make_unique<WindowHeaderContainer>(cells(), desktop, page);
            _container->resize(400, 300);
            _container->show();
            settle();
        }
        return *_container;
    }
    // Valid only while the strip is shown: in other layouts header() is null, and a bar fetched
    // earlier goes with its strip.
    WindowHeaderBar *bar() { return container().header()->bar(); }

    QWidget *page = nullptr;

private:
    std::unique_ptr<WindowHeaderContainer> _container;
};


TEST_F(WindowHeaderTest, TheStripIsShownOnlyInTheNarrowLayoutAboveVersionTen)
{
    // The rows sit on both sides of each limit: version 11 shows the strip and 10 does not, a
    // width of 600 still counts as narrow and 601 no longer does.
    const struct
    {
        qint64 version;
        double width;
        bool shown;
    } cases[] = {
        {14, 400, true}, {11, 600, true}, {14, 601, false}, {14, 1200, false},
        {10, 400, false}, {9, 400, false}, {14, 320, true},
    };
    WindowHeaderContainer &strip = container();
    QWidget *const content = page;
    for (const auto &c : cases) {
        setLayout(c.version, c.width);
        strip.resize(400, 300);
        settle();
        EXPECT_EQ(strip.header() != nullptr, c.shown) << c.version << " " << c.width;
        // The same child, never rebuilt, below the strip or filling the area.
        ASSERT_EQ(strip.child(), content);
        EXPECT_TRUE(content->isVisible()) << c.version << " " << c.width;
        // The strip is 28 high, so the page starts at 28 and keeps 300 - 28 = 272. Without a strip
        // it gets the full 300.
        const QRect area = c.shown ? QRect(0, 28, 400, 272) : QRect(0, 0, 400, 300);
        EXPECT_EQ(QRect(content->mapTo(&strip, QPoint(0, 0)), content->size()), area)
            << c.version << " " << c.width;
        if (c.shown) {
            WindowHeader *header = strip.header();
            EXPECT_EQ(QRect(header->mapTo(&strip, QPoint(0, 0)), header->size()), QRect(0, 0, 400, 28));
            // A point over the strip has to find the bar itself, not a label in it, or clicks on
            // the title would miss the handlers.
            EXPECT_EQ(strip.childAt(200, 10), header->bar());
            EXPECT_EQ(header->bar()->content().title, "Larkmoor");
            EXPECT_EQ(header->bar()->content().height, 28);
        }
    }
}

TEST_F(WindowHeaderTest, AStripThatGoesTakesItsCaptionControllerWithIt)
{
    // A QPointer turns null when its widget is deleted, so it shows that the strip was destroyed
    // and not just hidden.
    const QPointer<WindowHeader> header = container().header();
    ASSERT_TRUE(header);
    setLayout(10, 400);
    EXPECT_FALSE(header);
    // The controller left the window's listeners: a maximise reaches no one.
    sendEvent("maximize");
    setLayout(14, 400);
    ASSERT_NE(container().header(), nullptr);
    EXPECT_FALSE(container().header()->captionController().isDisposed());
}

TEST_F(WindowHeaderTest, ADoubleClickLeavesFullScreenElseTogglesMaximisedByTheWindowsRealState)
{
    // Full screen is asked first and settles the matter, so in the first two rows the maximised
    // state is never queried. Only a window that is not in full screen gets to the second
    // question.
    const struct
    {
        bool fullScreen;
        bool maximized;
        QStringList asked;
    } cases[] = {
        {true, false, {"isFullScreen", "setFullScreen"}},
        {true, true, {"isFullScreen", "setFullScreen"}},
        {false, true, {"isFullScreen", "isMaximized", "unmaximize"}},
        {false, false, {"isFullScreen", "isMaximized", "maximize"}},
    };
    WindowHeaderBar *strip = bar();
    for (const auto &c : cases) {
        // The host's answers change without any event being sent, so a handler relying on
        // remembered state would ask for the wrong thing.
        windowHost.answers["isFullScreen"] = c.fullScreen;
        windowHost.answers["isMaximized"] = c.maximized;
        windowHost.calls.clear();
        doubleClick(strip, QPoint(200, 14));
        EXPECT_TRUE(spinUntil([&] { return windowHost.methods() == c.asked; }))
            << windowHost.methods().join(' ').toStdString();
        if (c.fullScreen) {
            // False is what makes this call leave full screen.
            EXPECT_EQ(windowHost.calls.last().argument, QVariant(QVariantMap{{"value", false}}));
        }
    }
    EXPECT_TRUE(windowHost.callsOf("startDragging").isEmpty());
}

TEST_F(WindowHeaderTest, APressAndMoveOnTheStripStartsOneWindowDrag)
{
    WindowHeaderBar *strip = bar();
    const auto drags = [&] { return windowHost.callsOf("startDragging").size(); };
    // Over the title too: it takes no pointer input.
    press(strip, QPoint(200, 14));
    // One pixel is less than the distance that counts as a drag, so nothing starts yet.
    moveHeld(strip, QPoint(201, 14));
    settle();
    EXPECT_EQ(drags(), 0);
    // 40 pixels from the press starts the drag; the next move belongs to the same press and must
    // not start another.
    moveHeld(strip, QPoint(240, 20));
    moveHeld(strip, QPoint(300, 20));
    settle();
    EXPECT_EQ(drags(), 1);
    release(strip, QPoint(300, 20));

    // A move without a press is no drag; the next press and move is one.
    moveHeld(strip, QPoint(10, 10));
    sendMouse(strip, QEvent::MouseMove, QPoint(60, 10), Qt::NoButton, Qt::NoButton);
    // A new press allows a new drag, which brings the total to 2. The two moves before it added
    // nothing.
    press(strip, QPoint(10, 10));
    moveHeld(strip, QPoint(60, 10));
    settle();
    EXPECT_EQ(drags(), 2);
    EXPECT_TRUE(windowHost.callsOf("maximize").isEmpty());
}

TEST_F(WindowHeaderTest, TheStripIsSeeThroughOnlyWhileBlurIsOnOutsideTheNarrowLayout)
{
    const struct
    {
        bool blur;
        double width;
        bool transparent;
    } cases[] = {{false, 400, false}, {true, 400, false}, {false, 900, false}, {true, 900, true}};
    setLayout(14, 400);
    // A header on its own, because the container would remove its strip at a width of 900 and
    // there would be nothing left to check.
    WindowHeader header(cells(), desktop);
    for (const auto &c : cases) {
        cells().notifier(windowBlurProvider).setValue(c.blur);
        setLayout(14, c.width);
        EXPECT_EQ(header.bar()->content().transparent, c.transparent) << c.blur << " " << c.width;
    }
}

TEST_F(WindowHeaderTest, TheCaptionControllerAsksTheThreeFlagsTogetherAndFollowsTheWindowsEvents)
{
    // With all three answers held, three recorded calls prove that the questions go out together
    // and none waits for another's answer.
    for (const char *flag : {"isAlwaysOnTop", "isMaximized", "isFullScreen"})
        windowHost.held.insert(flag);
    WindowCaptionController controller(desktop);
    QList<WindowCaptionState> published;
    QObject::connect(&controller, &WindowCaptionController::stateChanged, &controller,
                     [&](const WindowCaptionState &state) { published.append(state); });
    ASSERT_TRUE(spinUntil([&] { return windowHost.calls.size() == 3; }));
    EXPECT_EQ(windowHost.methods(), (QStringList{"isAlwaysOnTop", "isMaximized", "isFullScreen"}));
    // Answered in the reverse order of asking, so each value has to reach its own flag regardless
    // of when it arrives.
    windowHost.release("isFullScreen", false);
    windowHost.release("isMaximized", true);
    windowHost.release("isAlwaysOnTop", true);
    ASSERT_TRUE(spinUntil([&] { return !published.isEmpty(); }));
    const WindowCaptionState synced{.isAlwaysOnTop = true, .isMaximized = true, .isFullScreen = false};
    EXPECT_EQ(controller.state(), synced);

    sendEvent("unmaximize");
    sendEvent("enter-full-screen");
    sendEvent("enter-full-screen");
    sendEvent("leave-full-screen");
    sendEvent("maximize");
    // One state from the three answers plus five events would make 6, but the repeated full-screen
    // event changes nothing and is not published, so 5 remain. Index 0 is the synced state, and
    // the last event leads back to it.
    EXPECT_EQ(published.size(), 5);
    EXPECT_EQ(published[1], synced.copyWith(false));
    EXPECT_EQ(published[2], synced.copyWith(false, true));
    EXPECT_EQ(controller.state(), synced);
}

TEST_F(WindowHeaderTest, TheCaptionControllerDropsAnswersAndEventsAfterItsDisposal)
{
    // Only this answer is held; the other two arrive. The first state is therefore still
    // incomplete when the controller is disposed, and the late answer must not complete it.
    windowHost.held.insert("isAlwaysOnTop");
    windowHost.answers["isMaximized"] = true;
    auto controller = std::make_unique<WindowCaptionController>(desktop);
    int published = 0;
    QObject::connect(controller.get(), &WindowCaptionController::stateChanged, controller.get(),
                     [&] { ++published; });
    ASSERT_TRUE(spinUntil([&] { return windowHost.calls.size() == 3; }));
    controller->dispose();
    windowHost.release("isAlwaysOnTop", true);
    settle();
    sendEvent("enter-full-screen");
    EXPECT_EQ(published, 0);
    EXPECT_EQ(controller->state(), WindowCaptionState{});

    // A controller that goes while its answers are out is not touched by them.
    windowHost.held.insert("isMaximized");
    controller = std::make_unique<WindowCaptionController>(desktop);
    // The calls add up over the test: one came from the first controller and the second shows that
    // the new one has asked.
    ASSERT_TRUE(spinUntil([&] { return windowHost.callsOf("isMaximized").size() == 2; }));
    // Here the object is destroyed, not just disposed, so the answers released next must find
    // their way without reaching into it.
    controller.reset();
    windowHost.release("isAlwaysOnTop", false);
    windowHost.release("isMaximized", true);
    settle();
}

} // namespace windowheadertest
