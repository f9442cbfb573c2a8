/*
 * Keeps one core process and its transport in the state that was last asked for. A request gets
 * the next revision and joins a queue; a single worker takes the newest intent, stops, starts or
 * closes what is needed, and answers the queued requests together. A start in progress watches for
 * newer intents and gives up when a close arrives. Transport events come in outside the worker: a
 * lost connection drops the session and stops its process in the background, and the worker waits
 * for that stop before its next step. Coroutines share ownership of the state, so they can outlast
 * the lifecycle object.
 */
#include "app/core/desktop/lifecycle.h"

#include "app/foundation/text/common_print.h"
#include "app/common/tasks/timing.h"
#include "app/core/completion.h"
#include "app/core/core_failures.h"
#include "app/core/desktop/transport.h"

#include <deque>

// Named rather than anonymous: the lifecycle's state and coroutine frames
// hold these types.
namespace lifecycle_detail {

using std::chrono::milliseconds;

enum class LifecycleTarget { running, restarted, stopped, closed };
// What one reconcile step reached.
enum class LifecycleAchievement { runningExisting, runningFresh, idle, closed };

struct LifecycleIntent
{
    qint64 revision = 0;
    LifecycleTarget target = LifecycleTarget::stopped;
};

struct PendingLifecycleCommand
{
    LifecycleIntent intent;
    Completion<CoreLifecycleResult> answer;
};

// Fires when the transport reports the end of the session's connection.
struct SessionDisconnect
{
    QString sessionId;
    qint64 generation = 0;
    Completion<> ended;
};

bool isWanted(LifecycleTarget target)
{
    return target == LifecycleTarget::running || target == LifecycleTarget::restarted;
}

// A restart needs a process started in this step, but a start already under way serves it too:
// with start 1 in progress and restart 2 queued, runningFresh meets both. An existing process
// meets only `running`, so a restart that arrives then takes another round.
bool satisfies(LifecycleAchievement achieved, LifecycleTarget target)
{
    switch (target) {
    case LifecycleTarget::running:
        return achieved == LifecycleAchievement::runningExisting || achieved == LifecycleAchievement::runningFresh;
    case LifecycleTarget::restarted:
        return achieved == LifecycleAchievement::runningFresh;
    case LifecycleTarget::stopped:
        return achieved == LifecycleAchievement::idle;
    case LifecycleTarget::closed:
        return achieved == LifecycleAchievement::closed;
    }
    return false;
}

bool coalesces(LifecycleTarget a, LifecycleTarget b)
{
    return (isWanted(a) && isWanted(b)) || a == b;
}

DesktopCoreFailure::Process processOf(const CoreProcessLease &lease)
{
    return {.session = lease.sessionId(), .owner = lease.owner(), .pid = lease.pid()};
}

DesktopCoreFailure::Process processOf(const DesktopCoreSession &session)
{
    return {.session = session.id, .owner = session.owner(), .pid = session.pid(), .generation = session.generation};
}

template <class T>
QString orNull(const std::optional<T> &value)
{
    if (!value)
        return QStringLiteral("null");
    if constexpr (std::is_same_v<T, QString>)
        return *value;
    else if constexpr (std::is_enum_v<T>)
        return enumText(*value);
    else
        return QString::number(*value);
}

// `error` must not be null, since rethrowing a null pointer is undefined. The callers test for it
// first or pass one just caught.
bool isLifecycleFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DesktopCoreFailure &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Waits for the core's connection from the moment it is made, so that a
// connection that comes before anyone waits is not missed.
class ConnectionWaiter
{
public:
    ConnectionWaiter(Broadcast<DesktopTransportEvent> &events, TimerSource &timers, milliseconds limit)
    {
        // The callbacks hold a copy of the completion, not `this`. The time limit runs from here,
        // so it covers the launch of the process as well as the connection.
        const Completion<TransportConnected> result = _result;
        _subscription = events.listen(
            [result](const DesktopTransportEvent &event) {
                if (const auto *connected = std::get_if<TransportConnected>(&event))
                    result.complete(*connected);
                else if (const auto *failed = std::get_if<TransportFailed>(&event))
                    result.fail(failed->error);
            },
            {},
            [result] {
                result.fail(std::make_exception_ptr(StateFailure(QStringLiteral("Core transport closed before connection"))));
            });
        _timer = timers.start(limit, [result, limit] {
            result.fail(
                std::make_exception_ptr(TimeoutFailure(QStringLiteral("Core transport connection timed out"), limit)));
        });
    }

    [[nodiscard]] const Completion<TransportConnected> &result() const { return _result; }

    void cancel()
    {
        _timer.reset();
        _subscription.cancel();
    }

private:
    Completion<TransportConnected> _result;
    Broadcast<DesktopTransportEvent>::Subscription _subscription;
    std::unique_ptr<TimerSource::Timer> _timer;
};

// The outcome of one stop: its result, or the failure it raised.
struct StopAttempt
{
    std::optional<CoreProcessStopResult> result;
    std::exception_ptr failure;

    [[nodiscard]] bool exited() const { return result && result->exited; }
};

// Turns a raised failure into a value, because callers go on to await a kill or further cleanup,
// and C++ allows no co_await inside a catch block.
QCoro::Task<StopAttempt> attemptStop(std::shared_ptr<CoreProcessLease> lease, milliseconds timeout)
{
    StopAttempt attempt;
    try {
        attempt.result = co_await lease->stop(timeout);
    } catch (...) {
        attempt.failure = std::current_exception();
    }
    co_return attempt;
}

} // namespace lifecycle_detail

using namespace lifecycle_detail;

// The text is built in the base initializer, which runs before the members move `code`, `process`
// and `cause` away. The one arg() call fills all places in a single pass, so a percent sign in the
// cause is not taken for a place.
DesktopCoreFailure::DesktopCoreFailure(QString code, DesktopCorePhase phase, qint64 revision, Process process,
                                       std::exception_ptr cause)
    : std::runtime_error(
          QStringLiteral("DesktopCoreFailure(%1, %2, revision: %3, session: %4, owner: %5, pid: %6, generation: %7, "
                         "cause: %8)")
              .arg(code, enumText(phase), QString::number(revision), orNull(process.session), orNull(process.owner),
                   orNull(process.pid), orNull(process.generation),
                   cause ? compactError(cause) : QStringLiteral("null"))
              .toStdString())
    , _code(std::move(code))
    , _phase(phase)
    , _revision(revision)
    , _process(std::move(process))
    , _cause(std::move(cause))
{
}

QString DesktopCoreFailure::toString() const
{
    return QString::fromStdString(what());
}

struct DesktopCoreLifecycle::State
{
    // Declared before `binding`: members are set up in this order, and the constructor calls the
    // factory to make the first transport. It is called again for each replacement.
    TransportFactory transports;
    HelperLauncherResolver launchers;
    DesktopCoreTimeouts timeouts;
    TimerSource &timers;
    std::shared_ptr<DesktopCoreTransportBinding> binding;
    Broadcast<DesktopTransportEvent>::Subscription transportEvents;
    Broadcast<DesktopCoreFailure> failures;

    DesktopCorePhase phase = DesktopCorePhase::idle;
    // Stays set after `stop_failed`, so that the process is not forgotten.
    std::optional<DesktopCoreSession> session;
    std::optional<SessionDisconnect> disconnect;
    // A process whose stop did not see its exit; stopped before anything else.
    std::shared_ptr<CoreProcessLease> unconfirmed;

    qint64 revisions = 0;
    LifecycleIntent latest;
    // In rising order of revision, so answering can stop at the first newer one.
    std::deque<PendingLifecycleCommand> pending;
    // Fired and replaced by every request, waking the waits of a step.
    Completion<> intentChanged;
    bool working = false;
    // The background stop of a lost core's process.
    std::optional<Completion<>> unexpectedStop;
    // Set by the first close and never cleared; later requests are refused.
    bool closing = false;
    // The first close's answer, shared by repeated closes, which would otherwise be refused.
    std::optional<Completion<CoreLifecycleResult>> closeAnswer;

    State(TransportFactory factory, HelperLauncherResolver resolver, DesktopCoreTimeouts limits,
          TimerSource &timerSource)
        : transports(std::move(factory))
        , launchers(std::move(resolver))
        , timeouts(limits)
        , timers(timerSource)
        , binding(std::make_shared<DesktopCoreTransportBinding>(transports()))
    {
    }

    // Stays false once a close is asked for, as no later request can replace that intent.
    [[nodiscard]] bool wanted() const { return isWanted(latest.target); }

    // ---- requests ---------------------------------------------------------

    static Completion<CoreLifecycleResult> submit(const std::shared_ptr<State> &self, LifecycleTarget target)
    {
        Completion<CoreLifecycleResult> answer;
        if (self->closing) {
            answer.fail(std::make_exception_ptr(
                DesktopCoreFailure(QStringLiteral("lifecycle_closed"), DesktopCorePhase::closed, self->revisions)));
            return answer;
        }
        if (target == LifecycleTarget::closed)
            self->closing = true;
        const LifecycleIntent intent{++self->revisions, target};
        self->pending.push_back({intent, answer});
        self->latest = intent;
        // Replaced before it fires, so a wait that wakes and loops takes the new completion, not
        // one already settled. The intent is stored before that, because the woken waits read
        // `latest`.
        const Completion<> fired = std::exchange(self->intentChanged, Completion<>());
        fired.complete();
        // A QCoro task runs at once up to its first suspension and goes on when its handle is
        // dropped. A worker already running finds the new command in the queue.
        if (!self->working)
            [[maybe_unused]] auto worker = work(self);
        return answer;
    }

    // Answers the commands up to the reached revision. With start 1, restart 2 and close 3 queued,
    // reaching 3 gives superseded, superseded, applied; with only start 1 and restart 2 queued,
    // reaching 2 gives coalesced, applied.
    void completeUpTo(const LifecycleIntent &reached)
    {
        while (!pending.empty() && pending.front().intent.revision <= reached.revision) {
            // Taken off the queue before it is answered, so a caller that resumes and submits
            // again finds the queue in order.
            const PendingLifecycleCommand command = pending.front();
            pending.pop_front();
            CoreLifecycleOutcome outcome = CoreLifecycleOutcome::superseded;
            if (command.intent.revision == reached.revision)
                outcome = CoreLifecycleOutcome::applied;
            else if (coalesces(command.intent.target, reached.target))
                outcome = CoreLifecycleOutcome::coalesced;
            command.answer.complete(CoreLifecycleResult{outcome});
        }
    }

    void failUpTo(qint64 revision, const DesktopCoreFailure &failure)
    {
        const std::exception_ptr error = std::make_exception_ptr(failure);
        while (!pending.empty() && pending.front().intent.revision <= revision) {
            const PendingLifecycleCommand command = pending.front();
            pending.pop_front();
            command.answer.fail(error);
        }
    }

    // ---- the worker -------------------------------------------------------

    static QCoro::Task<> work(std::shared_ptr<State> self)
    {
        self->working = true;
        while (!self->pending.empty()) {
            // No new core may start beside one that is still being stopped. The completion is
            // copied because stopLost empties the slot before settling it.
            if (self->unexpectedStop) {
                const Completion<> stopping = *self->unexpectedStop;
                co_await stopping.wait();
            }
            const LifecycleIntent intent = self->latest;
            std::exception_ptr failure;
            LifecycleAchievement achieved = LifecycleAchievement::idle;
            try {
                achieved = co_await reconcile(self, intent);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!failure) {
                // The latest intent may be newer than the one reconciled.
                if (satisfies(achieved, self->latest.target))
                    self->completeUpTo(self->latest);
                // When the newest target is not met, the queue keeps its commands and the loop
                // runs again. A close that arrives during a start makes that start end as idle,
                // which is not closed, so the next round closes.
                continue;
            }
            const DesktopCoreFailure lifecycleFailure = self->asFailure(failure, intent.revision);
            // With no newer intent, the whole queue fails with this one. Otherwise, unless a close
            // waits, only the commands up to the failed revision do, and the newer intent gets its
            // own round.
            if (self->latest.revision == intent.revision) {
                self->phase = DesktopCorePhase::failed;
                self->failUpTo(intent.revision, lifecycleFailure);
            } else if (self->latest.target != LifecycleTarget::closed) {
                self->failUpTo(intent.revision, lifecycleFailure);
            }
            // A close pending answers the older commands itself.
        }
        // Nothing suspends between the empty-queue test and this line, so a submit cannot slip in
        // and be left without a worker.
        self->working = false;
    }

    // Failures already in this form keep their own code and revision. Others, such as a timeout
    // while opening the transport, become `lifecycle_error` with the current phase.
    [[nodiscard]] DesktopCoreFailure asFailure(const std::exception_ptr &error, qint64 revision) const
    {
        try {
            std::rethrow_exception(error);
        } catch (const DesktopCoreFailure &failure) {
            return failure;
        } catch (...) {
            return DesktopCoreFailure(QStringLiteral("lifecycle_error"), phase, revision, {}, error);
        }
    }

    static QCoro::Task<LifecycleAchievement> reconcile(std::shared_ptr<State> self, LifecycleIntent intent)
    {
        // Raises unless the old process is gone or this is a close, so no start gets past a
        // process that may still run.
        if (self->unconfirmed)
            co_await stopUnconfirmed(self, intent.target == LifecycleTarget::closed);
        switch (intent.target) {
        case LifecycleTarget::running:
            // A session whose stop raised is still set, but its phase is no longer running: it
            // falls through and is stopped before a new start.
            if (self->session && self->phase == DesktopCorePhase::running)
                co_return LifecycleAchievement::runningExisting;
            [[fallthrough]];
        case LifecycleTarget::restarted:
            if (self->session) {
                const DesktopCoreSession current = *self->session;
                co_await stopSession(self, current, intent.revision, self->closing);
                // A close may have arrived during the stop; idle sends the worker round again to
                // carry it out.
                if (!self->wanted())
                    co_return LifecycleAchievement::idle;
            }
            if (co_await startSession(self, intent.revision))
                co_return LifecycleAchievement::runningFresh;
            co_return LifecycleAchievement::idle;
        case LifecycleTarget::closed:
            co_await closeAll(self, intent.revision);
            co_return LifecycleAchievement::closed;
        case LifecycleTarget::stopped:
            break;
        }
        co_return LifecycleAchievement::idle;
    }

    // ---- processes --------------------------------------------------------

    // The close mends what a stop left: a process still there after SIGTERM
    // is killed and reaped, so no core holds its ports after the app.
    static QCoro::Task<> killAndReap(std::shared_ptr<State> self, std::shared_ptr<CoreProcessLease> lease)
    {
        (void)co_await killed(std::move(self), std::move(lease));
    }

    // SIGKILL and the wait for the exit; true once the process is reaped.
    static QCoro::Task<bool> killed(std::shared_ptr<State> self, std::shared_ptr<CoreProcessLease> lease)
    {
        bool reaped = false;
        try {
            reaped = co_await lease->kill(self->timeouts.exit);
        } catch (...) {
        }
        if (!reaped)
            commonPrint().log(QStringLiteral("Core process %1 did not end after SIGKILL").arg(lease->pid()),
                              LogLevel::warning);
        co_return reaped;
    }

    static QCoro::Task<> stopUnconfirmed(std::shared_ptr<State> self, bool closingNow)
    {
        const std::shared_ptr<CoreProcessLease> lease = self->unconfirmed;
        const StopAttempt stop = co_await attemptStop(lease, self->timeouts.exit);
        // A close forgets the process after the kill, whatever came of it, since closing must go
        // on. Any other step keeps the lease and raises, so the next request tries the stop again.
        if (closingNow) {
            if (!stop.exited())
                co_await killAndReap(self, lease);
            if (self->unconfirmed == lease)
                self->unconfirmed.reset();
            co_return;
        }
        if (stop.failure)
            std::rethrow_exception(stop.failure);
        if (stop.exited()) {
            if (self->unconfirmed == lease)
                self->unconfirmed.reset();
            co_return;
        }
        throw DesktopCoreFailure(QStringLiteral("process_exit_unconfirmed"), DesktopCorePhase::stopping,
                                 self->latest.revision, processOf(*lease));
    }

    // Stops a process that no session owns (a start that failed or was
    // abandoned).
    static QCoro::Task<> release(std::shared_ptr<State> self, std::shared_ptr<CoreProcessLease> lease, qint64 revision)
    {
        const StopAttempt stop = co_await attemptStop(lease, self->timeouts.exit);
        if (stop.failure) {
            // The lease is kept in `unconfirmed` so that the next step stops this process before
            // it starts another.
            self->unconfirmed = lease;
            throw DesktopCoreFailure(QStringLiteral("process_cleanup_failed"), DesktopCorePhase::stopping, revision,
                                     processOf(*lease), stop.failure);
        }
        if (stop.exited()) {
            if (self->unconfirmed == lease)
                self->unconfirmed.reset();
            co_return;
        }
        self->unconfirmed = lease;
        throw DesktopCoreFailure(QStringLiteral("process_exit_unconfirmed"), DesktopCorePhase::stopping, revision,
                                 processOf(*lease));
    }

    // A different session that has taken the slot is kept; the disconnect record is cleared either
    // way.
    void dropSession(const DesktopCoreSession &dropped)
    {
        if (session && session->id == dropped.id)
            session.reset();
        disconnect.reset();
    }

    static QCoro::Task<> stopSession(std::shared_ptr<State> self, DesktopCoreSession stopped, qint64 revision,
                                     bool closingNow)
    {
        // Set before the signal goes out: the disconnect that follows is then expected, because
        // onTransportEvent reports a loss only in the running phase.
        self->phase = DesktopCorePhase::stopping;
        if (!self->disconnect || self->disconnect->sessionId != stopped.id)
            self->disconnect = SessionDisconnect{stopped.id, stopped.generation, {}};
        // Copied because dropSession clears the record, and the check at the end still needs it.
        const Completion<> ended = self->disconnect->ended;
        const StopAttempt stop = co_await attemptStop(stopped.lease, self->timeouts.exit);
        if (stop.failure && isLifecycleFailure(stop.failure))
            std::rethrow_exception(stop.failure);
        // The session is kept here, so the next request can stop it again. During a close the
        // failure is passed over and the process is killed instead.
        if (stop.failure && !closingNow)
            throw DesktopCoreFailure(QStringLiteral("stop_failed"), DesktopCorePhase::stopping, revision,
                                     processOf(stopped), stop.failure);
        if (!stop.exited()) {
            // A running core that outlives SIGTERM hangs (it answers no
            // signal it would handle): it is killed, so that a restart can
            // replace it. Only one that outlives SIGKILL too is kept, and
            // then no other core starts beside it.
            const bool reaped = co_await killed(self, stopped.lease);
            if (closingNow) {
                self->dropSession(stopped);
                co_return;
            }
            if (!reaped) {
                self->unconfirmed = stopped.lease;
                self->dropSession(stopped);
                throw DesktopCoreFailure(QStringLiteral("process_exit_unconfirmed"), DesktopCorePhase::stopping,
                                         revision, processOf(stopped));
            }
        }
        // The transport may still be about to report the end: one turn.
        if (!ended.isSettled())
            co_await sleepFor(milliseconds(0), self->timers);
        // Reading `closing` afresh below catches a close that came during the waits; it closes the
        // transport anyway, so no replacement is made.
        self->dropSession(stopped);
        // A transport that never saw the exit is presumed stale.
        if (!ended.isSettled() && !self->closing)
            co_await self->binding->replace(self->transports());
    }

    // ---- starting ---------------------------------------------------------

    static QCoro::Task<> makeTransportReady(std::shared_ptr<State> self)
    {
        // The method leaves the binding ready or connected, or returns early when the start is no
        // longer wanted, so the caller has to check wanted() again.
        const DesktopTransportState state = self->binding->state();
        // A connected transport without a session carries a stale core.
        if (state == DesktopTransportState::failed || state == DesktopTransportState::closed ||
            (state == DesktopTransportState::connected && !self->session))
            co_await self->binding->replace(self->transports());
        const DesktopTransportState now = self->binding->state();
        if (now == DesktopTransportState::ready || now == DesktopTransportState::connected)
            co_return;
        const Completion<> opened;
        // The open is not awaited directly, so that the loop can also wake for a new intent.
        [[maybe_unused]] auto opening = settleFrom(self->binding->open(), opened);
        const milliseconds started = self->timers.now();
        for (;;) {
            if (!self->wanted())
                co_return;
            // Taken with no suspension after the test above, so a request cannot fall between the
            // two.
            const Completion<> changed = self->intentChanged;
            // The limit covers the whole loop, not each wait: with 5000 ms and a wake after 2000,
            // the next wait gets 3000.
            const milliseconds left = self->timeouts.open - (self->timers.now() - started);
            const auto first = co_await firstSettled(left, self->timers, opened, changed);
            if (!first)
                throw TimeoutFailure(QStringLiteral("Opening the core transport timed out"), self->timeouts.open);
            if (*first == 0) {
                opened.result();
                co_return;
            }
        }
    }

    static QCoro::Task<std::optional<TransportConnected>> connectionWhileWanted(std::shared_ptr<State> self,
                                                                               Completion<TransportConnected> waiter)
    {
        for (;;) {
            if (!self->wanted())
                co_return std::nullopt;
            const Completion<> changed = self->intentChanged;
            // No limit here, because the waiter's own timer fails its completion in time. So one
            // of the two settles, and the index can be read without a test. A wake by a newer
            // restart goes on waiting for the same connection.
            const auto first = co_await firstSettled(std::nullopt, self->timers, waiter, changed);
            if (*first == 0)
                co_return waiter.result();
        }
    }

    // True when a session started; false when the start was abandoned.
    static QCoro::Task<bool> startSession(std::shared_ptr<State> self, qint64 revision)
    {
        const QString id = createCoreSessionId();
        self->phase = DesktopCorePhase::starting;
        co_await makeTransportReady(self);
        if (!self->wanted())
            co_return false;
        const std::shared_ptr<CoreProcessLauncher> launcher = self->launchers.resolve();
        if (!self->wanted())
            co_return false;
        ConnectionWaiter waiter(self->binding->events(), self->timers, self->timeouts.connect);
        std::shared_ptr<CoreProcessLease> lease;
        // Set before a release begins, so that a failure raised by it does not lead to a second
        // one below.
        bool released = false;
        std::exception_ptr failure;
        try {
            lease = co_await launcher->start(self->binding->current()->socketPath(), id);
            if (lease->sessionId() != id) {
                released = true;
                co_await release(self, lease, revision);
                throw DesktopCoreFailure(QStringLiteral("session_mismatch"), DesktopCorePhase::starting, revision,
                                         processOf(*lease));
            }
            if (self->wanted()) {
                const auto connection = co_await connectionWhileWanted(self, waiter.result());
                // Asked again because a close may come between the connection and the resumption
                // here.
                if (connection && self->wanted()) {
                    // These three change with no suspension between them, so a transport event
                    // sees either no session or a complete one.
                    self->session = DesktopCoreSession{id, lease, connection->generation};
                    self->disconnect = SessionDisconnect{id, connection->generation, {}};
                    self->phase = DesktopCorePhase::running;
                    waiter.cancel();
                    co_return true;
                }
            }
            released = true;
            co_await release(self, lease, revision);
            waiter.cancel();
            co_return false;
        } catch (...) {
            failure = std::current_exception();
        }
        waiter.cancel();
        if (lease && !released) {
            std::exception_ptr releaseFailure;
            try {
                co_await release(self, lease, revision);
            } catch (...) {
                releaseFailure = std::current_exception();
            }
            // A process that could not be stopped matters more than the reason the start failed,
            // so its failure goes first.
            if (releaseFailure && isLifecycleFailure(releaseFailure))
                std::rethrow_exception(releaseFailure);
        }
        if (isLifecycleFailure(failure))
            std::rethrow_exception(failure);
        // The cause stays inside, and launchOsError finds the system's error number there.
        throw DesktopCoreFailure(QStringLiteral("start_failed"), DesktopCorePhase::starting, revision, {}, failure);
    }

    // ---- closing ----------------------------------------------------------

    static QCoro::Task<> closeAll(std::shared_ptr<State> self, qint64 revision)
    {
        if (self->session) {
            const DesktopCoreSession current = *self->session;
            try {
                co_await stopSession(self, current, revision, true);
            } catch (...) {
                // Closing goes on whatever the stop did.
                self->dropSession(current);
            }
        }
        // Ends the listening first, so that closing the transport is not taken in as an event.
        self->transportEvents.cancel();
        try {
            co_await self->binding->close();
        } catch (const std::exception &e) {
            // Only logged: the close still counts as reached and is answered as applied.
            commonPrint().log(QStringLiteral("Closing the core transport failed: ") + compactError(e),
                              LogLevel::debug);
        }
        self->phase = DesktopCorePhase::closed;
        self->failures.close();
    }

    // ---- watching the running core ----------------------------------------

    static void subscribe(const std::shared_ptr<State> &self)
    {
        // The state owns the subscription, so a strong pointer in the callback would keep it alive
        // for good.
        std::weak_ptr<State> weak = self;
        self->transportEvents = self->binding->events().listen([weak](const DesktopTransportEvent &event) {
            if (auto state = weak.lock())
                onTransportEvent(state, event);
        });
    }

    static void onTransportEvent(const std::shared_ptr<State> &self, const DesktopTransportEvent &event)
    {
        if (const auto *gone = std::get_if<TransportDisconnected>(&event)) {
            // Settled in the other phases too, since stopSession looks at it. The generation test
            // keeps out the late end of an earlier connection.
            if (self->disconnect && self->disconnect->generation == gone->generation)
                self->disconnect->ended.complete();
            if (self->phase == DesktopCorePhase::running && self->session &&
                gone->generation == self->session->generation)
                lost(self, *self->session, QStringLiteral("unexpected_disconnect"), gone->error);
        } else if (const auto *failed = std::get_if<TransportFailed>(&event)) {
            if (self->phase == DesktopCorePhase::running && self->session)
                lost(self, *self->session, QStringLiteral("transport_failed"), failed->error);
        }
    }

    static void lost(const std::shared_ptr<State> &self, DesktopCoreSession session, const QString &code,
                     const std::exception_ptr &cause)
    {
        // A second report for the same session, or one during a running background stop, is
        // ignored. The session comes in by value because dropSession resets the one it was copied
        // from.
        if (self->unexpectedStop || !self->session || self->session->id != session.id)
            return;
        self->dropSession(session);
        const DesktopCoreFailure failure(code, DesktopCorePhase::running, self->revisions, processOf(session), cause);
        self->phase = DesktopCorePhase::failed;
        self->failures.add(failure);
        // Set before stopLost runs, which reads it and may reach its end without suspending.
        self->unexpectedStop.emplace();
        [[maybe_unused]] auto stopping = stopLost(self, session.lease);
    }

    static QCoro::Task<> stopLost(std::shared_ptr<State> self, std::shared_ptr<CoreProcessLease> lease)
    {
        // Only asks the process to stop; a survivor is left to the next step. `unconfirmed` has to
        // be set before `done` settles, because that lets the worker go on to reconcile.
        if (!(co_await attemptStop(lease, self->timeouts.exit)).exited())
            self->unconfirmed = lease;
        const Completion<> done = *self->unexpectedStop;
        self->unexpectedStop.reset();
        done.complete();
    }
};

DesktopCoreLifecycle::DesktopCoreLifecycle(TransportFactory transports, HelperLauncherResolver launchers,
                                           DesktopCoreTimeouts timeouts, TimerSource &timers)
    : _state(std::make_shared<State>(std::move(transports), std::move(launchers), timeouts, timers))
{
    // Done after construction because the weak pointer needs the shared state to exist.
    State::subscribe(_state);
}

// Starts a close without waiting for it. close() uses `this` only before it first suspends, and
// the worker holds the state itself, so the close can finish after the object is gone.
DesktopCoreLifecycle::~DesktopCoreLifecycle()
{
    if (!_state->closing)
        [[maybe_unused]] auto closing = close();
}

QCoro::Task<CoreLifecycleResult> DesktopCoreLifecycle::start()
{
    const Completion<CoreLifecycleResult> answer = State::submit(_state, LifecycleTarget::running);
    co_return co_await answer.wait();
}

QCoro::Task<CoreLifecycleResult> DesktopCoreLifecycle::restart()
{
    const Completion<CoreLifecycleResult> answer = State::submit(_state, LifecycleTarget::restarted);
    co_return co_await answer.wait();
}

QCoro::Task<CoreLifecycleResult> DesktopCoreLifecycle::close()
{
    if (!_state->closeAnswer)
        _state->closeAnswer = State::submit(_state, LifecycleTarget::closed);
    const Completion<CoreLifecycleResult> answer = *_state->closeAnswer;
    co_return co_await answer.wait();
}

Broadcast<DesktopCoreFailure> &DesktopCoreLifecycle::failures()
{
    return _state->failures;
}

const std::shared_ptr<DesktopCoreTransportBinding> &DesktopCoreLifecycle::binding() const
{
    return _state->binding;
}

DesktopCoreState DesktopCoreLifecycle::state() const
{
    // While stopping, and after a stop that raised, the state can still hold a session; it is
    // shown only in the running phase.
    if (_state->phase == DesktopCorePhase::running)
        return {_state->phase, _state->session};
    return {_state->phase, std::nullopt};
}

qint64 DesktopCoreLifecycle::revision() const
{
    return _state->revisions;
}
