// The command runner against our own tools beside the test program, so that
// what the tools print is what the parsers read.

#include "app/common/files/app_path.h"
#include "app/common/system/macos.h"
#include "tests/support/await_task.h"
#include "tests/support/log_capture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The interface name differs between machines, so the expected value is parsed from a second run
// of the same command.
TEST(MacOSToolsTest, TheDefaultServiceIsTheDefaultRoutesInterface)
{
    const std::optional<QString> route = MacOS::linuxToolPath("route");
    if (!route || !QFileInfo(*route).isExecutable())
        GTEST_SKIP() << "skipped: larkmoor-route is not built beside the tests";
    MacOS macOS;
    const std::optional<QString> service = awaitTask(macOS.resolveDefaultService());
    // No result here means that the tool found no default route, which leaves nothing to compare.
    const auto table = awaitTask(macOS._run("route", {"-n", "get", "default"}));
    if (!table)
        GTEST_SKIP() << "skipped: this machine has no default route";
    EXPECT_EQ(service, MacOS::parseDefaultInterface(table->output));
    ASSERT_TRUE(service);
    // Linux lists each network interface in this directory. The check is independent of the
    // parser, whose mistakes would appear on both sides of the comparison above.
    EXPECT_TRUE(QFileInfo::exists("/sys/class/net/" + *service)) << service->toStdString();
}

TEST(MacOSToolsTest, DnsServersWithoutSystemdResolvedAreNoneAndLogged)
{
    if (QFileInfo::exists("/run/systemd/resolve/io.systemd.Resolve"))
        GTEST_SKIP() << "skipped: systemd-resolved runs on this machine";
    // The entries are links to device directories. The loopback interface is dropped because the
    // test needs one that could have DNS servers of its own.
    QStringList interfaces = QDir("/sys/class/net").entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    interfaces.removeAll("lo");
    if (interfaces.isEmpty() || !QFileInfo(*MacOS::linuxToolPath("networksetup")).isExecutable())
        GTEST_SKIP() << "skipped: no interface, or larkmoor-networksetup is not built beside the tests";
    MacOS macOS;
    LogCapture log;
    EXPECT_EQ(awaitTask(macOS.readDnsServers(interfaces[0])), std::nullopt);
    EXPECT_FALSE(awaitTask(macOS.writeDnsServers(interfaces[0], {"9.9.9.9"})));
    // The failed read and the failed write each log one line. The ASSERT also protects the index
    // below.
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(log.lines()[0].startsWith("[APP] networksetup -getdnsservers exited with 1: larkmoor-networksetup: "))
        << log.lines()[0].toStdString();
}

} // namespace
