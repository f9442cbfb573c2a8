/*
 * Starts and stops the core's listeners, and turns the current profile plus the user's settings
 * into the configuration the core loads. Setups go through _setupScheduler and listener changes
 * through _listenerScheduler; an initializing start joins the two by handing its listener start to
 * the setup as a preload. A setup asks for elevation if TUN needs it, builds the YAML, writes it,
 * has the core load it and then refreshes groups and providers. _latestRunRequest tells which of
 * several overlapping starts and stops still counts. As a rule a coroutine takes a weak pointer
 * before it waits and tests it before touching members again, because the object may be destroyed
 * meanwhile.
 */
#include "app/actions/setup_action.h"

#include "app/common/core_config/config_builder.h"
#include "app/common/core_config/script_evaluator.h"
#include "app/core/errors/user_facing_error.h"
#include "app/common/files/app_path.h"
#include "app/common/files/file_ops.h"
#include "app/common/files/profile_file.h"
#include "app/common/files/rule_provider_files.h"
#include "app/common/files/script_files.h"
#include "app/foundation/text/common_print.h"
#include "app/foundation/base/message_exception.h"
#include "app/foundation/text/message_lookup.h"
#include "app/foundation/base/stack_trace.h"
#include "app/common/net/request.h"
#include "app/common/system/system.h"
#include "app/common/tasks/timing.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/core/core_method.h"
#include "app/models/clash_config/name_references.h"
#include "app/models/clash_config/patch_clash_config.h"
#include "app/models/core_requests.h"
#include "app/models/network_props.h"
#include "app/models/profile.h"
#include "app/models/setup_state.h"
#include "app/actions/clash_providers_action.h"
#include "app/actions/core_action.h"
#include "app/actions/proxies_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/dialogs.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/profile_state.h"
#include "app/providers/state/proxy_loops.h"
#include "app/providers/state/proxy_selection.h"
#include "app/providers/state/run_state.h"
#include "app/providers/state/setup_cells.h"
#include "app/state/global_state.h"

#include "platform/cells/cells.h"

#include <QCoreApplication>

#include <exception>
#include <utility>

const cells::Provider<std::shared_ptr<SetupAction>> setupActionProvider{
    "setupActionProvider", [](cells::Ref &ref) { return std::make_shared<SetupAction>(ref.container()); }, cells::Lifetime::keepAlive};

// Hands out the same object as setupActionProvider under its RunControl interface, so both
// providers share one running state.
const cells::Provider<std::shared_ptr<RunControl>> runControlProvider{
    "runControlProvider", [](cells::Ref &ref) -> std::shared_ptr<RunControl> { return ref.watch(setupActionProvider); },
    cells::Lifetime::keepAlive};

// What a configuration was made from, kept so that _inputsApplied can tell whether an automatic
// apply has anything new to bring. It holds the effective patch, not the stored one, so a change
// of safe mode or of the TUN authorization can count as a difference too.
struct SetupAction::AppliedInputs
{
    SetupState setupState;
    PatchClashConfig effective;
    NetworkProps network;

    // Compares member by member, so a field added here joins the comparison by itself, but it must
    // be filled both in _setupConfig and in _inputsApplied.
    friend bool operator==(const AppliedInputs &, const AppliedInputs &) = default;
};

// Result of _build. The setup state travels with the built profile so that _send works with the
// profile id used for the build, even if another profile has become current since.
struct SetupAction::Built
{
    SetupState setupState;
    RealProfile real;
};

// Provider definitions by name, limited to those that groups, rules or overrides refer to.
struct SetupAction::InjectedProviders
{
    OrderedMap<QString, Json> proxyProviders;
    OrderedMap<QString, Json> ruleProviders;
};

namespace setup_action_detail {

constexpr std::chrono::milliseconds tickInterval{1000};
const QString globalGroupName = QStringLiteral("GLOBAL");

// Gives a plain lambda a finished task for the branch where the action is gone. Such lambdas are
// kept from being coroutines themselves: a coroutine lambda reads its captures from the closure
// object, which may be destroyed before the coroutine resumes.
template <class T>
QCoro::Task<T> ready(T value)
{
    co_return value;
}

QCoro::Task<> nothing()
{
    co_return;
}

void logFailure(const QString &what, const std::exception_ptr &error)
{
    commonPrint().log(what + QStringLiteral(" failed: ") + compactError(error), coreFailureLogLevel(error));
}

// Runs `step` of a timer or a listener, where no failure may escape.
template <class F>
void guarded(const QString &what, F &&step)
{
    try {
        step();
    } catch (...) {
        logFailure(what, std::current_exception());
    }
}

QCoro::Task<std::optional<Profile>> downloadMissingFile(CoreController *core, Profile profile)
{
    // The validator lives in this coroutine's frame, so it stays valid for the whole awaited
    // download. It captures the core pointer by value.
    const ProfileValidator validator = [core](QString path, QString ageSecretKey) {
        return core->validateProfile(std::move(path), std::move(ageSecretKey));
    };
    co_return co_await profilefile::checkAndUpdateAndCopy(std::move(profile), validator);
}

// Starts the preparation without holding the action across the caller's
// waits: the action guards its own life.
QCoro::Task<ClashProvider> prepareOn(const std::weak_ptr<ClashProvidersAction> &providers, ClashProvider provider)
{
    const std::shared_ptr<ClashProvidersAction> held = providers.lock();
    // This function is not a coroutine, so the exception leaves at the call itself and not at the
    // later co_await.
    if (!held)
        throw std::runtime_error("the rule-set action is gone");
    return held->prepare(std::move(provider));
}

} // namespace setup_action_detail

using namespace setup_action_detail;

SetupAction::SetupAction(cells::ProviderContainer &container)
    : _container(container)
{
    // The value passed by the listener is ignored; _syncRuntimeTicker reads the cells afresh,
    // which lets one callback serve both subscriptions.
    const auto sync = [this](const auto &) {
        guarded(QStringLiteral("run-time ticker"), [this] { _syncRuntimeTicker(); });
    };
    _visibleSubscription = _container.listen(appVisibleProvider, sync);
    _trayTitleSubscription = _container.listen(appSettingProvider.select(&AppSettingProps::showTrayTitle), sync);
    // A profile chosen while start-up was applying the one before it (a
    // link added as soon as the core answered) is applied once start-up has
    // attached.
    _initSubscription = _container.listen(initProvider, [this](bool init) {
        // The order of the tests matters: on a change to false the short-circuit leaves
        // _fullSetupOwed set, and the debt is cleared only when it is about to be paid.
        if (!init || !std::exchange(_fullSetupOwed, false))
            return;
        if (const auto self = weak_from_this().lock())
            cells::spawn(self->fullSetup(), QStringLiteral("full setup after start-up"));
    });
}

SetupAction::~SetupAction()
{
    // The debouncer is shared: nothing of this object may fire after it.
    debouncer().cancel(FunctionTag::applyProfile);
    debouncer().cancel(FunctionTag::updateConfig);
    debouncer().cancel(FunctionTag::suspend);
}

// Running state.

QCoro::Task<bool> SetupAction::setRunning(bool running, SetRunningOptions options)
{
    // Until start-up is done only the initializing start may go through. Another start is dropped
    // and still reported as success, since it is not a failure to show.
    if (running && !options.initialize && !_container.read(initProvider))
        co_return true;
    if (running && _refuseStartWithoutProfile())
        co_return false;
    // A stop has nothing to initialize, so the option is dropped for it.
    co_return co_await _run(running, running && options.initialize);
}

// Returns true when the start must not go on. The check can have an effect: if the current id
// points to a missing profile, recoverMissingProfile makes the first one current and the start is
// allowed.
bool SetupAction::_refuseStartWithoutProfile()
{
    if (_container.read(currentProfileProvider) || recoverMissingProfile())
        return false;
    // Without a profile the core is given an empty configuration, with no
    // port to listen on: the start would only fail, and not say why.
    commonPrint().log(QStringLiteral("start refused: no current profile"), LogLevel::info);
    dialogs().showNotifier(lookupMessage(QStringLiteral("startNeedsProfileTip")), MessageLevel::warning);
    return true;
}

// Skips the checks of setRunning, so it starts even before start-up is done and even without a
// profile.
QCoro::Task<bool> SetupAction::runFullStart()
{
    co_return co_await _run(true, true);
}

// Local state changes before the core is asked, so the run time shows at once; if the core then
// fails, _rollbackRunning undoes it. The request is a fresh shared object per call and is compared
// by pointer, which tells two starts with equal contents apart.
QCoro::Task<bool> SetupAction::_run(bool running, bool initialize)
{
    // The start time must be captured before _setLocalRunning changes or clears it, because a
    // rollback restores this value.
    const RunRequestPtr request = std::make_shared<const RunRequest>(RunRequest{running, initialize, _startTime});
    _latestRunRequest = request;
    _setLocalRunning(running);
    // initStatus looks at this flag and does nothing once an initializing start has gone through
    // here.
    if (initialize)
        globalState().firstStart = false;
    if (running)
        co_return co_await _start(request);
    co_return co_await _stop(request);
}

// Two ways to start. With `initialize` the setup comes first and carries the listener start along
// as its preload. Otherwise the listener is started on the configuration the core already holds,
// and a forced apply follows through the debouncer.
QCoro::Task<bool> SetupAction::_start(RunRequestPtr request)
{
    const Weak weak = weak_from_this();
    if (request->initialize) {
        ApplyProfileOptions options;
        // Needed for the preload: an unforced setup whose checksum is unchanged ends early without
        // calling the core, and the listener would not be started.
        options.force = true;
        options.preloadInvoke = [weak, request] {
            const auto self = weak.lock();
            return self ? self->_setCoreRunning(request) : nothing();
        };
        bool ok = false;
        try {
            ok = co_await applyProfile(options);
        } catch (...) {
            // Shown by the apply already.
            ok = false;
        }
        // A start that was overtaken must not stop anything, because the running state now belongs
        // to the newer request. The weak pointer is tested first since _latestRunRequest is a
        // member.
        if (weak.expired() || ok || request != _latestRunRequest)
            co_return ok;
        // Going through setRunning creates a new request, which clears the start time set by _run
        // and turns the listeners off again after the failed apply.
        const std::function<QCoro::Task<bool>()> stop = [weak] {
            const auto self = weak.lock();
            return self ? self->setRunning(false) : ready(true);
        };
        (void)co_await globalState().safeRun(stop);
        co_return false;
    }

    // A setup under way (a profile just added or chosen) reaches the core
    // first: until it has, the core may hold a configuration without a port.
    co_await _setupScheduler.drained();
    // Being overtaken by a newer start or stop is not a failure, hence true.
    if (weak.expired() || request != _latestRunRequest)
        co_return true;
    co_await _setCoreRunningOrRollback(request);
    if (weak.expired() || request != _latestRunRequest)
        co_return true;
    // Forced, so that the configuration is sent even if its checksum equals the last one.
    applyProfileDebounce({.force = true});
    co_return true;
}

// Listeners are turned off before the traffic figures are cleared. If a newer request has come in
// during the wait, the figures are left alone, since they may already belong to the next run.
QCoro::Task<bool> SetupAction::_stop(RunRequestPtr request)
{
    const Weak weak = weak_from_this();
    co_await _setCoreRunningOrRollback(request);
    if (weak.expired() || request != _latestRunRequest)
        co_return true;
    resetCoreTraffic();
    _container.notifier(trafficsProvider).clear();
    _container.notifier(totalTrafficProvider).setValue(Traffic{});
    co_return true;
}

QCoro::Task<> SetupAction::_setCoreRunningOrRollback(RunRequestPtr request)
{
    const Weak weak = weak_from_this();
    // The error is kept and rethrown after the rollback, so the caller sees the original failure
    // with the local state already restored.
    std::exception_ptr failure;
    try {
        co_await _setCoreRunning(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (!weak.expired())
        _rollbackRunning(request);
    std::rethrow_exception(failure);
}

// Puts the local state back to what it was before the failed request, unless a newer request has
// set it since.
void SetupAction::_rollbackRunning(const RunRequestPtr &request)
{
    if (request != _latestRunRequest)
        return;
    // Must precede _setLocalRunning, which keeps a start time that is present and otherwise takes
    // the current time. With a start at 5000 ms and a stop failing at 9000 ms, restoring 5000
    // gives a run time of 4000 ms; the other order would count again from 0.
    _startTime = request->previousStartTime;
    _setLocalRunning(!request->running);
}

// Queues the change on the scheduler that syncSuspend uses too, so that starts, stops and
// suspensions pass through one place. The request goes along and is judged when the change runs,
// not when it is queued.
QCoro::Task<> SetupAction::_setCoreRunning(RunRequestPtr request)
{
    const Weak weak = weak_from_this();
    const std::function<QCoro::Task<>()> change = [weak, request] {
        const auto self = weak.lock();
        return self ? self->_listenerChange(request) : nothing();
    };
    co_await _listenerScheduler.run(change);
}

QCoro::Task<> SetupAction::_listenerChange(RunRequestPtr request)
{
    // The request may have been replaced while the change was waiting for its turn.
    if (request != _latestRunRequest)
        co_return;
    // A start while suspended leaves the listeners off; suspend brings them
    // up once the network changes.
    if (request->running && _container.read(suspendProvider))
        co_return;
    // In safe mode neither a start nor a stop reaches the core. The call still counts as
    // successful, so the local running state stays as _run set it.
    if (_container.read(safeModeProvider))
        co_return;
    co_await _setListening(request->running);
}

QCoro::Task<> SetupAction::_setListening(bool listening)
{
    const Weak weak = weak_from_this();
    // Fetched before the core is asked, so a failure here leaves the listeners untouched.
    const VpnOptions options = co_await _container.future(vpnOptionsProvider);
    if (weak.expired())
        co_return;
    const bool answered = co_await setCoreRunning(listening);
    if (weak.expired())
        co_return;
    // The two directions treat a false answer differently. A start throws, which makes the caller
    // roll back; a stop is only logged and goes on as if the listeners were off.
    if (!answered && listening)
        throw CoreMethodException(QStringLiteral("listener_not_started"),
                                  QStringLiteral("Core did not start the listener"));
    if (!answered)
        commonPrint().log(QStringLiteral("stopListener answered false"), LogLevel::warning);
    // Set last, so a start that failed does not publish options that are not in force. Empty means
    // that nothing is listening.
    _container.notifier(runningVpnOptionsProvider).setValue(listening ? std::optional(options) : std::nullopt);
}

QCoro::Task<bool> SetupAction::setCoreRunning(bool running)
{
    CoreController *core = _container.read(coreHandlerProvider);
    if (running)
        co_return co_await core->startListener();
    co_return co_await core->stopListener();
}

void SetupAction::resetCoreTraffic()
{
    // The controller logs a failure itself and never raises.
    _container.read(coreHandlerProvider)->resetTraffic();
}

// Changes the running state as this object and the run time cell see it, without talking to the
// core. A set _startTime is what marks a run.
void SetupAction::_setLocalRunning(bool running)
{
    // Dropped first because _syncRuntimeTicker leaves an existing ticker alone; this way the run
    // time is refreshed and the tick interval begins anew.
    _stopRuntimeTicker();
    if (running) {
        // A start while running keeps the run time counting from the first.
        if (!_startTime)
            _startTime = _now();
        _updateRunTime();
        _syncRuntimeTicker();
        return;
    }
    _startTime.reset();
    // A stop drops the apply still waiting in the debouncer together with its force flag. If the
    // flag stayed, the next debounced apply would be forced without having asked for it.
    debouncer().cancel(FunctionTag::applyProfile);
    _pendingForce = false;
    _updateRunTime();
}

// Publishes the elapsed time, or an empty value when nothing runs. The value is computed from the
// start time on each call, so late or lost ticks do not add up to an error.
void SetupAction::_updateRunTime()
{
    std::optional<qint64> runTime;
    if (_startTime)
        runTime = (_now() - *_startTime).count();
    _container.notifier(runTimeProvider).setValue(runTime);
}

std::chrono::milliseconds SetupAction::_now()
{
    return appTimerSource().now();
}

// A start time that lies ahead of the clock does not count as running: with a start at 5000 and
// the clock at 4000 the answer is false.
bool SetupAction::_isRunning() const
{
    return _startTime && *_startTime <= _now();
}

// Decides whether ticking is worth it. A visible window is enough by itself; when hidden, only the
// tray title can show the run time, and in safe mode that does not count.
bool SetupAction::_isRunTimeShown() const
{
    if (_container.read(appVisibleProvider))
        return true;
    if (_container.read(safeModeProvider))
        return false;
    return _container.read(appSettingProvider).showTrayTitle;
}

// Brings the ticker in line with the current state and can be called at any moment: it stops a
// ticker that is not needed, leaves a wanted one running and starts one that is missing.
void SetupAction::_syncRuntimeTicker()
{
    if (!_startTime || !_isRunTimeShown()) {
        _stopRuntimeTicker();
        return;
    }
    if (_runtimeTicker)
        return;
    // Refreshed at once, because the first tick comes a full second later and a window just made
    // visible would show an old time until then.
    _refreshRunningState();
    _armRuntimeTicker();
}

void SetupAction::_armRuntimeTicker()
{
    // The callback holds the action weakly, so a tick that is still due does not keep it alive.
    // Each tick sets up the next one.
    const Weak weak = weak_from_this();
    _runtimeTicker = appTimerSource().start(tickInterval, [weak] {
        const auto self = weak.lock();
        if (!self)
            return;
        // Replacing the timer from inside its own callback is allowed.
        self->_armRuntimeTicker();
        // Comes after the re-arming: if a listener of the run time stops the ticker in response,
        // that stop must win. Armed afterwards, the ticker would come back.
        self->_refreshRunningState();
    });
}

void SetupAction::_refreshRunningState()
{
    guarded(QStringLiteral("refresh running state"), [this] { _updateRunTime(); });
}

void SetupAction::_stopRuntimeTicker()
{
    _runtimeTicker.reset();
}

// Brings the core to its first state after launch: either a full start, or only an apply when no
// start is wanted or there is no profile to start with.
QCoro::Task<> SetupAction::initStatus()
{
    if (!globalState().firstStart)
        co_return;
    // A start that is refused for want of a profile still applies, so that
    // the core holds the same configuration as after a launch that did not
    // ask to start.
    const bool wanted = _isRunning() || _container.read(appSettingProvider).autoRun;
    // The refusal is tested only if a start is wanted, so a launch without auto-run shows no
    // warning about a missing profile.
    if (wanted && !_refuseStartWithoutProfile()) {
        (void)co_await setRunning(true, {.initialize = true});
        co_return;
    }
    const Weak weak = weak_from_this();
    const std::function<QCoro::Task<bool>()> apply = [weak] {
        const auto self = weak.lock();
        return self ? self->applyProfile({.force = true}) : ready(true);
    };
    (void)co_await globalState().safeRun(apply);
}

void SetupAction::syncSuspend()
{
    const Weak weak = weak_from_this();
    // Debounced first, then queued with the listener changes. The suspend state is not captured
    // here but read by _suspendChange, so the value in force when the change runs is the one
    // applied.
    debouncer().call(FunctionTag::suspend, [weak] {
        const auto self = weak.lock();
        if (!self)
            return nothing();
        const auto change = [weak] {
            const auto held = weak.lock();
            return held ? held->_suspendChange() : nothing();
        };
        return self->_listenerScheduler.run(change);
    });
}

QCoro::Task<> SetupAction::_suspendChange()
{
    // While stopped there are no listeners to switch, and safe mode keeps them out of reach as in
    // _listenerChange.
    if (!_container.read(isStartProvider) || _container.read(safeModeProvider))
        co_return;
    co_await _setListening(!_container.read(suspendProvider));
}

void SetupAction::changeMode(Mode mode)
{
    _container.notifier(patchClashConfigProvider).update([mode](const PatchClashConfig &patch) {
        return patch.copyWith([mode](PatchClashConfig &c) { c.mode = mode; });
    });
    // Without a current profile there is nowhere to keep the group.
    if (mode == Mode::global && _container.read(currentProfileProvider))
        _container.read(proxiesActionProvider)->updateCurrentGroupName(globalGroupName);
}

// Profile application.

QCoro::Task<bool> SetupAction::applyProfile(ApplyProfileOptions options)
{
    // Anything but `failed` counts as success, including a setup skipped because its checksum was
    // unchanged.
    const SetupTaskResult result = co_await _runSetup(options.force, options.preloadInvoke, options.silence);
    co_return result != SetupTaskResult::failed;
}

void SetupAction::applyProfileDebounce(ApplyProfileDebounceOptions options)
{
    // Force sticks until the apply runs: a forced call followed by an unforced one within the
    // delay still gives a forced apply.
    _pendingForce = _pendingForce || options.force;
    const Weak weak = weak_from_this();
    debouncer().call(FunctionTag::applyProfile, [weak] {
        const auto self = weak.lock();
        return self ? self->_applyDebounced() : nothing();
    });
}

QCoro::Task<> SetupAction::_applyDebounced()
{
    // Taken and cleared before the first wait, so a forced call arriving during this apply is kept
    // for the next one.
    const bool force = std::exchange(_pendingForce, false);
    ApplyProfileOptions options;
    options.force = force;
    options.silence = true;
    (void)co_await applyProfile(options);
}

QCoro::Task<SetupAction::SetupTaskResult> SetupAction::_runSetup(bool force, Preload preload, bool silence)
{
    const Weak weak = weak_from_this();
    // The action is locked only when the scheduler gets to the task, so a setup waiting in the
    // queue does not extend its life.
    const std::function<QCoro::Task<SetupTaskResult>()> task = [weak, force, preload, silence] {
        const auto self = weak.lock();
        return self ? self->_setupConfig(force, preload, silence) : ready(SetupTaskResult::failed);
    };
    const SetupTaskResult result = co_await _setupScheduler.run(task);
    // Outside the scheduler: the restart's own apply queues on it.
    if (weak.expired() || result != SetupTaskResult::handoffToCoreRestart)
        co_return result;
    const bool restarted = co_await _restartCoreAfterAuthorization();
    co_return restarted ? SetupTaskResult::completed : SetupTaskResult::failed;
}

// One whole setup. `failed` means that the action is gone or that the build or the sending failed;
// `handoffToCoreRestart` means that nothing was built because the core must first restart with its
// new rights. An error that goes with a preload is rethrown instead of being returned as a result.
QCoro::Task<SetupAction::SetupTaskResult> SetupAction::_setupConfig(bool force, Preload preload, bool silence)
{
    const Weak weak = weak_from_this();
    std::optional<Profile> profile = _container.read(currentProfileProvider);
    if (!profile)
        profile = recoverMissingProfile();
    // This setup serves a change of the profile made before now.
    _fullSetupOwed = false;

    if (profile && profile->type == ProfileType::url) {
        CoreController *core = _container.read(coreHandlerProvider);
        const Profile stored = *profile;
        const std::function<QCoro::Task<std::optional<Profile>>()> download = [core, stored] {
            return downloadMissingFile(core, stored);
        };
        // Two layers of optional: the outer is empty when the guarded run failed, the inner when
        // the download had no profile to return. Only a value in both replaces the stored profile;
        // otherwise the setup goes on with the profile it has.
        const std::optional<std::optional<Profile>> downloaded = co_await globalState().safeRun(download);
        if (weak.expired())
            co_return SetupTaskResult::failed;
        if (downloaded && *downloaded) {
            profile = **downloaded;
            _container.notifier(profilesProvider).put(*profile);
        }
    }

    commonPrint().log(QStringLiteral("setup ===> ") + (profile ? profile->realLabel() : QStringLiteral("null")),
                      LogLevel::info);

    const PatchClashConfig patch = _container.read(patchClashConfigProvider);
    // Must come before _effectivePatchConfig, which reads the authorization state that this call
    // may change.
    const bool admitted = co_await requestAdmin(patch.tun.enable);
    if (weak.expired())
        co_return SetupTaskResult::failed;
    if (!admitted)
        co_return SetupTaskResult::handoffToCoreRestart;
    const PatchClashConfig effective = _effectivePatchConfig(patch);
    const NetworkProps network = _container.read(networkSettingProvider);

    const std::optional<qint64> profileId = profile ? std::optional(profile->id) : std::nullopt;
    // Called at once by the guarded run, while this object is sure to live.
    const std::function<QCoro::Task<Built>()> build = [this, profileId, effective] {
        return _build(profileId, effective);
    };
    SafeRunOptions buildOptions;
    buildOptions.title = QStringLiteral("build profile");
    const std::optional<Built> built = co_await globalState().safeRun(build, buildOptions);
    if (weak.expired())
        co_return SetupTaskResult::failed;

    std::shared_ptr<const AppliedInputs> inputs;
    if (built)
        inputs = std::make_shared<const AppliedInputs>(AppliedInputs{built->setupState, effective, network});
    // The same checksum means the core already has this configuration, so nothing is written or
    // sent. The inputs are still recorded, because they may differ from the last ones and yet give
    // the same result. The preload does not run on this path, so a caller that passes one has to
    // use `force`.
    if (built && !force && globalState().lastConfigMd5 == built->real.md5) {
        _lastAppliedInputs = inputs;
        co_return SetupTaskResult::completed;
    }
    // Both records are forgotten before anything is sent. Should the sending fail half-way, the
    // next apply finds no match and sends again instead of being skipped.
    _lastAppliedInputs.reset();
    globalState().lastConfigMd5.reset();
    // A failed build sends nothing: the file and the core keep the last
    // configuration rather than an empty one.
    if (!built)
        co_return SetupTaskResult::failed;

    // The guarded run reports a failure of `send` merely as false. _send therefore also stores the
    // exception here when it has a preload, and it is rethrown below.
    const auto kept = std::make_shared<std::exception_ptr>();
    const auto shared = std::make_shared<const Built>(*built);
    const std::function<QCoro::Task<>()> send = [this, shared, inputs, preload, kept] {
        return _send(shared, inputs, preload, kept);
    };
    SafeRunOptions sendOptions;
    if (!silence) {
        sendOptions.onStart = [this] { _container.notifier(loadingProvider(LoadingTag::proxies)).start(); };
        // May be called after the action is gone, hence the weak test before `this` is used.
        sendOptions.onEnd = [weak, this] {
            if (!weak.expired())
                _container.notifier(loadingProvider(LoadingTag::proxies)).stop();
        };
    }
    // Only locals are used from here on, so the weak pointer needs no test after this wait.
    const bool sent = co_await globalState().safeRun(send, sendOptions);
    // A full start learns this way that its listener start failed.
    if (*kept)
        std::rethrow_exception(*kept);
    co_return sent ? SetupTaskResult::completed : SetupTaskResult::failed;
}

QCoro::Task<SetupAction::Built> SetupAction::_build(std::optional<qint64> profileId, PatchClashConfig effective)
{
    const Weak weak = weak_from_this();
    SetupState setupState = co_await freshSetupState(_container, profileId);
    // There is no meaningful empty Built to return, so this throws; _setupConfig finds its own
    // weak pointer expired and ends as failed.
    if (weak.expired())
        throw std::runtime_error("the setup action is gone");
    RealProfile real = co_await getProfile(effective, setupState);
    co_return Built{std::move(setupState), std::move(real)};
}

// Writes the configuration, prepares the files it names and then lets the core load it; the order
// matters because the core reads from disk. Checksum and inputs are recorded only after the core
// has accepted the configuration.
QCoro::Task<> SetupAction::_send(std::shared_ptr<const Built> built, std::shared_ptr<const AppliedInputs> inputs,
                                 Preload preload, std::shared_ptr<std::exception_ptr> kept)
{
    const Weak weak = weak_from_this();
    const std::optional<qint64> profileId = built->setupState.profileId;
    std::exception_ptr failure;
    try {
        const QString path = co_await appPath().configFilePath();
        co_await writeAsStringAtomically(path, built->real.yaml);
        if (profileId)
            co_await appPath().ensureProviderDirs(*profileId);
        // Before the core reads the configuration that names the new files.
        if (!built->real.providerMoves.isEmpty())
            co_await migrateLegacyProviderFilesTask(built->real.providerMoves);
        if (weak.expired())
            co_return;
        // Read here and not during the build, so a proxy selected in the meantime is included.
        const SetupParams params = _setupParams();
        // A copy, because `preload` is tested again below to decide whether a failure must be
        // kept.
        const CoreController::SideJob alongside = preload;
        CoreController *core = _container.read(coreHandlerProvider);
        const QString message = co_await core->setupConfig(params, alongside);
        if (weak.expired())
            co_return;
        // The core reports a refusal as a non-empty message. Throwing here sends it down the same
        // path as an exception from the waits above.
        if (!message.isEmpty()) {
            // What the core kept of the old configuration is shown.
            co_await _afterSetup();
            throw MessageException(message);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Only the caller that gave a preload needs the exception itself; for the others the false
        // of the guarded run is enough.
        if (preload)
            *kept = failure;
        std::rethrow_exception(failure);
    }
    if (weak.expired())
        co_return;
    globalState().lastConfigMd5 = built->real.md5;
    _lastAppliedInputs = inputs;
    co_await _afterSetup();
}

// Refreshes what the app shows of the core. Each step has its own handler, so a failing group
// update does not hold back the providers, and neither turns a setup that succeeded into a
// failure.
QCoro::Task<> SetupAction::_afterSetup()
{
    const Weak weak = weak_from_this();
    std::exception_ptr failure;
    try {
        // Started without holding the other action across the wait: it
        // guards its own life.
        QCoro::Task<> groups = _container.read(proxiesActionProvider)->updateGroups();
        co_await std::move(groups);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logFailure(QStringLiteral("updateGroups"), failure);
    if (weak.expired())
        co_return;
    // Without this an error of the first step would be logged a second time under the name of the
    // second.
    failure = nullptr;
    try {
        co_await _container.notifier(providersProvider).syncProviders();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logFailure(QStringLiteral("syncProviders"), failure);
}

SetupParams SetupAction::_setupParams() const
{
    const AppSettingProps settings = _container.read(appSettingProvider);
    return SetupParams{
        .selectedMap = _container.read(selectedMapProvider),
        .testUrl = settings.testUrl,
        .skipCertVerify = !settings.checkCertificate,
    };
}

// Replaces a current id whose profile no longer exists by the first profile and makes it current.
// With id 7 and the profiles 3 and 9, profile 3 is chosen. It does not check that the profile is
// really missing; callers use it only after currentProfileProvider came back empty.
std::optional<Profile> SetupAction::recoverMissingProfile()
{
    const std::optional<qint64> id = _container.read(currentProfileIdProvider);
    const QList<Profile> profiles = _container.read(profilesProvider);
    // No id means that nothing was chosen, which is not the same as a missing profile, so no
    // choice is made here.
    if (!id || profiles.isEmpty())
        return std::nullopt;
    const Profile &first = profiles.first();
    commonPrint().log(QStringLiteral("profile %1 is missing, falling back to %2").arg(*id).arg(first.id),
                      LogLevel::warning);
    _container.notifier(currentProfileIdProvider).setValue(first.id);
    return first;
}

// Narrows the user's settings to what may be applied now and leaves the stored settings as they
// are. TUN wanted while the state is `unauthorized` gives TUN off; in safe mode both TUN and the
// external controller are off whatever the user chose.
PatchClashConfig SetupAction::_effectivePatchConfig(const PatchClashConfig &patch) const
{
    const bool safeMode = _container.read(safeModeProvider);
    const bool authorized = _container.read(authorizedTunEnableProvider) == TunAuthorizationState::authorized;
    return patch.copyWith([&](PatchClashConfig &c) {
        if (safeMode) {
            c.tun.enable = false;
            c.externalController = ExternalControllerStatus::close;
            return;
        }
        c.tun.enable = patch.tun.enable && authorized;
        // The controller is never opened without a secret.
        if (patch.secret.isEmpty())
            c.externalController = ExternalControllerStatus::close;
    });
}

// Builds the configuration text without writing or sending it, which lets getProfileWithId use it
// too. A custom profile starts from the app's own proxies, any other from what the core reads of
// the profile's file; then come the script, the injected providers and the final merge.
QCoro::Task<RealProfile> SetupAction::getProfile(PatchClashConfig patch, SetupState setupState)
{
    // Without a profile the result is empty and not an error, so a setup goes on and hands the
    // core an empty configuration.
    if (!setupState.profileId)
        co_return RealProfile{};
    // Everything of the container is read before the first wait: the build
    // needs nothing of this object afterwards.
    const qint64 profileId = *setupState.profileId;
    const bool custom = setupState.profileType == ProfileType::custom;
    const NetworkProps network = _container.read(networkSettingProvider);
    const bool safeMode = _container.read(safeModeProvider);
    CoreController *core = _container.read(coreHandlerProvider);
    // Held weakly across the waits; prepareOn locks it when a rule set is needed.
    const std::weak_ptr<ClashProvidersAction> providers = _container.read(clashProvidersActionProvider);

    Json raw = Json::object();
    if (custom) {
        Json proxies = Json::array();
        for (const JsonMap &proxy :
             appProxiesPayload(setupState.appProxies, setupState.proxyDialers, setupState.proxyGroups))
            proxies.push_back(proxy.json());
        raw["proxies"] = std::move(proxies);
    } else {
        const JsonMap config = co_await core->getConfig(profileId);
        raw = config.json();
    }
    // Both lists stay empty for profiles that are not custom. Nothing then refers to a provider,
    // and _resolveInjectedProviders returns without preparing a file.
    const QList<ProxyGroup> groups = custom ? setupState.proxyGroups : QList<ProxyGroup>();
    const QList<Rule> rules = custom ? setupState.rules : QList<Rule>();

    if (!custom && setupState.extendType == ExtendType::script && setupState.script) {
        const std::optional<QString> content = co_await ScriptExt::content(*setupState.script);
        // Missing or empty script content leaves the configuration as it was read. A script that
        // throws fails the whole build.
        if (content && !content->isEmpty()) {
            const QString script = *content;
            raw = co_await handleEvaluate(script, std::move(raw));
        }
    }

    const PatchClashConfig realPatch =
        patch.copyWith([&](PatchClashConfig &c) { c.tun = patch.tun.getRealTun(network.bypassPrivateRoute); });
    const InjectedProviders injected = co_await _resolveInjectedProviders(providers, setupState, groups, rules);

    QList<Json> groupDefinitions;
    groupDefinitions.reserve(groups.size());
    for (const ProxyGroup &group : groups)
        groupDefinitions.append(group.definition());

    MakeRealProfileState state;
    state.profilesPath = co_await appPath().profilesPath();
    state.profileId = profileId;
    state.rawConfig = std::move(raw);
    state.realPatchConfig = realPatch;
    state.overrides = setupState.overrides;
    state.keepEmptyDnsOverrides = !custom;
    state.appendSystemDns = network.appendSystemDns;
    state.proxyGroups = std::move(groupDefinitions);
    state.rules = rules;
    state.addedRules = setupState.addedRules;
    state.defaultUA = packageUserAgent(QCoreApplication::applicationVersion());
    state.authentication = network.authentication.credentials();
    state.injectedProxyProviders = injected.proxyProviders;
    state.injectedRuleProviders = injected.ruleProviders;
    state.matchTarget = setupState.matchTarget;
    state.safeMode = safeMode;
    co_return co_await makeRealProfileTask(std::move(state));
}

// Collects the names in use first and then defines only those providers, so unused rule sets are
// not prepared. The arguments are taken by value because the loops wait between their steps, and a
// reference could outlive what it points to.
QCoro::Task<SetupAction::InjectedProviders>
SetupAction::_resolveInjectedProviders(std::weak_ptr<ClashProvidersAction> providers, SetupState setupState,
                                       QList<ProxyGroup> groups, QList<Rule> rules)
{
    OrderedSet<QString> usedProxyProviders;
    for (const ProxyGroup &group : groups) {
        for (const QString &name : group.use.value_or(QList<QString>()))
            usedProxyProviders.insert(name);
    }
    OrderedSet<QString> usedRuleSets;
    for (const Rule &rule : rules) {
        for (const QString &name : RuleReferences::ruleSets(rule))
            usedRuleSets.insert(name);
    }
    if (setupState.profileType == ProfileType::custom) {
        for (const QString &name : ProfileOverridesReferences::ruleSets(setupState.overrides))
            usedRuleSets.insert(name);
    }

    InjectedProviders out;
    if (usedProxyProviders.isEmpty() && usedRuleSets.isEmpty())
        co_return out;

    for (const QString &name : setupState.profileProviders.keys()) {
        if (!usedProxyProviders.contains(name))
            continue;
        Json definition = Json::object();
        // Defaults that are set first, so that an override with the same key can replace even
        // these.
        definition["type"] = "file";
        const QString path = co_await appPath().getProfilePath(setupState.profileProviders.value(name));
        definition["path"] = path.toStdString();
        if (const ProxyProviderOptions *options = setupState.overrides.proxyProviders.find(name)) {
            // An override replaces the keys of the same name. A local: the
            // range of items() does not keep a temporary document alive.
            const Json overriding = options->definition();
            for (const auto &[key, value] : overriding.items())
                definition[key] = value;
        }
        out.proxyProviders.insert(name, std::move(definition));
    }

    for (const ClashProvider &provider : setupState.clashProviders) {
        if (!usedRuleSets.contains(provider.label))
            continue;
        QCoro::Task<ClashProvider> preparing = prepareOn(providers, provider);
        const ClashProvider prepared = co_await std::move(preparing);
        const QString path = co_await ClashProviderExt::corePath(prepared);
        // Name and path both come from the prepared provider, not from the one that was passed in.
        out.ruleProviders.insert(prepared.label, prepared.definition(path));
    }
    co_return out;
}

// Asks for the rights TUN needs, at most while the question is still open. False means one thing
// only: elevation has just succeeded and the core has to restart. True means that the caller may
// go on, though not that TUN was granted.
QCoro::Task<bool> SetupAction::requestAdmin(bool tunWanted)
{
    if (!tunWanted || _container.read(safeModeProvider)
        || _container.read(authorizedTunEnableProvider) != TunAuthorizationState::none)
        co_return true;
    const Weak weak = weak_from_this();
    // Set before the wait, so that a second call during the prompt does not ask again. That call
    // returns true and, as the state is not `authorized`, goes on with TUN off.
    _container.notifier(authorizedTunEnableProvider).setValue(TunAuthorizationState::unauthorized);
    AuthorizeCode code = AuthorizeCode::error;
    std::exception_ptr failure;
    try {
        code = co_await authorizeCore();
    } catch (...) {
        failure = std::current_exception();
    }
    if (weak.expired()) {
        if (failure)
            std::rethrow_exception(failure);
        co_return true;
    }
    auto &state = _container.notifier(authorizedTunEnableProvider);
    // An elevation that could not even start leaves the question open for
    // the next apply instead of stuck half-way.
    if (failure) {
        state.setValue(TunAuthorizationState::none);
        std::rethrow_exception(failure);
    }
    switch (code) {
    // No elevation was carried out and the rights count as given, so the running core can stay.
    case AuthorizeCode::none:
        state.setValue(TunAuthorizationState::authorized);
        co_return true;
    case AuthorizeCode::success:
        // The running core must start again to hold the new rights.
        state.setValue(TunAuthorizationState::authorized);
        co_return false;
    case AuthorizeCode::error:
        break;
    }
    // The caller still holds a patch with TUN on, but _effectivePatchConfig turns it off because
    // the state is not `authorized`; the setup therefore continues without TUN. Switching it off
    // in the stored settings as well keeps the next apply from prompting again.
    state.setValue(TunAuthorizationState::none);
    _container.notifier(patchClashConfigProvider).update([](const PatchClashConfig &patch) {
        return patch.copyWith([](PatchClashConfig &c) { c.tun.enable = false; });
    });
    dialogs().showNotifier(lookupMessage(QStringLiteral("tunAuthorizationFailed")), MessageLevel::error);
    co_return true;
}

QCoro::Task<AuthorizeCode> SetupAction::authorizeCore()
{
    co_return co_await system().authorizeCore();
}

// Restarts the core so that it takes up the new rights. It has to run outside _setupScheduler, as
// _runSetup does, because the restart queues an apply of its own.
QCoro::Task<bool> SetupAction::_restartCoreAfterAuthorization()
{
    const Weak weak = weak_from_this();
    bool restarted = false;
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> restart = _container.read(coreActionProvider)->restartCore();
        restarted = co_await std::move(restart);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The core did not come back with the new rights, so the next apply has to ask again.
        if (!weak.expired())
            _container.notifier(authorizedTunEnableProvider).setValue(TunAuthorizationState::none);
        std::rethrow_exception(failure);
    }
    co_return restarted;
}

QCoro::Task<> SetupAction::updateConfig()
{
    // Called at once by the guarded run, while this object is sure to live.
    const std::function<QCoro::Task<>()> update = [this] { return _sendUpdateConfig(); };
    (void)co_await globalState().safeRun(update);
}

// Sends the settings straight to the core without building or writing a configuration.
QCoro::Task<> SetupAction::_sendUpdateConfig()
{
    const Weak weak = weak_from_this();
    const PatchClashConfig patch = _container.read(patchClashConfigProvider);
    const bool admitted = co_await requestAdmin(patch.tun.enable);
    if (weak.expired())
        co_return;
    // The restart brings its own apply, so there is nothing left to send here.
    if (!admitted) {
        (void)co_await _restartCoreAfterAuthorization();
        co_return;
    }
    const NetworkProps network = _container.read(networkSettingProvider);
    const bool checkCertificate = _container.read(appSettingProvider).checkCertificate;
    const UpdateParams params = _effectivePatchConfig(patch).toUpdateParams(
        network.authentication.credentials(), network.bypassPrivateRoute, !checkCertificate);
    CoreController *core = _container.read(coreHandlerProvider);
    const QString message = co_await core->updateConfig(params);
    // Turns the core's refusal into an exception, which the guarded run in updateConfig receives.
    if (!message.isEmpty())
        throw MessageException(message);
}

void SetupAction::updateConfigDebounce()
{
    const Weak weak = weak_from_this();
    debouncer().call(FunctionTag::updateConfig, [weak] {
        const auto self = weak.lock();
        return self ? self->updateConfig() : nothing();
    });
}

void SetupAction::autoApplyProfile()
{
    const Weak weak = weak_from_this();
    runAfterFrame([weak] {
        if (const auto self = weak.lock())
            cells::spawn(self->_autoApply(), QStringLiteral("autoApplyProfile"));
    });
}

QCoro::Task<> SetupAction::_autoApply()
{
    const Weak weak = weak_from_this();
    const bool applied = co_await _inputsApplied();
    // The apply that follows is not forced: inputs that differ but give the same checksum still
    // end without a call to the core.
    if (weak.expired() || applied)
        co_return;
    (void)co_await applyProfile();
}

// Compares the present inputs with those last applied. Wherever this cannot be settled the answer
// is false, which costs no more than an unforced apply.
QCoro::Task<bool> SetupAction::_inputsApplied()
{
    if (!_lastAppliedInputs)
        co_return false;
    const Weak weak = weak_from_this();
    std::optional<SetupState> setupState;
    try {
        setupState = co_await freshSetupState(_container, _container.read(currentProfileIdProvider));
    } catch (...) {
        co_return false;
    }
    // Tested again because a setup running during the wait may have reset the record.
    if (weak.expired() || !_lastAppliedInputs)
        co_return false;
    // Must be put together in the same way as in _setupConfig, effective patch included, or the
    // comparison would find differences that are not there.
    const AppliedInputs current{*setupState, _effectivePatchConfig(_container.read(patchClashConfigProvider)),
                                _container.read(networkSettingProvider)};
    co_return current == *_lastAppliedInputs;
}

// Applies the profile by force and empties the figures and lists collected under the one before.
// During start-up it only notes the debt, which the init listener of the constructor pays, and
// returns true.
QCoro::Task<bool> SetupAction::fullSetup()
{
    if (!_container.read(initProvider)) {
        _fullSetupOwed = true;
        co_return true;
    }
    // Cancelled before the map is emptied, so that tests still running do not fill it with old
    // results.
    _container.read(proxiesActionProvider)->cancelDelayTests();
    _container.notifier(delayDataSourceProvider).setValue(DelayMap());
    // The task starts running at this call, and the lists below are emptied without waiting for
    // it. An exception stays in the task until it is awaited, which is why the try block surrounds
    // only the co_await.
    QCoro::Task<bool> apply = applyProfile({.force = true});
    _container.notifier(logsProvider).setValue(FixedList<LogPtr>(5000));
    _container.notifier(requestsProvider).setValue(FixedList<TrackerInfoPtr>(2000));
    _container.notifier(dnsQueriesProvider).setValue(FixedList<DnsQueryPtr>(3000));
    _container.notifier(dnsQueryCountProvider).setValue(0);
    _container.notifier(requestCountProvider).setValue(0);
    std::exception_ptr failure;
    bool ok = false;
    try {
        ok = co_await std::move(apply);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return ok;
    commonPrint().log(QStringLiteral("fullSetup ===> ") + compactError(failure) + QStringLiteral(", ")
                          + stackTraceOf(failure),
                      LogLevel::info);
    co_return false;
}

// Gives the configuration text of the profile with this id without applying it. It uses the stored
// patch and not the effective one, so TUN and the controller appear as the user set them. A
// failure is shown to the user and gives an empty string.
QCoro::Task<QString> SetupAction::getProfileWithId(qint64 id)
{
    std::exception_ptr failure;
    QString yaml;
    try {
        const PatchClashConfig patch = _container.read(patchClashConfigProvider);
        const SetupState setupState = co_await freshSetupState(_container, id);
        const RealProfile real = co_await getProfile(patch, setupState);
        yaml = real.yaml;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return yaml;
    dialogs().showNotifier(userFacingErrorMessage(failure), MessageLevel::error);
    co_return QString();
}

QCoro::Task<JsonMap> SetupAction::appliedConfig()
{
    CoreController *core = _container.read(coreHandlerProvider);
    // Not a coroutine: the core's task is passed on as it is. A null handler falls back to the
    // global controller.
    return (core ? *core : coreController()).getAppliedConfig();
}
