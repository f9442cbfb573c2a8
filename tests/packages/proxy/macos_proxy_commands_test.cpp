/*
 * Tests the pure part of the macOS proxy code: reading enabled services from the tool's listing,
 * filtering bypass domains and building the start and stop command lists. No process is run, and
 * the commands are compared as joined text with the lines the shared test support expects. The
 * executable and the failure flag are not part of that text, so they are checked separately.
 */
#include "packages/proxy/macos_proxy_commands.h"
#include "tests/packages/proxy/proxy_test_support.h"

#include <gtest/gtest.h>

namespace {

using proxytest::line;
using proxytest::tool;

QStringList linesOf(const QList<ProxyCommand> &commands)
{
    QStringList lines;
    for (const ProxyCommand &command : commands)
        lines.append(line(command.arguments));
    return lines;
}

TEST(MacosProxyCommands, ReadsTheEnabledServicesFromTheListing)
{
    struct Case
    {
        const char *name;
        QString output;
        QStringList services;
    };
    // Names are trimmed, and lines that are blank or begin with an asterisk are left out, so the
    // first case keeps two of its five lines.
    const Case cases[] = {
        {"header, disabled service, blank line, padded name",
         QStringLiteral("An asterisk (*) denotes that a network service is disabled.\nWi-Fi\n*Thunderbolt Bridge\n\n"
                        "  USB LAN  "),
         {"Wi-Fi", "USB LAN"}},
        {"line ends of CR LF", QStringLiteral("An asterisk (*) denotes ...\r\nEthernet\r\n"), {"Ethernet"}},
        {"only the header", QStringLiteral("An asterisk (*) denotes that a network service is disabled.\n"), {}},
        {"nothing", QString(), {}},
        // Only the header's own words mark it, not a name that starts alike.
        {"a service named like the header", QStringLiteral("An asterisked link\nAn asterisk\n"),
         {"An asterisked link", "An asterisk"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MacosProxyCommands::parseNetworkServices(c.output), c.services) << c.name;
}

TEST(MacosProxyCommands, StartPointsTheThreeProxiesAtTheLoopbackPortThenSwitchesThemOn)
{
    const MacosProxyCommands commands(tool);
    // The port has to be 7890 because startLines has that number written into its expected lines.
    // Order counts as well: the addresses and bypass domains are set before the three proxies are
    // switched on.
    const QList<ProxyCommand> start = commands.buildStart(QStringLiteral("USB LAN"), 7890, {"localhost", "*.local"});
    EXPECT_EQ(linesOf(start), proxytest::startLines(QStringLiteral("USB LAN"), QStringLiteral("localhost | *.local")));
    for (const ProxyCommand &command : start) {
        EXPECT_EQ(command.executable, tool);
        // A start may not go on past a failed command, as it could then switch on a proxy whose
        // address was not set.
        EXPECT_FALSE(command.continueOnFailure) << line(command.arguments).toStdString();
    }
    // An empty bypass list still yields a bypass command, with the word Empty as its argument, so
    // domains from an earlier start do not linger.
    EXPECT_EQ(linesOf(commands.buildStart(QStringLiteral("Wi-Fi"), 7890, {})),
              proxytest::startLines(QStringLiteral("Wi-Fi"), QStringLiteral("Empty")));
}

TEST(MacosProxyCommands, StopSwitchesEverythingOffAndGoesOnPastFailures)
{
    // Stop also turns off the automatic proxy, which start does not touch, and clears the bypass
    // domains.
    const QList<ProxyCommand> stop = MacosProxyCommands(tool).buildStop(QStringLiteral("Wi-Fi"));
    EXPECT_EQ(linesOf(stop), proxytest::stopLines(QStringLiteral("Wi-Fi")));
    for (const ProxyCommand &command : stop) {
        EXPECT_EQ(command.executable, tool);
        EXPECT_TRUE(command.continueOnFailure) << line(command.arguments).toStdString();
    }
}

TEST(MacosProxyCommands, KeepsOnlyBypassDomainsThatCannotReadAsOptions)
{
    struct Case
    {
        QString domain;
        bool kept;
    };
    // A hyphen is refused only at the front, where the tool could take the domain for an option:
    // "a-b.example" stays and "-" goes. Control characters are refused wherever they stand.
    const Case cases[] = {
        {QStringLiteral("localhost"), true},
        {QStringLiteral("*.local"), true},
        {QStringLiteral("a-b.example"), true},
        {QStringLiteral("10.0.0.0/8"), true},
        {QStringLiteral("<local>"), true},
        {QStringLiteral("bücher.example"), true},
        {QStringLiteral("-setwebproxy"), false},
        {QStringLiteral("-"), false},
        {QStringLiteral("a\nb"), false},
        {QStringLiteral("a\tb"), false},
        {QStringLiteral("a\rb"), false},
        {QStringLiteral("a") + QChar(0x7f), false},
        {QStringLiteral("a") + QChar(0x85), false}, // a C1 line break
    };
    QStringList all;
    QStringList expected;
    for (const Case &c : cases) {
        all.append(c.domain);
        if (c.kept)
            expected.append(c.domain);
        EXPECT_EQ(MacosProxyCommands::safeBypassDomains({c.domain}).size(), c.kept ? 1 : 0) << c.domain.toStdString();
    }
    // Filtering the whole list keeps the order of the remaining six domains, and a refused one
    // does not take its neighbours with it.
    EXPECT_EQ(MacosProxyCommands::safeBypassDomains(all), expected);
}

} // namespace
