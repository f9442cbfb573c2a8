#include "app/common/net/local_ip.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

namespace {

using localip::NetworkInterface;

NetworkInterface netIf(const char *name, QStringList addresses,
                       QNetworkInterface::InterfaceType type = QNetworkInterface::Ethernet)
{
    NetworkInterface out{.name = QString::fromLatin1(name), .type = type, .addresses = {}};
    for (const QString &address : addresses)
        out.addresses.append(QHostAddress(address));
    return out;
}

class LocalIpTest : public ::testing::Test
{
protected:
    void TearDown() override { localip::listNetworkInterfaces = saved; }

    QString localIpOf(QList<NetworkInterface> interfaces)
    {
        localip::listNetworkInterfaces = [interfaces] { return interfaces; };
        return awaitTask(localip::getLocalIpAddress());
    }

    localip::InterfaceLister saved = localip::listNetworkInterfaces;
};

TEST_F(LocalIpTest, PrefersWifiThenIPv4InterfacesThenIPv4Addresses)
{
    const struct
    {
        QList<NetworkInterface> interfaces;
        const char *expected;
    } cases[] = {
        {{netIf("utun3", {"fd00::3"}), netIf("en0", {"fe80::1", "192.168.1.20"})}, "192.168.1.20"},
        {{netIf("utun3", {"fd00::3", "fd00::4"})}, "fd00::3"},
        {{netIf("utun3", {})}, ""},
        {{}, ""},
        // Wi-Fi before IPv4 elsewhere.
        {{netIf("en5", {"10.0.0.5"}), netIf("wlan0", {"fd00::9"})}, "fd00::9"},
        // Among others, one with IPv4 first; an interface without addresses
        // is passed over.
        {{netIf("utun3", {"fd00::3"}), netIf("en7", {}), netIf("en5", {"10.0.0.5"})}, "10.0.0.5"},
        {{netIf("en5", {"10.0.0.5"}), netIf("en6", {"10.0.0.6"})}, "10.0.0.5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(localIpOf(c.interfaces), QString::fromLatin1(c.expected)) << c.expected;
}

TEST_F(LocalIpTest, TellsWifiByNameAndOnLinuxByType)
{
    const struct
    {
        NetworkInterface networkInterface;
        bool wifi;
    } cases[] = {
        {netIf("WLAN1", {}), true},
        {netIf("Wi-Fi 2", {}), true},
        {netIf("en0", {}), true},
        {netIf("eth0", {}), true},
        {netIf("en1", {}), false},
        {netIf("eth1", {}), false},
#ifdef Q_OS_LINUX
        {netIf("wlp3s0", {}), true},
        {netIf("radio", {}, QNetworkInterface::Wifi), true},
#endif
    };
    for (const auto &c : cases)
        EXPECT_EQ(localip::isWifi(c.networkInterface), c.wifi) << c.networkInterface.name.toStdString();
}

TEST_F(LocalIpTest, TheSystemListingLeavesOutLoopback)
{
    for (const NetworkInterface &found : localip::systemNetworkInterfaces()) {
        for (const QHostAddress &address : found.addresses)
            EXPECT_FALSE(address.isLoopback()) << found.name.toStdString();
    }
}

} // namespace
