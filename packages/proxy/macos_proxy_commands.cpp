/*
 * Builds argument lists for the tool and parses its service listing, without running anything
 * itself. Start commands stop the run at the first failure, while stop commands are marked to
 * continue. Both take their bypass command from the same builder, which a stop calls with no
 * domains.
 */
#include "packages/proxy/macos_proxy_commands.h"

#include <algorithm>

namespace {

const QString loopback = QStringLiteral("127.0.0.1");

bool safeBypassDomain(const QString &domain)
{
    // The first character decides here, so "-x" is refused while "my-host" passes.
    if (domain.startsWith(u'-'))
        return false;
    // Tabs, line breaks and other control characters fail the test. A plain space is a separator,
    // not a control character, and an empty entry passes too.
    return std::none_of(domain.begin(), domain.end(),
                        [](QChar ch) { return ch.category() == QChar::Other_Control; });
}

} // namespace

MacosProxyCommands::MacosProxyCommands(QString tool)
    : _tool(std::move(tool))
{
}

ProxyCommand MacosProxyCommands::command(QStringList arguments, bool continueOnFailure) const
{
    return ProxyCommand{_tool, std::move(arguments), continueOnFailure};
}

ProxyCommand MacosProxyCommands::listNetworkServices() const
{
    return command({QStringLiteral("-listallnetworkservices")});
}

QStringList MacosProxyCommands::parseNetworkServices(const QString &output)
{
    QStringList services;
    for (const QString &raw : output.split(u'\n')) {
        const QString line = raw.trimmed();
        // For the lines "An asterisk (*) denotes...", "Wi-Fi" and "*Thunderbolt Bridge" the result
        // is just "Wi-Fi". Trimming comes first, so an indented "*" is still recognised.
        if (line.isEmpty() || line.startsWith(QStringLiteral("An asterisk ")) || line.startsWith(u'*'))
            continue;
        services.append(line);
    }
    return services;
}

QList<ProxyCommand> MacosProxyCommands::buildStart(const QString &service, int port,
                                                   const QStringList &bypassDomains) const
{
    const QString portText = QString::number(port);
    // The order matters: addresses and bypass list are set before the "on" commands. Since none of
    // these continues on failure, an error in the first four keeps the run from reaching the "on"
    // commands.
    return {
        command({QStringLiteral("-setwebproxy"), service, loopback, portText}),
        command({QStringLiteral("-setsecurewebproxy"), service, loopback, portText}),
        command({QStringLiteral("-setsocksfirewallproxy"), service, loopback, portText}),
        buildProxyBypass(service, bypassDomains),
        command({QStringLiteral("-setwebproxystate"), service, QStringLiteral("on")}),
        command({QStringLiteral("-setsecurewebproxystate"), service, QStringLiteral("on")}),
        command({QStringLiteral("-setsocksfirewallproxystate"), service, QStringLiteral("on")}),
    };
}

QList<ProxyCommand> MacosProxyCommands::buildStop(const QString &service) const
{
    const QString off = QStringLiteral("off");
    // The shared builder leaves continueOnFailure false, as a start needs it, so the flag is set
    // on this copy.
    ProxyCommand clearBypass = buildProxyBypass(service, {});
    clearBypass.continueOnFailure = true;
    return {
        command({QStringLiteral("-setautoproxystate"), service, off}, true),
        command({QStringLiteral("-setwebproxystate"), service, off}, true),
        command({QStringLiteral("-setsecurewebproxystate"), service, off}, true),
        command({QStringLiteral("-setsocksfirewallproxystate"), service, off}, true),
        clearBypass,
    };
}

ProxyCommand MacosProxyCommands::buildProxyBypass(const QString &service, const QStringList &domains) const
{
    QStringList arguments{QStringLiteral("-setproxybypassdomains"), service};
    // The option needs a value after the service name, so an empty list is spelled out as a word.
    // With "localhost" and "*.local" the command has four arguments: option, service and the two
    // domains.
    if (domains.isEmpty())
        arguments.append(QStringLiteral("Empty"));
    else
        arguments.append(domains);
    return command(std::move(arguments));
}

QStringList MacosProxyCommands::safeBypassDomains(const QStringList &domains)
{
    QStringList kept;
    std::copy_if(domains.begin(), domains.end(), std::back_inserter(kept), safeBypassDomain);
    return kept;
}
