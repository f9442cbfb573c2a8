/*
 * Turns the machine's network state into a list of connection kinds and tells listeners when it
 * changes. Qt's reachability and transport-medium signals start a zero-delay timer; when it fires,
 * the state is read afresh and emitted. A reading joins two sources: Qt's network information for
 * the medium, and a scan of the interfaces by name prefix for a VPN, which the medium cannot
 * express. The merge itself works on plain values and asks nothing of the system.
 */
#include "app/manager/connectivity_source.h"

#include "app/foundation/text/common_print.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QTimer>

#include <array>

namespace connectivity_source_detail {

// Searched in order by connectivityKindName; a kind without a row here is named "other".
constexpr std::array<std::pair<ConnectivityKind, const char *>, 7> kindNames{{
    {ConnectivityKind::wifi, "wifi"},
    {ConnectivityKind::ethernet, "ethernet"},
    {ConnectivityKind::mobile, "mobile"},
    {ConnectivityKind::bluetooth, "bluetooth"},
    {ConnectivityKind::vpn, "vpn"},
    {ConnectivityKind::other, "other"},
    {ConnectivityKind::none, "none"},
}};

bool vpnInterfaceRunning()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        // A matching name is not enough: a tunnel that exists but is not both up and running does
        // not count.
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && isVpnInterfaceName(interface.name()))
            return true;
    }
    return false;
}

bool anyInterfaceRunning()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        // Loopback normally runs even with no network, so counting it would make the answer
        // useless.
        if (flags.testFlag(QNetworkInterface::IsRunning) && !flags.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

class SystemConnectivitySource final : public ConnectivitySource
{
public:
    explicit SystemConnectivitySource(QObject *parent)
        : ConnectivitySource(parent)
    {
        // Two signals from one network change restart the same timer, and the state is read only
        // after both handlers have run.
        _coalesce.setSingleShot(true);
        _coalesce.setInterval(0);
        QObject::connect(&_coalesce, &QTimer::timeout, this, [this] { Q_EMIT changed(current()); });
        // Qt keeps one instance for the whole process, so a backend is loaded only if there is
        // none yet.
        if (!QNetworkInformation::instance())
            QNetworkInformation::load(QNetworkInformation::Features(QNetworkInformation::Feature::Reachability)
                                      | QNetworkInformation::Feature::TransportMedium);
        _info = QNetworkInformation::instance();
        if (!_info) {
            commonPrint().log(QStringLiteral("no network information backend; connectivity changes are not followed"),
                              LogLevel::info);
            return;
        }
        QObject::connect(_info, &QNetworkInformation::reachabilityChanged, this, [this] { _coalesce.start(); });
        QObject::connect(_info, &QNetworkInformation::transportMediumChanged, this, [this] { _coalesce.start(); });
    }

    QList<ConnectivityKind> current() const override
    {
        const bool vpn = vpnInterfaceRunning();
        // With the medium unknown, a running eth0 gives [other], and a running tun0 alone gives
        // [other, vpn].
        if (!_info)
            return connectivityKindsOf(anyInterfaceRunning(), QNetworkInformation::TransportMedium::Unknown, vpn);
        const auto reachability = _info->reachability();
        // Site and Local count as reachable even if the internet is not; only Unknown falls back
        // to the interface scan.
        const bool reachable = reachability == QNetworkInformation::Reachability::Online
                               || reachability == QNetworkInformation::Reachability::Site
                               || reachability == QNetworkInformation::Reachability::Local
                               || (reachability == QNetworkInformation::Reachability::Unknown && anyInterfaceRunning());
        return connectivityKindsOf(reachable, _info->transportMedium(), vpn);
    }

private:
    // Belongs to Qt and is not deleted here; null means that the interfaces alone decide.
    QNetworkInformation *_info = nullptr;
    QTimer _coalesce;
};

} // namespace connectivity_source_detail

QString connectivityKindName(ConnectivityKind kind)
{
    for (const auto &[k, name] : connectivity_source_detail::kindNames) {
        if (k == kind)
            return QLatin1String(name);
    }
    return QStringLiteral("other");
}

QString connectivityKindsText(const QList<ConnectivityKind> &kinds)
{
    QStringList names;
    for (ConnectivityKind kind : kinds)
        names.append(connectivityKindName(kind));
    return u'[' + names.join(QStringLiteral(", ")) + u']';
}

bool isVpnInterfaceName(const QString &name)
{
    static const std::array<QLatin1String, 6> prefixes{QLatin1String("tun"), QLatin1String("tap"),
                                                       QLatin1String("wg"),  QLatin1String("ppp"),
                                                       QLatin1String("utun"), QLatin1String("ipsec")};
    // Case-sensitive and only at the start: "wg0" matches, "eth0" does not, and "utun3" needs its
    // own entry because it does not begin with "tun".
    for (const QLatin1String &prefix : prefixes) {
        if (name.startsWith(prefix))
            return true;
    }
    return false;
}

QList<ConnectivityKind> connectivityKindsOf(bool reachable, QNetworkInformation::TransportMedium medium,
                                            bool vpnRunning)
{
    using Medium = QNetworkInformation::TransportMedium;
    QList<ConnectivityKind> kinds;
    if (reachable) {
        switch (medium) {
        case Medium::Ethernet:
            kinds.append(ConnectivityKind::ethernet);
            break;
        case Medium::Cellular:
            kinds.append(ConnectivityKind::mobile);
            break;
        case Medium::WiFi:
            kinds.append(ConnectivityKind::wifi);
            break;
        case Medium::Bluetooth:
            kinds.append(ConnectivityKind::bluetooth);
            break;
        case Medium::Unknown:
            kinds.append(ConnectivityKind::other);
            break;
        }
    }
    // Added after the medium and regardless of reachability: Wi-Fi with a VPN gives [wifi, vpn],
    // an unreachable network with a VPN gives [vpn].
    if (vpnRunning)
        kinds.append(ConnectivityKind::vpn);
    // Keeps the result from ever being empty; none therefore stands alone in the list.
    if (kinds.isEmpty())
        kinds.append(ConnectivityKind::none);
    return kinds;
}

std::unique_ptr<ConnectivitySource> makeSystemConnectivitySource(QObject *parent)
{
    return std::make_unique<connectivity_source_detail::SystemConnectivitySource>(parent);
}
