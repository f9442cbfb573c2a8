/*
 * Carries out the application-wide commands (exit, close, tray refresh, settings switches, local
 * address) and ends the process in a fixed order. An exit request from the tray, the window or the
 * clearing of data goes through one shared SystemExitCoordinator, which runs the clean-up, closes
 * the window, closes the core and then ends the process, with a watchdog that cuts a slow exit
 * short. The steps reach the window, tray, system DNS and proxy switch through
 * systemObjectsProvider and test for the ones that may be absent. Switches from the tray only
 * change settings cells.
 */
#include "app/actions/system_action.h"

#include "app/common/files/app_path.h"
#include "app/foundation/text/common_print.h"
#include "app/foundation/base/message_exception.h"
#include "app/foundation/base/proxy_env_command.h"
#include "app/common/net/local_ip.h"
#include "app/common/settings/preferences.h"
#include "app/common/system/system.h"
#include "app/common/system/system_dns_coordinator.h"
#include "app/common/tasks/timing.h"
#include "app/core/tray/app_tray.h"
#include "app/core/tray/tray_reader.h"
#include "app/core/window/window.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/database/database.h"
#include "app/models/config.h"
#include "app/actions/common_action.h"
#include "app/actions/proxies_action.h"
#include "app/actions/settle_all.h"
#include "app/actions/setup_action.h"
#include "app/actions/store_action.h"
#include "app/actions/system_proxy_switch.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/optimistic_store.h"
#include "app/providers/runtime.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/proxy_selection.h"
#include "app/providers/state/run_state.h"

#include "platform/cells/cells.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <QCoro/QCoroFuture>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace system_action_detail {

using namespace std::chrono_literals;

// One limit for clean-up, window and core together, not for each step: a clean-up of 2 s leaves
// the other two 1 s.
constexpr std::chrono::milliseconds exitTimeout = 3s;
// A request overtaken by a newer one within this wait ends without looking the address up.
constexpr std::chrono::milliseconds localIpSettleDelay = 300ms;

// The status-bar menu's view of the container: what it reads when it is
// built and the commands its rows run. A row runs from the tray channel's
// handler, so no failure may leave it.
class ContainerTrayReader final : public TrayReader
{
public:
    explicit ContainerTrayReader(cells::ProviderContainer &container)
        : _container(container)
    {
    }

    TrayDelays trayDelays() override { return _container.read(trayDelaysProvider); }
    std::optional<QString> selectedProxyName(const QString &groupName) override
    {
        return _container.read(selectedProxyNameProvider(groupName));
    }

    void toggleRunning() override
    {
        // The action is read inside the command, so that a failure to build or read it stays under
        // the guard too.
        run(QStringLiteral("tray: toggle running"), [this] { _container.read(commonActionProvider)->toggleRunning(); });
    }
    void updateSpeedStatistics() override
    {
        run(QStringLiteral("tray: speed statistics"),
            [this] { _container.read(commonActionProvider)->updateSpeedStatistics(); });
    }
    void changeMode(Mode mode) override
    {
        run(QStringLiteral("tray: change mode"), [this, mode] { _container.read(setupActionProvider)->changeMode(mode); });
    }
    void updateTun() override
    {
        run(QStringLiteral("tray: TUN"), [this] { _container.read(systemActionProvider)->updateTun(); });
    }
    void updateSystemProxy() override
    {
        run(QStringLiteral("tray: system proxy"), [this] { _container.read(systemActionProvider)->updateSystemProxy(); });
    }
    void updateAutoLaunch() override
    {
        run(QStringLiteral("tray: launch at login"), [this] { _container.read(systemActionProvider)->updateAutoLaunch(); });
    }
    void copyProxyEnv() override
    {
        const QString what = QStringLiteral("tray: copy proxy environment");
        // The guard covers only the call that makes the task; the task itself runs on after the
        // row's handler has returned, so it is spawned under the same label.
        run(what, [this, what] { cells::spawn(_container.read(systemActionProvider)->copyProxyEnv(), what); });
    }
    void handleExit() override
    {
        const QString what = QStringLiteral("tray: exit");
        run(what, [this, what] { cells::spawn(_container.read(systemActionProvider)->handleExit(), what); });
    }
    void changeProxy(const QString &groupName, const QString &proxyName) override
    {
        const QString what = QStringLiteral("tray: change proxy");
        run(what, [this, what, groupName, proxyName] {
            cells::spawn(_container.read(proxiesActionProvider)->changeProxy(groupName, proxyName), what);
        });
    }
    void delayTestGroups(const QList<Group> &groups) override
    {
        const QString what = QStringLiteral("tray: delay test");
        run(what, [this, what, groups] { cells::spawn(_container.read(proxiesActionProvider)->delayTestGroups(groups), what); });
    }

private:
    template <class F>
    static void run(const QString &what, F command)
    {
        // The guard wraps the command in a callable, and the last pair of parentheses runs it at
        // once, before the row's handler returns.
        cells::guarded(what, std::move(command))();
    }

    // Not owned: the tray gets this reader as a shared pointer, so the container must outlive
    // whatever the tray still holds.
    cells::ProviderContainer &_container;
};

// An exit step of the action, skipped once the action is gone.
QCoro::Task<> runIfAlive(std::weak_ptr<SystemAction> weak, QCoro::Task<> (SystemAction::*step)())
{
    // The lock is held in this coroutine's frame until the step ends, because the step itself runs
    // on a plain `this`.
    if (const std::shared_ptr<SystemAction> self = weak.lock())
        co_await (self.get()->*step)();
}

QCoro::Task<> cleanupIfAlive(std::weak_ptr<SystemAction> weak, bool save)
{
    if (const std::shared_ptr<SystemAction> self = weak.lock())
        co_await self->cleanupExitResources(save);
}

// Calls the step inside a coroutine, so that a step that raises before it
// returns its task fails the task instead of the caller.
QCoro::Task<> invoke(SystemExitCoordinator::Step step)
{
    // An empty step counts as done.
    if (step)
        co_await step();
}

// For the watchdog, which has no caller to hand a failure to.
QCoro::Task<> ignoringFailure(QCoro::Task<> task)
{
    try {
        co_await task;
    } catch (...) {
    }
}

QCoro::Task<> shutDownTray(AppTray *tray)
{
    try {
        co_await tray->shutdown();
    } catch (...) {
        commonPrint().log(QStringLiteral("Tray shutdown failed: ") + compactError(std::current_exception()),
                          LogLevel::error);
    }
}

QCoro::Task<> releaseSystemDns(SystemDnsCoordinator *coordinator)
{
    co_await coordinator->shutdown();
}

QCoro::Task<> releaseSystemProxy(std::function<QCoro::Task<bool>()> stop)
{
    // `stop` is taken by value so that the function and its captures live in this frame until its
    // task ends. An answer of false becomes an exception, so that the clean-up counts it like a
    // raised failure.
    const bool stopped = co_await stop();
    if (!stopped)
        throw MessageException(QStringLiteral("The system proxy could not be switched off"));
}

// What was queued is committed before the file closes. The clearing of
// all data may have closed it already.
QCoro::Task<> closeDatabase(const Database *database)
{
    try {
        co_await database->close();
    } catch (...) {
        commonPrint().log(QStringLiteral("Database close failed: ") + compactError(std::current_exception()),
                          LogLevel::warning);
    }
}

void setApplicationClipboard(const QString &text)
{
    // Qt's clipboard needs a QGuiApplication; the cast gives null for a plain QCoreApplication and
    // when there is no application object at all.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw MessageException(QStringLiteral("No clipboard is available"));
    QGuiApplication::clipboard()->setText(text);
}

} // namespace system_action_detail

// The object must stay the same for the container's life: it holds the exit coordinator and the
// local address request count, and a second object could start a second exit.
const cells::Provider<std::shared_ptr<SystemAction>> systemActionProvider{
    "systemActionProvider", [](cells::Ref &ref) { return std::make_shared<SystemAction>(ref.container()); }, cells::Lifetime::keepAlive};

// The same object under its narrower interface, so an exit asked for after clearing the data joins
// the same coordinator as one from the tray.
const cells::Provider<std::shared_ptr<ExitControl>> exitControlProvider{
    "exitControlProvider", [](cells::Ref &ref) -> std::shared_ptr<ExitControl> { return ref.watch(systemActionProvider); },
    cells::Lifetime::keepAlive};

const cells::Provider<std::shared_ptr<const SystemObjects>> systemObjectsProvider{
    "systemObjectsProvider", [](cells::Ref &) { return appSystemObjects(); }, cells::Lifetime::keepAlive};

std::shared_ptr<const SystemObjects> appSystemObjects()
{
    // The window, tray and DNS entries are plain pointers to objects that live elsewhere; nothing
    // here deletes them.
    auto objects = std::make_shared<SystemObjects>();
    objects->window = &appWindow();
    objects->tray = &appTray();
    objects->systemDns = &systemDnsCoordinator();
    objects->stopSystemProxy = appSystemProxyStop();
    objects->exitProcess = &endProcessNow;
    objects->setClipboardText = &system_action_detail::setApplicationClipboard;
    return objects;
}

void endProcessNow(int code)
{
    // `_Exit` runs no destructors and no exit handlers and need not flush open streams, so the
    // temporary folder and the buffered output are dealt with by hand first. Anything else that
    // must survive has to be finished before this call.
    removePrivateTempFolder();
    std::fflush(nullptr);
    std::_Exit(code);
}

std::shared_ptr<const SystemObjects> SystemAction::_objects() const
{
    return _container.read(systemObjectsProvider);
}

QCoro::Task<> SystemAction::handleExit(bool save)
{
    using namespace system_action_detail;
    // Made on the first exit and then kept, so that later calls find the exit already under way.
    // Its steps hold the action weakly: the action owns the coordinator, and strong captures would
    // keep both alive for good.
    if (!_exitCoordinator) {
        const std::weak_ptr<SystemAction> weak = weak_from_this();
        _exitCoordinator = std::make_shared<SystemExitCoordinator>(
            exitTimeout, [weak] { return runIfAlive(weak, &SystemAction::closeWindow); },
            [weak] { return runIfAlive(weak, &SystemAction::closeCore); },
            [weak] { return runIfAlive(weak, &SystemAction::exitApplication); });
    }
    const std::shared_ptr<SystemExitCoordinator> coordinator = _exitCoordinator;
    const std::weak_ptr<SystemAction> weak = weak_from_this();
    // Only the call that starts the exit gets its clean-up run, and with it its `save`; a later
    // call with another value just waits for the same end.
    SystemExitCoordinator::Step cleanup = [weak, save] { return cleanupIfAlive(weak, save); };
    co_await coordinator->exit(std::move(cleanup));
}

QCoro::Task<> SystemAction::handleClose(bool allowExit)
{
    const AppSettingProps settings = _container.read(appSettingProvider);
    // Both conditions are needed for an exit. With `minimizeOnExit` off but `allowExit` false, the
    // window is still only hidden.
    if (!settings.minimizeOnExit && allowExit) {
        co_await handleExit();
        co_return;
    }
    const std::shared_ptr<const SystemObjects> objects = _objects();
    // A failed save is logged and does not keep the window from being hidden.
    co_await _savePreferencesSafely();
    system().back();
    if (objects->window)
        co_await objects->window->hide();
}

QCoro::Task<> SystemAction::exitApplication()
{
    const std::shared_ptr<const SystemObjects> objects = _objects();
    system().exit();
    // Without a window this step does not end the process itself; the task completes and whoever
    // awaits the exit gets its outcome.
    if (objects->window && objects->exitProcess)
        objects->exitProcess(0);
    // Nothing is awaited above; this makes the function a coroutine, so that it has the task type
    // the exit steps need.
    co_return;
}

QCoro::Task<> SystemAction::closeWindow()
{
    const std::shared_ptr<const SystemObjects> objects = _objects();
    if (objects->window)
        co_await objects->window->close();
}

QCoro::Task<> SystemAction::closeCore()
{
    CoreController *core = _container.read(coreHandlerProvider);
    // The core's answer is dropped because the exit goes on either way; without a core the step
    // only logs.
    if (core)
        static_cast<void>(co_await core->close());
    commonPrint().log(QStringLiteral("exit"), LogLevel::info);
}

QCoro::Task<> SystemAction::cleanupExitResources(bool save)
{
    using namespace system_action_detail;
    const std::shared_ptr<const SystemObjects> objects = _objects();
    const OptimisticStore store = _container.read(optimisticStoreProvider);

    // All at once: a tray that is slow to go must not leave the system
    // proxy pointing at a port that is about to close when the watchdog
    // ends the process.
    const QString what = QStringLiteral("exit clean-up");
    std::vector<Completion<>> steps;
    // False after all data was cleared, when a save would write the old settings back.
    if (save)
        steps.push_back(settleall::start(_savePreferencesSafely(), what));
    if (objects->tray)
        steps.push_back(settleall::start(shutDownTray(objects->tray), what));
    if (objects->systemDns)
        steps.push_back(settleall::start(releaseSystemDns(objects->systemDns), what));
    if (objects->stopSystemProxy)
        steps.push_back(settleall::start(releaseSystemProxy(objects->stopSystemProxy), what));
    if (store.database)
        steps.push_back(settleall::start(closeDatabase(store.database), what));

    // Only the releases can fail: the save, the tray and the database log
    // their failures instead.
    std::exception_ptr failure;
    co_await settleall::waitAll(std::move(steps), failure);
    if (failure)
        std::rethrow_exception(failure);
}

// The form for closing and exiting, where a failed save must not stop what follows;
// `savePreferences` itself raises.
QCoro::Task<> SystemAction::_savePreferencesSafely()
{
    try {
        co_await savePreferences();
    } catch (...) {
        commonPrint().log(QStringLiteral("Preferences save failed: ") + compactError(std::current_exception()),
                          LogLevel::error);
    }
}

QCoro::Task<> SystemAction::savePreferences()
{
    const std::shared_ptr<const SystemObjects> objects = _objects();
    // Capturing comes before the configuration is read, so that a new geometry is in its cell by
    // then. No answer keeps the geometry already set, and a failure costs only the geometry, not
    // the save.
    if (objects->window) {
        try {
            const WindowProps current = _container.read(windowSettingProvider);
            const std::optional<WindowProps> captured = co_await objects->window->captureNormalGeometry(current);
            if (captured)
                _container.notifier(windowSettingProvider).setValue(*captured);
        } catch (...) {
            commonPrint().log(QStringLiteral("Window geometry capture failed: ")
                                  + compactError(std::current_exception()),
                              LogLevel::warning);
        }
    }
    // Read after the await above, so that settings changed during the capture are saved as well.
    const Config config = _container.read(configProvider);
    const std::shared_ptr<Preferences> store = _container.read(preferencesStoreProvider);
    const bool saved = co_await store->saveConfig(config);
    if (!saved)
        throw MessageException(QStringLiteral("The settings were not stored"));
}

QCoro::Task<> SystemAction::updateTray()
{
    const std::shared_ptr<const SystemObjects> objects = _objects();
    if (!objects->tray)
        co_return;
    const FixedList<Traffic> traffics = _container.read(trafficsProvider);
    // `last()` must not be called on an empty list, so before the first sample the tray gets a
    // default Traffic.
    const Traffic traffic = traffics.isEmpty() ? Traffic{} : traffics.list().last();
    const TrayState state = _container.read(trayStateProvider);
    // Shared, because the rows run their commands through the reader long after this function has
    // returned.
    const auto reader = std::make_shared<system_action_detail::ContainerTrayReader>(_container);
    co_await objects->tray->update(reader, traffic, state);
}

QCoro::Task<> SystemAction::updateVisible()
{
    const std::shared_ptr<const SystemObjects> objects = _objects();
    if (objects->window)
        co_await objects->window->toggle();
}

void SystemAction::updateSystemProxy()
{
    // Only the setting is flipped here, as in the two switches below; nothing in this function
    // touches the system, so any effect has to come from what follows the cell.
    _container.notifier(networkSettingProvider).update([](const NetworkProps &props) {
        return props.copyWith([](NetworkProps &p) { p.systemProxy = !p.systemProxy; });
    });
}

void SystemAction::updateTun()
{
    _container.notifier(patchClashConfigProvider).update([](const PatchClashConfig &patch) {
        return patch.copyWith([](PatchClashConfig &p) { p.tun.enable = !p.tun.enable; });
    });
}

void SystemAction::updateAutoLaunch()
{
    _container.notifier(appSettingProvider).update([](const AppSettingProps &props) {
        return props.copyWith([](AppSettingProps &p) { p.autoLaunch = !p.autoLaunch; });
    });
}

QCoro::Task<> SystemAction::copyProxyEnv()
{
    const std::shared_ptr<const SystemObjects> objects = _objects();
    // The port comes from the settings, whether or not the proxy is running.
    const qint64 port = _container.read(patchClashConfigProvider).mixedPort;
    if (objects->setClipboardText)
        objects->setClipboardText(proxyEnvCommand(int(port)));
    co_return;
}

QCoro::Task<> SystemAction::updateLocalIp()
{
    // Numbers the request so that only the newest may write. With two calls 100 ms apart, the
    // first holds 1 and the second 2; after its wait the first finds 2 and ends, and only the
    // second sets an address.
    const quint64 request = ++_localIpRequests;
    // The old address may belong to a network already left, so the cell is empty until the new one
    // is known.
    _container.notifier(localIpProvider).setValue(std::nullopt);
    co_await sleepFor(system_action_detail::localIpSettleDelay);
    if (request != _localIpRequests)
        co_return;
    const QString address = co_await localip::getLocalIpAddress();
    // A later request has read a newer network.
    if (request != _localIpRequests)
        co_return;
    _container.notifier(localIpProvider).setValue(address);
}

// Create it through a shared pointer, since `exit` and the steps call `shared_from_this`. The
// timer source is kept by reference and must outlive the coordinator.
SystemExitCoordinator::SystemExitCoordinator(std::chrono::milliseconds timeout, Step closeWindow, Step closeCore,
                                             Step exitApplication, TimerSource &timers)
    : _timeout(timeout)
    , _closeWindow(std::move(closeWindow))
    , _closeCore(std::move(closeCore))
    , _exitApplication(std::move(exitApplication))
    , _timers(timers)
{
}

QCoro::Task<> SystemExitCoordinator::exit(Step cleanup)
{
    // Keeps the coordinator alive across the wait, even if the action that owns it goes away
    // meanwhile.
    const std::shared_ptr<SystemExitCoordinator> self = shared_from_this();
    // The first caller claims the run and starts it on its own; every caller, the first included,
    // then waits on the one completion. The clean-up a later caller brings is dropped.
    if (claimOnce(_running))
        cells::spawn(settleFrom(_run(std::move(cleanup)), *_running), QStringLiteral("exit"));
    const Completion<> running = *_running;
    co_await running.wait();
}

QCoro::Task<> SystemExitCoordinator::_run(Step cleanup)
{
    using namespace system_action_detail;
    const std::shared_ptr<SystemExitCoordinator> self = shared_from_this();
    std::exception_ptr firstError;

    const std::weak_ptr<SystemExitCoordinator> weak = self;
    // The timer holds the coordinator weakly, so a pending watchdog does not keep it alive. When
    // it fires, it skips whatever step is still waiting and goes straight to the end of the
    // process.
    std::unique_ptr<TimerSource::Timer> watchdog = _timers.start(_timeout, [weak] {
        if (const std::shared_ptr<SystemExitCoordinator> coordinator = weak.lock())
            cells::spawn(ignoringFailure(coordinator->_exitApplicationOnce()), QStringLiteral("exit watchdog"));
    });

    // The order matters: the clean-up needs the window for its geometry, and it releases the
    // system proxy before the core closes the port the proxy points at.
    co_await _runStep(std::move(cleanup), firstError);
    co_await _runStep(_closeWindow, firstError);
    co_await _runStep(_closeCore, firstError);
    // The slow steps are over, so the limit ends here. If the watchdog has fired already, the next
    // step joins the exit it started instead of ending the process twice.
    watchdog.reset();

    Step exitOnce = [self] { return self->_exitApplicationOnce(); };
    co_await _runStep(std::move(exitOnce), firstError);
    // Only reached when the process did not end: without a window.
    if (firstError)
        std::rethrow_exception(firstError);
}

// `firstError` lives in the frame of `_run`, which awaits this task, so the reference stays valid
// throughout.
QCoro::Task<> SystemExitCoordinator::_runStep(Step step, std::exception_ptr &firstError)
{
    try {
        co_await system_action_detail::invoke(std::move(step));
    } catch (...) {
        // A failure never stops the sequence. If the clean-up fails with A and closing the core
        // with B, the window is still closed, the process exit is still tried, and A is what
        // `_run` raises at the end.
        if (!firstError)
            firstError = std::current_exception();
    }
}

QCoro::Task<> SystemExitCoordinator::_exitApplicationOnce()
{
    const std::shared_ptr<SystemExitCoordinator> self = shared_from_this();
    // The watchdog and the regular last step both come here, possibly at nearly the same time; the
    // claim lets one of them run the step, and the other only waits for it.
    if (claimOnce(_exiting))
        cells::spawn(settleFrom(system_action_detail::invoke(_exitApplication), *_exiting), QStringLiteral("exit"));
    const Completion<> exiting = *_exiting;
    co_await exiting.wait();
}
