#pragma once

#include "packages/proxy/proxy_command.h"

#include <QList>

#include <QCoro/QCoroTask>

// Runs commands as child processes, one after another on the event loop.
class ProxyCommandRunner
{
public:
    virtual ~ProxyCommandRunner() = default;

    // Runs `commands` in order and answers whether every one of them ran and
    // succeeded (exit code 0). A failure ends the run at once unless the
    // command lets the run continue; the run then still answers false. A run
    // without commands answers false.
    [[nodiscard]] QCoro::Task<bool> run(QList<ProxyCommand> commands);

    // Runs `executable` with `arguments` and the application's environment,
    // standard input closed, and waits for it to exit. Only an absolute path
    // is started: the tool is never looked up on the search path. Output is
    // decoded with the system's encoding.
    [[nodiscard]] virtual QCoro::Task<ProxyProcessResult> process(QString executable, QStringList arguments);
};
