#pragma once

// The native library's hot keys as a test drives them: `setHotKeys` keeps
// what it was asked and answers the failures a test chooses (or raises, or
// waits until released), and the event stream delivers the ids a test
// presses.

#include "app/manager/hot_key_manager_state.h"
#include "packages/tenlow/tenlow_errors.h"

#include <QByteArray>
#include <QtEndian>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

// Readable specs and failure maps in failure messages.
inline void PrintTo(const QList<QList<HotKeySpec>> &calls, std::ostream *os)
{
    *os << rec::textOf(calls).toStdString();
}
inline void PrintTo(const HotKeyManagerState::Failures &failures, std::ostream *os)
{
    *os << rec::textOf(failures).toStdString();
}

class FakeHotKeyLibrary
{
public:
    // The key lists of every call of setHotKeys, in order.
    QList<QList<HotKeySpec>> calls;
    // The failures answered to a call; none by default.
    std::function<QList<HotKeyFailure>(const QList<HotKeySpec> &)> answer;
    // Raised by setHotKeys instead of answering, when set.
    std::optional<QString> failure;
    // While true, calls wait for `release` before answering.
    bool holding = false;
    // While true, opening the event stream raises TenlowStateError.
    bool eventsUnavailable = false;
    int streamsOpened = 0;

    // Answers the call that has waited longest.
    void release()
    {
        if (_waiting.empty())
            return;
        const std::coroutine_handle<> next = _waiting.front();
        _waiting.pop_front();
        next.resume();
    }
    [[nodiscard]] int waiting() const { return int(_waiting.size()); }

    // The library reports the hot key `id` as pressed.
    void press(quint32 id)
    {
        if (!_stream)
            return;
        QByteArray envelope(5, '\0');
        qToLittleEndian<quint32>(id, envelope.data() + 1);
        _stream->receive(envelope);
    }
    // The stream fails with the library's text.
    void failStream(const QString &text) const
    {
        if (_stream)
            _stream->fail(std::make_exception_ptr(TenlowFailure(text)));
    }

    [[nodiscard]] HotKeyLibrary library()
    {
        HotKeyLibrary out;
        out.setHotKeys = [this](QList<HotKeySpec> specs) { return setHotKeys(std::move(specs)); };
        out.hotKeyEvents = [this] { return hotKeyEvents(); };
        return out;
    }

private:
    struct Hold
    {
        FakeHotKeyLibrary *library;
        [[nodiscard]] bool await_ready() const noexcept { return !library->holding; }
        void await_suspend(std::coroutine_handle<> waiter) { library->_waiting.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    QCoro::Task<QList<HotKeyFailure>> setHotKeys(QList<HotKeySpec> specs)
    {
        calls.append(specs);
        co_await Hold{this};
        if (failure)
            throw TenlowFailure(*failure);
        co_return answer ? answer(specs) : QList<HotKeyFailure>();
    }

    tenlow::TenlowStream<quint32> hotKeyEvents()
    {
        if (eventsUnavailable)
            throw TenlowStateError(QStringLiteral("the native library is not initialised"));
        ++streamsOpened;
        _stream = std::make_shared<tenlow::stream_detail::Core<quint32>>(
            [](tenlow::WireReader &reader) { return reader.readU32(); });
        return tenlow::TenlowStream<quint32>(_stream);
    }

    std::deque<std::coroutine_handle<>> _waiting;
    std::shared_ptr<tenlow::stream_detail::Core<quint32>> _stream;
};
