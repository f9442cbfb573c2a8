/*
 * Runs the core executable as a child process and turns the child's Qt signals into completions
 * that coroutines can await. A start checks the file, connects the handlers, waits for the started
 * signal and hands out a lease. Stopping sends a Unix signal and waits for the exit completion
 * that the finished handler settles. The lease and its running stops share the child record, so a
 * stop goes on when the lease is dropped. The functions at the end read the system's error number
 * back out of a failed start.
 */
#include "app/core/desktop/launcher.h"

#include "app/common/files/app_path.h"
#include "app/foundation/text/common_print.h"
#include "app/core/completion.h"
#include "app/core/desktop/lifecycle.h"
#include "app/foundation/records/format_exception.h"
#include "platform/cells/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <cstring>

#include <signal.h>
#include <unistd.h>

// Named rather than anonymous: the launcher's coroutine frames hold these.
namespace launcher_detail {

// The child and what is known of it; shared by the lease and its stops.
struct CoreChild
{
    explicit CoreChild(TimerSource &timerSource)
        : timers(timerSource)
    {
    }

    // Runs when the last holder lets go, so the weak pointers in the signal handlers have already
    // expired and `exited` is not completed from here. The wait blocks the thread for at most one
    // second.
    ~CoreChild()
    {
        // A lease dropped while its process runs: end it rather than leave
        // it behind.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(1000);
        }
    }

    void readStandardError()
    {
        // The decoding happens in the conversion to QString, which must therefore come before
        // hasError(). For bytes C3 and A9 in two reads, the first gives empty text and the second
        // gives one character.
        const QString text = decoder.decode(process.readAllStandardError());
        if (decoder.hasError()) {
            // Without the reset one bad read would leave the error set for the following ones.
            decoder.resetState();
            cells::reportError(QStringLiteral("core standard error"),
                               std::make_exception_ptr(FormatException(
                                   QStringLiteral("The core wrote bytes to standard error that are not UTF-8"))));
            return;
        }
        if (!text.isEmpty())
            commonPrint().log(text, LogLevel::warning);
    }

    // Sends `signal` while the process is still ours; true when delivered.
    bool signal(int number) const
    {
        // Once the child is reaped the system may give its number to another process, which must
        // not get the signal.
        if (exited.isSettled() || process.state() == QProcess::NotRunning)
            return false;
        return ::kill(pid_t(pid), number) == 0;
    }

    TimerSource &timers;
    QProcess process;
    // Kept here because QProcess gives 0 once the process has ended.
    qint64 pid = 0;
    // One decoder for the whole stream: a character split between two
    // reads is decoded once both halves are in.
    QStringDecoder decoder{QStringDecoder::Utf8};
    Completion<> exited;
    std::optional<Completion<CoreProcessStopResult>> stopping;
};

class DirectCoreLease final : public CoreProcessLease
{
public:
    DirectCoreLease(QString sessionId, std::shared_ptr<CoreChild> child)
        : _sessionId(std::move(sessionId))
        , _child(std::move(child))
    {
    }

    QString sessionId() const override { return _sessionId; }
    qint64 pid() const override { return _child->pid; }
    CoreProcessOwner owner() const override { return CoreProcessOwner::direct; }

    QCoro::Task<CoreProcessStopResult> stop(std::chrono::milliseconds timeout) override
    {
        // The local copy keeps the child alive across the wait. A caller that joins a running stop
        // shares its result and its time limit; its own `timeout` is not used.
        const std::shared_ptr<CoreChild> child = _child;
        if (!child->stopping) {
            child->stopping.emplace();
            [[maybe_unused]] auto run = runStop(child, timeout);
        }
        const Completion<CoreProcessStopResult> stopping = *child->stopping;
        co_return co_await stopping.wait();
    }

    QCoro::Task<bool> kill(std::chrono::milliseconds timeout) override
    {
        const std::shared_ptr<CoreChild> child = _child;
        child->signal(SIGKILL);
        if (!child->exited.isSettled())
            co_await firstSettled(timeout, child->timers, child->exited);
        // True also for a process that had already gone, though no signal was sent then: the
        // result is the exit, not the delivery.
        co_return child->exited.isSettled();
    }

private:
    static QCoro::Task<> runStop(std::shared_ptr<CoreChild> child, std::chrono::milliseconds timeout)
    {
        const bool killed = child->signal(SIGTERM);
        if (!child->exited.isSettled())
            co_await firstSettled(timeout, child->timers, child->exited);
        const CoreProcessStopResult result{.killed = killed, .exited = child->exited.isSettled()};
        // Copied before the reset empties the slot. Completing comes last, so after an unseen exit
        // a waiter that calls stop again starts a new attempt.
        const Completion<CoreProcessStopResult> stopping = *child->stopping;
        // Unconfirmed: the next stop signals and waits again.
        if (!result.exited)
            child->stopping.reset();
        stopping.complete(result);
    }

    QString _sessionId;
    std::shared_ptr<CoreChild> _child;
};

QString systemErrorText(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

} // namespace launcher_detail

using namespace launcher_detail;

CoreProcessStartFailure::CoreProcessStartFailure(const QString &message, int osError)
    : MessageException(message)
    , _osError(osError)
{
}

DirectCoreLauncher::DirectCoreLauncher(QString corePath, TimerSource &timers)
    : _corePath(QFileInfo(corePath).absoluteFilePath())
    , _timers(timers)
{
}

QString DirectCoreLauncher::defaultCorePath()
{
    return AppPath::corePath();
}

QCoro::Task<std::shared_ptr<CoreProcessLease>> DirectCoreLauncher::start(QString socketPath, QString sessionId)
{
    // The process API gives no error number: the executable is checked
    // first, so a missing or forbidden one says which.
    if (::access(QFile::encodeName(_corePath).constData(), X_OK) != 0) {
        // Read at once, since the calls that build the message may change errno.
        const int number = errno;
        throw CoreProcessStartFailure(
            QStringLiteral("Unable to start the core %1: %2").arg(_corePath, systemErrorText(number)), number);
    }
    auto child = std::make_shared<CoreChild>(_timers);
    QProcess &process = child->process;
    process.setProgram(_corePath);
    process.setArguments({socketPath});
    // The handlers live in the process, which the child owns: a strong pointer in them would keep
    // the child alive for good.
    const std::weak_ptr<CoreChild> weak = child;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                     [&process] { (void)process.readAllStandardOutput(); });
    QObject::connect(&process, &QProcess::readyReadStandardError, &process, [weak] {
        if (auto alive = weak.lock())
            alive->readStandardError();
    });
    QObject::connect(&process, &QProcess::finished, &process, [weak] {
        if (auto alive = weak.lock())
            alive->exited.complete();
    });
    // Connected before start(), which can report a failure before it returns.
    Completion<> started;
    QObject::connect(&process, &QProcess::started, &process, [started] { started.complete(); });
    QObject::connect(&process, &QProcess::errorOccurred, &process, [started, weak](QProcess::ProcessError error) {
        auto alive = weak.lock();
        if (error != QProcess::FailedToStart || !alive)
            return;
        started.fail(std::make_exception_ptr(CoreProcessStartFailure(
            QStringLiteral("Unable to start the core: ") + alive->process.errorString(), 0)));
        // QProcess sends no finished signal for a process that never started, so the exit is
        // settled here.
        alive->exited.complete();
    });
    process.start();
    co_await started.wait();
    child->pid = process.processId();
    co_return std::make_shared<DirectCoreLease>(std::move(sessionId), std::move(child));
}

QString createCoreSessionId()
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof words)).toHex());
}

HelperLauncherResolver::HelperLauncherResolver(std::shared_ptr<CoreProcessLauncher> direct)
    : _direct(std::move(direct))
{
}

std::shared_ptr<CoreProcessLauncher> HelperLauncherResolver::resolve() const
{
    return _direct;
}

std::optional<int> launchOsError(const std::exception_ptr &error)
{
    // A DesktopCoreFailure may carry no cause, and rethrowing a null pointer is undefined.
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const DesktopCoreFailure &failure) {
        // A start failure wrapped by the lifecycle is unwrapped here: number 13 inside
        // `start_failed` comes back as 13, while 0 gives none.
        return launchOsError(failure.cause());
    } catch (const CoreProcessStartFailure &failure) {
        return failure.osError() != 0 ? std::optional<int>(failure.osError()) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

bool isPolicyBlockedLaunch(const std::exception_ptr &error)
{
    const std::optional<int> number = launchOsError(error);
    return number && (*number == 225 || *number == 577 || *number == 1260);
}
