/*
 * Checks the frame loop beneath the animations: tickers, post-frame callbacks, persistent
 * callbacks and delayed calls, all run by one FrameTicker. Tickers, post-frame callbacks and
 * scheduleFrame() ask for a frame, while persistent callbacks only run along with frames that come
 * anyway. Within a frame the tickers run first, then the post-frame callbacks, then the persistent
 * ones. Most tests step a manual clock so that times and order are exact; the last uses a real
 * timer to see that it stops when idle.
 */
#include "platform/ui/motion/frame_ticker.h"

#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/await_task.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ui::FrameTime;

// The ticker refers to the clock, so the member order matters: the clock is built first and
// destroyed last.
struct TickerScene
{
    ui::ManualFrameClock clock;
    ui::FrameTicker frames{clock};
};

TEST(FrameTicker, IdleUntilSomethingMovesAndIdleAgainAfter)
{
    TickerScene scene;
    std::vector<FrameTime> ticks;
    ui::Ticker ticker(scene.frames, [&](FrameTime elapsed) { ticks.push_back(elapsed); });
    EXPECT_FALSE(scene.frames.framesWanted());
    scene.clock.advance(100ms);
    // Time passes on the clock, but no frame is produced while nobody wants one.
    EXPECT_EQ(scene.frames.frameCount(), 0);

    ticker.start();
    EXPECT_TRUE(scene.frames.framesWanted());
    // 51 ms holds three frames, at 16.667, 33.334 and 50.001 ms.
    scene.clock.advance(51ms);
    // Frames every 16.667 ms; the first one starts the ticker's time.
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[0], FrameTime(0));
    EXPECT_EQ(ticks[1], FrameTime(16667));
    EXPECT_EQ(ticks[2], FrameTime(33334));

    ticker.stop();
    EXPECT_FALSE(scene.frames.framesWanted());
    const auto frames = scene.frames.frameCount();
    scene.clock.advance(1s);
    // A whole second passes without a frame once the last ticker has stopped.
    EXPECT_EQ(scene.frames.frameCount(), frames);
}

TEST(FrameTicker, MutedTickersAskForNoFramesAndStartTheirTimeWhenUnmuted)
{
    TickerScene scene;
    std::vector<FrameTime> ticks;
    ui::Ticker ticker(scene.frames, [&](FrameTime elapsed) { ticks.push_back(elapsed); });
    ticker.setMuted(true);
    ticker.start();
    // A muted ticker can be active: it counts as started but neither ticks nor asks for frames.
    EXPECT_TRUE(ticker.isActive());
    EXPECT_FALSE(scene.frames.framesWanted());
    scene.clock.advance(100ms);
    EXPECT_TRUE(ticks.empty());

    ticker.setMuted(false);
    scene.clock.advance(20ms);
    ASSERT_EQ(ticks.size(), 1u);
    // The 100 ms spent muted aren't counted, since the start time is set by the first tick and
    // none had come yet.
    EXPECT_EQ(ticks[0], FrameTime(0));

    // Muting a running ticker keeps its start: the time jumps on unmute.
    ticker.setMuted(true);
    scene.clock.advance(100ms);
    ticker.setMuted(false);
    scene.clock.advance(17ms);
    ASSERT_EQ(ticks.size(), 2u);
    // The start from the first tick still holds, so the elapsed time includes the 100 ms of the
    // mute.
    EXPECT_GT(ticks[1], FrameTime(100000));
}

TEST(FrameTicker, PostFrameCallbacksRunAtTheEndOfTheNextFrameInOrder)
{
    TickerScene scene;
    std::vector<int> order;
    ui::Ticker ticker(scene.frames, [&](FrameTime) { order.push_back(0); });
    ticker.start();
    scene.frames.addPostFrameCallback([&] {
        order.push_back(1);
        // Queued during the callbacks: waits for the frame after.
        scene.frames.addPostFrameCallback([&] { order.push_back(3); });
    });
    scene.frames.addPostFrameCallback([&] { order.push_back(2); });
    {
        // The context object dies before the frame does, so its callback is dropped and -1 never
        // shows up.
        QObject gone;
        scene.frames.addPostFrameCallback([&] { order.push_back(-1); }, &gone);
    }
    scene.clock.pumpFrame();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    scene.clock.pumpFrame();
    // The second frame ticks again and then runs the callback queued in the first. Callbacks 1 and
    // 2 don't return, as each runs once.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 3}));

    // A callback alone asks for its frame.
    ticker.stop();
    bool ran = false;
    scene.frames.addPostFrameCallback([&] { ran = true; });
    EXPECT_TRUE(scene.frames.framesWanted());
    scene.clock.advance(17ms);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(scene.frames.framesWanted());
}

TEST(FrameTicker, TickersThatStartOrGoDuringAFrame)
{
    TickerScene scene;
    std::vector<int> ticked;
    auto late = std::make_unique<ui::Ticker>(scene.frames, [&](FrameTime) { ticked.push_back(2); });
    // Declared empty, because the lambda of the next ticker captures it by reference. The ticker
    // itself is made later, so that its turn would come after the one that destroys it.
    std::unique_ptr<ui::Ticker> doomed;
    ui::Ticker first(scene.frames, [&](FrameTime) {
        ticked.push_back(1);
        late->start();
        doomed.reset();
    });
    doomed = std::make_unique<ui::Ticker>(scene.frames, [&](FrameTime) { ticked.push_back(3); });
    first.start();
    doomed->start();
    scene.clock.pumpFrame();
    // The late starter waits for the next frame; the one destroyed meanwhile is skipped.
    EXPECT_EQ(ticked, (std::vector<int>{1}));
    scene.clock.pumpFrame();
    // Tickers tick in the order they were made.
    EXPECT_EQ(ticked, (std::vector<int>{1, 2, 1}));
}

TEST(FrameTicker, DelaysRunOnTheManualClockInDueOrder)
{
    TickerScene scene;
    std::vector<int> order;
    // The longer delay is queued first, to show that the due time sets the order and not the order
    // of the calls.
    scene.frames.singleShot(200ms, nullptr, [&] { order.push_back(2); });
    scene.frames.singleShot(100ms, nullptr, [&] { order.push_back(1); });
    {
        QObject gone;
        scene.frames.singleShot(50ms, &gone, [&] { order.push_back(-1); });
    }
    scene.clock.advance(150ms);
    EXPECT_EQ(order, (std::vector<int>{1}));
    // Brings the clock to exactly 200 ms; a delay runs when its time is reached and needn't be
    // passed.
    scene.clock.advance(50ms);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(FrameTicker, TickersOutlivingTheirFrameTickerGoInert)
{
    std::vector<FrameTime> ticks;
    std::unique_ptr<ui::Ticker> ticker;
    {
        TickerScene scene;
        ticker = std::make_unique<ui::Ticker>(scene.frames, [&](FrameTime t) { ticks.push_back(t); });
        ticker->start();
    }
    // The frame ticker has cleared the pointer on its way out. Stopping and destroying the ticker
    // afterwards must not reach for it.
    EXPECT_EQ(ticker->frameTicker(), nullptr);
    ticker->stop();
    ticker.reset();
    EXPECT_TRUE(ticks.empty());
}

TEST(PersistentFrameCallbacks, RunAfterEveryFrameWithoutAskingForOneAndSeeWhetherAnotherFollows)
{
    TickerScene scene;
    std::vector<bool> seen;
    std::vector<std::string> order;
    const int id = scene.frames.addPersistentFrameCallback([&] {
        order.emplace_back("persistent");
        // Read inside the callback, after the tickers have run, so it already shows whether one of
        // them still needs a frame.
        seen.push_back(scene.frames.frameScheduled());
    });
    scene.clock.advance(100ms);
    EXPECT_FALSE(scene.frames.framesWanted()) << "asks for no frame by itself";
    EXPECT_TRUE(seen.empty());

    bool stopNow = false;
    std::unique_ptr<ui::Ticker> ticker;
    // Assigned after its declaration because the lambda stops the ticker through this same
    // pointer.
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
    EXPECT_EQ(order.front(), "post-frame");

    scene.frames.removePersistentFrameCallback(id);
    // Forces a frame without any ticker, so the unchanged count shows that the callback is gone
    // and not merely waiting.
    scene.frames.scheduleFrame();
    scene.clock.settle();
    EXPECT_EQ(seen.size(), 2u);
}

TEST(PersistentFrameCallbacks, EndWithTheirContextAndMayRemoveOthersWhileRunning)
{
    TickerScene scene;
    auto context = std::make_unique<QObject>();
    int withContext = 0;
    int removed = 0;
    int kept = 0;
    (void)scene.frames.addPersistentFrameCallback([&] { ++withContext; }, context.get());
    // Captured by reference, so the callback reads the id assigned below and not this 0.
    int second = 0;
    (void)scene.frames.addPersistentFrameCallback([&] {
        ++kept;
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
    // Removed by an earlier callback in the very first frame, so it never ran. In the second frame
    // the same id is removed again, without effect.
    EXPECT_EQ(removed, 0);
}

TEST(TimerFrameDriver, TheTimerStopsWhenNothingMoves)
{
    ui::TimerFrameDriver driver(120);
    ui::FrameTicker frames(driver);
    int ticks = 0;
    std::unique_ptr<ui::Ticker> ticker;
    // The third tick stops the ticker from inside its own callback, which has to stop the driver's
    // timer as well.
    ticker = std::make_unique<ui::Ticker>(frames, [&](FrameTime) {
        if (++ticks == 3)
            ticker->stop();
    });
    EXPECT_FALSE(driver.isTimerActive());
    ticker->start();
    EXPECT_TRUE(driver.isTimerActive());
    ASSERT_TRUE(spinUntil([&] { return !ticker->isActive(); }));
    EXPECT_FALSE(driver.isTimerActive());
    // A real timer gives no exact count, so only the lower bound is checked: three ticks need at
    // least three wake-ups.
    EXPECT_GE(driver.wakeUps(), 3);
}

} // namespace
