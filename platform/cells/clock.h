#pragma once

// Time for cells and async code: the system clock in the application, a
// manual clock in tests, so that waits and timers need no real time.
//
// A container carries its clock (`ref.clock()`, `container.clock()`); code
// that waits or delays asks it instead of QTimer or QDateTime directly.

#include <QDateTime>
#include <QPointer>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>

namespace cells {

class Clock
{
public:
    virtual ~Clock() = default;

    // Monotonic time, for intervals and deadlines.
    [[nodiscard]] virtual std::chrono::milliseconds now() const = 0;
    // Wall time, for time stamps.
    [[nodiscard]] virtual QDateTime currentDateTime() const = 0;

    // Calls `fn` once after `delay`, on the event loop, unless `context` has
    // been destroyed by then (a null context never is). A failure of `fn` is
    // reported, never thrown.
    virtual void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn) = 0;

    // Completes after `delay`.
    [[nodiscard]] QCoro::Task<> sleep(std::chrono::milliseconds delay);

    // The process-wide system clock.
    [[nodiscard]] static Clock &system();
};

// A clock that moves only when told to. Timers run inside `advance`, in the
// order of their due times (then of their creation); timers they start run
// in the same call when they fall due within it.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));

    [[nodiscard]] std::chrono::milliseconds now() const override { return _now; }
    [[nodiscard]] QDateTime currentDateTime() const override;
    void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn) override;

    void advance(std::chrono::milliseconds by);
    [[nodiscard]] int pendingTimers() const { return int(_timers.size()); }

private:
    struct Timer
    {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void()> fn;
    };

    std::chrono::milliseconds _now{0};
    QDateTime _start;
    std::uint64_t _sequence = 0;
    std::multimap<std::pair<std::chrono::milliseconds, std::uint64_t>, Timer> _timers;
};

} // namespace cells
