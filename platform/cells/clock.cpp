/*
 * Backs waiting with two sources of time: Qt's timers beside a monotonic elapsed timer, and a
 * queue of timers that runs only in advance(). sleep() is written once for both: its awaiter
 * suspends the coroutine and resumes it from a singleShot callback. Under the manual clock a
 * sleeping coroutine therefore continues inside advance(), on the caller's stack.
 */
#include "platform/cells/clock.h"

#include "platform/cells/errors.h"

#include <QElapsedTimer>
#include <QTimer>

#include <memory>

namespace cells {

namespace clock_detail {

class SystemClock final : public Clock
{
public:
    SystemClock() { _elapsed.start(); }

    [[nodiscard]] std::chrono::milliseconds now() const override
    {
        return std::chrono::milliseconds(_elapsed.elapsed());
    }
    [[nodiscard]] QDateTime currentDateTime() const override { return QDateTime::currentDateTime(); }

    void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn) override
    {
        auto call = guarded(QStringLiteral("timer"), std::move(fn));
        if (context)
            QTimer::singleShot(delay, context, std::move(call));
        else
            QTimer::singleShot(delay, std::move(call));
    }

private:
    QElapsedTimer _elapsed;
};

// Suspends a coroutine until the clock's timer fires.
struct SleepAwaiter
{
    Clock &clock;
    std::chrono::milliseconds delay;

    // A delay of zero or less makes no timer: the coroutine goes on without suspending.
    bool await_ready() const noexcept { return delay.count() <= 0; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        clock.singleShot(delay, nullptr, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace clock_detail

QCoro::Task<> Clock::sleep(std::chrono::milliseconds delay)
{
    co_await clock_detail::SleepAwaiter{*this, delay};
}

Clock &Clock::system()
{
    static clock_detail::SystemClock clock;
    return clock;
}

ManualClock::ManualClock(QDateTime start)
    : _start(std::move(start))
{
}

QDateTime ManualClock::currentDateTime() const
{
    return _start.addMSecs(_now.count());
}

void ManualClock::singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn)
{
    const auto due = _now + std::max(delay, std::chrono::milliseconds(0));
    _timers.emplace(std::pair{due, _sequence++}, Timer{context, context != nullptr, std::move(fn)});
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    const auto target = _now + by;
    while (!_timers.empty() && _timers.begin()->first.first <= target) {
        // Taken out before it runs, since fn may add timers. From 100, advance(50) aims at 150: a
        // timer due at 120 runs with now() at 120, and one it starts for 20 ms later runs too, at
        // 140.
        auto node = _timers.extract(_timers.begin());
        _now = node.key().first;
        Timer &timer = node.mapped();
        // A null pointer alone could also mean that no context was given.
        if (timer.hasContext && !timer.context)
            continue;
        try {
            timer.fn();
        } catch (...) {
            reportError(QStringLiteral("timer"), std::current_exception());
        }
    }
    _now = target;
}

} // namespace cells
