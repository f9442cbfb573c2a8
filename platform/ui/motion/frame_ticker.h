#pragma once

// Frames for everything that moves. One frame ticker drives every ticker: while
// any ticker runs (or a frame or a post-frame callback is asked for) its
// driver produces frames at the display rate; otherwise it is idle and wakes
// nothing. A frame calls each running ticker with the time since it started,
// then the post-frame callbacks queued before it.
//
// The application uses the global frame ticker, whose driver is one QTimer.
// Tests build one over a ManualFrameClock and provide it to a widget tree
// with FrameTickerScope, so motion runs on a clock the test moves.

#include <QObject>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QTimer;
class QWidget;

namespace ui {

using FrameTime = std::chrono::microseconds;

class FrameTicker;

// Where frames, the time and delays come from.
class FrameDriver
{
public:
    virtual ~FrameDriver() = default;

    [[nodiscard]] virtual FrameTime now() const = 0;
    // While frames are wanted, the driver runs a frame once a refresh.
    virtual void setFramesWanted(bool wanted) = 0;
    // Calls `fn` once after `delay` unless `context` (when given) has gone.
    virtual void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn) = 0;

protected:
    void runFrame();

private:
    friend class FrameTicker;
    FrameTicker *_scheduler = nullptr;
};

// Frames from one precise QTimer at the display's refresh rate, running only
// while frames are wanted.
class TimerFrameDriver final : public FrameDriver
{
public:
    // A rate of 0 takes the primary screen's (60 without a screen).
    explicit TimerFrameDriver(double refreshRate = 0);
    ~TimerFrameDriver() override;

    [[nodiscard]] FrameTime now() const override;
    void setFramesWanted(bool wanted) override;
    void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn) override;

    // Times the frame timer has fired.
    [[nodiscard]] std::int64_t wakeUps() const { return _wakeUps; }
    [[nodiscard]] bool isTimerActive() const;

private:
    QTimer *_timer = nullptr;
    std::int64_t _started = 0;
    std::int64_t _wakeUps = 0;
};

// A clock that moves only when told to. Frames fall every `interval` while
// frames are wanted (the first one interval after they are first wanted);
// delays run at their due time, before a frame due at the same time.
class ManualFrameClock final : public FrameDriver
{
public:
    explicit ManualFrameClock(FrameTime interval = FrameTime(16667));

    [[nodiscard]] FrameTime now() const override { return _now; }
    void setFramesWanted(bool wanted) override;
    void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn) override;

    // Moves the time on by `by`, running the frames and delays that fall due.
    void advance(FrameTime by);
    // Runs one frame now, whether or not one is wanted.
    void pumpFrame();
    // Advances frame by frame until no frame is wanted, at most `limit`;
    // gives the time it took.
    FrameTime settle(FrameTime limit = std::chrono::seconds(10));

    [[nodiscard]] bool framesWanted() const { return _wanted; }
    [[nodiscard]] FrameTime interval() const { return _interval; }
    [[nodiscard]] int pendingDelays() const { return int(_delays.size()); }

private:
    struct Delay
    {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void()> fn;
    };

    FrameTime _interval;
    FrameTime _now{0};
    FrameTime _nextFrame{0};
    bool _wanted = false;
    std::uint64_t _sequence = 0;
    std::multimap<std::pair<FrameTime, std::uint64_t>, Delay> _delays;
};

// Calls back once a frame, from the first frame after `start` until `stop`,
// with the time since that first frame. A muted ticker keeps its start but
// is not called and asks for no frames; a ticker started while muted starts
// its time at the first frame after it is unmuted.
class Ticker final
{
public:
    using Callback = std::function<void(FrameTime elapsed)>;

    Ticker(FrameTicker &frames, Callback onTick);
    ~Ticker();
    Ticker(const Ticker &) = delete;
    Ticker &operator=(const Ticker &) = delete;

    void start();
    void stop();
    void setMuted(bool muted);

    [[nodiscard]] bool isActive() const { return _active; }
    [[nodiscard]] bool isMuted() const { return _muted; }
    [[nodiscard]] bool isTicking() const { return _active && !_muted; }
    [[nodiscard]] FrameTicker *frameTicker() const { return _scheduler; }

private:
    friend class FrameTicker;
    void tick(FrameTime now);
    void setTicking(bool before);

    FrameTicker *_scheduler;
    Callback _onTick;
    bool _active = false;
    bool _muted = false;
    std::optional<FrameTime> _start;
    std::int64_t _startedInFrame = -1;
};

class FrameTicker final
{
public:
    explicit FrameTicker(FrameDriver &driver);
    // Tickers left behind go inert; post-frame callbacks still waiting run
    // (those whose context is alive), so no awaiting coroutine is stranded.
    ~FrameTicker();
    FrameTicker(const FrameTicker &) = delete;
    FrameTicker &operator=(const FrameTicker &) = delete;

    // The application's frame ticker, over a TimerFrameDriver.
    [[nodiscard]] static FrameTicker &global();
    [[nodiscard]] static TimerFrameDriver &globalDriver();
    // The frame ticker provided above `widget` (FrameTickerScope), else the
    // global one.
    [[nodiscard]] static FrameTicker &of(const QWidget *widget);

    [[nodiscard]] FrameTime now() const { return _driver.now(); }

    // Asks for one frame even if nothing moves.
    void scheduleFrame();
    // Runs `fn` at the end of the next frame (and asks for that frame),
    // unless `context` (when given) has gone by then.
    void addPostFrameCallback(std::function<void()> fn, QObject *context = nullptr);
    void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn);

    // Runs `fn` at the end of every frame, after the post-frame callbacks,
    // until removed or until `context` goes. Asks for no frame by itself.
    [[nodiscard]] int addPersistentFrameCallback(std::function<void()> fn, QObject *context = nullptr);
    void removePersistentFrameCallback(int id);
    // True when another frame will follow: a ticker runs, or a frame or a
    // post-frame callback has been asked for. Valid inside a frame too.
    [[nodiscard]] bool frameScheduled() const;

    // True while the driver is asked for frames.
    [[nodiscard]] bool framesWanted() const { return _driverWanted; }
    [[nodiscard]] bool inFrame() const { return _inFrame; }
    [[nodiscard]] std::int64_t frameCount() const { return _frameCount; }
    [[nodiscard]] int tickingCount() const { return _ticking; }

    // `co_await frames.endOfFrame()` resumes at the end of the next frame.
    class EndOfFrame
    {
    public:
        explicit EndOfFrame(FrameTicker &frames)
            : _frames(frames)
        {
        }
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter)
        {
            _frames.addPostFrameCallback([waiter] { waiter.resume(); });
        }
        void await_resume() const noexcept {}

    private:
        FrameTicker &_frames;
    };
    [[nodiscard]] EndOfFrame endOfFrame() { return EndOfFrame(*this); }

private:
    friend class FrameDriver;
    friend class Ticker;

    struct PostFrame
    {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void()> fn;
    };

    void runFrame();
    void addTicker(Ticker *ticker);
    void removeTicker(Ticker *ticker);
    void tickingChanged(int delta);
    void updateDriver();

    FrameDriver &_driver;
    std::vector<Ticker *> _tickers;
    std::vector<PostFrame> _postFrame;
    std::map<int, PostFrame> _persistent;
    int _nextPersistentId = 1;
    int _ticking = 0;
    bool _frameRequested = false;
    bool _driverWanted = false;
    bool _inFrame = false;
    std::int64_t _frameCount = 0;
};

} // namespace ui
