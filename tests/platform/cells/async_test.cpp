/*
 * Checks the asynchronous cells: futures, streams and notifiers, along with the worker, spawn()
 * and the manual clock they are tested with. Most tests put a provider in a ProviderContainer,
 * listen to it, and compare the states heard with a list. Time moves only when a test calls
 * advance() on its ManualClock, so a 10 ms lookup settles at a known step and not after a real
 * wait. Providers, clocks and lists are captured by reference and must outlive the containers and
 * coroutines that use them.
 */
#include "tests/platform/cells/cells_test_support.h"

#include "platform/cells/worker.h"

#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using cells::AsyncValue;
using cells::ProviderContainer;
using cells::Ref;
using namespace std::chrono_literals;

// One line per state: "loading", "loading 1", "data 2", "error boom 2".
QString describe(const AsyncValue<int> &v)
{
    // Loading is asked first, so a reload that still holds its old value reads "loading 10" and
    // not "data 10".
    QString out = v.isLoading() ? QStringLiteral("loading") : v.hasError() ? QStringLiteral("error ") + cells::errorText(v.error())
                                                                           : QStringLiteral("data");
    if (v.hasValue())
        out += u' ' + QString::number(*v.valueOrNull());
    return out;
}

// A lookup that takes 10 ms of the test clock and fails for negative input.
cells::FutureProvider<int> lookupOf(const SettableProvider<int> &input)
{
    // The input is captured by reference, so it must outlive the provider returned here.
    return {"lookup", [&input](Ref &ref) -> QCoro::Task<int> {
                // Watched before the first wait, so a change of input while the lookup sleeps
                // already starts a new build.
                const int n = ref.watch(input);
                co_await ref.clock().sleep(10ms);
                // The check comes after the sleep, so a failure takes the same 10 ms as an answer.
                if (n < 0)
                    throw std::runtime_error("boom");
                co_return n * 10;
            }};
}

// A cell over the lookup, on the test clock, with every state it goes
// through written down.
struct LookupScene
{
    explicit LookupScene(int start)
        : container({input.overrideWithValue(start)}, &clock)
        , watching(container.listen(lookup, [this](const AsyncValue<int> &v) { states.append(describe(v)); }))
    {
    }

    // The order of the members matters. The clock, input and lookup must exist before the
    // container and the subscription use them, and `states` before the listener can write to it.
    // Destruction runs the other way, so the subscription ends first.
    cells::ManualClock clock;
    const SettableProvider<int> input{"input"};
    const cells::FutureProvider<int> lookup = lookupOf(input);
    ProviderContainer container;
    QStringList states;
    cells::Subscription watching;
};

TEST(AsyncCell, GoesLoadingThenDataThenLoadingKeepingTheValueThenError)
{
    LookupScene scene(1);
    // Listening does not report the state the cell starts in, so the first "loading" is read and
    // added by hand.
    scene.states.append(describe(scene.container.read(scene.lookup)));
    scene.clock.advance(10ms);
    // The lookup runs again for -1 and keeps the 10 it had, through the loading state and into the
    // error.
    scene.container.notifier(scene.input).setValue(-1);
    scene.clock.advance(10ms);
    EXPECT_EQ(scene.states, (QStringList{"loading", "data 10", "loading 10", "error boom 10"}));
}

TEST(AsyncCell, AnOvertakenBuildIsDropped)
{
    LookupScene scene(1);
    scene.clock.advance(5ms);
    // The first lookup would answer at 10 ms and the second, started at 5 ms, at 15 ms. Nothing
    // may be heard at 10 ms; the one state heard is the 20 made from input 2.
    scene.container.notifier(scene.input).setValue(2);
    scene.clock.advance(5ms);
    EXPECT_TRUE(scene.states.isEmpty()) << "the first lookup's answer arrived for an input that moved on";
    scene.clock.advance(5ms);
    EXPECT_EQ(scene.states, QStringList{"data 20"});
}

TEST(AsyncCell, FutureAwaitsTheSettledOutcome)
{
    struct Case
    {
        const char *name;
        int input;
        QString outcome;
    };
    const Case cases[] = {{"data", 4, "40"}, {"failure", -4, "boom"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cells::ManualClock clock;
        const SettableProvider<int> input{"input"};
        const auto lookup = lookupOf(input);
        ProviderContainer container({input.overrideWithValue(c.input)}, &clock);
        QString outcome;
        // The coroutine outlives the temporary lambda that starts it, so what it needs comes in as
        // parameters and not as captures. They refer to locals of this loop, which last until the
        // lookup has settled.
        cells::spawn(
            [](ProviderContainer &container, const cells::FutureProvider<int> &lookup, QString &outcome) -> QCoro::Task<> {
                try {
                    outcome = QString::number(co_await container.future(lookup));
                } catch (const std::exception &e) {
                    outcome = QString::fromUtf8(e.what());
                }
            }(container, lookup, outcome),
            "await");
        // Nobody listens to the lookup, only the await holds it; a turn of the event loop gives
        // the container its chance to drop it.
        turnEventLoop();
        EXPECT_TRUE(container.exists(lookup)) << "an awaited cell is kept";
        EXPECT_TRUE(outcome.isEmpty());
        // Input 4 gives 40. Input -4 makes the await throw, and the text of the exception becomes
        // the outcome.
        clock.advance(10ms);
        EXPECT_EQ(outcome, c.outcome);
    }
}

// A cell built on an asynchronous cell's data recomputes when that data
// settles differently, not for its loading phases.
TEST(AsyncCell, WatchFutureFollowsSettledOutcomes)
{
    cells::ManualClock clock;
    const SettableProvider<int> input{"input"};
    const auto lookup = lookupOf(input);
    int builds = 0;
    const cells::FutureProvider<QString> text{"text", [&](Ref &ref) -> QCoro::Task<QString> {
                                                  // Counted before the wait, so a build that started
                                                  // but never finished would show as well.
                                                  ++builds;
                                                  const int n = co_await ref.watchFuture(lookup);
                                                  co_return QString::number(n);
                                              }};
    ProviderContainer container({input.overrideWithValue(1)}, &clock);
    QStringList heard;
    auto watching = container.listen(text, [&](const AsyncValue<QString> &v) {
        if (!v.isLoading())
            heard.append(v.requireValue());
    });
    clock.advance(10ms);
    // The lookup runs again on input 1 and settles on 10 as before, so the text cell must not
    // rebuild. Input 2 settles on 20 and brings the second build.
    container.invalidate(lookup);
    clock.advance(10ms);
    EXPECT_EQ(builds, 1) << "the lookup settled on the same data again";
    container.notifier(input).setValue(2);
    clock.advance(10ms);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(heard, (QStringList{"10", "20"}));
}

// A source that a stream cell subscribes to for as long as it lives.
class Feed
{
public:
    void subscribe(Ref &ref, cells::StreamSink<int> sink)
    {
        _sinks.push_back(sink);
        // Removes the last sink, which is the right one as long as cells are dropped in the
        // reverse order of subscribing; the test here has one at a time.
        ref.onDispose([this] { _sinks.pop_back(); });
    }
    void push(int value)
    {
        // Goes through a copy, so a listener that adds or drops a subscriber during the push does
        // not upset the loop.
        for (const auto &sink : std::vector(_sinks))
            sink.add(value);
    }
    [[nodiscard]] int subscribers() const { return int(_sinks.size()); }

private:
    std::vector<cells::StreamSink<int>> _sinks;
};

TEST(StreamCell, DeliversValuesWhileItLives)
{
    Feed feed;
    const cells::StreamProvider<int> stream{"stream", [&](Ref &ref, cells::StreamSink<int> sink) { feed.subscribe(ref, sink); }};
    ProviderContainer container;
    QStringList states;
    {
        // With fireImmediately the listener also gets the state at the start, which is where
        // "loading" in the expected list comes from.
        auto watching = container.listen(stream, [&](const AsyncValue<int> &v) { states.append(describe(v)); },
                                         {.fireImmediately = true});
        feed.push(1);
        // The same value again is no change, so "data 1" is heard once.
        feed.push(1);
        feed.push(2);
        EXPECT_EQ(feed.subscribers(), 1);
    }
    // The subscription ended with the block above; the cell gets a turn of the event loop to be
    // dropped and to run its onDispose.
    turnEventLoop();
    EXPECT_EQ(feed.subscribers(), 0);
    EXPECT_EQ(states, (QStringList{"loading", "data 1", "data 2"}));
}

class Rows : public cells::AsyncNotifier<QStringList>
{
public:
    QCoro::Task<QStringList> build(Ref &ref) override
    {
        co_await ref.clock().sleep(10ms);
        co_return QStringList{"a"};
    }
    void add(const QString &row)
    {
        // The lambda gets its own list by value, so the rows already handed to listeners stay as
        // they were.
        update([&](QStringList rows) { return rows << row; });
    }
};

TEST(AsyncNotifier, LoadsThenChangesThroughItsOperations)
{
    cells::ManualClock clock;
    const cells::AsyncNotifierProvider<Rows> rowsProvider{"rowsProvider"};
    ProviderContainer container({}, &clock);
    QList<QStringList> heard;
    auto watching = container.listen(rowsProvider, [&](const AsyncValue<QStringList> &v) {
        if (v.hasValue())
            heard.append(*v.valueOrNull());
    });
    // The build is still in its 10 ms sleep, and update() has no rows to work on.
    EXPECT_THROW(container.notifier(rowsProvider).add("early"), cells::StateError) << "no data to change yet";
    clock.advance(10ms);
    container.notifier(rowsProvider).add("b");
    EXPECT_EQ(heard, (QList<QStringList>{{"a"}, {"a", "b"}}));

    // A value given as an override takes the place of the build: the rows are there at once,
    // without moving the clock.
    ProviderContainer seeded({rowsProvider.overrideWithValue({"seed"})}, &clock);
    EXPECT_EQ(seeded.read(rowsProvider).requireValue(), QStringList{"seed"});
}

// Watchers hear only of other rows; a failure that keeps the rows is taken
// without a word.
class QuietRows : public cells::AsyncNotifier<QStringList>
{
public:
    QCoro::Task<QStringList> build(Ref &) override { co_return QStringList{"a"}; }
    static bool updateShouldNotify(const AsyncValue<QStringList> &previous, const AsyncValue<QStringList> &next)
    {
        // Only the rows are compared, and a state without rows counts as an empty list. The
        // failure below carries the same {"a"} as before, so it is stored but not announced.
        return previous.valueOr({}) != next.valueOr({});
    }
    void fail() { setState(AsyncValue<QStringList>::failure(std::make_exception_ptr(std::runtime_error("x")), QStringList{"a"})); }
};

TEST(AsyncNotifier, ItsOwnRuleDecidesWhoHearsOfAChange)
{
    const cells::AsyncNotifierProvider<QuietRows> rowsProvider{"rowsProvider"};
    ProviderContainer container;
    QStringList heard;
    auto watching = container.listen(rowsProvider, [&](const AsyncValue<QStringList> &v) {
        heard.append(v.hasError() ? QStringLiteral("error") : v.valueOr({}).join(u','));
    });
    ASSERT_FALSE(container.read(rowsProvider).isLoading()) << "a build that never waits settles at once";
    container.notifier(rowsProvider).fail();
    EXPECT_TRUE(container.read(rowsProvider).hasError()) << "the state is taken";
    // These rows differ from {"a"}, so this is the one change the listener hears.
    container.notifier(rowsProvider).setValue({"a", "b"});
    EXPECT_EQ(heard, QStringList{"a,b"}) << "nothing of the failure";
}

TEST(Worker, RunsOffTheEventLoopAndAnswersOnIt)
{
    QThread *const loop = QThread::currentThread();
    QThread *ranOn = nullptr;
    // waitFor runs the event loop until the worker's answer is in, so `ranOn` is set by the time
    // it is read below.
    const int result = QCoro::waitFor(cells::runOnWorker(
        [&ranOn](int a, int b) {
            ranOn = QThread::currentThread();
            return a * b;
        },
        6, 7));
    EXPECT_EQ(result, 42);
    EXPECT_NE(ranOn, loop);

    QThread *resumedOn = nullptr;
    // The lambda captures by reference and has a name, so it lives until waitFor() has finished
    // the coroutine.
    const auto failing = [&]() -> QCoro::Task<QString> {
        try {
            co_await cells::runOnWorker([] { throw std::runtime_error("bad input"); });
        } catch (const std::runtime_error &e) {
            // The exception crosses from the worker to the awaiting coroutine; the thread is noted
            // here to show that the coroutine goes on in the event loop's thread.
            resumedOn = QThread::currentThread();
            co_return QString::fromUtf8(e.what());
        }
        co_return QString();
    };
    EXPECT_EQ(QCoro::waitFor(failing()), "bad input");
    EXPECT_EQ(resumedOn, loop);
}

TEST(Spawn, ReportsAFailureInsteadOfThrowingIt)
{
    // Set up before the spawn, so that it is in place when the failure is reported.
    ReportCapture reports;
    cells::ManualClock clock;
    // The clock is a parameter because the temporary lambda is gone by the time the sleep ends.
    cells::spawn(
        [](cells::Clock &clock) -> QCoro::Task<int> {
            co_await clock.sleep(1ms);
            throw std::runtime_error("lost");
        }(clock),
        "refresh");
    EXPECT_TRUE(reports.reports().isEmpty());
    clock.advance(1ms);
    // The label given to spawn() stands before the exception's text.
    EXPECT_EQ(reports.reports(), QStringList{"refresh: lost"});
}

TEST(ManualClock, RunsTimersInDueOrderAndSkipsThoseWhoseContextWent)
{
    cells::ManualClock clock;
    QStringList fired;
    auto *context = new QObject;
    // Set first but due last, so firing in the order of setting would show.
    clock.singleShot(30ms, nullptr, [&] { fired.append("30"); });
    clock.singleShot(10ms, nullptr, [&] {
        fired.append("10");
        // Set while the clock is at 10 ms and so due at 15, which is still within the same
        // advance(25ms) and must fire in it.
        clock.singleShot(5ms, nullptr, [&] { fired.append("15"); });
    });
    clock.singleShot(20ms, context, [&] { fired.append("20"); });
    // Shares its due time with the earlier 10 ms timer; the one set first fires first.
    clock.singleShot(10ms, nullptr, [&] { fired.append("10b"); });
    // Gone before its timer is due at 20 ms, so "20" must never appear.
    delete context;
    clock.advance(25ms);
    EXPECT_EQ(fired, (QStringList{"10", "10b", "15"}));
    // The clock stops where advance() was told to, not at the last timer it fired.
    EXPECT_EQ(clock.now(), 25ms);
    clock.advance(5ms);
    EXPECT_EQ(fired.last(), "30");
    // The clock's calendar starts at midnight UTC on 1 January 2025, and the two advances of 25
    // and 5 ms have moved it by 30 ms.
    EXPECT_EQ(clock.currentDateTime(), QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0, 30), Qt::UTC));
}

} // namespace
