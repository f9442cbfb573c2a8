/*
 * Checks the building blocks that coroutines wait on: a completion that settles once, a race
 * between completions with a time limit, and a broadcast to several listeners. Helper coroutines
 * and listeners write what they see as text into one list, so the order of events is compared
 * along with their content. No event loop is run: waiters resume inside the call that settles
 * them, and time passes on a stepped clock.
 */
#include "app/core/broadcast.h"
#include "app/core/completion.h"
#include "platform/cells/errors.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Writes the position of the completion that settled first, or "timeout" when the race gives no
// position. The timers and the list are held by reference and must outlive the coroutine; the
// completions are copies that share their state with the test's own.
QCoro::Task<> recordFirst(TimerSource &timers, std::optional<std::chrono::milliseconds> limit,
                          Completion<int> a, Completion<int> b, QStringList &out)
{
    const auto first = co_await firstSettled(limit, timers, a, b);
    out.append(first ? QString::number(*first) : QStringLiteral("timeout"));
}

QCoro::Task<> recordWait(Completion<int> slot, QString name, QStringList &out)
{
    try {
        out.append(name + u'=' + QString::number(co_await slot.wait()));
    } catch (const std::exception &e) {
        out.append(name + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace

TEST(Completion, SettlesOnceAndResumesEveryWaiterInOrder)
{
    Completion<int> slot;
    QStringList out;
    auto first = recordWait(slot, QStringLiteral("a"), out);
    auto second = recordWait(slot, QStringLiteral("b"), out);
    EXPECT_TRUE(out.isEmpty());
    // Both waiters have run by the time this returns. Later attempts to settle give false and
    // change neither the value nor the list.
    EXPECT_TRUE(slot.complete(4));
    EXPECT_FALSE(slot.complete(5));
    EXPECT_FALSE(slot.fail(std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_EQ(out, (QStringList{"a=4", "b=4"}));
    EXPECT_EQ(slot.result(), 4);

    Completion<int> failing;
    auto third = recordWait(failing, QStringLiteral("c"), out);
    failing.fail(std::make_exception_ptr(std::runtime_error("gone")));
    EXPECT_EQ(out.last(), QStringLiteral("c failed: gone"));
    EXPECT_THROW(failing.result(), std::runtime_error);
}

TEST(Completion, FirstSettledGivesTheWinnerOrTimesOutOnTheSteppedClock)
{
    SteppedTimerSource clock;
    QStringList out;
    {
        Completion<int> a, b;
        auto wait = recordFirst(clock, 10s, a, b, out);
        b.complete(1);
        // The loser's waiter is gone: settling it resumes nothing.
        a.complete(2);
        // Moves past the 10 s limit to show that a race already won does not add a timeout as
        // well.
        clock.advance(20s);
    }
    {
        Completion<int> a, b;
        auto wait = recordFirst(clock, 10s, a, b, out);
        clock.advance(9'999ms);
        EXPECT_EQ(out.size(), 1);
        clock.advance(1ms);
        // Comes after the timeout at exactly 10 s, so it must add nothing to the list.
        a.complete(1);
    }
    {
        // Settled before the wait: the earliest position wins, at once.
        Completion<int> a, b;
        // b settles first in time, yet a wins with "0" because positions are looked at in order.
        b.complete(1);
        a.complete(2);
        auto wait = recordFirst(clock, 0ms, a, b, out);
    }
    {
        Completion<int> a, b;
        // With nothing settled and a limit of zero, the timeout is noted without the clock being
        // moved.
        auto wait = recordFirst(clock, 0ms, a, b, out);
    }
    EXPECT_EQ(out, (QStringList{"1", "timeout", "0", "timeout"}));
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(Broadcast, EveryListenerSeesItemsInOrderAlsoWhenOneAddsMore)
{
    Broadcast<int> stream;
    QStringList seen;
    auto first = stream.listen([&](const int &item) {
        seen.append(QStringLiteral("first %1").arg(item));
        // Adds an item while item 1 is still being delivered. Item 2 has to wait until the second
        // listener has seen 1, or "first 2" would come before "second 1".
        if (item == 1)
            stream.add(2);
    });
    auto second = stream.listen([&](const int &item) { seen.append(QStringLiteral("second %1").arg(item)); });
    stream.add(1);
    EXPECT_EQ(seen, (QStringList{"first 1", "second 1", "first 2", "second 2"}));
}

TEST(Broadcast, CancelledFailingAndLateListeners)
{
    QStringList reported;
    // The previous reporter is kept and put back below, because this one refers to a local list.
    const auto previous = cells::setErrorReporter(
        [&](const QString &, const std::exception_ptr &error) { reported.append(cells::errorText(error)); });
    Broadcast<int> stream;
    QStringList seen;
    // Declared ahead of listen() so that the listener can cancel its own subscription from inside
    // its callback.
    Broadcast<int>::Subscription selfCancelling;
    selfCancelling = stream.listen([&](const int &item) {
        seen.append(QStringLiteral("once %1").arg(item));
        selfCancelling.cancel();
    });
    // Throws for items 1 and 2 and is reported twice: a failing listener stays subscribed and does
    // not keep the next one from its item. It has no error handler, and the later "bad item" adds
    // no report for it.
    auto failing = stream.listen([&](const int &) { throw std::runtime_error("listener broke"); });
    auto steady = stream.listen([&](const int &item) { seen.append(QStringLiteral("steady %1").arg(item)); },
                                [&](const std::exception_ptr &error) { seen.append(cells::errorText(error)); },
                                [&] { seen.append(QStringLiteral("end")); });
    stream.add(1);
    stream.add(2);
    stream.addError(std::make_exception_ptr(std::runtime_error("bad item")));
    stream.close();
    // Items added after close() are dropped, while a listener that comes late is still told of the
    // end.
    stream.add(3);
    auto late = stream.listen({}, {}, [&] { seen.append(QStringLiteral("late end")); });
    cells::setErrorReporter(previous);

    EXPECT_EQ(seen, (QStringList{"once 1", "steady 1", "steady 2", "bad item", "end", "late end"}));
    EXPECT_EQ(reported, (QStringList{"listener broke", "listener broke"}));
    EXPECT_FALSE(steady.isActive());
    EXPECT_EQ(stream.listenerCount(), 0u);
}
