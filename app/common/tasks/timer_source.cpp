/*
 * Supplies one-shot timers either from Qt's event loop or from a clock that moves only in advance.
 * The stepped clock keeps its callbacks in a map ordered by due time and start number, and a timer
 * handle erases its own entry when destroyed. Callers of appTimerSource get the installed source,
 * or the system one when none is installed. ScopedTimerSource swaps that pointer and puts the
 * previous one back, so nested scopes must end in reverse order.
 */
#include "app/common/tasks/timer_source.h"

#include <QCoreApplication>
#include <QTimer>

namespace timer_source_detail {

class QtTimer : public TimerSource::Timer
{
public:
    QtTimer(std::chrono::milliseconds delay, std::function<void()> fire)
        : _timer(new QTimer)
    {
        _timer->setSingleShot(true);
        _timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(_timer, &QTimer::timeout, _timer, [fire = std::move(fire)] { fire(); });
        _timer->start(delay);
    }

    // The callback may be what destroys this timer: the QTimer goes later,
    // once its signal has returned.
    ~QtTimer() override
    {
        _timer->stop();
        _timer->deleteLater();
    }

private:
    QTimer *_timer;
};

class SystemTimerSource : public TimerSource
{
public:
    std::unique_ptr<Timer> start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        return std::make_unique<QtTimer>(delay, std::move(fire));
    }

    void startDetached(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        // The application object is the context: the callback is not called if that object is gone
        // before the delay ends.
        QTimer::singleShot(delay, Qt::PreciseTimer, QCoreApplication::instance(), std::move(fire));
    }
};

TimerSource *&installedSource()
{
    static TimerSource *source = nullptr;
    return source;
}

} // namespace timer_source_detail

std::chrono::milliseconds TimerSource::now() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

TimerSource &TimerSource::system()
{
    static timer_source_detail::SystemTimerSource source;
    return source;
}

class SteppedTimerSource::SteppedTimer : public TimerSource::Timer
{
public:
    SteppedTimer(SteppedTimerSource &source, Slot slot)
        : _source(source)
        , _alive(source._alive)
        , _slot(slot)
    {
    }

    ~SteppedTimer() override
    {
        // A handle may outlive its source, and then the reference must not be touched. Erasing the
        // slot of a timer that has already fired does nothing.
        if (!_alive.expired())
            _source._pending.erase(_slot);
    }

private:
    SteppedTimerSource &_source;
    std::weak_ptr<bool> _alive;
    Slot _slot;
};

SteppedTimerSource::~SteppedTimerSource() = default;

SteppedTimerSource::Slot SteppedTimerSource::add(std::chrono::milliseconds delay, std::function<void()> fire)
{
    // A negative delay counts as zero. The start number keeps timers due at the same moment
    // distinct and in order.
    const Slot slot{_now + std::max(delay, std::chrono::milliseconds(0)), _started++};
    _pending.emplace(slot, std::move(fire));
    return slot;
}

std::unique_ptr<TimerSource::Timer> SteppedTimerSource::start(std::chrono::milliseconds delay,
                                                              std::function<void()> fire)
{
    return std::make_unique<SteppedTimer>(*this, add(delay, std::move(fire)));
}

void SteppedTimerSource::startDetached(std::chrono::milliseconds delay, std::function<void()> fire)
{
    (void)add(delay, std::move(fire));
}

void SteppedTimerSource::advance(std::chrono::milliseconds by)
{
    const auto target = _now + by;
    // The first entry is looked up afresh each round because a callback may add or erase entries.
    // Advancing by 100 ms from 0 with timers due at 30 and 80 runs them with the clock at 30 and
    // 80, then leaves it at 100.
    while (!_pending.empty() && _pending.begin()->first.first <= target) {
        auto due = _pending.begin();
        _now = due->first.first;
        // Taken out first: the callback may start or cancel timers, this one included.
        auto fire = std::move(due->second);
        _pending.erase(due);
        fire();
    }
    _now = target;
}

TimerSource &appTimerSource()
{
    auto *installed = timer_source_detail::installedSource();
    return installed ? *installed : TimerSource::system();
}

ScopedTimerSource::ScopedTimerSource(TimerSource &source)
    : _previous(timer_source_detail::installedSource())
{
    // Only the address is kept, so the source must outlive this scope.
    timer_source_detail::installedSource() = &source;
}

ScopedTimerSource::~ScopedTimerSource()
{
    timer_source_detail::installedSource() = _previous;
}
