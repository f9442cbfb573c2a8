/*
 * Runs the listening end of the core's socket and turns what the server reports into state
 * changes, events and frames. An open binds the server and hooks its event stream to the
 * transport's state, which updates itself first and then publishes; a close ends the server and
 * after it the streams. A second layer relays those streams from whichever transport is current.
 * Both layers keep their data in a shared state block that running coroutines hold strongly and
 * listeners weakly, and the first open or close stores a completion that later callers await.
 */
#include "app/core/desktop/transport.h"

#include "app/foundation/text/common_print.h"
#include "app/core/completion.h"
#include "app/core/core_failures.h"

#include <optional>

namespace {

std::exception_ptr stateFailure(const QString &message)
{
    return std::make_exception_ptr(StateFailure(message));
}

QString ipcErrorText(const std::optional<QString> &message)
{
    return message ? QStringLiteral("IPC error: ") + *message : QStringLiteral("IPC error");
}

} // namespace

// Held by shared_ptr so that runOpen and runClose can finish after the transport object is gone.
// The server's listeners take it weakly: their subscription is stored in here, and a strong
// reference would form a cycle.
struct IpcCoreTransport::State
{
    QString socketPath;
    ServerBinder binder;
    TimerSource &timers;
    Broadcast<DesktopTransportEvent> events;
    Broadcast<QByteArray> frames;
    std::optional<IpcServer> server;
    tenlow::TenlowSubscription serverEvents;
    std::optional<Completion<>> opening;
    std::optional<Completion<>> closing;
    DesktopTransportState state = DesktopTransportState::idle;
    std::optional<TransportConnected> connection;
    // Set at most once, as handleFailure ignores a dead transport, and kept after a close. open
    // looks at the closed state first, while waitUntilConnected looks here first.
    std::optional<TransportFailed> failure;
    qint64 generations = 0;

    State(QString path, ServerBinder bind, TimerSource &timerSource)
        : socketPath(std::move(path))
        , binder(std::move(bind))
        , timers(timerSource)
    {
    }

    [[nodiscard]] bool isDead() const
    {
        return state == DesktopTransportState::failed || state == DesktopTransportState::closed;
    }

    // Records the first failure and publishes it; later ones are dropped because the transport is
    // already dead. The server stays in place for runClose to close. State and connection change
    // before the event goes out, so a listener that queries the transport sees it failed.
    void handleFailure(const std::exception_ptr &error)
    {
        if (isDead())
            return;
        commonPrint().log(QStringLiteral("IPC error: ") + compactError(error), LogLevel::debug);
        failure = TransportFailed{error};
        connection.reset();
        state = DesktopTransportState::failed;
        events.add(*failure);
    }

    void handleServerEvent(const IpcEvent &event)
    {
        if (isDead())
            return;
        switch (event.kind) {
        case IpcEventKind::connected: {
            QString line = QStringLiteral("IPC Connected");
            if (event.connectionId)
                line += QStringLiteral(": ") + QString::number(*event.connectionId);
            commonPrint().log(line, LogLevel::info);
            connection = TransportConnected{++generations};
            state = DesktopTransportState::connected;
            events.add(*connection);
            break;
        }
        case IpcEventKind::message:
            frames.add(event.data);
            break;
        case IpcEventKind::disconnected: {
            // A disconnection with no connection on record has no generation to report, so it is
            // not published.
            if (!connection)
                return;
            const qint64 generation = connection->generation;
            commonPrint().log(event.message ? QStringLiteral("IPC Disconnected: ") + *event.message
                                            : QStringLiteral("IPC Disconnected"),
                              event.message ? LogLevel::warning : LogLevel::info);
            connection.reset();
            // The transport is not dead: back in ready, it takes the next connected event and
            // gives it a higher generation, 2 after 1.
            state = DesktopTransportState::ready;
            events.add(TransportDisconnected{
                generation, event.message ? stateFailure(ipcErrorText(event.message)) : std::exception_ptr()});
            break;
        }
        case IpcEventKind::failed:
            handleFailure(stateFailure(ipcErrorText(event.message)));
            break;
        }
    }

    // Does the one bind of this transport. It lets no exception out, since nobody awaits the task
    // itself; the result goes to `opening`, which the open calls wait on.
    static QCoro::Task<> runOpen(std::shared_ptr<State> self)
    {
        self->state = DesktopTransportState::starting;
        std::exception_ptr failure;
        try {
            IpcServer server = co_await self->binder(self->socketPath);
            // A close may have run while the bind was pending. It found no server to close, so the
            // one that has just arrived is closed here. The throw then reaches the open callers
            // through `opening`, while handleFailure ignores it because the transport is already
            // closed.
            if (self->state == DesktopTransportState::closed) {
                co_await server.close();
                throw StateFailure(QStringLiteral("IPC transport is closed"));
            }
            self->server = server;
            self->state = DesktopTransportState::ready;
            commonPrint().log(QStringLiteral("IPC Ready"), LogLevel::info);
            self->events.add(TransportReady{});
            // Server events queue up until this listener is in place.
            std::weak_ptr<State> weak = self;
            self->serverEvents = server.events().listen(
                [weak](const IpcEvent &event) {
                    if (auto state = weak.lock())
                        state->handleServerEvent(event);
                },
                [weak](std::exception_ptr error) {
                    if (auto state = weak.lock())
                        state->handleFailure(error);
                },
                [weak] {
                    // A stream that ends on its own is a failure. One that ends because of
                    // runClose is not, as the state is closed by then and handleFailure returns.
                    if (auto state = weak.lock())
                        state->handleFailure(stateFailure(QStringLiteral("IPC server stopped unexpectedly")));
                });
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            self->handleFailure(failure);
        self->opening->finish(failure);
    }

    static QCoro::Task<> runClose(std::shared_ptr<State> self)
    {
        // Set before the first await, so that send and open refuse at once and the events the
        // server emits while closing are ignored.
        self->state = DesktopTransportState::closed;
        self->connection.reset();
        std::exception_ptr failure;
        if (self->server) {
            try {
                co_await self->server->close();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        self->serverEvents.cancel();
        self->server.reset();
        // Ends the wait of anyone in waitUntilConnected, whose end-of-stream handler fails it with
        // "IPC transport is closed".
        self->events.close();
        self->frames.close();
        self->closing->finish(failure);
    }
};

IpcCoreTransport::IpcCoreTransport(QString socketPath, ServerBinder binder, TimerSource &timers)
    : _state(std::make_shared<State>(std::move(socketPath),
                                     binder ? std::move(binder) : ServerBinder(&IpcServer::bind), timers))
{
}

// A destructor cannot await, so it starts the close and drops the task. runClose goes on by itself
// with its own hold on the state, and an error from it ends in `closing`.
IpcCoreTransport::~IpcCoreTransport()
{
    if (!_state->closing)
        [[maybe_unused]] auto closing = close();
}

const QString &IpcCoreTransport::socketPath() const
{
    return _state->socketPath;
}

DesktopTransportState IpcCoreTransport::state() const
{
    return _state->state;
}

Broadcast<DesktopTransportEvent> &IpcCoreTransport::events()
{
    return _state->events;
}

Broadcast<QByteArray> &IpcCoreTransport::frames()
{
    return _state->frames;
}

QCoro::Task<> IpcCoreTransport::open()
{
    const std::shared_ptr<State> state = _state;
    if (state->state == DesktopTransportState::closed)
        throw StateFailure(QStringLiteral("IPC transport is closed"));
    if (state->failure)
        std::rethrow_exception(state->failure->error);
    if (claimOnce(state->opening))
        [[maybe_unused]] auto run = State::runOpen(state);
    co_await Completion<>(*state->opening).wait();
}

// Requires a bound server but not a connected core: between connections the frame still goes to
// the server, whose own send decides the outcome.
void IpcCoreTransport::send(const QByteArray &frame)
{
    if (_state->state == DesktopTransportState::closed)
        throw StateFailure(QStringLiteral("IPC transport is closed"));
    if (!_state->server)
        throw StateFailure(QStringLiteral("IPC transport is not open"));
    _state->server->send(frame);
}

QCoro::Task<TransportConnected> IpcCoreTransport::waitUntilConnected(std::chrono::milliseconds limit)
{
    const std::shared_ptr<State> state = _state;
    if (state->connection)
        co_return *state->connection;
    if (state->failure)
        std::rethrow_exception(state->failure->error);
    Completion<TransportConnected> arrived;
    // There is no await between the checks above and this subscription, so a connection cannot
    // slip in unseen between them. TransportReady and TransportDisconnected match neither test,
    // and so the wait goes on.
    auto subscription = state->events.listen(
        [arrived](const DesktopTransportEvent &event) {
            if (const auto *connected = std::get_if<TransportConnected>(&event))
                arrived.complete(*connected);
            else if (const auto *failed = std::get_if<TransportFailed>(&event))
                arrived.fail(failed->error);
        },
        {}, [arrived] { arrived.fail(stateFailure(QStringLiteral("IPC transport is closed"))); });
    const auto settled = co_await firstSettled(limit, state->timers, arrived);
    if (!settled)
        throw TimeoutFailure(QStringLiteral("IPC transport connection timed out"), limit);
    co_return arrived.result();
}

QCoro::Task<> IpcCoreTransport::close()
{
    const std::shared_ptr<State> state = _state;
    if (claimOnce(state->closing))
        [[maybe_unused]] auto run = State::runClose(state);
    co_await Completion<>(*state->closing).wait();
}

struct DesktopCoreTransportBinding::State
{
    std::shared_ptr<IpcCoreTransport> current;
    Broadcast<DesktopTransportEvent> events;
    Broadcast<QByteArray> frames;
    Broadcast<DesktopTransportEvent>::Subscription forwardedEvents;
    Broadcast<QByteArray>::Subscription forwardedFrames;
    // Set by the first close and doubles as the closed flag: requireOpen and isClosed look just at
    // whether it exists.
    std::optional<Completion<>> closing;

    // The listeners hold the binding's state weakly: the transport may
    // outlive it.
    static void forward(const std::shared_ptr<State> &self)
    {
        std::weak_ptr<State> weak = self;
        // No end-of-stream handler is given, so a transport that closes its streams leaves the
        // binding's streams open for the next transport.
        self->forwardedEvents = self->current->events().listen(
            [weak](const DesktopTransportEvent &event) {
                if (auto state = weak.lock())
                    state->events.add(event);
            },
            [weak](const std::exception_ptr &error) {
                if (auto state = weak.lock())
                    state->events.addError(error);
            });
        self->forwardedFrames = self->current->frames().listen(
            [weak](const QByteArray &frame) {
                if (auto state = weak.lock())
                    state->frames.add(frame);
            },
            [weak](const std::exception_ptr &error) {
                if (auto state = weak.lock())
                    state->frames.addError(error);
            });
    }

    void stopForwarding()
    {
        forwardedEvents.cancel();
        forwardedFrames.cancel();
    }

    void requireOpen() const
    {
        if (closing)
            throw StateFailure(QStringLiteral("IPC transport binding is closed"));
    }

    static QCoro::Task<> runClose(std::shared_ptr<State> self)
    {
        self->stopForwarding();
        std::exception_ptr failure;
        try {
            co_await self->current->close();
        } catch (...) {
            failure = std::current_exception();
        }
        self->events.close();
        self->frames.close();
        self->closing->finish(failure);
    }
};

DesktopCoreTransportBinding::DesktopCoreTransportBinding(std::shared_ptr<IpcCoreTransport> first)
    : _state(std::make_shared<State>())
{
    _state->current = std::move(first);
    State::forward(_state);
}

DesktopCoreTransportBinding::~DesktopCoreTransportBinding()
{
    _state->stopForwarding();
}

Broadcast<DesktopTransportEvent> &DesktopCoreTransportBinding::events()
{
    return _state->events;
}

Broadcast<QByteArray> &DesktopCoreTransportBinding::frames()
{
    return _state->frames;
}

const std::shared_ptr<IpcCoreTransport> &DesktopCoreTransportBinding::current() const
{
    return _state->current;
}

bool DesktopCoreTransportBinding::isClosed() const
{
    return _state->closing.has_value();
}

// Has no requireOpen, so it still answers after the binding is closed, with the state of the last
// transport.
DesktopTransportState DesktopCoreTransportBinding::state() const
{
    return _state->current->state();
}

QCoro::Task<> DesktopCoreTransportBinding::open()
{
    _state->requireOpen();
    const std::shared_ptr<IpcCoreTransport> transport = _state->current;
    co_await transport->open();
}

void DesktopCoreTransportBinding::send(const QByteArray &frame)
{
    _state->requireOpen();
    _state->current->send(frame);
}

QCoro::Task<TransportConnected> DesktopCoreTransportBinding::waitUntilConnected(std::chrono::milliseconds limit)
{
    _state->requireOpen();
    // Keeps the transport this wait began on even if replace swaps `current` meanwhile. Closing
    // the old one ends its event stream, so the wait fails with "IPC transport is closed" rather
    // than moving to the new one.
    const std::shared_ptr<IpcCoreTransport> transport = _state->current;
    co_return co_await transport->waitUntilConnected(limit);
}

// `next` must not be null, as forward subscribes to it once the old transport is closed.
QCoro::Task<> DesktopCoreTransportBinding::replace(std::shared_ptr<IpcCoreTransport> next)
{
    const std::shared_ptr<State> state = _state;
    state->requireOpen();
    const std::shared_ptr<IpcCoreTransport> old = state->current;
    // Made up here rather than relayed: the old transport's own close publishes no such event, it
    // just ends the streams. An old transport that is not connected is swapped without this event.
    if (old->state() == DesktopTransportState::connected)
        state->events.add(TransportFailed{stateFailure(QStringLiteral("Connected IPC transport was replaced"))});
    state->stopForwarding();
    std::exception_ptr failure;
    try {
        co_await old->close();
    } catch (...) {
        failure = std::current_exception();
    }
    state->current = std::move(next);
    State::forward(state);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> DesktopCoreTransportBinding::close()
{
    const std::shared_ptr<State> state = _state;
    if (claimOnce(state->closing))
        [[maybe_unused]] auto run = State::runClose(state);
    co_await Completion<>(*state->closing).wait();
}
