#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

// Runs a task to its end on a local event loop and gives its result or raises
// its failure. The wait is bounded so that a task that never finishes fails
// the test instead of hanging it.
namespace await_detail {

template <class T>
struct State
{
    std::optional<T> value;
    std::exception_ptr failure;
    bool done = false;
    QEventLoop loop;
};

template <>
struct State<void>
{
    std::exception_ptr failure;
    bool done = false;
    QEventLoop loop;
};

template <class T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<State<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            state->value.emplace(co_await task);
    } catch (...) {
        state->failure = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}

} // namespace await_detail

template <class T>
T awaitTask(QCoro::Task<T> task, std::chrono::milliseconds bound = std::chrono::seconds(60))
{
    auto state = std::make_shared<await_detail::State<T>>();
    await_detail::drive(std::move(task), state);
    if (!state->done) {
        QTimer::singleShot(bound, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    if (!state->done)
        throw std::runtime_error("the task did not finish");
    if (state->failure)
        std::rethrow_exception(state->failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

// Spins the event loop until `condition` holds (or the hang guard fires).
inline bool spinUntil(const std::function<bool()> &condition)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    if (!condition())
        loop.exec();
    return condition();
}

// Delivers this thread's posted events, late deletions among them, and what
// they post in turn, until a pass delivers nothing: all the work queued here
// has run. The barrier before a check that something did not happen, where
// everything runs on this thread; timers and other threads are not waited
// for. False when work kept coming until the hang guard.
inline bool settlePosted()
{
    class Deliveries final : public QObject
    {
    public:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() != QEvent::Timer)
                ++count;
            return false;
        }
        int count = 0;
    } deliveries;
    QCoreApplication::instance()->installEventFilter(&deliveries);
    const QDeadlineTimer guard(std::chrono::seconds(60));
    do {
        deliveries.count = 0;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (deliveries.count > 0 && !guard.hasExpired());
    QCoreApplication::instance()->removeEventFilter(&deliveries);
    return deliveries.count == 0;
}
