/*
 * Runs tool commands strictly one after another and reduces their results to one yes or no. The
 * sequence logic calls the virtual process step, so a subclass can replace the launching and keep
 * the rules for stopping and continuing.
 */
#include "packages/proxy/proxy_command_runner.h"

#include "app/foundation/text/common_print.h"
#include "platform/process/process_runner.h"

#include <QDir>

QCoro::Task<bool> ProxyCommandRunner::run(QList<ProxyCommand> commands)
{
    bool failed = false;
    for (const ProxyCommand &command : commands) {
        const ProxyProcessResult result = co_await process(command.executable, command.arguments);
        if (result.succeeded())
            continue;
        // Remembered even when the run goes on: if the second of five stop commands fails, the
        // other three still run and the answer is false.
        failed = true;
        if (!command.continueOnFailure)
            co_return false;
    }
    co_return !commands.isEmpty() && !failed;
}

QCoro::Task<ProxyProcessResult> ProxyCommandRunner::process(QString executable, QStringList arguments)
{
    ProxyProcessResult result;
    if (!QDir::isAbsolutePath(executable)) {
        commonPrint().log(QStringLiteral("system proxy tool path is not absolute: \"%1\"").arg(executable),
                          LogLevel::warning);
        co_return result;
    }
    // No time limit: a command ends when the tool exits.
    try {
        // A failed start leaves the defaults, started false and exit code -1. A crash changes only
        // started, so succeeded() is false in both cases.
        process::ProcessRunner runner;
        const process::ProcessOutcome outcome = co_await runner.run(executable, arguments);
        result.started = true;
        result.exitCode = outcome.exitCode;
        result.output = outcome.output;
        result.errorOutput = outcome.errorOutput;
    } catch (const process::ProcessStartError &) {
    } catch (const process::ProcessError &) {
        // It started and crashed: no exit code of its own.
        result.started = true;
    }
    co_return result;
}
