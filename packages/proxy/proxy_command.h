#pragma once

#include <QString>
#include <QStringList>

// One run of a tool: the executable by absolute path and its arguments,
// handed to the process directly (no shell).
struct ProxyCommand
{
    QString executable;
    QStringList arguments;
    // A run of several commands goes on past a failure of this one.
    bool continueOnFailure = false;

    friend bool operator==(const ProxyCommand &, const ProxyCommand &) = default;
};

// What one process gave back. `started` is false when it could not be
// started at all; `exitCode` is -1 then and after a crash.
struct ProxyProcessResult
{
    bool started = false;
    int exitCode = -1;
    QString output;
    QString errorOutput;

    [[nodiscard]] bool succeeded() const { return started && exitCode == 0; }
};
