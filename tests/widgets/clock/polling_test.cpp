#include "app/l10n/l10n.h"
#include "app/widgets/clock/polling.h"
#include "app/widgets/text/text.h"
#include "app/widgets/clock/wall_clock.h"
#include "platform/ui/scope/app_lifecycle.h"
#include "platform/ui/scope/scopes.h"

#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/log_capture.h"

#include <coroutine>
#include <deque>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

// Polls wait here until the test lets them finish, oldest first.
class Gate
{
public:
    auto operator co_await()
    {
        struct Waiter
        {
            Gate &gate;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) { gate._waiting.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Waiter{*this};
    }

    [[nodiscard]] int waiting() const { return int(_waiting.size()); }
    void finishOldest()
    {
        ASSERT_FALSE(_waiting.empty());
        const auto handle = _waiting.front();
        _waiting.pop_front();
        handle.resume();
    }
    void finishAll()
    {
        while (!_waiting.empty())
            finishOldest();
    }

private:
    std::deque<std::coroutine_handle<>> _waiting;
};

// An owner on a page of a manual clock, with a poll of 1 s that the test
// finishes by hand and that counts what it was asked and what it applied.
class PollingTest : public ::testing::Test
{
protected:
    void SetUp() override { ui::AppLifecycle::instance().setState(Qt::ApplicationActive); }
    void TearDown() override
    {
        // Polls in flight end before the poll that runs them goes.
        gate.finishAll();
        delete owner;
        ui::AppLifecycle::instance().setState(std::nullopt);
    }

    void makeOwner(std::chrono::milliseconds interval = 1000ms)
    {
        owner = new ui::View(&scene.window);
        polling = new ActivePolling(
            owner, interval,
            [this](ActivePolling::IsCurrent isCurrent) -> QCoro::Task<> {
                ++started;
                co_await gate;
                if (isCurrent())
                    ++applied;
                if (failNext) {
                    failNext = false;
                    throw std::runtime_error("core went away");
                }
            },
            QStringLiteral("_ConnectionsViewState"));
    }

    MotionScene scene{ui::FrameTime(1000)};
    ui::PageActivityScope *page = new ui::PageActivityScope(&scene.window, true);
    Gate gate;
    ui::View *owner = nullptr;
    ActivePolling *polling = nullptr;
    int started = 0;
    int applied = 0;
    bool failNext = false;
};

TEST_F(PollingTest, NothingPollsBeforeTheFirstFrameOrWhileInTheBackground)
{
    struct Case
    {
        const char *name;
        std::optional<Qt::ApplicationState> state;
        int pollsAfterAFrame;
    };
    const Case cases[] = {
        {"active", Qt::ApplicationActive, 1},
        {"unreported counts as resumed", std::nullopt, 1},
        {"inactive", Qt::ApplicationInactive, 0},
        {"hidden", Qt::ApplicationHidden, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gate.finishAll();
        delete owner;
        started = 0;
        ui::AppLifecycle::instance().setState(c.state);
        makeOwner();
        EXPECT_EQ(started, 0) << "before the first frame";
        scene.clock.pumpFrame();
        EXPECT_EQ(started, c.pollsAfterAFrame);
        ui::AppLifecycle::instance().setState(Qt::ApplicationActive);
        EXPECT_EQ(started, 1) << "in front again, it polls at once";
    }
}

TEST_F(PollingTest, ThePauseRunsFromTheEndOfAPoll)
{
    makeOwner();
    scene.clock.pumpFrame();
    ASSERT_EQ(started, 1);
    scene.advance(5000ms);
    EXPECT_EQ(started, 1) << "a poll still waiting arms no timer";
    gate.finishOldest();
    EXPECT_EQ(applied, 1);
    scene.advance(999ms);
    EXPECT_EQ(started, 1);
    scene.advance(1ms);
    EXPECT_EQ(started, 2);
}

TEST_F(PollingTest, StoppingWhileAPollAwaitsDropsItsResultAndStartingAgainPollsAtOnce)
{
    makeOwner();
    scene.clock.pumpFrame();
    page->setValue(false);
    EXPECT_FALSE(polling->isPolling());
    gate.finishOldest();
    EXPECT_EQ(applied, 0) << "the result of a stopped loop is not applied";
    scene.advance(10s);
    EXPECT_EQ(started, 1) << "and it armed no timer";
    page->setValue(true);
    EXPECT_EQ(started, 2);
}

TEST_F(PollingTest, LeavingAndComingBackBeforeTheOldPollEndsLeavesOneLoop)
{
    makeOwner();
    scene.clock.pumpFrame();
    page->setValue(false);
    page->setValue(true);
    EXPECT_EQ(started, 1) << "never two polls at once: the old loop's is still out";
    gate.finishOldest();
    EXPECT_EQ(applied, 0) << "the old loop's poll applies nothing";
    ASSERT_EQ(started, 2) << "the new loop polls as soon as it is back";
    page->setValue(false);
    page->setValue(true);
    page->setValue(false);
    page->setValue(true);
    EXPECT_EQ(started, 2) << "however often the page comes back meanwhile";
    gate.finishOldest();
    ASSERT_EQ(started, 3);
    gate.finishOldest();
    EXPECT_EQ(applied, 1) << "only the new loop's poll applies";
    scene.advance(1000ms);
    EXPECT_EQ(started, 4);
    gate.finishOldest();
    scene.advance(1000ms);
    EXPECT_EQ(started, 5) << "one poll per pause: a single loop";
    EXPECT_EQ(gate.waiting(), 1);
}

TEST_F(PollingTest, AThrowingPollLogsAWarningAndPollsAgainAfterThePause)
{
    LogCapture console;
    std::vector<std::pair<LogLevel, QString>> sunk;
    commonPrint().attach([&](LogLevel level, const QString &line) { sunk.emplace_back(level, line); });
    makeOwner();
    scene.clock.pumpFrame();
    failNext = true;
    gate.finishOldest();
    commonPrint().detach();
    ASSERT_EQ(sunk.size(), 1u);
    EXPECT_EQ(sunk[0].first, LogLevel::warning);
    EXPECT_EQ(sunk[0].second, QStringLiteral("[APP] _ConnectionsViewState poll error: core went away"));
    scene.advance(1000ms);
    EXPECT_EQ(started, 2);
}

TEST_F(PollingTest, DisposingTheOwnerWhileAPollAwaitsIsSafe)
{
    makeOwner();
    scene.clock.pumpFrame();
    delete owner;
    owner = nullptr;
    EXPECT_EQ(gate.waiting(), 1);
}

class TickTest : public ::testing::Test
{
protected:
    void SetUp() override { ui::AppLifecycle::instance().setState(Qt::ApplicationActive); }
    void TearDown() override { ui::AppLifecycle::instance().setState(std::nullopt); }

    // The wall clock and the frame clock move together.
    void advance(std::chrono::milliseconds by)
    {
        wallMs += by.count();
        scene.advance(by);
    }

    MotionScene scene{ui::FrameTime(1000)};
    ui::PageActivityScope *page = new ui::PageActivityScope(&scene.window, true);
    qint64 wallMs = QDateTime(QDate(2026, 3, 1), QTime(9, 0)).toMSecsSinceEpoch();
    WallClockScope wallClock{[this] { return wallMs; }};
};

TEST_F(TickTest, ATickBuilderOnAnInactivePageWaitsAndTicksAtOnceWhenActive)
{
    page->setValue(false);
    std::vector<int> ticks;
    auto *ticker = new TickBuilder(10s, [&](int tick) { ticks.push_back(tick); }, &scene.window);
    advance(30s);
    EXPECT_TRUE(ticks.empty());
    page->setValue(true);
    EXPECT_EQ(ticks, std::vector<int>{1});
    advance(10s);
    EXPECT_EQ(ticks, (std::vector<int>{1, 2}));
    delete ticker;
}

TEST_F(TickTest, TheUpdateTimeMovesInMinuteStepsWithTheClocks)
{
    AppLocalizations::load(Locale(QStringLiteral("en")));
    auto *text = new LastUpdateTimeText(&scene.window);
    text->setContent({.lastUpdate = QDateTime::fromMSecsSinceEpoch(wallMs - 30000)});
    scene.clock.pumpFrame();
    EXPECT_EQ(text->text(), QStringLiteral("Just now"));
    advance(30s);
    EXPECT_EQ(text->text(), QStringLiteral("Just now")) << "the tick comes every 60 s";
    advance(30s);
    EXPECT_EQ(text->text(), QStringLiteral("1 minute ago"));
    advance(120s);
    EXPECT_EQ(text->text(), QStringLiteral("3 minutes ago"));
    text->setContent({.lastUpdate = QDateTime::fromMSecsSinceEpoch(wallMs - 7200000), .isShort = true});
    EXPECT_EQ(text->text(), QStringLiteral("2h ago"));
    delete text;
}

TEST_F(TickTest, WithoutADateTheTimeTextKeepsOneLineOfItsStyle)
{
    auto *text = new LastUpdateTimeText(&scene.window);
    ui::TextStyle style{.fontSize = 20, .height = 1.5};
    text->setContent({.style = style});
    EXPECT_TRUE(text->text().isEmpty());
    EXPECT_EQ(text->tickBuilder(), nullptr);
    EXPECT_EQ(text->heightForWidth(100), 30);
    delete text;
}

} // namespace
