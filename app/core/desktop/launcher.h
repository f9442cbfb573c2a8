#pragma once

// Starting the core executable as a child process for one session, and
// stopping it again.
//
// The direct launcher starts `AppPath::corePath()` with exactly one
// argument, the socket path: no shell, no search of PATH, the app's
// environment and working folder. Standard output is read and dropped;
// standard error is decoded as UTF-8 across reads (a character split
// between two reads comes out whole) and each piece of text is logged at
// warning. Bytes that are not UTF-8 are not logged; they are reported to
// the application's guard.
//
// The helper service of other platforms is switched off here: the resolver
// always gives the direct launcher.

#include "app/foundation/base/message_exception.h"
#include "app/common/tasks/timer_source.h"
#include "app/foundation/records/enum_table.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

enum class CoreProcessOwner { direct };

constexpr auto enumTable(CoreProcessOwner)
{
    return EnumTable<CoreProcessOwner, 1>{"CoreProcessOwner", {{{CoreProcessOwner::direct, "direct"}}}};
}

// `killed`: the signal was delivered; `exited`: the exit was seen in time.
struct CoreProcessStopResult
{
    bool killed = false;
    bool exited = false;

    friend bool operator==(const CoreProcessStopResult &, const CoreProcessStopResult &) = default;
};

// A running core process of one session.
class CoreProcessLease
{
public:
    virtual ~CoreProcessLease() = default;

    [[nodiscard]] virtual QString sessionId() const = 0;
    [[nodiscard]] virtual qint64 pid() const = 0;
    [[nodiscard]] virtual CoreProcessOwner owner() const = 0;
    // Sends SIGTERM and waits up to `timeout` for the exit. A stop in
    // progress, or one that saw the exit, is shared by later calls; one that
    // did not see the exit is forgotten, so the next call signals again.
    [[nodiscard]] virtual QCoro::Task<CoreProcessStopResult> stop(std::chrono::milliseconds timeout) = 0;
    // Sends SIGKILL and waits up to `timeout` for the exit, so the process
    // is reaped; true when it was. For a process that did not end on SIGTERM
    // when the app closes.
    [[nodiscard]] virtual QCoro::Task<bool> kill(std::chrono::milliseconds timeout) = 0;
};

class CoreProcessLauncher
{
public:
    virtual ~CoreProcessLauncher() = default;

    // Starts the core for `sessionId`, told to connect to `socketPath`.
    [[nodiscard]] virtual QCoro::Task<std::shared_ptr<CoreProcessLease>> start(QString socketPath,
                                                                              QString sessionId) = 0;
};

// The core could not be started. `osError` is the system's error number
// (2 for a missing executable, 13 for one that may not be run), 0 when the
// system gave none.
class CoreProcessStartFailure : public MessageException
{
public:
    CoreProcessStartFailure(const QString &message, int osError);

    [[nodiscard]] int osError() const { return _osError; }

private:
    int _osError;
};

class DirectCoreLauncher : public CoreProcessLauncher
{
public:
    explicit DirectCoreLauncher(QString corePath = defaultCorePath(), TimerSource &timers = appTimerSource());

    [[nodiscard]] const QString &corePath() const { return _corePath; }
    // Fails with CoreProcessStartFailure when the executable is missing, may
    // not be run or does not start.
    [[nodiscard]] QCoro::Task<std::shared_ptr<CoreProcessLease>> start(QString socketPath,
                                                                      QString sessionId) override;

    // AppPath::corePath(): "BrannockCore" beside the running executable.
    [[nodiscard]] static QString defaultCorePath();

private:
    QString _corePath;
    TimerSource &_timers;
};

// 32 lowercase hex digits from 16 bytes of the system's secure random source.
[[nodiscard]] QString createCoreSessionId();

// Chooses the launcher of the next start: always the direct one here.
class HelperLauncherResolver
{
public:
    explicit HelperLauncherResolver(std::shared_ptr<CoreProcessLauncher> direct);

    [[nodiscard]] std::shared_ptr<CoreProcessLauncher> resolve() const;
    // The helper service is not used on this platform.
    [[nodiscard]] bool helperServiceEnabled() const { return false; }

private:
    std::shared_ptr<CoreProcessLauncher> _direct;
};

// The system error number of a failed start: that of a
// CoreProcessStartFailure when not 0, of the cause of a DesktopCoreFailure,
// none otherwise.
[[nodiscard]] std::optional<int> launchOsError(const std::exception_ptr &error);
// True for the numbers of a launch refused by a security policy (225, 577,
// 1260).
[[nodiscard]] bool isPolicyBlockedLaunch(const std::exception_ptr &error);
