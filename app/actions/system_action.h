#pragma once

// Everything that touches the operating system rather than the core: the
// ordered exit (once, with a deadline), closing the window (hide or exit),
// showing or hiding it, the status-bar item, the system proxy, TUN and
// launch-at-login switches, the proxy environment command on the clipboard
// and the local IP address. The window and status-bar item objects are the
// ones of `systemObjectsProvider`; without them their steps do nothing.

#include "app/common/tasks/timer_source.h"
#include "app/core/completion.h"
#include "app/actions/exit_control.h"
#include "platform/cells/provider.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppTray;
class SystemDnsCoordinator;
class SystemExitCoordinator;
class Window;

// What the system actions act on besides the cells: the platform objects
// (each may be absent, and its steps then do nothing) and the two ways out
// to the system that tests replace.
struct SystemObjects
{
    Window *window = nullptr;
    AppTray *tray = nullptr;
    SystemDnsCoordinator *systemDns = nullptr;
    // Switches the system proxy off; false when that failed.
    std::function<QCoro::Task<bool>()> stopSystemProxy;
    // Ends the process with `code`; the application's never returns.
    std::function<void(int code)> exitProcess;
    std::function<void(const QString &text)> setClipboardText;
};

// The application's: its window, status-bar item, system-DNS coordinator
// and system-proxy setter, `endProcessNow` and the application clipboard.
[[nodiscard]] std::shared_ptr<const SystemObjects> appSystemObjects();
extern const cells::Provider<std::shared_ptr<const SystemObjects>> systemObjectsProvider;

// Flushes the log and ends the process at once with `code`: no destructor
// runs, so nothing half torn down (the core's socket, the database thread)
// can hold the exit up.
[[noreturn]] void endProcessNow(int code);

class SystemAction : public ExitControl, public std::enable_shared_from_this<SystemAction>
{
public:
    explicit SystemAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    ~SystemAction() override = default;
    SystemAction(const SystemAction &) = delete;
    SystemAction &operator=(const SystemAction &) = delete;

    // The ordered exit: the clean-up (the settings and window geometry are
    // saved first when `save`), then the window, then the core, then the
    // process ends with code 0, at the latest 3 s after the first call.
    // Every later call joins the first run and its `save` is not used.
    [[nodiscard]] QCoro::Task<> handleExit(bool save = true) override;
    // The window's close request: hides the window (saving the settings)
    // when minimise-on-exit is on or `allowExit` is false, else exits.
    [[nodiscard]] virtual QCoro::Task<> handleClose(bool allowExit = true);

    // The steps of the exit.
    [[nodiscard]] virtual QCoro::Task<> exitApplication();
    [[nodiscard]] virtual QCoro::Task<> closeWindow();
    [[nodiscard]] virtual QCoro::Task<> closeCore();
    // Removes the status-bar item and releases the system DNS and system
    // proxy, saving the settings alongside when `save`; raises the first
    // failure of the release after all of it has finished.
    [[nodiscard]] virtual QCoro::Task<> cleanupExitResources(bool save);
    // Stores the window geometry (when it is a normal window) and the whole
    // settings document.
    [[nodiscard]] virtual QCoro::Task<> savePreferences();

    // Rebuilds the status-bar item from the current state.
    [[nodiscard]] virtual QCoro::Task<> updateTray();
    // Shows the window when hidden, hides it when shown.
    [[nodiscard]] virtual QCoro::Task<> updateVisible();
    // Each flips one setting; the layer that follows it applies the change.
    virtual void updateSystemProxy();
    virtual void updateTun();
    virtual void updateAutoLaunch();
    // "export all_proxy=http://127.0.0.1:<mixed port>" on the clipboard.
    [[nodiscard]] virtual QCoro::Task<> copyProxyEnv();
    // None at once (the dashboard shows it being read), then the address
    // after 300 ms; "" when no interface has one.
    [[nodiscard]] virtual QCoro::Task<> updateLocalIp();

private:
    [[nodiscard]] QCoro::Task<> _savePreferencesSafely();
    [[nodiscard]] std::shared_ptr<const SystemObjects> _objects() const;

    cells::ProviderContainer &_container;
    // Made by the first exit request, then reused.
    std::shared_ptr<SystemExitCoordinator> _exitCoordinator;
    // Counts the local-IP reads, so that only the latest one sets the cell.
    quint64 _localIpRequests = 0;
};

// Carries out the exit exactly once: the clean-up, then closing the window,
// then the core, one after another, each step's failure recorded and the
// next step run; then the process end. A watchdog started with the run ends
// the process `timeout` after it began, whatever step still runs, and the
// process is asked to end at most once. Made with std::make_shared: the run
// and the watchdog hold it.
class SystemExitCoordinator : public std::enable_shared_from_this<SystemExitCoordinator>
{
public:
    using Step = std::function<QCoro::Task<>()>;

    SystemExitCoordinator(std::chrono::milliseconds timeout, Step closeWindow, Step closeCore, Step exitApplication,
                          TimerSource &timers = appTimerSource());
    SystemExitCoordinator(const SystemExitCoordinator &) = delete;
    SystemExitCoordinator &operator=(const SystemExitCoordinator &) = delete;

    // The first call starts the run with `cleanup`; later calls join it. Ends
    // when the run has finished (normally never: the process ends first) and
    // raises the first failure of a step when the process did not end.
    [[nodiscard]] QCoro::Task<> exit(Step cleanup);

private:
    [[nodiscard]] QCoro::Task<> _run(Step cleanup);
    [[nodiscard]] QCoro::Task<> _exitApplicationOnce();
    // Runs `step` and keeps its failure in `firstError` when that is still
    // empty; never raises.
    [[nodiscard]] static QCoro::Task<> _runStep(Step step, std::exception_ptr &firstError);

    std::chrono::milliseconds _timeout;
    Step _closeWindow;
    Step _closeCore;
    Step _exitApplication;
    TimerSource &_timers;
    // Shared outcomes: every exit request waits on the one run, and the
    // watchdog and the normal path on the one process end.
    std::optional<Completion<>> _running;
    std::optional<Completion<>> _exiting;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<SystemAction>> systemActionProvider;
