#pragma once

#include "packages/proxy/macos_proxy.h"

#include "app/common/tasks/serial_queue.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>

class ProxyCommandRunner;

// The system-proxy setter: points the system's web and SOCKS proxies at the
// core's local mixed port and clears them again. Starts and stops run one at
// a time, in the order they were asked for, so a stop never interleaves with
// a start still under way.
class SystemProxy
{
public:
    // `toolPath` is the absolute path of the `networksetup` tool; empty means
    // `defaultNetworkSetupPath()`. Without a runner, commands run as child
    // processes.
    explicit SystemProxy(QString toolPath = {}, std::shared_ptr<ProxyCommandRunner> runner = {});
    SystemProxy(const SystemProxy &) = delete;
    SystemProxy &operator=(const SystemProxy &) = delete;

    [[nodiscard]] QString toolPath() const { return _macos.commands().tool(); }
    // Takes effect from the next start or stop.
    void setToolPath(QString path);

    // False at once, running nothing, unless 1 <= port <= 65535.
    [[nodiscard]] QCoro::Task<bool> startProxy(int port, QStringList bypassDomains);
    [[nodiscard]] QCoro::Task<bool> stopProxy();

private:
    MacosProxy _macos;
    SerialQueue _turns;
};

// The tool's name; by default it lies beside the application's executable.
inline constexpr char networkSetupToolName[] = "larkmoor-networksetup";

// The tool beside the application's executable; empty before the
// application object exists.
[[nodiscard]] QString defaultNetworkSetupPath();

// The process-wide setter, created on first use (on the event loop).
SystemProxy &proxy();
