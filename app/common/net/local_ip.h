#pragma once

// The machine's local (intranet) address for the dashboard: the first
// address of the most likely interface, Wi-Fi and IPv4 first.

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QString>

#include <functional>

namespace localip {

struct NetworkInterface
{
    QString name;
    QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
    QList<QHostAddress> addresses;
};

// The interfaces of the machine that are not loopback, in the platform's
// order.
[[nodiscard]] QList<NetworkInterface> systemNetworkInterfaces();

// Replaceable: tests list interfaces of their own.
using InterfaceLister = std::function<QList<NetworkInterface>()>;
extern InterfaceLister listNetworkInterfaces;

// The name in lower case contains "wlan" or "wi-fi", or is "en0" or
// "eth0". On Linux an interface of the Wi-Fi type, or whose name starts
// with "wl", counts too.
[[nodiscard]] bool isWifi(const NetworkInterface &networkInterface);
[[nodiscard]] bool includesIPv4(const NetworkInterface &networkInterface);

// The first address of the first interface that has one, after sorting the
// interfaces Wi-Fi first, then those with an IPv4 address, and the
// addresses IPv4 first (otherwise in listed order); "" when no interface
// has an address. A failure of the listing is passed on.
[[nodiscard]] QCoro::Task<QString> getLocalIpAddress();

} // namespace localip
