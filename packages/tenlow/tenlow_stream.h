#pragma once

// A stream from the native library: items posted to a port, each message one
// envelope (0: an item, 1: an error text, then the end, 2: the end, 3: an
// abort, then the end). One listener; what arrives before it listens is kept
// and delivered first, on the event loop, in order.

#include "packages/tenlow/wire.h"

#include <QByteArray>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <variant>

namespace tenlow {

namespace stream_detail {

void closePort(qint64 port);
void queue(std::function<void()> work);
void reportListenerFailure(std::exception_ptr error);
// For an envelope that carries no item: the error it stands for (an error
// text, an abort, an unknown code), or null for the end of the stream.
std::exception_ptr envelopeError(QByteArrayView envelope);

class CoreBase
{
public:
    virtual ~CoreBase() = default;
    virtual void cancel() = 0;
};

struct End
{
};

template <class T>
class Core final : public CoreBase, public std::enable_shared_from_this<Core<T>>
{
public:
    using Decode = std::function<T(WireReader &)>;
    using OnItem = std::function<void(const T &)>;
    using OnError = std::function<void(std::exception_ptr)>;
    using OnDone = std::function<void()>;

    explicit Core(Decode decode) : _decode(std::move(decode)) {}
    ~Core() override { closePort(); }

    void setPort(qint64 port) { _port = port; }

    // One envelope posted to the stream's port.
    void receive(QByteArrayView envelope)
    {
        if (_finished)
            return;
        if (!envelope.isEmpty() && envelope.at(0) == 0) {
            try {
                WireReader reader(envelope);
                reader.readU8();
                T item = _decode(reader);
                reader.expectEnd();
                push(std::move(item));
            } catch (...) {
                fail(std::current_exception());
            }
            return;
        }
        if (std::exception_ptr error = envelopeError(envelope))
            fail(error);
        else
            finish();
    }

    // The stream fails and ends (a failed set-up, an error item).
    void fail(std::exception_ptr error)
    {
        if (_finished)
            return;
        push(error);
        finish();
    }

    void listen(OnItem onItem, OnError onError, OnDone onDone)
    {
        _onItem = std::move(onItem);
        _onError = std::move(onError);
        _onDone = std::move(onDone);
        _listening = true;
        if (!_buffer.empty())
            scheduleFlush();
    }

    void cancel() override
    {
        _cancelled = true;
        _buffer.clear();
        _onItem = {};
        _onError = {};
        _onDone = {};
        closePort();
    }

    [[nodiscard]] bool isListening() const { return _listening; }

private:
    using Entry = std::variant<T, std::exception_ptr, End>;

    void finish()
    {
        _finished = true;
        push(End{});
        closePort();
    }

    void closePort()
    {
        if (_port != 0)
            stream_detail::closePort(std::exchange(_port, 0));
    }

    // An item, an error or the end; made in place, never moved as a variant
    // (GCC 12 warns, wrongly, of a moved variant's other alternative).
    template <class V>
    void push(V &&value)
    {
        if (_cancelled)
            return;
        // Behind buffered entries until they are flushed, to keep the order.
        if (!_listening || !_buffer.empty()) {
            _buffer.emplace_back(std::forward<V>(value));
            return;
        }
        dispatch(Entry(std::forward<V>(value)));
    }

    void scheduleFlush()
    {
        std::weak_ptr<Core> weak = this->shared_from_this();
        queue([weak] {
            auto self = weak.lock();
            if (!self)
                return;
            while (!self->_buffer.empty() && !self->_cancelled) {
                Entry entry = std::move(self->_buffer.front());
                self->_buffer.pop_front();
                self->dispatch(entry);
            }
        });
    }

    void dispatch(const Entry &entry)
    {
        try {
            if (const T *item = std::get_if<T>(&entry)) {
                if (_onItem)
                    _onItem(*item);
            } else if (const auto *error = std::get_if<std::exception_ptr>(&entry)) {
                if (_onError)
                    _onError(*error);
            } else if (_onDone) {
                // The listener's work ends here; nothing more can arrive.
                OnDone done = std::move(_onDone);
                _onItem = {};
                _onError = {};
                done();
            }
        } catch (...) {
            reportListenerFailure(std::current_exception());
        }
    }

    Decode _decode;
    qint64 _port = 0;
    std::deque<Entry> _buffer;
    OnItem _onItem;
    OnError _onError;
    OnDone _onDone;
    bool _listening = false;
    bool _finished = false;
    bool _cancelled = false;
};

} // namespace stream_detail

// Ends a listener's subscription when cancelled or destroyed.
class TenlowSubscription
{
public:
    TenlowSubscription() = default;
    explicit TenlowSubscription(std::shared_ptr<stream_detail::CoreBase> core) : _core(std::move(core)) {}
    TenlowSubscription(TenlowSubscription &&) noexcept = default;
    TenlowSubscription &operator=(TenlowSubscription &&other) noexcept
    {
        if (this != &other) {
            cancel();
            _core = std::move(other._core);
        }
        return *this;
    }
    ~TenlowSubscription() { cancel(); }

    void cancel()
    {
        if (auto core = std::exchange(_core, nullptr))
            core->cancel();
    }

private:
    std::shared_ptr<stream_detail::CoreBase> _core;
};

template <class T>
class TenlowStream
{
public:
    using OnItem = std::function<void(const T &)>;
    using OnError = std::function<void(std::exception_ptr)>;
    using OnDone = std::function<void()>;

    explicit TenlowStream(std::shared_ptr<stream_detail::Core<T>> core) : _core(std::move(core)) {}

    // Starts the delivery, once per stream; the stream lives as long as the
    // subscription does. Listeners' exceptions are logged, never raised here.
    [[nodiscard]] TenlowSubscription listen(OnItem onItem, OnError onError = {}, OnDone onDone = {})
    {
        auto core = std::exchange(_core, nullptr);
        if (!core)
            throw std::logic_error("a native library stream has one listener");
        core->listen(std::move(onItem), std::move(onError), std::move(onDone));
        return TenlowSubscription(std::move(core));
    }

private:
    std::shared_ptr<stream_detail::Core<T>> _core;
};

} // namespace tenlow
