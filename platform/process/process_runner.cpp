/*
 * Runs one child process as a coroutine. Two Qt signals complete the same promise, the coroutine
 * waits on its future, and the result is then sorted into an exception or a ProcessOutcome.
 */
#include "platform/process/process_runner.h"

#include <QDir>
#include <QFuture>
#include <QProcess>
#include <QPromise>

#include <QCoro/QCoroFuture>

namespace process {
namespace process_runner_detail {

// Both signal handlers may get here, so the first call completes the promise and a later one does
// nothing.
void finishOnce(QPromise<void> &promise)
{
    if (!promise.future().isFinished())
        promise.finish();
}

} // namespace process_runner_detail

QCoro::Task<ProcessOutcome> ProcessRunner::run(QString executable, QStringList arguments)
{
    // QProcess would look up a bare name in PATH, so it is refused before anything starts.
    if (!QDir::isAbsolutePath(executable))
        throw ProcessStartError("the tool path is not absolute: " + executable.toStdString());
    QProcess child;
    child.setStandardInputFile(QProcess::nullDevice());
    // The run ends with a failed start or with the exit, whichever Qt
    // reports first; both are heard from before the start is asked for.
    bool failedToStart = false;
    QPromise<void> ended;
    ended.start();
    // Other errors do not end the wait: a crash, for one, is also followed by finished(), which
    // does.
    QObject::connect(&child, &QProcess::errorOccurred, &child, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            process_runner_detail::finishOnce(ended);
        }
    });
    QObject::connect(&child, &QProcess::finished, &child, [&ended] { process_runner_detail::finishOnce(ended); });
    child.start(executable, arguments, QIODevice::ReadOnly);
    co_await ended.future();
    if (failedToStart)
        throw ProcessStartError(QStringLiteral("cannot start %1: %2")
                                    .arg(executable, child.errorString())
                                    .toStdString());
    // A non-zero exit code is no error here; it goes back to the caller in the outcome.
    if (child.exitStatus() != QProcess::NormalExit)
        throw ProcessError(QStringLiteral("%1 crashed").arg(executable).toStdString());
    co_return ProcessOutcome{child.exitCode(), QString::fromLocal8Bit(child.readAllStandardOutput()),
                             QString::fromLocal8Bit(child.readAllStandardError())};
}

} // namespace process
