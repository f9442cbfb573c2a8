/*
 * Runs debounced and throttled jobs by key, along with sleeps and after-frame callbacks, on timers
 * from a TimerSource. Both keyed helpers hold the timer in a map entry, so erasing the entry also
 * cancels its timer. Jobs arrive already wrapped by reportedJob, which logs their exceptions
 * before they can reach a timer callback. A helper without a source of its own asks appTimerSource
 * at each start, so a source installed later is picked up.
 */
#include "app/common/tasks/timing.h"

#include "app/foundation/text/common_print.h"

namespace timing_detail {

void logFailure(const TimingKey &key, const QString &error)
{
    commonPrint().log(QStringLiteral("Scheduled task %1 failed: %2").arg(key.toString(), error), LogLevel::warning);
}

// Must be called from inside a catch block: the bare throw raises the current exception again to
// tell its type, and without one it would terminate the program.
void logCurrentFailure(const TimingKey &key)
{
    try {
        throw;
    } catch (const std::exception &e) {
        logFailure(key, compactError(e));
    } catch (...) {
        logFailure(key, QStringLiteral("unknown error"));
    }
}

void runReported(const TimingKey &key, const Job &job)
{
    try {
        job();
    } catch (...) {
        logCurrentFailure(key);
    }
}

// Detached: nobody awaits it; it ends when the job's task ends. The frame
// keeps the job itself alive meanwhile, so a coroutine lambda's captures
// outlive the timer that started it.
QCoro::Task<> awaitReported(TimingKey key, AsyncJob job)
{
    try {
        co_await job();
    } catch (...) {
        logCurrentFailure(key);
    }
}

void runReported(const TimingKey &key, const AsyncJob &job)
{
    (void)awaitReported(key, job);
}

FrameScheduler &frameScheduler()
{
    static FrameScheduler scheduler;
    return scheduler;
}

TimerSource &sourceOr(TimerSource *timers)
{
    return timers ? *timers : appTimerSource();
}

} // namespace timing_detail

using namespace timing_detail;

QString TimingKey::toString() const
{
    const QString tag = enumText(_tag);
    return _detail ? u'(' + tag + QLatin1String(", ") + *_detail + u')' : tag;
}

std::size_t TimingKeyHash::operator()(const TimingKey &key) const
{
    // The presence of a detail is hashed too, because a bare tag and the same tag with an empty
    // detail compare unequal.
    return qHashMulti(0, int(key.tag()), key.detail().has_value(), key.detail().value_or(QString()));
}

Debouncer::Debouncer(TimerSource *timers)
    : _timers(timers)
{
}

void Debouncer::schedule(const TimingKey &key, Job job, std::chrono::milliseconds delay)
{
    // The old timer is cancelled before its job is replaced. Calls at 0 and 400 ms with a delay of
    // 600 ms run only the second job, at 1000 ms.
    Pending &entry = _pending[key];
    entry.timer.reset();
    entry.job = std::move(job);
    entry.timer = sourceOr(_timers).start(delay, [this, key] { fire(key); });
}

void Debouncer::fire(const TimingKey &key)
{
    const auto it = _pending.find(key);
    if (it == _pending.end())
        return;
    // The job leaves the map before it runs, so it may schedule its own key again without losing
    // the new entry. Erasing also destroys the timer that is firing, which the Timer contract
    // permits.
    Job job = std::move(it->second.job);
    _pending.erase(it);
    if (job)
        job();
}

void Debouncer::cancel(const TimingKey &key)
{
    _pending.erase(key);
}

bool Debouncer::isPending(const TimingKey &key) const
{
    return _pending.contains(key);
}

Throttler::Throttler(TimerSource *timers)
    : _timers(timers)
{
}

bool Throttler::isBusy(const TimingKey &key) const
{
    return _running.contains(key);
}

void Throttler::start(const TimingKey &key, Job job, std::chrono::milliseconds period, bool fire)
{
    // The key is busy before the job runs, so a job that calls again with
    // its own key is dropped rather than run twice.
    auto &slot = _running[key];
    if (fire) {
        slot = sourceOr(_timers).start(period, [this, key] { _running.erase(key); });
        job();
        return;
    }
    // Here the job waits for the end of the period: with 1000 ms, a call at 0 runs at 1000 and
    // calls in between are dropped.
    slot = sourceOr(_timers).start(period, [this, key, job = std::move(job)] {
        job();
        _running.erase(key);
    });
}

Debouncer &debouncer()
{
    static Debouncer instance;
    return instance;
}

Throttler &throttler()
{
    static Throttler instance;
    return instance;
}

namespace timing_detail {

struct SleepAwaiter
{
    TimerSource &timers;
    std::chrono::milliseconds delay;
    std::unique_ptr<TimerSource::Timer> timer;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        // The awaiter lives in the sleeping coroutine's frame and owns the timer, so destroying
        // that coroutine while it waits cancels the wakeup.
        timer = timers.start(delay, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept { }
};

} // namespace timing_detail

QCoro::Task<> sleepFor(std::chrono::milliseconds delay, TimerSource &timers)
{
    co_await SleepAwaiter{timers, delay, nullptr};
}

void setFrameScheduler(FrameScheduler scheduler)
{
    frameScheduler() = std::move(scheduler);
}

void runAfterFrame(std::function<void()> callback)
{
    auto guarded = [callback = std::move(callback)] {
        try {
            callback();
        } catch (const std::exception &e) {
            commonPrint().log(QStringLiteral("Frame callback failed: %1").arg(compactError(e)), LogLevel::warning);
        }
    };
    // The scheduler is given a copy, so the guarded callback is still here to be posted when it
    // returns false.
    const auto &scheduler = frameScheduler();
    if (scheduler && scheduler(guarded))
        return;
    appTimerSource().startDetached(std::chrono::milliseconds(0), std::move(guarded));
}
