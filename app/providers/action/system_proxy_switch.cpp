#include "app/providers/action/system_proxy_switch.h"

#include "packages/proxy/proxy.h"
#include "packages/proxy/proxy_command_runner.h"

SystemProxyStop appSystemProxyStop()
{
    return [] { return proxy().stopProxy(); };
}

SystemProxyStop systemProxyStopOver(QString toolPath, std::shared_ptr<ProxyCommandRunner> runner)
{
    auto setter = std::make_shared<Proxy>(std::move(toolPath), std::move(runner));
    return [setter] { return setter->stopProxy(); };
}
