#pragma once

// The steps of the entry point, each awaited before the next: load the
// native support library, read the system's major version, run the
// bootstrap, install the HTTP override and the request service's reader,
// show the root. When one fails, the start-up error screen takes the
// root's place and offers to clear the data or to exit.

#include "app/bootstrap/startup_seams.h"

#include <QCoro/QCoroTask>

#include <QObject>

#include <functional>
#include <memory>

class Bootstrap;
class TerminateSignals;

namespace cells {
class ProviderContainer;
}

struct StartupSteps
{
    // `TenlowLib.init`.
    std::function<QCoro::Task<>()> loadNativeLibrary;
    // `System.init`: the operating system's major version.
    std::function<int()> systemVersion;
    // The platform's exit hook, run before a failed start ends the process.
    std::function<QCoro::Task<>()> systemExit;
    // The process-wide HTTP override and the request service's reader over
    // the container's settings and state.
    std::function<void(cells::ProviderContainer &container)> installHttp;
    // Shows the root of the user interface; `afterFirstFrame` is to run
    // once its first frame is out.
    std::function<void(cells::ProviderContainer &container, std::function<void()> afterFirstFrame)> showRoot;
    std::shared_ptr<InitErrorPresenter> errorScreen;
    std::function<QCoro::Task<>()> clearAppData;
    std::function<void(int code)> exitProcess;
    // The process's SIGTERM events. Until start-up ends they wait; once it
    // has failed each one, and one that waited, is the system's request to
    // terminate and runs the error screen's exit. None: not followed here.
    TerminateSignals *terminateSignals = nullptr;
};

class AppStartup
{
public:
    AppStartup(Bootstrap &bootstrap, StartupSteps steps);

    // Never raises: a failed step shows the error screen.
    [[nodiscard]] QCoro::Task<> run();

    // The error screen's exit: the platform's exit hook, then the process
    // ends at once with code 0, nothing saved.
    [[nodiscard]] QCoro::Task<> exitAfterInitFailure();

    [[nodiscard]] bool failed() const { return _failed; }

private:
    void showFailure(const std::exception_ptr &error);
    void exitOnTerminateSignals(TerminateSignals &sigterm);

    Bootstrap &_bootstrap;
    StartupSteps _steps;
    bool _failed = false;
    // The context of the SIGTERM connection of a failed start.
    std::unique_ptr<QObject> _signalContext;
};

// Points the report of every failure nobody could take (event dispatch,
// timers, started coroutines, cell listeners) at the log: one line at
// warning, "exception: <error> stack: <stack>". Nothing is shown.
void installFailureLog();

// The text of such a line without the "[APP] " of the log.
[[nodiscard]] QString failureLogText(const std::exception_ptr &error);
