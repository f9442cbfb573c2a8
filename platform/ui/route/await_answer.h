#pragma once

// Waiting for a widget's answer: the first time it emits a signal (a box's
// `finished`, a page's choice), read at that moment, or nothing when the
// widget goes first.
//
// A box that deletes itself on close queues its deletion before it emits
// `finished`, so a resumption queued through the box itself is dropped with
// it and the waiting code never goes on. Here the answer is read while the
// widget is still whole, inside the emission, and the waiting code resumes
// once, later, from the event loop, through an object of the wait's own: it
// never runs inside the widget's emission and never touches the widget again.

#include <QMetaObject>
#include <QObject>

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace ui {

namespace await_answer_detail {

// One wait. It lives in the waiting coroutine's frame; its relay is the
// context of every connection and of the queued resumption, so nothing
// reaches a wait that is gone.
template <class T>
class AnswerSlot
{
public:
    AnswerSlot() = default;
    AnswerSlot(const AnswerSlot &) = delete;
    AnswerSlot &operator=(const AnswerSlot &) = delete;

    template <class Widget, class Sender, class... Args>
    void watch(Widget *widget, void (Sender::*signal)(Args...),
               std::function<T(const std::remove_cvref_t<Args> &...)> read)
    {
        if (!widget) {
            settle(std::nullopt, nullptr);
            return;
        }
        _answered = QObject::connect(widget, signal, &_relay,
                                     [this, read = std::move(read)](const std::remove_cvref_t<Args> &...args) {
                                         try {
                                             settle(read(args...), nullptr);
                                         } catch (...) {
                                             settle(std::nullopt, std::current_exception());
                                         }
                                     });
        _gone = QObject::connect(widget, &QObject::destroyed, &_relay, [this] { settle(std::nullopt, nullptr); });
    }

    struct Awaiter
    {
        AnswerSlot *slot;
        [[nodiscard]] bool await_ready() const noexcept { return slot->_woken; }
        void await_suspend(std::coroutine_handle<> waiter) const noexcept { slot->_waiter = waiter; }
        [[nodiscard]] std::optional<T> await_resume() const
        {
            if (slot->_failure)
                std::rethrow_exception(slot->_failure);
            return std::move(slot->_answer);
        }
    };
    [[nodiscard]] Awaiter answer() { return Awaiter{this}; }

private:
    void settle(std::optional<T> answer, std::exception_ptr failure)
    {
        if (_settled)
            return;
        _settled = true;
        QObject::disconnect(_answered);
        QObject::disconnect(_gone);
        _answer = std::move(answer);
        _failure = std::move(failure);
        QMetaObject::invokeMethod(&_relay, [this] { wake(); }, Qt::QueuedConnection);
    }

    void wake()
    {
        _woken = true;
        if (const std::coroutine_handle<> waiter = std::exchange(_waiter, {}))
            waiter.resume();
    }

    QObject _relay;
    QMetaObject::Connection _answered;
    QMetaObject::Connection _gone;
    std::optional<T> _answer;
    std::exception_ptr _failure;
    bool _settled = false;
    bool _woken = false;
    std::coroutine_handle<> _waiter;
};

template <class T, class Widget, class Sender, class... Args>
QCoro::Task<std::optional<T>> awaitWith(Widget *widget, void (Sender::*signal)(Args...),
                                        std::function<T(const std::remove_cvref_t<Args> &...)> read)
{
    AnswerSlot<T> slot;
    slot.watch(widget, signal, std::move(read));
    co_return co_await slot.answer();
}

} // namespace await_answer_detail

// Waits for the first `signal` of `widget` and gives what `read` makes of
// its arguments, called during the emission (the widget is still whole
// then: read what is needed of it there). Gives none when the widget is
// destroyed first or is null. A failure of `read` is raised here.
template <class Widget, class Sender, class... Args, class Read>
    requires std::is_base_of_v<Sender, Widget> && std::is_base_of_v<QObject, Sender>
[[nodiscard]] auto awaitAnswer(Widget *widget, void (Sender::*signal)(Args...), Read read)
{
    using Answer = std::invoke_result_t<Read &, const std::remove_cvref_t<Args> &...>;
    return await_answer_detail::awaitWith<Answer>(
        widget, signal, std::function<Answer(const std::remove_cvref_t<Args> &...)>(std::move(read)));
}

} // namespace ui
