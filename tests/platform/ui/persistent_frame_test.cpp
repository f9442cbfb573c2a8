/*
 * Covers callbacks that run after each frame for as long as they are registered, and the switch
 * between showing and hiding focus by input device. The frame tests step a manual clock, so the
 * number of frames is exact and a callback's view of the next frame can be checked. The focus test
 * sends real Qt events to a shown window and counts the mode changes.
 */
#include "platform/ui/focus_highlight.h"
#include "platform/ui/frame_ticker.h"

#include <QObject>
#include <QPointingDevice>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace persistentframetest {

using namespace std::chrono_literals;

// The clock is declared first because the ticker is built on it and must be destroyed before it.
struct Frames
{
    ui::ManualFrameClock clock;
    ui::FrameTicker frames{clock};
};

TEST(PersistentFrameCallbacks, RunAfterEveryFrameWithoutAskingForOneAndSeeWhetherAnotherFollows)
{
    Frames scene;
    std::vector<bool> seen;
    std::vector<std::string> order;
    const int id = scene.frames.addPersistentFrameCallback([&] {
        order.emplace_back("persistent");
        // Asking from inside the callback is the point: by then it is settled whether the frame
        // just drawn has a successor.
        seen.push_back(scene.frames.frameScheduled());
    });
    scene.clock.advance(100ms);
    EXPECT_FALSE(scene.frames.framesWanted()) << "asks for no frame by itself";
    EXPECT_TRUE(seen.empty());

    bool stopNow = false;
    // The pointer is declared before it is filled because the tick callback stops the very ticker
    // that calls it.
    std::unique_ptr<ui::Ticker> ticker;
    ticker = std::make_unique<ui::Ticker>(scene.frames, [&](ui::FrameTime) {
        if (stopNow)
            ticker->stop();
    });
    ticker->start();
    scene.frames.addPostFrameCallback([&] { order.emplace_back("post-frame"); });
    scene.clock.advance(scene.clock.interval());
    stopNow = true;
    scene.clock.advance(scene.clock.interval());
    // Moving, then the last frame of the motion: no frame follows it.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    // One-shot post-frame callbacks come before the persistent ones of the same frame, although
    // the persistent one was registered first.
    EXPECT_EQ(order.front(), "post-frame");

    scene.frames.removePersistentFrameCallback(id);
    scene.frames.scheduleFrame();
    scene.clock.settle();
    EXPECT_EQ(seen.size(), 2u);
}

TEST(PersistentFrameCallbacks, EndWithTheirContextAndMayRemoveOthersWhileRunning)
{
    Frames scene;
    auto context = std::make_unique<QObject>();
    int withContext = 0;
    int removed = 0;
    int kept = 0;
    (void)scene.frames.addPersistentFrameCallback([&] { ++withContext; }, context.get());
    int second = 0;
    (void)scene.frames.addPersistentFrameCallback([&] {
        ++kept;
        // On the first frame this removes a callback that is still waiting its turn, which then
        // must not run. On the second frame the id is already gone and removing it again does
        // nothing.
        scene.frames.removePersistentFrameCallback(second);
    });
    second = scene.frames.addPersistentFrameCallback([&] { ++removed; });
    scene.frames.scheduleFrame();
    scene.clock.settle();
    context.reset();
    scene.frames.scheduleFrame();
    scene.clock.settle();
    EXPECT_EQ(withContext, 1);
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(removed, 0);
}

TEST(FocusHighlight, KeysAndMouseShowFocusTouchHidesIt)
{
    QWidget window;
    window.resize(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ui::FocusHighlight &highlight = ui::FocusHighlight::instance();
    int changes = 0;
    // The highlight is a shared instance that outlives this test, so the window is given as
    // context to end the connection with it.
    QObject::connect(&highlight, &ui::FocusHighlight::modeChanged, &window, [&] { ++changes; });

    const std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
    // The temporary sends its event when it is destroyed, at the end of the statement.
    QTest::touchEvent(&window, touchScreen.get()).press(0, QPoint(10, 10));
    QTest::touchEvent(&window, touchScreen.get()).release(0, QPoint(10, 10));
    EXPECT_EQ(highlight.mode(), ui::FocusHighlightMode::touch);
    EXPECT_FALSE(highlight.showsFocus());

    QTest::mouseClick(&window, Qt::LeftButton);
    EXPECT_EQ(highlight.mode(), ui::FocusHighlightMode::traditional);

    QTest::touchEvent(&window, touchScreen.get()).press(0, QPoint(10, 10));
    QTest::touchEvent(&window, touchScreen.get()).release(0, QPoint(10, 10));
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_TRUE(highlight.showsFocus());
    // Touch, mouse, touch and key each switch the mode once, and a release adds nothing. The count
    // holds only if the mode was not touch at the start.
    EXPECT_EQ(changes, 4);
}

} // namespace persistentframetest
