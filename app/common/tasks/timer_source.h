#pragma once

// Time for the timing helpers. Everything runs on the event loop; tests
// install a stepped source and move time forward themselves instead of
// sleeping.

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class TimerSource
{
public:
    // A running one-shot timer; destroying it cancels it. A timer may be
    // destroyed from inside its own callback.
    class Timer
    {
    public:
        virtual ~Timer() = default;
    };

    virtual ~TimerSource() = default;

    // Runs `fire` once, `delay` from now, on the event loop.
    [[nodiscard]] virtual std::unique_ptr<Timer> start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    // The same, for a callback that is never cancelled.
    virtual void startDetached(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    // Monotonic time on this source's clock, for stopwatches and deadlines
    // that must move with its timers. The system source reads the steady
    // clock.
    [[nodiscard]] virtual std::chrono::milliseconds now() const;

    // Qt timers on the calling thread's event loop.
    static TimerSource &system();
};

// Time that moves only when told. Timers fire inside `advance`, in the order
// of their due time (then of their start), each with `now` at its due time;
// timers started while it runs fire too when they fall due within the step.
class SteppedTimerSource : public TimerSource
{
public:
    SteppedTimerSource() = default;
    ~SteppedTimerSource() override;
    SteppedTimerSource(const SteppedTimerSource &) = delete;
    SteppedTimerSource &operator=(const SteppedTimerSource &) = delete;

    [[nodiscard]] std::unique_ptr<Timer> start(std::chrono::milliseconds delay, std::function<void()> fire) override;
    void startDetached(std::chrono::milliseconds delay, std::function<void()> fire) override;

    void advance(std::chrono::milliseconds by);
    [[nodiscard]] std::chrono::milliseconds now() const override { return _now; }
    [[nodiscard]] std::size_t pendingCount() const { return _pending.size(); }

private:
    class SteppedTimer;
    friend class SteppedTimer;

    // Keyed by (due time, start order).
    using Slot = std::pair<std::chrono::milliseconds, quint64>;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::map<Slot, std::function<void()>> _pending;
    std::chrono::milliseconds _now{0};
    quint64 _started = 0;

    Slot add(std::chrono::milliseconds delay, std::function<void()> fire);
};

// The source of the process-wide timing helpers: the system one unless a
// test has installed another.
TimerSource &appTimerSource();

// Installs `source` as the app's timer source while it lives.
class ScopedTimerSource
{
public:
    explicit ScopedTimerSource(TimerSource &source);
    ~ScopedTimerSource();
    ScopedTimerSource(const ScopedTimerSource &) = delete;
    ScopedTimerSource &operator=(const ScopedTimerSource &) = delete;

private:
    TimerSource *_previous;
};
