#pragma once

// Where the connectivity manager hears of network changes: each notice is
// the list of the kinds of connection in use, Wi-Fi and a running VPN
// distinguishable.

#include <QList>
#include <QNetworkInformation>
#include <QObject>
#include <QString>

#include <memory>

enum class ConnectivityKind { wifi, ethernet, mobile, bluetooth, vpn, other, none };

// "wifi", "ethernet", ...
[[nodiscard]] QString connectivityKindName(ConnectivityKind kind);
// "[wifi, vpn]".
[[nodiscard]] QString connectivityKindsText(const QList<ConnectivityKind> &kinds);

class ConnectivitySource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The kinds in use now.
    [[nodiscard]] virtual QList<ConnectivityKind> current() const = 0;

Q_SIGNALS:
    void changed(const QList<ConnectivityKind> &kinds);
};

// An interface name that a VPN or tunnel uses (tun, tap, wg, ppp, utun, ipsec).
[[nodiscard]] bool isVpnInterfaceName(const QString &name);

// The kinds for a reachable network (or not) over `medium`, with or
// without a running VPN; [none] for nothing at all.
[[nodiscard]] QList<ConnectivityKind> connectivityKindsOf(bool reachable, QNetworkInformation::TransportMedium medium,
                                                          bool vpnRunning);

// Over Qt's network information (NetworkManager on Linux) and the running
// network interfaces; changes that arrive together make one notice. Without
// a backend it reports what the interfaces show, once.
[[nodiscard]] std::unique_ptr<ConnectivitySource> makeSystemConnectivitySource(QObject *parent = nullptr);
