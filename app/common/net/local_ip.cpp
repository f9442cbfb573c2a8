/*
 * Chooses one address text for this machine in two steps: it ranks the interfaces, then orders the
 * addresses of the first one that has any. The interfaces come through `listNetworkInterfaces`,
 * which starts out as the Qt listing without loopback, so the ranking works on plain records and
 * not on the system. `isWifi` and `includesIPv4` supply the sort key.
 */
#include "app/common/net/local_ip.h"

#include <algorithm>

namespace localip {

namespace {

bool isIPv4(const QHostAddress &address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol;
}

} // namespace

QList<NetworkInterface> systemNetworkInterfaces()
{
    QList<NetworkInterface> out;
    for (const QNetworkInterface &found : QNetworkInterface::allInterfaces()) {
        if (found.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        NetworkInterface entry{.name = found.name(), .type = found.type(), .addresses = {}};
        for (const QNetworkAddressEntry &address : found.addressEntries())
            entry.addresses.append(address.ip());
        out.append(std::move(entry));
    }
    return out;
}

InterfaceLister listNetworkInterfaces = &systemNetworkInterfaces;

bool isWifi(const NetworkInterface &networkInterface)
{
    const QString name = networkInterface.name.toLower();
    if (name.contains(QLatin1String("wlan")) || name.contains(QLatin1String("wi-fi")) || name == u"en0" ||
        name == u"eth0")
        return true;
#ifdef Q_OS_LINUX
    if (networkInterface.type == QNetworkInterface::Wifi || name.startsWith(QLatin1String("wl")))
        return true;
#endif
    return false;
}

bool includesIPv4(const NetworkInterface &networkInterface)
{
    return std::any_of(networkInterface.addresses.begin(), networkInterface.addresses.end(), isIPv4);
}

QCoro::Task<QString> getLocalIpAddress()
{
    QList<NetworkInterface> interfaces = listNetworkInterfaces();
    // Lower sorts first and Wi-Fi outweighs IPv4: Wi-Fi with only IPv6 ranks (0, 1) and so comes
    // before a wired interface with IPv4 at (1, 0).
    const auto rank = [](const NetworkInterface &i) { return std::pair(isWifi(i) ? 0 : 1, includesIPv4(i) ? 0 : 1); };
    std::stable_sort(interfaces.begin(), interfaces.end(),
                     [&rank](const NetworkInterface &a, const NetworkInterface &b) { return rank(a) < rank(b); });
    for (const NetworkInterface &candidate : interfaces) {
        // The rank does not drop interfaces without addresses, so a disconnected Wi-Fi adapter can
        // stand at the front.
        if (candidate.addresses.isEmpty())
            continue;
        QList<QHostAddress> addresses = candidate.addresses;
        // The list is not empty here, so `first()` below is valid.
        std::stable_partition(addresses.begin(), addresses.end(), isIPv4);
        co_return addresses.first().toString();
    }
    co_return QString();
}

} // namespace localip
