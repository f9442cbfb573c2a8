#pragma once

// One running copy of the application per data folder: an exclusive,
// non-blocking advisory lock (flock) over "Brannock.lock" in the data
// folder, taken through a handle that stays open for the rest of the run.
// It is never released by hand: the system releases it when the process
// ends, however it ends. Child processes do not inherit the handle, so a
// core left running cannot keep the folder locked.
//
//   if (!co_await singleInstanceLock().acquire()) {
//       if (singleInstanceLock().failure()->kind == LockFailure::heldByAnotherProcess)
//           ... quiet exit
//       else
//           ... start-up error screen with failure()->text
//   }

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

struct LockFailure
{
    enum Kind { heldByAnotherProcess, other };

    Kind kind = other;
    // The error's text, as logged.
    QString text;

    bool operator==(const LockFailure &) const = default;
};

class SingleInstanceLock
{
public:
    using PathResolver = std::function<QCoro::Task<QString>()>;

    // Gives the lock file's path; by default `AppPath::lockFilePath`.
    static PathResolver resolvePath;

    SingleInstanceLock() = default;
    // Closing the handle releases the lock (the process-wide lock lives
    // until exit).
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    // True when this process now holds the lock; true again once held.
    // Never raises: a failure logs "single instance lock acquire failed "
    // and the error's text at warning, gives false, and `failure` tells why.
    [[nodiscard]] QCoro::Task<bool> acquire();

    // Why the last `acquire` gave false; nothing after a success.
    [[nodiscard]] const std::optional<LockFailure> &failure() const { return _failure; }

private:
    int _fd = -1;
    std::optional<LockFailure> _failure;
};

// The process-wide lock.
SingleInstanceLock &singleInstanceLock();
