#pragma once

#include "packages/proxy/macos_proxy_commands.h"

#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>

class ProxyCommandRunner;

// Points the proxies of every enabled network service at the local port and
// clears them again, through the `networksetup` tool.
class MacosProxy
{
public:
    MacosProxy(std::shared_ptr<ProxyCommandRunner> runner, MacosProxyCommands commands);

    // Reads the enabled services, then runs the start commands of each, in
    // the order of the services, as one run. Bypass entries that the tool
    // would misread are dropped first, with one warning. False when there is
    // no enabled service or a command failed.
    [[nodiscard]] QCoro::Task<bool> start(int port, QStringList bypassDomains);

    // Reads the enabled services, then runs the stop commands of each as one
    // run that goes on past failures. False when there is no enabled service
    // or any command failed.
    [[nodiscard]] QCoro::Task<bool> stop();

    // Takes effect from the next start or stop; a run under way keeps the
    // commands it began with.
    void setCommands(MacosProxyCommands commands) { _commands = std::move(commands); }
    [[nodiscard]] const MacosProxyCommands &commands() const { return _commands; }

private:
    // Empty when the tool cannot be started or does not exit with 0.
    [[nodiscard]] static QCoro::Task<QStringList> enabledServices(std::shared_ptr<ProxyCommandRunner> runner,
                                                                  MacosProxyCommands commands);

    std::shared_ptr<ProxyCommandRunner> _runner;
    MacosProxyCommands _commands;
};
