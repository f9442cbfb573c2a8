#pragma once

// The command runner of the system tasks and the DNS commands of the system
// DNS coordinator. Tools are named as on macOS ("networksetup", "route",
// "stat", ...) and mapped to absolute paths of their Linux counterparts:
// nothing is looked up on the search path and nothing runs through a shell.

#include "app/foundation/base/log_level.h"
#include "platform/process/process_runner.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class MacOS
{
public:
    // The absolute path of a tool, or none for a tool the system does not
    // run.
    using ToolLocator = std::function<std::optional<QString>(const QString &tool)>;

    // "networksetup" and "route" are our own larkmoor-networksetup and
    // larkmoor-route beside the executable; "stat", "id", "getcap" and
    // "pkexec" the system's.
    [[nodiscard]] static std::optional<QString> linuxToolPath(const QString &tool);

    explicit MacOS(std::shared_ptr<process::ProcessRunner> runner = std::make_shared<process::ProcessRunner>(),
                   ToolLocator locate = &MacOS::linuxToolPath);

    // Runs the tool and gives what it did, whatever its exit code. Raises
    // ProcessStartError for a tool that cannot be started (or that has no
    // path) and ProcessError for one that crashed.
    [[nodiscard]] QCoro::Task<process::ProcessOutcome> runTool(QString tool, QStringList arguments);

    // The result of a run that exited with 0. Any other exit and any failure
    // to start or run the tool is logged at `logLevel`, with the tool's name
    // and first argument as its label, and gives none. Never raises.
    [[nodiscard]] QCoro::Task<std::optional<process::ProcessOutcome>>
    _run(QString tool, QStringList arguments, LogLevel logLevel = LogLevel::warning);

    // `route -n get default`, then `networksetup -listnetworkserviceorder`:
    // the name of the service of the default route's interface.
    [[nodiscard]] QCoro::Task<std::optional<QString>> resolveDefaultService();
    // `networksetup -getdnsservers <service>`; none when the command failed.
    [[nodiscard]] QCoro::Task<std::optional<QStringList>> readDnsServers(QString service);
    // `networksetup -setdnsservers <service>` with the servers, or "Empty"
    // for none; true when it exited with 0. Failures log at error.
    [[nodiscard]] QCoro::Task<bool> writeDnsServers(QString service, QStringList servers);

    // The interface of the first line holding "interface:", when that line,
    // trimmed, is exactly two pieces split at single blanks.
    [[nodiscard]] static std::optional<QString> parseDefaultInterface(const QString &output);
    // The service of the first block (blocks end at an empty line) that
    // names "Device: <interface>": the name after "(<n>)" on its numbered
    // line.
    [[nodiscard]] static std::optional<QString> parseServiceName(const QString &output, const QString &interface);
    // One server per line; none for the "There aren't any DNS Servers set
    // on" answer.
    [[nodiscard]] static QStringList parseDnsServers(const QString &output);

private:
    std::shared_ptr<process::ProcessRunner> _runner;
    ToolLocator _locate;
};

// The process-wide runner over the system's processes.
MacOS &macOS();
