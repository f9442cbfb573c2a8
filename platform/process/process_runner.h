#pragma once

// Child processes for the system tasks: one tool, by absolute path, with an
// argument list handed to the process directly (no shell, no path search).

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <stdexcept>

namespace process {

// What a tool that ran to its exit gave back; both outputs are decoded with
// the system's encoding.
struct ProcessOutcome
{
    int exitCode = 0;
    QString output;
    QString errorOutput;

    friend bool operator==(const ProcessOutcome &, const ProcessOutcome &) = default;
};

// The tool did not run to an exit of its own: it crashed or was killed.
class ProcessError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The tool could not be started at all (missing, not executable, a path
// that is not absolute).
class ProcessStartError : public ProcessError
{
public:
    using ProcessError::ProcessError;
};

class ProcessRunner
{
public:
    virtual ~ProcessRunner() = default;

    // Runs `executable` with `arguments`, the application's environment, no
    // working folder of its own and standard input closed, and waits for it
    // to exit, without a time limit. Raises ProcessStartError or
    // ProcessError as above.
    [[nodiscard]] virtual QCoro::Task<ProcessOutcome> run(QString executable, QStringList arguments);
};

} // namespace process
