// The setter against the real tool in its recording mode: real child
// processes, argument lists and exit codes.

#include "packages/proxy/proxy.h"
#include "packages/proxy/proxy_command_runner.h"
#include "tests/packages/proxy/proxy_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/log_capture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The path comes from a macro that the build has to define as a string literal.
const QString recordingTool = QStringLiteral(LARKMOOR_NETWORKSETUP_TOOL);

// Points the tool at a log file and a service listing through environment variables, which its
// child processes receive. Member order matters: the log path needs the directory, and the log
// variable needs the path. Destruction runs backwards, so the variables are restored before the
// directory is removed.
class ProxyWithToolTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString logPath = dir.filePath("networksetup.log");
    proxytest::ScopedVariable log{"LARKMOOR_NETWORKSETUP_LOG", QFile::encodeName(logPath)};
    proxytest::ScopedVariable services{"LARKMOOR_NETWORKSETUP_SERVICES", "Wi-Fi\n*Thunderbolt Bridge\n\n  USB LAN  "};
    SystemProxy setter{recordingTool};

    // The recorded command lines, each in the form of proxytest::line.
    QStringList recorded() const { return proxytest::recordedLines(logPath); }
};

TEST_F(ProxyWithToolTest, StartAndStopRunTheToolOncePerCommand)
{
    // Stops here with the path in the message if the tool was not built, instead of failing on
    // every later comparison.
    ASSERT_TRUE(QFileInfo(recordingTool).isExecutable()) << recordingTool.toStdString();
    EXPECT_TRUE(awaitTask(setter.startProxy(7890, {"localhost", "*.local"})));
    QStringList expected{proxytest::listLine};
    expected += proxytest::startLines("Wi-Fi", "localhost | *.local");
    expected += proxytest::startLines("USB LAN", "localhost | *.local");
    EXPECT_EQ(recorded(), expected);

    EXPECT_TRUE(awaitTask(setter.stopProxy()));
    // The log keeps growing across runs, so the stop's lines are added to those of the start.
    expected += proxytest::listLine;
    expected += proxytest::stopLines("Wi-Fi");
    expected += proxytest::stopLines("USB LAN");
    EXPECT_EQ(recorded(), expected);
}

TEST_F(ProxyWithToolTest, AFailingToolEndsAStartButNotAStop)
{
    {
        // The failing call is logged too, which is why the log ends at exactly 1 + 7 + 3 = 11
        // lines. The block limits the variable to this start.
        proxytest::ScopedVariable failAt("LARKMOOR_NETWORKSETUP_FAIL_AT", "11"); // the second service's third command
        EXPECT_FALSE(awaitTask(setter.startProxy(7890, {})));
        EXPECT_EQ(recorded().size(), 1 + 7 + 3);
    }
    // Without this the eleven lines of the start would still be in the log and upset the counts
    // for the stop.
    QFile::remove(logPath);
    {
        proxytest::ScopedVariable failAt("LARKMOOR_NETWORKSETUP_FAIL_AT", "2"); // the first service's first stop command
        EXPECT_FALSE(awaitTask(setter.stopProxy()));
        EXPECT_EQ(recorded().size(), 1 + 5 + 5);
        // Index 0 is the listing and 1 to 5 are the Wi-Fi commands, so everything from 6 on
        // belongs to USB LAN.
        EXPECT_EQ(recorded().mid(6), proxytest::stopLines("USB LAN"));
    }
}

TEST_F(ProxyWithToolTest, TheRunnerGivesTheExitCodeAndOutputs)
{
    ProxyCommandRunner runner;
    const ProxyProcessResult listing = awaitTask(runner.process(recordingTool, {"-listallnetworkservices"}));
    EXPECT_TRUE(listing.succeeded());
    EXPECT_EQ(MacosProxyCommands::parseNetworkServices(listing.output), QStringList({"Wi-Fi", "USB LAN"}));

    // "Nowhere" is not among the fixture's services. The process does start, so this shows a tool
    // that ran and refused, unlike one that could not be started.
    const ProxyProcessResult refused = awaitTask(runner.process(recordingTool, {"-setwebproxy", "Nowhere", "h", "1"}));
    EXPECT_TRUE(refused.started);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.errorOutput.startsWith("larkmoor-networksetup: ")) << refused.errorOutput.toStdString();
    EXPECT_EQ(refused.errorOutput.count(u'\n'), 1);
}

TEST_F(ProxyWithToolTest, AToolThatCannotStartFailsTheRun)
{
    ProxyCommandRunner runner;
    const QString missing = dir.filePath("no-such-tool");
    EXPECT_FALSE(awaitTask(runner.process(missing, {"-listallnetworkservices"})).started);
    // The command allows the run to continue past a failure, but the run as a whole still answers
    // false.
    EXPECT_FALSE(awaitTask(runner.run({ProxyCommand{missing, {"-listallnetworkservices"}, true}})));
    // The setter gets no listing from a missing tool, so the start fails before any proxy command.
    EXPECT_FALSE(awaitTask(SystemProxy(missing).startProxy(7890, {})));
    EXPECT_TRUE(recorded().isEmpty());
}

// A bare name would be looked up on the search path; the runner refuses it
// even when a tool of that name is there.
TEST_F(ProxyWithToolTest, TheToolIsNeverLookedUpOnTheSearchPath)
{
    const QString folder = QFileInfo(recordingTool).absolutePath();
    // Puts the tool's own folder first on the search path, so a lookup of the bare name would
    // succeed. Otherwise the refusal could be mistaken for a tool that was not found.
    proxytest::ScopedVariable path("PATH", QFile::encodeName(folder) + ':' + qgetenv("PATH"));
    ProxyCommandRunner runner;
    LogCapture warnings;
    const ProxyProcessResult result = awaitTask(runner.process(QFileInfo(recordingTool).fileName(), {"-listallnetworkservices"}));
    EXPECT_FALSE(result.started);
    EXPECT_TRUE(recorded().isEmpty());
    ASSERT_EQ(warnings.lines().size(), 1);
    EXPECT_TRUE(warnings.lines()[0].contains("not absolute"));
}

} // namespace
