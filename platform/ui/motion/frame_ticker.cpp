/*
 * Runs the frame loop between a driver, which supplies time and wake-ups, and the tickers and
 * callbacks that want frames. The driver calls runFrame(), which ticks the running tickers, then
 * runs the post-frame callbacks, then the persistent ones. Demand goes the other way: a count of
 * ticking tickers, a request flag and the post-frame queue decide whether the driver is kept
 * going. Callbacks may change all of this while a frame runs, so the lists are walked in ways that
 * survive it.
 */
#include "platform/ui/motion/frame_ticker.h"

#include "platform/cells/errors.h"
#include "platform/ui/scope/scopes.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Reports whatever a callback throws instead of letting it through, so one failing callback does
// not cut short the frame or escape into the event loop.
void runGuarded(const char *where, const std::function<void()> &fn)
{
    try {
        fn();
    } catch (...) {
        cells::reportError(QString::fromLatin1(where), std::current_exception());
    }
}

std::int64_t monotonicMicroseconds()
{
    // Started at the first call and shared by every timer driver; each subtracts its own start, so
    // its time counts from its construction.
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.nsecsElapsed() / 1000;
}

} // namespace

// ---- drivers ----------------------------------------------------------------

void FrameDriver::runFrame()
{
    if (_scheduler)
        _scheduler->runFrame();
}

TimerFrameDriver::TimerFrameDriver(double refreshRate)
    : _timer(new QTimer)
    , _started(monotonicMicroseconds())
{
    if (refreshRate <= 0) {
        const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                    ? QGuiApplication::primaryScreen()
                                    : nullptr;
        refreshRate = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60;
    }
    _timer->setTimerType(Qt::PreciseTimer);
    // 60 Hz gives 16.67, rounded to 17 ms. The lower bound matters above 2000 Hz, where rounding
    // would give 0 and the timer would fire without pause.
    _timer->setInterval(std::max(1, int(std::lround(1000 / refreshRate))));
    QObject::connect(_timer, &QTimer::timeout, _timer, [this] {
        ++_wakeUps;
        runFrame();
    });
}

TimerFrameDriver::~TimerFrameDriver()
{
    delete _timer;
}

FrameTime TimerFrameDriver::now() const
{
    return FrameTime(monotonicMicroseconds() - _started);
}

void TimerFrameDriver::setFramesWanted(bool wanted)
{
    // Starting a running QTimer again would restart its interval and put off the frame that is
    // due.
    if (wanted && !_timer->isActive())
        _timer->start();
    else if (!wanted)
        _timer->stop();
}

void TimerFrameDriver::singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn)
{
    // Without a context the timer stands in for it, so a delay still pending is dropped when the
    // driver is destroyed.
    QTimer::singleShot(delay, context ? context : _timer, [fn = std::move(fn)] { runGuarded("frame delay", fn); });
}

bool TimerFrameDriver::isTimerActive() const
{
    return _timer->isActive();
}

ManualFrameClock::ManualFrameClock(FrameTime interval)
    : _interval(interval)
{
}

void ManualFrameClock::setFramesWanted(bool wanted)
{
    // Only the change from unwanted to wanted sets the due time; asking again must not push the
    // frame back.
    if (wanted && !_wanted)
        _nextFrame = _now + _interval;
    _wanted = wanted;
}

void ManualFrameClock::singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn)
{
    // The sequence number orders delays due at the same moment by when they were queued.
    _delays.emplace(std::make_pair(_now + std::chrono::duration_cast<FrameTime>(delay), _sequence++),
                    Delay{context, context != nullptr, std::move(fn)});
}

void ManualFrameClock::advance(FrameTime by)
{
    const FrameTime end = _now + by;
    // What is due is worked out again on each pass, since a callback may queue a delay or change
    // whether frames are wanted. With frames first wanted at 0 and an interval of 16667,
    // advance(40000) runs frames at 16667 and 33334, then leaves the time at 40000.
    for (;;) {
        const bool delayDue = !_delays.empty() && _delays.begin()->first.first <= end;
        const bool frameDue = _wanted && _nextFrame <= end;
        if (!delayDue && !frameDue)
            break;
        if (delayDue && (!frameDue || _delays.begin()->first.first <= _nextFrame)) {
            // Taken out of the map before it runs, so the callback can queue further delays and is
            // not found again.
            auto node = _delays.extract(_delays.begin());
            _now = node.key().first;
            const Delay &delay = node.mapped();
            if (!delay.hasContext || delay.context)
                runGuarded("frame delay", delay.fn);
            continue;
        }
        _now = _nextFrame;
        pumpFrame();
    }
    _now = end;
}

void ManualFrameClock::pumpFrame()
{
    // Kept because a callback may move the clock during the frame; the next frame is still counted
    // from this one's time.
    const FrameTime frameTime = _now;
    runFrame();
    if (_wanted)
        _nextFrame = frameTime + _interval;
}

FrameTime ManualFrameClock::settle(FrameTime limit)
{
    const FrameTime start = _now;
    // The limit is checked between frames, so the last step can pass it. With a limit of 20000 and
    // frames due at 16667 and 33334, both run and the result is 33334.
    while (_wanted && _now - start < limit)
        advance(_nextFrame - _now);
    return _now - start;
}

// ---- tickers ----------------------------------------------------------------

Ticker::Ticker(FrameTicker &frames, Callback onTick)
    : _scheduler(&frames)
    , _onTick(std::move(onTick))
{
    frames.addTicker(this);
}

Ticker::~Ticker()
{
    if (_scheduler) {
        // The scheduler counts only ticking tickers, so one destroyed while ticking must give its
        // count back, or the driver would be kept running for nothing.
        if (isTicking())
            _scheduler->tickingChanged(-1);
        _scheduler->removeTicker(this);
    }
}

void Ticker::start()
{
    if (_active)
        return;
    const bool before = isTicking();
    _active = true;
    _start.reset();
    // A ticker started during a frame first ticks in the next one.
    _startedInFrame = _scheduler && _scheduler->inFrame() ? _scheduler->frameCount() : -1;
    setTicking(before);
}

void Ticker::stop()
{
    const bool before = isTicking();
    _active = false;
    _start.reset();
    setTicking(before);
}

void Ticker::setMuted(bool muted)
{
    const bool before = isTicking();
    _muted = muted;
    setTicking(before);
}

void Ticker::setTicking(bool before)
{
    // Reports only a real change. Starting a muted ticker leaves the count alone; unmuting it
    // later adds one.
    if (_scheduler && before != isTicking())
        _scheduler->tickingChanged(isTicking() ? 1 : -1);
}

void Ticker::tick(FrameTime now)
{
    // A ticker stopped and started again by an earlier one in this frame is still on the due list;
    // this check holds it back until the next frame.
    if (_startedInFrame == _scheduler->frameCount())
        return;
    // The first tick therefore reports 0: if it comes at 50000, a tick at 66667 reports 16667.
    if (!_start)
        _start = now;
    const FrameTime elapsed = now - *_start;
    runGuarded("ticker", [&] { _onTick(elapsed); });
}

// ---- scheduler --------------------------------------------------------------

FrameTicker::FrameTicker(FrameDriver &driver)
    : _driver(driver)
{
    driver._scheduler = this;
}

FrameTicker::~FrameTicker()
{
    // Tickers may outlive the scheduler; with the pointer cleared, their later calls no longer
    // reach it.
    for (Ticker *ticker : _tickers) {
        if (ticker)
            ticker->_scheduler = nullptr;
    }
    auto waiting = std::exchange(_postFrame, {});
    for (const PostFrame &callback : waiting) {
        if (!callback.hasContext || callback.context)
            runGuarded("post-frame callback", callback.fn);
    }
    // Done after the callbacks, since one of them may have asked for frames again.
    if (_driverWanted)
        _driver.setFramesWanted(false);
    _driver._scheduler = nullptr;
}

TimerFrameDriver &FrameTicker::globalDriver()
{
    // Never destroyed: it lives until the process ends, past the application.
    static auto *driver = new TimerFrameDriver;
    return *driver;
}

FrameTicker &FrameTicker::global()
{
    static auto *scheduler = new FrameTicker(globalDriver());
    return *scheduler;
}

FrameTicker &FrameTicker::of(const QWidget *widget)
{
    if (const auto *scope = FrameTickerScope::nearest(widget); scope && scope->value())
        return *scope->value();
    return global();
}

void FrameTicker::scheduleFrame()
{
    _frameRequested = true;
    updateDriver();
}

void FrameTicker::addPostFrameCallback(std::function<void()> fn, QObject *context)
{
    _postFrame.push_back(PostFrame{context, context != nullptr, std::move(fn)});
    updateDriver();
}

void FrameTicker::singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn)
{
    _driver.singleShot(delay, context, std::move(fn));
}

int FrameTicker::addPersistentFrameCallback(std::function<void()> fn, QObject *context)
{
    const int id = _nextPersistentId++;
    _persistent.emplace(id, PostFrame{context, context != nullptr, std::move(fn)});
    return id;
}

void FrameTicker::removePersistentFrameCallback(int id)
{
    _persistent.erase(id);
}

bool FrameTicker::frameScheduled() const
{
    return _frameRequested || _ticking > 0 || !_postFrame.empty();
}

void FrameTicker::runFrame()
{
    // Cleared before anything runs, so a request made during this frame leads to another one.
    _frameRequested = false;
    ++_frameCount;
    _inFrame = true;
    // Read once, so that all tickers of a frame move to the same moment.
    const FrameTime time = now();

    // Tickers that start or go during the frame change the list; the ones
    // that were running when it began are ticked, unless they have gone.
    std::vector<std::size_t> due;
    // Indices are kept rather than iterators: a ticker added during the frame may reallocate the
    // vector, and one removed leaves a null in its place, so positions hold.
    for (std::size_t i = 0; i < _tickers.size(); ++i) {
        if (_tickers[i] && _tickers[i]->isTicking())
            due.push_back(i);
    }
    for (const std::size_t i : due) {
        // Checked again because an earlier tick may have destroyed, stopped or muted this one.
        if (Ticker *ticker = _tickers[i]; ticker && ticker->isTicking())
            ticker->tick(time);
    }
    // The indices are no longer needed, so the gaps can be closed. A ticker removed by the
    // callbacks below leaves a null that stays until the next frame.
    std::erase(_tickers, nullptr);

    // Callbacks queued by these ones wait for the next frame.
    auto callbacks = std::exchange(_postFrame, {});
    for (const PostFrame &callback : callbacks) {
        if (!callback.hasContext || callback.context)
            runGuarded("post-frame callback", callback.fn);
    }

    // A callback may add or remove others: walk by id over the ones present.
    for (auto it = _persistent.begin(); it != _persistent.end();) {
        const int id = it->first;
        if (it->second.hasContext && !it->second.context) {
            it = _persistent.erase(it);
            continue;
        }
        // A copy, because the callback may remove its own entry and would otherwise destroy the
        // function being run.
        const std::function<void()> fn = it->second.fn;
        runGuarded("persistent frame callback", fn);
        // Looks up the next id afresh, as the entry may be gone. Ids only grow, so a callback
        // added during the walk is still reached in this frame.
        it = _persistent.upper_bound(id);
    }

    _inFrame = false;
    updateDriver();
}

void FrameTicker::addTicker(Ticker *ticker)
{
    _tickers.push_back(ticker);
}

void FrameTicker::removeTicker(Ticker *ticker)
{
    const auto it = std::find(_tickers.begin(), _tickers.end(), ticker);
    if (it == _tickers.end())
        return;
    if (_inFrame)
        *it = nullptr;
    else
        _tickers.erase(it);
}

void FrameTicker::tickingChanged(int delta)
{
    _ticking += delta;
    updateDriver();
}

void FrameTicker::updateDriver()
{
    // Within a frame demand may go up and down; runFrame() settles it once at the end, so the
    // driver is not stopped and restarted in between.
    if (_inFrame)
        return;
    const bool wanted = _frameRequested || _ticking > 0 || !_postFrame.empty();
    if (wanted != _driverWanted) {
        _driverWanted = wanted;
        _driver.setFramesWanted(wanted);
    }
}

} // namespace ui
