// The DNS commands of larkmoor-networksetup in-process, over a system of the
// test's own: its interfaces, whether systemd-resolved runs, and a recording
// resolvectl.

#include "platform/networksetup/command_line.h"
#include "platform/networksetup/dns_service.h"
#include "platform/networksetup/tool_error.h"

#include <gtest/gtest.h>

namespace {

using namespace networksetup;
using Words = std::vector<std::string>;

// Runs a command from its words to its output without touching the machine. The resolvectl
// callback records each call in `calls` and returns `answer`, so a test can check both what was
// asked and how the reply was read.
class DnsCommandsTest : public ::testing::Test
{
protected:
    DnsCommandsTest()
    {
        system.interfaces = {{2, "eth0"}, {3, "wlp2s0"}};
        system.resolvedRuns = true;
        // The callback captures `this` and reads `answer` when it is called, so a test may change
        // the answer between two runs.
        system.resolvectl = [this](const Words &arguments) {
            calls.push_back(arguments);
            return answer;
        };
    }

    // Parsing happens inside this call, so failureOf() reports a ToolError from the parser as well
    // as one from the command.
    std::string run(const Words &arguments) { return runDnsCommand(system, parseCommand(arguments)); }

    // The one-line reason of the failure of `arguments`.
    std::string failureOf(const Words &arguments)
    {
        try {
            run(arguments);
        } catch (const ToolError &error) {
            return error.what();
        }
        // An ordinary return value, so an unexpected success shows up as a mismatch in the
        // caller's comparison.
        return "no failure";
    }

    DnsSystem system;
    ChildRun answer{0, "Link 3 (wlp2s0): 192.168.1.1 fe80::1%3\n", ""};
    std::vector<Words> calls;
};

TEST_F(DnsCommandsTest, ListsEveryInterfaceAsAServiceInOrder)
{
    EXPECT_EQ(run({"-listnetworkserviceorder"}),
              "An asterisk (*) denotes that a network service is disabled.\n"
              "(1) eth0\n(Hardware Port: eth0, Device: eth0)\n\n"
              "(2) wlp2s0\n(Hardware Port: wlp2s0, Device: wlp2s0)\n\n");
    // The listing is made from the interfaces alone; resolvectl has no part in it.
    EXPECT_TRUE(calls.empty());
}

TEST_F(DnsCommandsTest, ReadsTheLinksServersOnePerLine)
{
    EXPECT_EQ(run({"-getdnsservers", "wlp2s0"}), "192.168.1.1\nfe80::1%3\n");
    // The service is named on the command line, but resolvectl gets the interface's index: wlp2s0
    // is 3.
    EXPECT_EQ(calls, (std::vector<Words>{{"dns", "3"}}));
    answer.output = "Link 2 (eth0):\n";
    EXPECT_EQ(run({"-getdnsservers", "eth0"}), "There aren't any DNS Servers set on eth0.\n");
}

TEST_F(DnsCommandsTest, SetsTheServersOrClearsThemForEmpty)
{
    EXPECT_EQ(run({"-setdnsservers", "eth0", "192.168.1.1", "1.1.1.1"}), "");
    EXPECT_EQ(run({"-setdnsservers", "eth0", "Empty"}), "");
    // Clearing is passed on as one empty argument. Without any argument after the index, the call
    // would be the query that -getdnsservers makes.
    EXPECT_EQ(calls, (std::vector<Words>{{"dns", "2", "192.168.1.1", "1.1.1.1"}, {"dns", "2", ""}}));
}

TEST_F(DnsCommandsTest, FailuresAreOneLineAndRunNothingThatNeedNotRun)
{
    // The name is looked up among the fixture's two interfaces before resolvectl is called, so
    // `calls` stays empty.
    EXPECT_EQ(failureOf({"-getdnsservers", "lo"}), "\"lo\" is not a network service");
    EXPECT_EQ(failureOf({"-setdnsservers", "Wi-Fi", "1.1.1.1"}), "\"Wi-Fi\" is not a network service");
    EXPECT_TRUE(calls.empty());

    // Of a longer error text only the first line is kept; "more" must not reach the message.
    answer = {1, "", "Failed to set DNS configuration: Access denied\nmore\n"};
    EXPECT_EQ(failureOf({"-setdnsservers", "eth0", "1.1.1.1"}),
              "resolvectl failed: Failed to set DNS configuration: Access denied");
    // Exit code 0 is not enough: an answer without a Link line is a failure, not an empty server
    // list.
    answer = {0, "Global: 9.9.9.9\n", ""};
    EXPECT_EQ(failureOf({"-getdnsservers", "eth0"}), "resolvectl gave no DNS servers for \"eth0\"");

    // The two runs above did reach resolvectl, so their records have to go before the check that
    // nothing more is called.
    calls.clear();
    system.resolvedRuns = false;
    EXPECT_EQ(failureOf({"-getdnsservers", "eth0"}),
              "the DNS servers of \"eth0\" are set through systemd-resolved, which is not running");
    EXPECT_TRUE(calls.empty());
}

TEST(DnsCommandLineTest, BadDnsCommandsAreRefused)
{
    // Each server is a word of its own: two addresses in one argument are refused, as are an empty
    // word and one with a line break.
    const std::vector<Words> cases{
        {"-listnetworkserviceorder", "eth0"},
        {"-getdnsservers"},
        {"-getdnsservers", "eth0", "extra"},
        {"-getdnsservers", ""},
        {"-setdnsservers", "eth0"},
        {"-setdnsservers", "eth0", "1.1.1.1 8.8.8.8"},
        {"-setdnsservers", "eth0", ""},
        {"-setdnsservers", "eth0", "1.1.1.1", "line\nbreak"},
    };
    for (const Words &arguments : cases)
        EXPECT_THROW((void)parseCommand(arguments), ToolError) << arguments[0] << " " << arguments.size();
    // "Empty" means no servers only when it stands alone; followed by another word it is kept as
    // an ordinary entry.
    EXPECT_EQ(parseCommand({"-setdnsservers", "eth0", "Empty"}).servers, Words());
    EXPECT_EQ(parseCommand({"-setdnsservers", "eth0", "Empty", "1.1.1.1"}).servers, (Words{"Empty", "1.1.1.1"}));
}

TEST(RouteTableTest, TheDefaultRouteOfTheLowestMetricThatIsUp)
{
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // Flags are hexadecimal bits, 1 for up and 2 for gateway, so 0003 is usable and 0002 is down.
    // A default route has both destination and mask zero. In the second table eth1 wins with
    // metric 100 over 600, though wlan0 comes first.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {header + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                  "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
         "eth0"},
        {header + "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                  "eth1\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
         "eth1"},
        {header + "tun0\t00000000\t00000000\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", std::nullopt}, // down
        {header + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t0000FFFF\t0\t0\t0\n", std::nullopt}, // not /0
        {header + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", std::nullopt},
        {header, std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[table, interface] : cases)
        EXPECT_EQ(defaultRouteInterface(table), interface) << table;
}

TEST(ResolvectlAnswerTest, ServersOfTheLinkLine)
{
    EXPECT_EQ(parseResolvectlDns("Link 2 (eth0): 1.1.1.1 9.9.9.9#dns.quad9.net\n"),
              (std::optional<Words>{{"1.1.1.1", "9.9.9.9#dns.quad9.net"}}));
    // A link without servers gives an empty list, while a missing Link line gives nullopt; the
    // commands turn the first into a plain message and the second into an error.
    EXPECT_EQ(parseResolvectlDns("Link 2 (eth0):"), std::optional<Words>(Words()));
    EXPECT_EQ(parseResolvectlDns("Global: 1.1.1.1\n"), std::nullopt);
    EXPECT_EQ(parseResolvectlDns(""), std::nullopt);
}

} // namespace
