#pragma once

// The running state of the proxy and the application of the current profile
// to the core.
//
// A start or stop changes the local running state (run time, indicator) at
// once; the core's listeners follow one change at a time on a serial
// scheduler, and only the latest run request may act after an await, so
// commands that arrive faster than the core answers end in the state of the
// last one. Profile setups run one at a time on a second scheduler that does
// not wait for the first. The object keeps both schedulers, the run-time
// ticker and the inputs of the last apply for the container's life: its cell
// is kept alive and only the object itself listens (never its build
// watches), so no change of another cell rebuilds it. A failed build of the
// configuration sends nothing: the core keeps the configuration it has.
//
// Options that hold texts or functions are named in a local before the
// `co_await` of the call: GCC 12 destroys such a temporary twice there.

#include "app/common/tasks/timer_source.h"
#include "app/enum/core_enums.h"
#include "app/enum/ui_enums.h"
#include "app/actions/run_control.h"
#include "app/actions/serial_task_scheduler.h"
#include "platform/cells/provider.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ClashProvidersAction;
class JsonMap;
struct PatchClashConfig;
struct Profile;
struct ProxyGroup;
struct RealProfile;
struct Rule;
struct SetupParams;
struct SetupState;

class SetupAction : public RunControl, public std::enable_shared_from_this<SetupAction>
{
public:
    // Follows the window's visibility and the status-bar speed switch for
    // the run-time ticker while it lives.
    explicit SetupAction(cells::ProviderContainer &container);
    ~SetupAction() override;
    SetupAction(const SetupAction &) = delete;
    SetupAction &operator=(const SetupAction &) = delete;

    // Running state.

    // True when the request was carried out or superseded by a newer one;
    // false when a full start failed (the apply has shown why, and a stop
    // follows). A failed listener change is raised after the local state
    // was rolled back. A start that is not a full start before start-up has
    // attached answers true and does nothing. A start without a current
    // profile (none chosen, and none to fall back to) answers false and
    // changes nothing; a notice says why. Any other start opens the
    // listeners once the profile setups under way have ended.
    [[nodiscard]] QCoro::Task<bool> setRunning(bool running, SetRunningOptions options = {}) override;
    // A full start for the core restart: exactly what `setRunning(true,
    // {.initialize = true})` does after its early checks (a new latest run
    // request from the current start time, local running, the first-start
    // flag cleared, then the start). The restart has already checked that
    // the proxy runs.
    [[nodiscard]] QCoro::Task<bool> runFullStart() override;
    // Opens (true) or closes the core's listeners; the core's answer.
    [[nodiscard]] virtual QCoro::Task<bool> setCoreRunning(bool running);
    // Started, not awaited; a failure is only logged.
    virtual void resetCoreTraffic();
    // The start-up restore, once, while the first-start flag is set: a full
    // start when a run is under way or `autoRun` is on, else (or when there
    // is no profile to start with) a forced apply with the listeners off.
    [[nodiscard]] virtual QCoro::Task<> initStatus();
    // Debounced: the listeners follow the suspended state 600 ms after its
    // last change, while the proxy runs; the local state stays.
    virtual void syncSuspend();
    // Global also makes "GLOBAL" the current group of the current profile.
    virtual void changeMode(Mode mode);

    // Profile application.

    // False only when the setup failed (the failure was shown). A failure of
    // the core restart that a TUN authorisation hands over to is raised,
    // and so is a failure of a setup given a `preloadInvoke`.
    [[nodiscard]] QCoro::Task<bool> applyProfile(ApplyProfileOptions options = {}) override;
    // Applies 600 ms after the last call of a burst, silently; a local stop
    // drops the pending apply.
    void applyProfileDebounce(ApplyProfileDebounceOptions options = {}) override;
    // After the current frame: applies (not forced) unless the setup state,
    // the effective settings and the network settings equal those of the
    // last apply.
    virtual void autoApplyProfile();
    // Sends the live settings to the core (or hands over to a core restart
    // when TUN rights were just granted). Failures are shown as notices and
    // never raised.
    [[nodiscard]] virtual QCoro::Task<> updateConfig();
    // `updateConfig` 600 ms after the last call of a burst.
    virtual void updateConfigDebounce();
    // After the current profile changed: cancels delay tests, empties the
    // delays, logs, requests and DNS queries, and applies with force. Before
    // start-up has attached it does nothing and answers true; when start-up
    // has read the current profile before the change, the full setup runs
    // once start-up has attached. False when the apply failed. Never raises.
    [[nodiscard]] virtual QCoro::Task<bool> fullSetup();
    // The configuration that applying profile `id` would send, from the
    // saved settings; "" after a failure, which is shown as a notice.
    [[nodiscard]] virtual QCoro::Task<QString> getProfileWithId(qint64 id);
    // The configuration the core runs now, as it reports it; a failure is
    // the caller's.
    [[nodiscard]] virtual QCoro::Task<JsonMap> appliedConfig();
    // Builds the final configuration (on a worker thread) and its MD5; empty
    // texts for a setup state without a profile.
    [[nodiscard]] virtual QCoro::Task<RealProfile> getProfile(PatchClashConfig patch, SetupState setupState);
    // Asks for the core's TUN rights when TUN is wanted and not yet asked
    // for. False: the rights were granted now and a core restart must take
    // over. A refusal turns TUN off in the settings and answers true.
    [[nodiscard]] virtual QCoro::Task<bool> requestAdmin(bool tunWanted);
    [[nodiscard]] virtual QCoro::Task<AuthorizeCode> authorizeCore();
    // When the current id names no profile but profiles exist: makes the
    // first one current (with a warning) and gives it; else none.
    [[nodiscard]] virtual std::optional<Profile> recoverMissingProfile();

private:
    // One `setRunning` call; only the latest one (by identity) may act
    // after an await.
    struct RunRequest
    {
        bool running = false;
        // Always false for a stop.
        bool initialize = false;
        // The start time before the request, for a rollback.
        std::optional<std::chrono::milliseconds> previousStartTime;
    };
    using RunRequestPtr = std::shared_ptr<const RunRequest>;
    using Preload = std::function<QCoro::Task<>()>;
    using Weak = std::weak_ptr<SetupAction>;
    enum class SetupTaskResult { completed, failed, handoffToCoreRestart };
    // The setup state, effective settings and network settings of an apply.
    struct AppliedInputs;
    // A setup state with the configuration built from it.
    struct Built;
    struct InjectedProviders;

    // When there is no profile to run, tells the user so and answers true.
    [[nodiscard]] bool _refuseStartWithoutProfile();
    [[nodiscard]] QCoro::Task<bool> _run(bool running, bool initialize);
    [[nodiscard]] QCoro::Task<bool> _start(RunRequestPtr request);
    [[nodiscard]] QCoro::Task<bool> _stop(RunRequestPtr request);
    // The listener change; a failure rolls the local state back and is
    // raised.
    [[nodiscard]] QCoro::Task<> _setCoreRunningOrRollback(RunRequestPtr request);
    void _rollbackRunning(const RunRequestPtr &request);
    // Queues the listener change of `request` on the listener scheduler.
    [[nodiscard]] QCoro::Task<> _setCoreRunning(RunRequestPtr request);
    [[nodiscard]] QCoro::Task<> _listenerChange(RunRequestPtr request);
    [[nodiscard]] QCoro::Task<> _setListening(bool listening);
    [[nodiscard]] QCoro::Task<> _suspendChange();
    void _setLocalRunning(bool running);
    void _updateRunTime();
    void _syncRuntimeTicker();
    void _armRuntimeTicker();
    void _refreshRunningState();
    void _stopRuntimeTicker();
    [[nodiscard]] bool _isRunning() const;
    // The window is shown, or the status-bar title shows the speed.
    [[nodiscard]] bool _isRunTimeShown() const;
    // Monotonic: a step of the wall clock neither stretches nor cuts the
    // run time.
    [[nodiscard]] static std::chrono::milliseconds _now();

    [[nodiscard]] QCoro::Task<SetupTaskResult> _runSetup(bool force, Preload preload, bool silence);
    [[nodiscard]] QCoro::Task<SetupTaskResult> _setupConfig(bool force, Preload preload, bool silence);
    [[nodiscard]] QCoro::Task<Built> _build(std::optional<qint64> profileId, PatchClashConfig effective);
    // Writes `config.yaml` and sends it; a failure is also kept in `kept`
    // when there is a preload.
    [[nodiscard]] QCoro::Task<> _send(std::shared_ptr<const Built> built, std::shared_ptr<const AppliedInputs> inputs,
                                      Preload preload, std::shared_ptr<std::exception_ptr> kept);
    // The groups and then the providers read again; never raises.
    [[nodiscard]] QCoro::Task<> _afterSetup();
    [[nodiscard]] QCoro::Task<> _applyDebounced();
    [[nodiscard]] QCoro::Task<> _autoApply();
    [[nodiscard]] QCoro::Task<bool> _inputsApplied();
    [[nodiscard]] QCoro::Task<bool> _restartCoreAfterAuthorization();
    [[nodiscard]] QCoro::Task<> _sendUpdateConfig();
    [[nodiscard]] PatchClashConfig _effectivePatchConfig(const PatchClashConfig &patch) const;
    [[nodiscard]] SetupParams _setupParams() const;
    [[nodiscard]] static QCoro::Task<InjectedProviders>
    _resolveInjectedProviders(std::weak_ptr<ClashProvidersAction> providers, SetupState setupState,
                              QList<ProxyGroup> groups, QList<Rule> rules);

    cells::ProviderContainer &_container;
    // One-shot, re-armed on every tick.
    std::unique_ptr<TimerSource::Timer> _runtimeTicker;
    SerialTaskScheduler _setupScheduler;
    SerialTaskScheduler _listenerScheduler;
    RunRequestPtr _latestRunRequest;
    // On `_now()`'s clock; none: locally stopped.
    std::optional<std::chrono::milliseconds> _startTime;
    std::shared_ptr<const AppliedInputs> _lastAppliedInputs;
    bool _pendingForce = false;
    // A full setup was asked for before start-up attached, and no setup has
    // read the current profile since.
    bool _fullSetupOwed = false;
    cells::Subscription _initSubscription;
    cells::Subscription _visibleSubscription;
    cells::Subscription _trayTitleSubscription;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<SetupAction>> setupActionProvider;
