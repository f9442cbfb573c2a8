/*
 * Runs the start-up steps in order and, when one throws, turns to a failure path that shows an
 * error screen and waits for an exit. `run` loads the native library, initialises the bootstrap,
 * installs HTTP on its container and shows the root, which gets a callback that starts the attach
 * step. On failure `showFailure` takes over, and the screen, the window and SIGTERM all lead to
 * `exitAfterInitFailure`. The spawned tasks and callbacks keep raw pointers, so the `AppStartup`
 * and its `Bootstrap` must outlive them.
 */
#include "app/bootstrap/app_startup.h"

#include "app/bootstrap/bootstrap.h"
#include "app/bootstrap/startup_trace.h"
#include "app/common/system/terminate_signals.h"
#include "app/foundation/text/common_print.h"
#include "app/foundation/base/stack_trace.h"

#include "platform/cells/cells.h"

#include <QTimer>

namespace app_startup_detail {

// A free coroutine that takes the pointer as a parameter, so it is copied into the coroutine
// frame; a capturing lambda coroutine would lose its captures if the lambda were destroyed while
// it was suspended.
QCoro::Task<> exitLater(AppStartup *startup)
{
    co_await startup->exitAfterInitFailure();
}

} // namespace app_startup_detail

AppStartup::AppStartup(Bootstrap &bootstrap, StartupSteps steps)
    : _bootstrap(bootstrap)
    , _steps(std::move(steps))
{
}

QCoro::Task<> AppStartup::run()
{
    // Carries the error out of the handler, so that the failure screen is built after the catch
    // block has ended.
    std::exception_ptr failure;
    try {
        recordStartupStep(QStringLiteral("TenlowLib.init"));
        co_await _steps.loadNativeLibrary();
        recordStartupStep(QStringLiteral("System.init"));
        const int version = _steps.systemVersion();
        recordStartupStep(QStringLiteral("Bootstrap.init"));
        cells::ProviderContainer *container = co_await _bootstrap.init(version);
        // Another copy runs: this one has been ended.
        if (!container)
            co_return;
        recordStartupStep(QStringLiteral("installHttp"));
        _steps.installHttp(*container);
        Bootstrap *bootstrap = &_bootstrap;
        recordStartupStep(QStringLiteral("Application"));
        // The callback captures the bootstrap alone, not this object, and spawns the attach step
        // instead of awaiting it, so `run` can finish before attaching does.
        _steps.showRoot(*container, [bootstrap] { cells::spawn(bootstrap->attach(), QStringLiteral("attach")); });
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        showFailure(failure);
}

void AppStartup::showFailure(const std::exception_ptr &error)
{
    _failed = true;
    recordStartupStep(QStringLiteral("InitErrorApp"));
    // First, so that nothing the screen does can leave the process deaf to
    // SIGTERM: no root comes whose window layer would take it.
    if (_steps.terminateSignals)
        exitOnTerminateSignals(*_steps.terminateSignals);
    InitFailure shown;
    shown.error = compactError(error);
    shown.stack = stackTraceOf(error);
    shown.clearData = _steps.clearAppData;
    // Hands the screen the task itself, so the screen decides when to start it and can await it.
    shown.exit = [this] { return exitAfterInitFailure(); };
    _steps.errorScreen->show(std::move(shown));
    if (const std::shared_ptr<StartupWindow> window = _bootstrap.services().window) {
        cells::spawn(window->showInitFailure([this] {
            cells::spawn(app_startup_detail::exitLater(this), QStringLiteral("exit after init failure"));
        }),
                     QStringLiteral("showInitFailure"));
    }
}

void AppStartup::exitOnTerminateSignals(TerminateSignals &sigterm)
{
    // A second call changes nothing, so one signal cannot start the exit twice through doubled
    // connections.
    if (_signalContext)
        return;
    // Context of both the connection and the zero timer below: destroying it drops them, so
    // `onSigterm` is not run by either with a dangling `this`.
    _signalContext = std::make_unique<QObject>();
    const auto onSigterm = [this] {
        commonPrint().log(QStringLiteral("SIGTERM received, exiting"));
        cells::spawn(app_startup_detail::exitLater(this), QStringLiteral("exit after init failure"));
    };
    // Connected before the pending check, so a signal is caught either by the connection or by
    // that check.
    QObject::connect(&sigterm, &TerminateSignals::terminateRequested, _signalContext.get(), onSigterm);
    // A SIGTERM while the failed steps ran waited for a listener.
    if (sigterm.takePending())
        QTimer::singleShot(0, _signalContext.get(), onSigterm);
}

QCoro::Task<> AppStartup::exitAfterInitFailure()
{
    // Awaited to its end before the process exit. Without a bootstrap window the task stops after
    // it, and `exitProcess` is not called.
    co_await _steps.systemExit();
    if (!_bootstrap.services().window)
        co_return;
    _steps.exitProcess(0);
}

QString failureLogText(const std::exception_ptr &error)
{
    return QStringLiteral("exception: ") + compactError(error) + QStringLiteral(" stack: ") + stackTraceOf(error);
}

void installFailureLog()
{
    // From here on, errors handed to the cells reporter are logged as warnings in the format of
    // `failureLogText`.
    cells::setErrorReporter([](const QString &, const std::exception_ptr &error) {
        commonPrint().log(failureLogText(error), LogLevel::warning);
    });
}
