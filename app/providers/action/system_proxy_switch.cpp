/*
 * Makes the two stop functions, one over the shared setter and one over a setter of its own.
 */
#include "app/providers/action/system_proxy_switch.h"

#include "packages/proxy/macos_proxy.h"
#include "packages/proxy/proxy.h"
#include "packages/proxy/proxy_command_runner.h"

SystemProxyStop appSystemProxyStop()
{
    return [] { return proxy().stopProxy(); };
}

SystemProxyStop systemProxyStopOver(QString toolPath, std::shared_ptr<ProxyCommandRunner> runner)
{
    auto commands = std::make_shared<MacosProxy>(std::move(runner), MacosProxyCommands(std::move(toolPath)));
    // The captured pointer keeps the setter alive for as long as any copy of the function.
    return [commands] { return commands->stop(); };
}
