#pragma once

// The transport of the core channel over the native library's socket
// server.
//
// `IpcCoreTransport` owns one bound server for one socket path, follows the
// core's connection (each connection numbered by a generation, 1 for the
// first of this transport) and publishes its events and the incoming
// frames. It dies once it fails or is closed; a dead transport is replaced,
// never reopened.
//
// `DesktopCoreTransportBinding` is the front that the RPC client and the
// lifecycle hold: it forwards the events and frames of its current
// transport on streams of its own, so that a transport can be replaced
// without its listeners subscribing again.
//
// Everything runs on the event loop. Objects may be destroyed while
// operations run: those keep what they need alive.

#include "app/common/tasks/timer_source.h"
#include "app/core/broadcast.h"
#include "packages/tenlow/ipc_server.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <variant>

enum class DesktopTransportState { idle, starting, ready, connected, failed, closed };

constexpr auto enumTable(DesktopTransportState)
{
    return EnumTable<DesktopTransportState, 6>{"DesktopTransportState",
                                               {{{DesktopTransportState::idle, "idle"},
                                                 {DesktopTransportState::starting, "starting"},
                                                 {DesktopTransportState::ready, "ready"},
                                                 {DesktopTransportState::connected, "connected"},
                                                 {DesktopTransportState::failed, "failed"},
                                                 {DesktopTransportState::closed, "closed"}}}};
}

// The socket is bound and listening.
struct TransportReady
{
};

// A core connected.
struct TransportConnected
{
    qint64 generation = 0;
};

// The connected core went away. `error` is "IPC error: <reason>" when the
// server gave a reason, null for an orderly close.
struct TransportDisconnected
{
    qint64 generation = 0;
    std::exception_ptr error;
};

// The transport failed and is dead.
struct TransportFailed
{
    std::exception_ptr error;
};

using DesktopTransportEvent = std::variant<TransportReady, TransportConnected, TransportDisconnected, TransportFailed>;

class IpcCoreTransport
{
public:
    // Binds the path and gives the listening server; IpcServer::bind by
    // default.
    using ServerBinder = std::function<QCoro::Task<IpcServer>(const QString &path)>;

    explicit IpcCoreTransport(QString socketPath, ServerBinder binder = {}, TimerSource &timers = appTimerSource());
    // Closes the transport if it is still alive.
    ~IpcCoreTransport();
    IpcCoreTransport(const IpcCoreTransport &) = delete;
    IpcCoreTransport &operator=(const IpcCoreTransport &) = delete;

    [[nodiscard]] const QString &socketPath() const;
    [[nodiscard]] DesktopTransportState state() const;
    // Broadcast in order; both close when the transport is closed.
    [[nodiscard]] Broadcast<DesktopTransportEvent> &events();
    [[nodiscard]] Broadcast<QByteArray> &frames();

    // Binds the socket; completes once the server listens. Every call shares
    // the first call's operation. Fails with StateFailure "IPC transport is
    // closed" after `close`, and with the recorded failure once the
    // transport has failed.
    [[nodiscard]] QCoro::Task<> open();
    // Hands one frame to the connected core. Raises StateFailure ("IPC
    // transport is closed", "IPC transport is not open") or the server's own
    // failure.
    void send(const QByteArray &frame);
    // The current connection, or the first one to come within `limit`.
    // Fails with TimeoutFailure when none comes, with the transport's
    // failure when it fails (at once when it has failed already), and with
    // StateFailure when the transport is closed meanwhile. A disconnection
    // does not end the wait.
    [[nodiscard]] QCoro::Task<TransportConnected> waitUntilConnected(std::chrono::milliseconds limit);
    // Closes the transport for good; every call shares the first call's
    // operation. The streams close also when closing the server fails.
    [[nodiscard]] QCoro::Task<> close();

private:
    struct State;
    std::shared_ptr<State> _state;
};

class DesktopCoreTransportBinding
{
public:
    explicit DesktopCoreTransportBinding(std::shared_ptr<IpcCoreTransport> first);
    ~DesktopCoreTransportBinding();
    DesktopCoreTransportBinding(const DesktopCoreTransportBinding &) = delete;
    DesktopCoreTransportBinding &operator=(const DesktopCoreTransportBinding &) = delete;

    // The streams listeners keep across replacements.
    [[nodiscard]] Broadcast<DesktopTransportEvent> &events();
    [[nodiscard]] Broadcast<QByteArray> &frames();

    [[nodiscard]] const std::shared_ptr<IpcCoreTransport> &current() const;
    [[nodiscard]] bool isClosed() const;

    // Those of the current transport. Once the binding is closed, each
    // raises StateFailure "IPC transport binding is closed".
    [[nodiscard]] DesktopTransportState state() const;
    [[nodiscard]] QCoro::Task<> open();
    void send(const QByteArray &frame);
    [[nodiscard]] QCoro::Task<TransportConnected> waitUntilConnected(std::chrono::milliseconds limit);

    // Makes `next` current. A connected old transport first publishes a
    // TransportFailed "Connected IPC transport was replaced" on the
    // binding's stream, so waiting calls fail and a running session
    // notices; then it is closed. `next` becomes current also when closing
    // the old one fails, after which that failure is raised.
    [[nodiscard]] QCoro::Task<> replace(std::shared_ptr<IpcCoreTransport> next);
    // Closes the binding and its current transport, then its streams;
    // every call shares the first call's operation.
    [[nodiscard]] QCoro::Task<> close();

private:
    struct State;
    std::shared_ptr<State> _state;
};
