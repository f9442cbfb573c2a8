#include "packages/proxy/proxy_command_runner.h"

#include "app/common/foundation/common_print.h"

#include <QDir>
#include <QProcess>
#include <QPromise>

#include <QCoro/QCoroFuture>

namespace {

void finishOnce(QPromise<void> &promise)
{
    if (!promise.future().isFinished())
        promise.finish();
}

} // namespace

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
    // The run ends with either a failed start or the exit, whichever Qt
    // reports; both are heard from before the start is asked for. No time
    // limit: a command ends when the tool exits.
    bool failedToStart = false;
    QPromise<void> ended;
    ended.start();
    QObject::connect(&child, &QProcess::errorOccurred, &child, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            finishOnce(ended);
        }
    });
    QObject::connect(&child, &QProcess::finished, &child, [&ended] { finishOnce(ended); });
    child.start(executable, arguments, QIODevice::ReadOnly);
    co_await ended.future();
    if (failedToStart)
        co_return result;
    result.started = true;
    if (child.exitStatus() == QProcess::NormalExit)
        result.exitCode = child.exitCode();
    result.output = QString::fromLocal8Bit(child.readAllStandardOutput());
    result.errorOutput = QString::fromLocal8Bit(child.readAllStandardError());
    co_return result;
}
