/*
 * Runs the proxy setter against a recording runner, so the full sequence of command lines can be
 * compared without touching system settings. A start or stop first asks for the service listing
 * and then runs its commands service by service. The tests cover that order, refused input, what a
 * failing command does to the rest of the run, overlapping calls and the choice of tool path. The
 * runner numbers commands by the length of its recorded lines, so clearing those also restarts the
 * numbering used for planned failures.
 */
#include "packages/proxy/proxy.h"
#include "tests/packages/proxy/proxy_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/log_capture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

using proxytest::listLine;
using proxytest::listingOf;
using proxytest::startLines;
using proxytest::stopLines;

class ProxySetterTest : public ::testing::Test
{
protected:
    // Shared with the setter, so the fixture can plan failures and read the record while the
    // setter uses the same runner. It is declared first because the setter's constructor takes it.
    std::shared_ptr<proxytest::RecordingRunner> runner = std::make_shared<proxytest::RecordingRunner>();
    SystemProxy setter{proxytest::tool, runner};

    void list(const QStringList &services) { runner->listing = listingOf(services); }

    static QStringList concat(std::initializer_list<QStringList> parts)
    {
        QStringList all;
        for (const QStringList &part : parts)
            all.append(part);
        return all;
    }
};

TEST_F(ProxySetterTest, StartRunsTheSevenCommandsOfEachEnabledService)
{
    // Set by hand instead of through list() to include a disabled service, a blank line and
    // padding. Two services remain, which makes 1 + 7 + 7 = 15 recorded lines.
    runner->listing = QStringLiteral("An asterisk (*) denotes that a network service is disabled.\nWi-Fi\n"
                                     "*Thunderbolt Bridge\n\n  USB LAN  ");
    EXPECT_TRUE(awaitTask(setter.startProxy(7890, {"localhost", "*.local"})));
    EXPECT_EQ(runner->lines, concat({{listLine},
                                     startLines("Wi-Fi", "localhost | *.local"),
                                     startLines("USB LAN", "localhost | *.local")}));
    for (const QString &executable : runner->executables)
        EXPECT_EQ(executable, proxytest::tool);
}

TEST_F(ProxySetterTest, StartWithoutBypassDomainsSetsEmpty)
{
    list({"Wi-Fi"});
    EXPECT_TRUE(awaitTask(setter.startProxy(7890, {})));
    EXPECT_EQ(runner->lines, concat({{listLine}, startLines("Wi-Fi", "Empty")}));
}

TEST_F(ProxySetterTest, PortOutsideOneTo65535AnswersFalseAndRunsNothing)
{
    list({"Wi-Fi"});
    for (const int port : {0, 65536, -1}) {
        EXPECT_FALSE(awaitTask(setter.startProxy(port, {}))) << port;
        // Not even the listing is asked for, so the port is checked before any process runs.
        EXPECT_TRUE(runner->lines.isEmpty()) << port;
    }
    for (const int port : {1, 65535}) {
        runner->lines.clear();
        EXPECT_TRUE(awaitTask(setter.startProxy(port, {}))) << port;
        // Index 0 is the listing, so index 1 is the first command of the service. value() gives an
        // empty string if the run was shorter, which fails the comparison instead of reading out
        // of range.
        EXPECT_EQ(runner->lines.value(1), proxytest::line({"-setwebproxy", "Wi-Fi", "127.0.0.1", QString::number(port)}));
    }
}

TEST_F(ProxySetterTest, NoEnabledServiceAnswersFalse)
{
    struct Case
    {
        const char *name;
        QString listing;
        int exitCode;
    };
    // The second listing names an enabled service but exits with 1, which shows that the output of
    // a failed listing is not used.
    const Case cases[] = {
        {"only disabled services", listingOf({"*Wi-Fi"}), 0},
        {"the listing fails", listingOf({"Wi-Fi"}), 1},
    };
    for (const Case &c : cases) {
        runner->listing = c.listing;
        runner->listingExitCode = c.exitCode;
        runner->lines.clear();
        EXPECT_FALSE(awaitTask(setter.startProxy(7890, {}))) << c.name;
        EXPECT_FALSE(awaitTask(setter.stopProxy())) << c.name;
        // One listing comes from the start and one from the stop, and neither is followed by a
        // command.
        EXPECT_EQ(runner->lines, QStringList({listLine, listLine})) << c.name;
    }
}

TEST_F(ProxySetterTest, AFailingStartCommandEndsTheRun)
{
    list({"Wi-Fi", "USB LAN"});
    runner->failing = {1 + 7 + 3}; // the second service's SOCKS proxy
    EXPECT_FALSE(awaitTask(setter.startProxy(7890, {})));
    // The runner records a command before it fails it, so the third line of USB LAN is still
    // there. Nothing follows it, and the finished Wi-Fi commands are not undone.
    EXPECT_EQ(runner->lines,
              concat({{listLine}, startLines("Wi-Fi", "Empty"), startLines("USB LAN", "Empty").mid(0, 3)}));
}

TEST_F(ProxySetterTest, StopClearsEveryServiceAndGoesOnPastAFailure)
{
    list({"Wi-Fi", "USB LAN"});
    EXPECT_TRUE(awaitTask(setter.stopProxy()));
    const QStringList all = concat({{listLine}, stopLines("Wi-Fi"), stopLines("USB LAN")});
    EXPECT_EQ(runner->lines, all);

    // With the listing as number 1, these are the first and last stop commands of Wi-Fi (2 and 6)
    // and the last of USB LAN (11). All lines run in each case, yet one failure is enough for the
    // answer false.
    for (const int failing : {2, 1 + 5, 1 + 5 + 5}) {
        runner->lines.clear();
        runner->failing = {failing};
        EXPECT_FALSE(awaitTask(setter.stopProxy())) << failing;
        EXPECT_EQ(runner->lines, all) << failing;
    }
}

TEST_F(ProxySetterTest, BypassDomainsThatWouldReadAsOptionsAreDroppedWithOneWarning)
{
    list({"Wi-Fi"});
    LogCapture log;
    EXPECT_TRUE(awaitTask(setter.startProxy(7890, {"-setwebproxystate", "localhost", "evil\nline", "*.local"})));
    // The bypass command comes after the listing and the three address commands, hence index 4.
    EXPECT_EQ(runner->lines.value(4), "-setproxybypassdomains | Wi-Fi | localhost | *.local");
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].contains("dropped 2 bypass domain")) << log.lines()[0].toStdString();

    log.clear();
    runner->lines.clear();
    EXPECT_TRUE(awaitTask(setter.startProxy(7890, {"-x"})));
    // When filtering leaves nothing, the command is the same as for a start without bypass
    // domains.
    EXPECT_EQ(runner->lines.value(4), "-setproxybypassdomains | Wi-Fi | Empty");
    EXPECT_EQ(log.lines().size(), 1);
}

// A stop asked for while a start is still running waits for it: otherwise
// the start's "on" commands could land after the stop's "off" ones.
TEST_F(ProxySetterTest, StartsAndStopsRunOneAtATimeInCallOrder)
{
    list({"Wi-Fi"});
    // A QCoro task begins to run when it is called, not when it is awaited, so these three lines
    // fix the order. The last one is awaited first below to show that the awaiting order does not
    // matter.
    QCoro::Task<bool> start = setter.startProxy(7890, {});
    QCoro::Task<bool> stop = setter.stopProxy();
    QCoro::Task<bool> again = setter.startProxy(7891, {});
    EXPECT_TRUE(awaitTask(std::move(again)));
    EXPECT_TRUE(awaitTask(std::move(start)));
    EXPECT_TRUE(awaitTask(std::move(stop)));
    // startLines is written for port 7890, so the expected lines of the second start are rewritten
    // to 7891.
    QStringList secondStart = startLines("Wi-Fi", "Empty");
    for (QString &line : secondStart)
        line.replace("7890", "7891");
    EXPECT_EQ(runner->lines, concat({{listLine}, startLines("Wi-Fi", "Empty"), {listLine}, stopLines("Wi-Fi"),
                                     {listLine}, secondStart}));
}

TEST_F(ProxySetterTest, TheToolPathIsASettingWithTheToolBesideTheExecutableByDefault)
{
    list({"Wi-Fi"});
    const QString beside = QCoreApplication::applicationDirPath() + "/larkmoor-networksetup";
    EXPECT_EQ(defaultNetworkSetupPath(), beside);
    EXPECT_EQ(SystemProxy().toolPath(), beside);

    setter.setToolPath("/usr/local/bin/other-networksetup");
    EXPECT_TRUE(awaitTask(setter.stopProxy()));
    ASSERT_FALSE(runner->executables.isEmpty());
    for (const QString &executable : runner->executables)
        EXPECT_EQ(executable, "/usr/local/bin/other-networksetup");

    // An empty path does not leave the setter without a tool but brings back the default.
    setter.setToolPath({});
    EXPECT_EQ(setter.toolPath(), beside);
}

} // namespace
