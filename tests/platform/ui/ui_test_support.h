#pragma once

#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/route/route.h"
#include "platform/ui/scope/scopes.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QWidget>

#include <chrono>
#include <coroutine>
#include <utility>
#include <optional>

using namespace std::chrono_literals;

// A window whose widgets run on a manual frame clock, with motion on (the
// test main turns it off for every other test).
struct MotionScene
{
    explicit MotionScene(ui::FrameTime frameInterval = ui::FrameTime(16667))
        : clock(frameInterval)
    {
        new ui::FrameTickerScope(&window, &frames);
        window.resize(400, 300);
    }

    void advance(std::chrono::milliseconds by) { clock.advance(by); }

    ui::MotionScope motion{false};
    ui::ManualFrameClock clock;
    ui::FrameTicker frames{clock};
    QWidget window;
};

// A page route with the default transition painting and a given length;
// 450 ms unless told otherwise.
class TestRoute final : public ui::PageRoute
{
public:
    explicit TestRoute(QWidget *page, std::chrono::milliseconds length = 450ms)
        : PageRoute(page)
        , _length(length)
    {
    }

    [[nodiscard]] std::chrono::milliseconds transitionDuration() const override { return _length; }

private:
    std::chrono::milliseconds _length;
};

// Runs what waits on the event loop: resumed coroutines, late deletions.
inline void runPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Stores what a task gives once it finishes.
template <class T>
QCoro::Task<> storeResult(QCoro::Task<T> task, std::optional<T> &into)
{
    into = co_await task;
}

// Counts how often a task finished.
inline QCoro::Task<> countDone(QCoro::Task<> task, int &done)
{
    co_await task;
    ++done;
}

// An answer that a test gives later: `co_await gate.answer()` suspends
// until `open(value)`. The awaiter refers to the gate, so it may be copied.
struct AnswerGate
{
    bool opened = false;
    bool value = false;
    std::coroutine_handle<> waiter;

    void open(bool answer)
    {
        opened = true;
        value = answer;
        if (auto w = std::exchange(waiter, {}))
            w.resume();
    }

    struct Answer
    {
        AnswerGate *gate;
        [[nodiscard]] bool await_ready() const noexcept { return gate->opened; }
        void await_suspend(std::coroutine_handle<> w) { gate->waiter = w; }
        [[nodiscard]] bool await_resume() const noexcept { return gate->value; }
    };
    [[nodiscard]] Answer answer() { return Answer{this}; }
};

inline QCoro::Task<bool> answerThrough(AnswerGate &gate)
{
    co_return co_await gate.answer();
}
