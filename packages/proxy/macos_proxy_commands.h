#pragma once

#include "packages/proxy/proxy_command.h"

#include <QList>
#include <QString>
#include <QStringList>

// The command lines of the `networksetup` tool that point a network service's
// web, secure web and SOCKS proxies at the local port and clear them again,
// and the reader of the tool's service list. Holds only the tool's path.
class MacosProxyCommands
{
public:
    explicit MacosProxyCommands(QString tool);

    [[nodiscard]] const QString &tool() const { return _tool; }

    // The command that lists the network services.
    [[nodiscard]] ProxyCommand listNetworkServices() const;

    // The enabled service names in the tool's listing: lines trimmed, without
    // empty lines, the header line ("An asterisk ...") and disabled services
    // (marked with a leading "*").
    [[nodiscard]] static QStringList parseNetworkServices(const QString &output);

    // Seven commands: the three proxies at 127.0.0.1:`port`, the bypass list,
    // then the three proxies switched on. A failure ends a start.
    [[nodiscard]] QList<ProxyCommand> buildStart(const QString &service, int port,
                                                 const QStringList &bypassDomains) const;

    // Five commands: the automatic configuration and the three proxies off,
    // the bypass list emptied. Each lets the run go on past its failure, so
    // no proxy is left pointing at a port that is gone.
    [[nodiscard]] QList<ProxyCommand> buildStop(const QString &service) const;

    // The bypass list, each domain as its own argument; "Empty" for none.
    [[nodiscard]] ProxyCommand buildProxyBypass(const QString &service, const QStringList &domains) const;

    // The bypass domains that can be handed to the tool: an entry that begins
    // with "-" would read as an option, and control characters have no place
    // in a host pattern.
    [[nodiscard]] static QStringList safeBypassDomains(const QStringList &domains);

private:
    [[nodiscard]] ProxyCommand command(QStringList arguments, bool continueOnFailure = false) const;

    QString _tool;
};
