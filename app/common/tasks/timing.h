#pragma once

// Keyed debounce and throttle, retries, work after the next frame and the
// pass-through of core calls. All on the event loop; time comes from a
// TimerSource, so tests step it.
//
// Jobs take no arguments: a call binds its own values into the job, and a
// later debounced call replaces the whole job, values included. A job may
// return QCoro::Task<>: it is started, not awaited. A failing job, at once or
// later, is logged at warning; it never reaches the caller or the timer.

#include "app/common/tasks/timer_source.h"
#include "app/enum/key_enums.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <concepts>
#include <functional>
#include <optional>
#include <unordered_map>

// The key of a debounced or throttled job: a tag, optionally with a detail
// such as a group name, so that unrelated jobs never cancel each other.
class TimingKey
{
public:
    TimingKey(FunctionTag tag) // NOLINT: a tag alone is the usual key
        : _tag(tag)
    {
    }
    TimingKey(FunctionTag tag, QString detail)
        : _tag(tag)
        , _detail(std::move(detail))
    {
    }

    [[nodiscard]] FunctionTag tag() const { return _tag; }
    [[nodiscard]] const std::optional<QString> &detail() const { return _detail; }
    // "FunctionTag.savePreferences", or "(FunctionTag.changeProxy, Auto)".
    [[nodiscard]] QString toString() const;

    friend bool operator==(const TimingKey &, const TimingKey &) = default;

private:
    FunctionTag _tag;
    std::optional<QString> _detail;
};

struct TimingKeyHash
{
    std::size_t operator()(const TimingKey &key) const;
};

namespace timing_detail {

using Job = std::function<void()>;
using AsyncJob = std::function<QCoro::Task<>()>;

// Runs the job and logs its failure as "Scheduled task <key> failed: ...".
void runReported(const TimingKey &key, const Job &job);
void runReported(const TimingKey &key, const AsyncJob &job);

template <class F>
Job reportedJob(const TimingKey &key, F &&job)
{
    if constexpr (std::same_as<std::invoke_result_t<F &>, QCoro::Task<>>)
        return [key, job = AsyncJob(std::forward<F>(job))] { runReported(key, job); };
    else
        return [key, job = Job(std::forward<F>(job))] { runReported(key, job); };
}

} // namespace timing_detail

// Runs only the last job of a burst, one delay after the burst ends.
class Debouncer
{
public:
    static constexpr std::chrono::milliseconds defaultDelay{600};

    // Without a source the app's timer source is used at each call.
    explicit Debouncer(TimerSource *timers = nullptr);

    // Replaces the pending job of `key` and restarts its delay.
    template <class F>
    void call(const TimingKey &key, F &&job, std::chrono::milliseconds delay = defaultDelay)
    {
        schedule(key, timing_detail::reportedJob(key, std::forward<F>(job)), delay);
    }

    // Drops the pending job of `key`; it does not run.
    void cancel(const TimingKey &key);
    [[nodiscard]] bool isPending(const TimingKey &key) const;

private:
    struct Pending
    {
        std::unique_ptr<TimerSource::Timer> timer;
        timing_detail::Job job;
    };

    void schedule(const TimingKey &key, timing_detail::Job job, std::chrono::milliseconds delay);
    void fire(const TimingKey &key);

    TimerSource *_timers;
    std::unordered_map<TimingKey, Pending, TimingKeyHash> _pending;
};

// At most one run per key and period: at its start (`fire`) or at its end.
// Calls during the period are dropped, not queued.
class Throttler
{
public:
    explicit Throttler(TimerSource *timers = nullptr);

    // True when the call was dropped because `key` is busy.
    template <class F>
    bool call(const TimingKey &key, F &&job, std::chrono::milliseconds period, bool fire = false)
    {
        if (isBusy(key))
            return true;
        start(key, timing_detail::reportedJob(key, std::forward<F>(job)), period, fire);
        return false;
    }

    [[nodiscard]] bool isBusy(const TimingKey &key) const;

private:
    void start(const TimingKey &key, timing_detail::Job job, std::chrono::milliseconds period, bool fire);

    TimerSource *_timers;
    std::unordered_map<TimingKey, std::unique_ptr<TimerSource::Timer>, TimingKeyHash> _running;
};

// The process-wide helpers.
Debouncer &debouncer();
Throttler &throttler();

// Waits `delay` on the given source.
[[nodiscard]] QCoro::Task<> sleepFor(std::chrono::milliseconds delay, TimerSource &timers = appTimerSource());

// Runs `task` until `retryIf` rejects its result, at most 3 times, 200 ms
// apart; gives the last result. A failure of `task` ends it at once.
template <class T>
QCoro::Task<T> retry(std::function<QCoro::Task<T>()> task, std::function<bool(const T &)> retryIf,
                     TimerSource &timers = appTimerSource())
{
    constexpr int attempts = 3;
    for (int attempt = 1;; ++attempt) {
        T result = co_await task();
        if (attempt == attempts || !retryIf(result))
            co_return result;
        co_await sleepFor(std::chrono::milliseconds(200), timers);
    }
}

// Runs `callback` at the end of the next frame when the UI can produce one,
// else on the next turn of the event loop. A failing callback is logged.
void runAfterFrame(std::function<void()> callback);

// The UI's frame scheduler: takes a callback for the end of the next frame
// and asks for a frame, or returns false when frames are off. None means
// no frames.
using FrameScheduler = std::function<bool(std::function<void()> callback)>;
void setFrameScheduler(FrameScheduler scheduler);

// The hook every call of the core interface passes through: awaits the
// operation and gives its result, failures unchanged.
template <class F, class R = std::invoke_result_t<F &>>
R handleWatch(F operation)
{
    co_return co_await operation();
}
