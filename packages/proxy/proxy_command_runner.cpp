#include "packages/proxy/proxy_command_runner.h"

#include "app/common/foundation/common_print.h"

#include <QDir>
#include <QProcess>

#include <QCoro/QCoroProcess>

#include <chrono>

QCoro::Task<bool> ProxyCommandRunner::run(QList<ProxyCommand> commands)
{
    bool failed = false;
    for (const ProxyCommand &command : commands) {
        const ProxyProcessResult result = co_await process(command.executable, command.arguments);
        if (result.succeeded())
            continue;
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
    QProcess child;
    child.setStandardInputFile(QProcess::nullDevice());
    // No time limit: a command ends when the tool exits.
    constexpr std::chrono::milliseconds noLimit{-1};
    if (!co_await qCoro(child).start(executable, arguments, QIODevice::ReadOnly, noLimit))
        co_return result;
    result.started = true;
    // The child may already have been reaped while the start was delivered;
    // the wait then answers at once and the exit status is already known.
    co_await qCoro(child).waitForFinished(noLimit);
    if (child.state() == QProcess::NotRunning && child.exitStatus() == QProcess::NormalExit)
        result.exitCode = child.exitCode();
    result.output = QString::fromLocal8Bit(child.readAllStandardOutput());
    result.errorOutput = QString::fromLocal8Bit(child.readAllStandardError());
    co_return result;
}
