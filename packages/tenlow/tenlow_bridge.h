#pragma once

// The bridge to the loaded library: calls by function id, reply ports,
// envelopes and handle references. It exists from the moment TenlowLib.init
// has loaded a library of our interface and lives until the process ends.
// Everything here runs on the event loop that ran `init`.

#include "packages/tenlow/tenlow_errors.h"
#include "packages/tenlow/tenlow_handle.h"
#include "packages/tenlow/tenlow_interface.h"
#include "packages/tenlow/tenlow_stream.h"
#include "packages/tenlow/wire.h"

#include <QByteArray>
#include <QHash>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QObject;

namespace tenlow {

// The result bytes of a synchronous call, as the library hands them over.
struct NativeBytes
{
    quint8 *data;
    qint32 length;
};

using NativePost = void (*)(qint64 port, const quint8 *data, qint32 length);

// The C functions of the library, resolved by name when it is loaded.
struct NativeApi
{
    void *library = nullptr;
    quint32 (*interfaceHash)() = nullptr;
    void (*installPost)(NativePost post) = nullptr;
    quint8 *(*alloc)(qint32 length) = nullptr;
    NativeBytes (*callSync)(qint32 function, quint8 *arguments, qint32 length) = nullptr;
    void (*callAsync)(qint32 function, qint64 port, quint8 *arguments, qint32 length) = nullptr;
    void (*free)(NativeBytes bytes) = nullptr;
};

// What a function answers with on failure.
enum class FailureValue { none, text };

// The bytes of a synchronous result; freed by the library when this goes,
// however the decoding went.
class SyncResult
{
public:
    SyncResult(NativeBytes bytes, void (*free)(NativeBytes));
    ~SyncResult();
    SyncResult(const SyncResult &) = delete;
    SyncResult &operator=(const SyncResult &) = delete;

    // Raises TenlowWireError for a descriptor that names no bytes.
    [[nodiscard]] QByteArrayView envelope() const;

private:
    NativeBytes _bytes;
    void (*_free)(NativeBytes);
};

struct ReplyState
{
    std::optional<QByteArray> envelope;
    std::coroutine_handle<> waiter;
};

// Awaits the one envelope posted to a reply port.
class ReplyAwaitable
{
public:
    explicit ReplyAwaitable(std::shared_ptr<ReplyState> state) : _state(std::move(state)) {}

    [[nodiscard]] bool await_ready() const noexcept { return _state->envelope.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { _state->waiter = waiter; }
    QByteArray await_resume() { return std::move(*_state->envelope); }

private:
    std::shared_ptr<ReplyState> _state;
};

class Bridge
{
public:
    using PortHandler = std::function<void(QByteArray envelope)>;

    // The stored bridge, or null before TenlowLib.init has stored it.
    [[nodiscard]] static Bridge *stored();
    // The stored bridge; a state error before TenlowLib.init.
    [[nodiscard]] static Bridge &current();
    // Stores the bridge over a loaded library and installs its post callback.
    static void store(NativeApi api);

    // Runs a synchronous function on this thread. The lease, if any, goes to
    // the library with the arguments.
    [[nodiscard]] SyncResult callSync(FunctionId function, const QByteArray &arguments, HandleLease *lease = nullptr);
    // Starts an asynchronous function; its envelope arrives on the event loop.
    void callAsync(FunctionId function, const QByteArray &arguments, HandleLease *lease, PortHandler onReply);
    [[nodiscard]] ReplyAwaitable callAsync(FunctionId function, const QByteArray &arguments,
                                           HandleLease *lease = nullptr);

    // A port whose every envelope goes to `handler` until it is closed.
    [[nodiscard]] qint64 openPort(PortHandler handler);
    void closePort(qint64 port);
    // Runs `work` on the event loop, after what is queued there already.
    void queue(std::function<void()> work);

    void retain(HandleType type, quint64 address);
    void release(HandleType type, quint64 address);

    // Hands a posted envelope to its port; envelopes of closed ports are dropped.
    void deliver(qint64 port, QByteArray envelope);

private:
    struct Port
    {
        // Shared, so that a delivery holds it without copying the function.
        std::shared_ptr<const PortHandler> handler;
        bool oneShot = false;
    };
    struct HandleFunctions
    {
        void (*retain)(const void *) = nullptr;
        void (*release)(const void *) = nullptr;
    };

    explicit Bridge(NativeApi api);
    quint8 *copyArguments(const QByteArray &arguments);
    const HandleFunctions &handleFunctions(HandleType type);

    NativeApi _api;
    QObject *_receiver;
    QHash<qint64, Port> _ports;
    qint64 _nextPort = 1;
    HandleFunctions _handles[2];
};

[[noreturn]] void throwFailure(QByteArrayView envelope, WireReader &reader, FailureValue failure);

// Decodes a result envelope: the success payload through `success`, which
// must read it whole; a failure, an abort or an unknown code raise.
template <class F>
auto decodeEnvelope(QByteArrayView envelope, FailureValue failure, F &&success)
{
    WireReader reader(envelope);
    if (reader.readU8() == 0) {
        if constexpr (std::is_void_v<std::invoke_result_t<F, WireReader &>>) {
            success(reader);
            reader.expectEnd();
        } else {
            auto value = success(reader);
            reader.expectEnd();
            return value;
        }
    } else {
        throwFailure(envelope, reader, failure);
    }
}

// Opens a stream: its port first, then the call that tells the library the
// port through the sink argument. The call's own reply only confirms the
// set-up; a failed set-up fails the stream.
template <class T>
TenlowStream<T> openStream(FunctionId function, const std::function<QByteArray(qint64 sink)> &arguments,
                           HandleLease *lease, FailureValue setUpFailure, std::function<T(WireReader &)> decode)
{
    Bridge &bridge = Bridge::current();
    auto core = std::make_shared<stream_detail::Core<T>>(std::move(decode));
    std::weak_ptr<stream_detail::Core<T>> weak = core;
    const qint64 port = bridge.openPort([weak](QByteArray envelope) {
        if (auto stream = weak.lock())
            stream->receive(envelope);
    });
    core->setPort(port);
    bridge.callAsync(function, arguments(port), lease, [weak, setUpFailure](QByteArray envelope) {
        auto stream = weak.lock();
        if (!stream)
            return;
        try {
            decodeEnvelope(envelope, setUpFailure, [](WireReader &) {});
        } catch (...) {
            stream->fail(std::current_exception());
        }
    });
    return TenlowStream<T>(core);
}

} // namespace tenlow
