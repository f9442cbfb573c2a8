/*
 * Turns a start or stop request into one flat list of tool commands covering the enabled network
 * services. Each request first asks the tool for its services, then builds the commands per
 * service and hands them to the runner in a single run. A listing that fails looks the same as one
 * without services: the list stays empty and the runner answers false.
 */
#include "packages/proxy/macos_proxy.h"

#include "packages/proxy/proxy_command_runner.h"

#include "app/foundation/text/common_print.h"

MacosProxy::MacosProxy(std::shared_ptr<ProxyCommandRunner> runner, MacosProxyCommands commands)
    : _runner(std::move(runner))
    , _commands(std::move(commands))
{
}

QCoro::Task<QStringList> MacosProxy::enabledServices(std::shared_ptr<ProxyCommandRunner> runner,
                                                     MacosProxyCommands commands)
{
    const ProxyCommand list = commands.listNetworkServices();
    const ProxyProcessResult result = co_await runner->process(list.executable, list.arguments);
    if (!result.succeeded())
        co_return {};
    co_return MacosProxyCommands::parseNetworkServices(result.output);
}

QCoro::Task<bool> MacosProxy::start(int port, QStringList bypassDomains)
{
    // Copies kept in the coroutine frame: setCommands may replace the member while this task is
    // suspended, and the listing and the changes must use the same tool.
    const auto runner = _runner;
    const MacosProxyCommands commands = _commands;
    const QStringList domains = MacosProxyCommands::safeBypassDomains(bypassDomains);
    // The filter only removes entries, so the size difference is the number dropped: 3 given and 2
    // kept logs 1.
    if (domains.size() != bypassDomains.size())
        commonPrint().log(QStringLiteral("system proxy: dropped %1 bypass domain(s) that begin with \"-\" or "
                                         "hold control characters")
                              .arg(bypassDomains.size() - domains.size()),
                          LogLevel::warning);
    const QStringList services = co_await enabledServices(runner, commands);
    QList<ProxyCommand> run;
    // Two enabled services give 14 commands, the first service's seven before the second's.
    for (const QString &service : services)
        run.append(commands.buildStart(service, port, domains));
    co_return co_await runner->run(std::move(run));
}

QCoro::Task<bool> MacosProxy::stop()
{
    const auto runner = _runner;
    const MacosProxyCommands commands = _commands;
    const QStringList services = co_await enabledServices(runner, commands);
    QList<ProxyCommand> run;
    for (const QString &service : services)
        run.append(commands.buildStop(service));
    co_return co_await runner->run(std::move(run));
}
