/*
 * Carries calls into the loaded library and brings its answers back to the event loop. A
 * synchronous call returns its envelope directly; an asynchronous one registers a port, and the
 * library later posts an envelope to that port from a thread of its own. Posts gather in a locked
 * queue, which one queued call on the event loop empties into the ports' handlers. Bridge::store
 * must run before other calls, and handle references are counted through functions looked up in
 * the library by name.
 */
#include "packages/tenlow/tenlow_bridge.h"

#include "app/foundation/text/common_print.h"

#include <QObject>

#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <dlfcn.h>

namespace tenlow {

namespace {

// A plain pointer, which the post callback does not touch: on library threads it reads the atomic
// postReceiver instead.
Bridge *storedBridge = nullptr;
// Read by library threads when they post; set before the callback is installed.
std::atomic<QObject *> postReceiver{nullptr};

// What library threads have posted and the event loop has not delivered
// yet. One queued call delivers all that has come by the time it runs, so a
// burst of replies wakes the event loop once rather than once per reply.
struct Posted
{
    std::mutex lock;
    std::vector<std::pair<qint64, QByteArray>> envelopes;
    bool deliveryQueued = false;
};

Posted &posted()
{
    static Posted queue;
    return queue;
}

// Takes the whole queue in one swap and runs the handlers after the lock is gone, so library
// threads can go on posting meanwhile. Three posts before the loop turns give one run with a batch
// of three.
void deliverPosted()
{
    std::vector<std::pair<qint64, QByteArray>> batch;
    {
        const std::lock_guard guard(posted().lock);
        batch.swap(posted().envelopes);
        // Cleared under the same lock as the swap: a later post finds false and queues a new
        // delivery. Cleared outside the lock, an envelope could be left in the queue with no
        // delivery to come.
        posted().deliveryQueued = false;
    }
    for (auto &[port, envelope] : batch) {
        if (Bridge *bridge = Bridge::stored())
            bridge->deliver(port, std::move(envelope));
    }
}

// Library threads post here: the bytes are copied at once, the delivery runs
// on the event loop, in the order of posting.
void postFromLibrary(qint64 port, const quint8 *data, qint32 length)
{
    QObject *receiver = postReceiver.load();
    if (!receiver)
        return;
    // A post without bytes still goes to its port, as an empty envelope.
    QByteArray envelope = data && length > 0 ? QByteArray(reinterpret_cast<const char *>(data), length) : QByteArray();
    bool queueDelivery = false;
    {
        const std::lock_guard guard(posted().lock);
        posted().envelopes.emplace_back(port, std::move(envelope));
        // The exchange yields the old value, so only the post that turns the flag from false to
        // true queues a delivery.
        queueDelivery = !std::exchange(posted().deliveryQueued, true);
    }
    // The receiver is never destroyed, so a queued delivery always runs.
    if (queueDelivery)
        QMetaObject::invokeMethod(receiver, &deliverPosted, Qt::QueuedConnection);
}

// Indexed by HandleType, then retain before release. The rows must follow the order of the
// enumeration, and a new type needs a row here and a place in Bridge::_handles.
const char *const handleFunctionNames[2][2] = {
    {"tenlow_ipc_server_retain", "tenlow_ipc_server_release"},
    {"tenlow_rope_bridge_retain", "tenlow_rope_bridge_release"},
};

} // namespace

SyncResult::SyncResult(NativeBytes bytes, void (*free)(NativeBytes)) : _bytes(bytes), _free(free) {}

// Copying is deleted, so the bytes go back to the library once. callSync can still return a
// SyncResult by value because it is constructed directly in the caller's object.
SyncResult::~SyncResult()
{
    _free(_bytes);
}

// The view borrows the library's bytes and is valid only while this SyncResult lives, so decoding
// must copy out whatever it keeps.
QByteArrayView SyncResult::envelope() const
{
    if (_bytes.length <= 0 || !_bytes.data)
        throw TenlowWireError(
            QStringLiteral("the native library answered with no result bytes (length %1)").arg(_bytes.length));
    return QByteArrayView(reinterpret_cast<const char *>(_bytes.data), _bytes.length);
}

Bridge *Bridge::stored()
{
    return storedBridge;
}

Bridge &Bridge::current()
{
    if (!storedBridge)
        throw TenlowStateError(
            QStringLiteral("the native support library is not initialised: TenlowLib.init must run first"));
    return *storedBridge;
}

// The order matters: the library may post as soon as the callback is installed, so the bridge and
// the receiver are in place before that.
void Bridge::store(NativeApi api)
{
    // Never destroyed: the library is never unloaded, and its threads may
    // post until the process ends.
    storedBridge = new Bridge(api);
    postReceiver.store(storedBridge->_receiver);
    api.installPost(&postFromLibrary);
}

// The receiver belongs to the thread that constructs it, which is why queued deliveries run on the
// event loop of the thread that called store.
Bridge::Bridge(NativeApi api) : _api(api), _receiver(new QObject) {}

// Copies the arguments into a buffer from the library's own allocator; nothing here frees it after
// the call. The wire length is a qint32, so more than 2147483647 bytes raise, and empty arguments
// travel as null with length 0.
quint8 *Bridge::copyArguments(const QByteArray &arguments)
{
    if (arguments.size() > std::numeric_limits<qint32>::max())
        throw TenlowWireError(
            QStringLiteral("arguments of %1 bytes do not fit the wire format").arg(arguments.size()));
    if (arguments.isEmpty())
        return nullptr;
    quint8 *buffer = _api.alloc(qint32(arguments.size()));
    if (!buffer)
        throw std::bad_alloc();
    std::memcpy(buffer, arguments.constData(), size_t(arguments.size()));
    return buffer;
}

// Copying can throw, so it comes before handOver: until then the lease still releases its
// reference itself. After handOver that is left to the library.
SyncResult Bridge::callSync(FunctionId function, const QByteArray &arguments, HandleLease *lease)
{
    quint8 *buffer = copyArguments(arguments);
    if (lease)
        lease->handOver();
    return SyncResult(_api.callSync(qint32(function), buffer, qint32(arguments.size())), _api.free);
}

void Bridge::callAsync(FunctionId function, const QByteArray &arguments, HandleLease *lease, PortHandler onReply)
{
    quint8 *buffer = copyArguments(arguments);
    // Reply ports and stream ports share one counter and numbers are not reused, so a late
    // envelope cannot reach a newer port. A stream opened first gets port 1 for its events and
    // port 2 for its set-up reply.
    const qint64 port = _nextPort++;
    // Registered before the call starts, so that the reply finds its port, and after the copy, so
    // that a failed copy leaves no port behind.
    _ports.insert(port, Port{std::make_shared<const PortHandler>(std::move(onReply)), true});
    if (lease)
        lease->handOver();
    _api.callAsync(qint32(function), port, buffer, qint32(arguments.size()));
}

// The reply may come before or after the caller awaits. If before, there is no waiter and
// await_ready finds the envelope; if after, the handler resumes the coroutine, with the envelope
// stored first because await_resume moves it out. For that reason the result can be awaited only
// once.
ReplyAwaitable Bridge::callAsync(FunctionId function, const QByteArray &arguments, HandleLease *lease)
{
    auto state = std::make_shared<ReplyState>();
    callAsync(function, arguments, lease, [state](QByteArray envelope) {
        state->envelope = std::move(envelope);
        if (auto waiter = std::exchange(state->waiter, {}))
            waiter.resume();
    });
    return ReplyAwaitable(state);
}

qint64 Bridge::openPort(PortHandler handler)
{
    const qint64 port = _nextPort++;
    _ports.insert(port, Port{std::make_shared<const PortHandler>(std::move(handler)), false});
    return port;
}

void Bridge::closePort(qint64 port)
{
    _ports.remove(port);
}

// Queued even when called on the event loop itself, so `work` does not run inside this call.
void Bridge::queue(std::function<void()> work)
{
    QMetaObject::invokeMethod(_receiver, std::move(work), Qt::QueuedConnection);
}

void Bridge::deliver(qint64 port, QByteArray envelope)
{
    const auto it = _ports.find(port);
    if (it == _ports.end())
        return;
    // The handler may open or close ports: it is held here while it runs.
    const std::shared_ptr<const PortHandler> handler = it->handler;
    // Erased before the handler runs, since a handler that changes _ports could invalidate `it`.
    if (it->oneShot)
        _ports.erase(it);
    // An exception stops here, so the remaining envelopes of the batch are still delivered and
    // nothing is thrown through Qt's event loop.
    try {
        (*handler)(std::move(envelope));
    } catch (const std::exception &error) {
        commonPrint().log(QStringLiteral("native library reply not handled: ") + compactError(error),
                          LogLevel::warning);
    } catch (...) {
        commonPrint().log(QStringLiteral("native library reply not handled"), LogLevel::warning);
    }
}

const Bridge::HandleFunctions &Bridge::handleFunctions(HandleType type)
{
    // Looked up by name when first needed.
    HandleFunctions &functions = _handles[int(type)];
    // Both pointers are needed, so a failed lookup raises again on each later use of that type.
    if (!functions.retain || !functions.release) {
        const auto *names = handleFunctionNames[int(type)];
        functions.retain = reinterpret_cast<void (*)(const void *)>(::dlsym(_api.library, names[0]));
        functions.release = reinterpret_cast<void (*)(const void *)>(::dlsym(_api.library, names[1]));
        if (!functions.retain || !functions.release)
            throw TenlowStateError(QStringLiteral("the native support library lacks %1 or %2")
                                       .arg(QLatin1String(names[0]), QLatin1String(names[1])));
    }
    return functions;
}

void Bridge::retain(HandleType type, quint64 address)
{
    handleFunctions(type).retain(reinterpret_cast<const void *>(quintptr(address)));
}

void Bridge::release(HandleType type, quint64 address)
{
    try {
        handleFunctions(type).release(reinterpret_cast<const void *>(quintptr(address)));
    } catch (const std::exception &error) {
        // Releases run from destructors: they log instead of raising.
        commonPrint().log(compactError(error), LogLevel::warning);
    }
}

// Called for a code other than 0, with `reader` already past the code byte; hence the code is read
// again from the envelope. Code 1 is the function's own failure, as text if it declares one and
// otherwise as the raw bytes after the code. Code 3 is an abort, and a code such as 2 raises
// TenlowUnsupportedMessage.
void throwFailure(QByteArrayView envelope, WireReader &reader, FailureValue failure)
{
    const quint8 code = quint8(envelope.at(0));
    switch (code) {
    case 1:
        if (failure == FailureValue::text) {
            QString text = reader.readText();
            reader.expectEnd();
            throw TenlowFailure(text);
        }
        throw TenlowUndecodableFailure(envelope.sliced(1).toByteArray());
    case 3: {
        QString text = reader.readText();
        reader.expectEnd();
        throw TenlowAbortError(text);
    }
    default:
        throw TenlowUnsupportedMessage(code);
    }
}

} // namespace tenlow
