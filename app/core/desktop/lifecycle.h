#pragma once

// The core process and its connection, kept in step with the latest intent.
//
// Callers state what they want (`start`: the core should run, `restart`: a
// freshly started core, `close`: closed for good) and one worker reconciles
// towards the newest intent, one step at a time. Every request is answered
// with how it ended: `applied` (its own intent was reached), `coalesced` (a
// later equivalent one was), `superseded` (a later different one was), or
// a DesktopCoreFailure. A request that arrives while a step waits wakes it,
// so a start that is no longer wanted is abandoned at its next check.
//
// While the core runs, the lifecycle watches its connection: a lost core
// makes the state failed, is reported once on the failure stream and its
// process is stopped in the background. The core is never restarted by
// itself. A process whose exit was not confirmed is kept and stopped again
// before the next start, so no second core runs beside it; when closing, it
// is killed and reaped.
//
// The RPC client is built on `binding()`, which outlives the transports the
// lifecycle replaces.

#include "app/common/tasks/timer_source.h"
#include "app/core/broadcast.h"
#include "app/core/desktop/launcher.h"
#include "app/foundation/records/enum_table.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class DesktopCoreTransportBinding;
class IpcCoreTransport;

enum class DesktopCorePhase { idle, starting, running, stopping, failed, closed };

constexpr auto enumTable(DesktopCorePhase)
{
    return EnumTable<DesktopCorePhase, 6>{"DesktopCorePhase",
                                          {{{DesktopCorePhase::idle, "idle"},
                                            {DesktopCorePhase::starting, "starting"},
                                            {DesktopCorePhase::running, "running"},
                                            {DesktopCorePhase::stopping, "stopping"},
                                            {DesktopCorePhase::failed, "failed"},
                                            {DesktopCorePhase::closed, "closed"}}}};
}

enum class CoreLifecycleOutcome { applied, coalesced, superseded };

constexpr auto enumTable(CoreLifecycleOutcome)
{
    return EnumTable<CoreLifecycleOutcome, 3>{"CoreLifecycleOutcome",
                                              {{{CoreLifecycleOutcome::applied, "applied"},
                                                {CoreLifecycleOutcome::coalesced, "coalesced"},
                                                {CoreLifecycleOutcome::superseded, "superseded"}}}};
}

struct CoreLifecycleResult
{
    CoreLifecycleOutcome outcome = CoreLifecycleOutcome::applied;

    friend bool operator==(const CoreLifecycleResult &, const CoreLifecycleResult &) = default;
};

// A running core: its session id, its process and the generation of the
// connection it made.
struct DesktopCoreSession
{
    QString id;
    std::shared_ptr<CoreProcessLease> lease;
    qint64 generation = 0;

    [[nodiscard]] qint64 pid() const { return lease->pid(); }
    [[nodiscard]] CoreProcessOwner owner() const { return lease->owner(); }
};

// The state of the core: its phase, and the session while running.
struct DesktopCoreState
{
    DesktopCorePhase phase = DesktopCorePhase::idle;
    std::optional<DesktopCoreSession> session;
};

// The limits of opening the socket, waiting for the core to connect and
// waiting for its exit after SIGTERM.
struct DesktopCoreTimeouts
{
    std::chrono::milliseconds open{10'000};
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds exit{10'000};
};

// A failure of the core process. Its text form is
// "DesktopCoreFailure(<code>, DesktopCorePhase.<phase>, revision: <n>,
// session: <id>, owner: CoreProcessOwner.<owner>, pid: <n>, generation: <n>,
// cause: <text>)", with "null" for what is absent.
class DesktopCoreFailure : public std::runtime_error
{
public:
    struct Process
    {
        std::optional<QString> session;
        std::optional<CoreProcessOwner> owner;
        std::optional<qint64> pid;
        std::optional<qint64> generation;
    };

    DesktopCoreFailure(QString code, DesktopCorePhase phase, qint64 revision, Process process = {},
                       std::exception_ptr cause = nullptr);

    [[nodiscard]] const QString &code() const { return _code; }
    [[nodiscard]] DesktopCorePhase phase() const { return _phase; }
    [[nodiscard]] qint64 revision() const { return _revision; }
    [[nodiscard]] const std::optional<QString> &session() const { return _process.session; }
    [[nodiscard]] const std::optional<CoreProcessOwner> &owner() const { return _process.owner; }
    [[nodiscard]] const std::optional<qint64> &pid() const { return _process.pid; }
    [[nodiscard]] const std::optional<qint64> &generation() const { return _process.generation; }
    [[nodiscard]] const std::exception_ptr &cause() const { return _cause; }
    [[nodiscard]] QString toString() const;

private:
    QString _code;
    DesktopCorePhase _phase;
    qint64 _revision;
    Process _process;
    std::exception_ptr _cause;
};

class DesktopCoreLifecycle
{
public:
    // A fresh transport for the run's socket path.
    using TransportFactory = std::function<std::shared_ptr<IpcCoreTransport>()>;

    // The binding starts with the factory's first transport.
    DesktopCoreLifecycle(TransportFactory transports, HelperLauncherResolver launchers,
                         DesktopCoreTimeouts timeouts = {}, TimerSource &timers = appTimerSource());
    // A lifecycle that was not closed starts its close; await `close`
    // instead, so that no core outlives the app.
    ~DesktopCoreLifecycle();
    DesktopCoreLifecycle(const DesktopCoreLifecycle &) = delete;
    DesktopCoreLifecycle &operator=(const DesktopCoreLifecycle &) = delete;

    // Fail at once with "lifecycle_closed" once a close was requested.
    [[nodiscard]] QCoro::Task<CoreLifecycleResult> start();
    [[nodiscard]] QCoro::Task<CoreLifecycleResult> restart();
    // The first call requests the close; later calls share its answer.
    [[nodiscard]] QCoro::Task<CoreLifecycleResult> close();

    // "unexpected_disconnect" or "transport_failed", once per lost core;
    // closes when the lifecycle does.
    [[nodiscard]] Broadcast<DesktopCoreFailure> &failures();
    [[nodiscard]] const std::shared_ptr<DesktopCoreTransportBinding> &binding() const;
    [[nodiscard]] DesktopCoreState state() const;
    // The number of requests so far.
    [[nodiscard]] qint64 revision() const;

private:
    struct State;
    std::shared_ptr<State> _state;
};
