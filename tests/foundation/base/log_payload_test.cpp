/*
 * Checks how a core log line is split into tag, payload and, for connection lines, a route with
 * source, process, destination, rule, outbound and error. A line without a proper leading tag is
 * kept whole as payload. A tagged line that does not have the form of a route still gives its tag
 * and payload. A last small test covers the shell command that exports the proxy address.
 */
#include "app/foundation/base/log_payload.h"
#include "app/foundation/base/proxy_env_command.h"

#include <gtest/gtest.h>

namespace {

// Flattens a route to one text, so that a failed comparison prints all six parts side by side. A
// missing route gets a text of its own, different from a route with empty parts.
std::string routeText(const std::optional<LogRoute> &route)
{
    if (!route)
        return "no route";
    return QStringList{route->source, route->process, route->destination, route->rule, route->outbound,
                       route->error}
        .join(QLatin1String(" | "))
        .toStdString();
}

TEST(LogPayloadTest, ReadsTheRouteOfRouteAndDialLines)
{
    const struct
    {
        const char *name;
        QString line;
        std::optional<LogRoute> route;
    } cases[] = {
        {"a matched rule",
         QStringLiteral("[TCP] 127.0.0.1:5000(curl) --> example.com:443 match DomainSuffix(example.com) using Proxy[Node]"),
         LogRoute{"127.0.0.1:5000", "curl", "example.com:443", "DomainSuffix(example.com)", "Proxy[Node]", ""}},
        {"no rule matched",
         QStringLiteral("[TCP] 127.0.0.1:5000(curl) --> example.com:443 doesn't match any rule using DIRECT"),
         LogRoute{"127.0.0.1:5000", "curl", "example.com:443", "doesn't match any rule", "DIRECT", ""}},
        {"no rule part, no process, an IPv6 source",
         QStringLiteral("[UDP] [fe80::1%en0]:5353 --> 224.0.0.251:5353 using DIRECT"),
         LogRoute{"[fe80::1%en0]:5353", "", "224.0.0.251:5353", "", "DIRECT", ""}},
        {"the core's own connection",
         QStringLiteral("[TCP] mihomo --> dns.google:853 match Match using Proxy"),
         LogRoute{"mihomo", "", "dns.google:853", "Match", "Proxy", ""}},
        {"a process name with parentheses",
         QStringLiteral("[TCP] 10.0.0.2:1(com.apple.WebKit (Networking)) --> a.example:80 match Final using DIRECT"),
         LogRoute{"10.0.0.2:1", "com.apple.WebKit (Networking)", "a.example:80", "Final", "DIRECT", ""}},
        {"a failed dial with its rule",
         QStringLiteral("[TCP] dial Proxy[Node] (match DomainSuffix(example.com)) 127.0.0.1:5000(curl) --> "
                        "example.com:443 error: connect failed: i/o timeout"),
         LogRoute{"127.0.0.1:5000", "curl", "example.com:443", "DomainSuffix(example.com)", "Proxy[Node]",
                  "connect failed: i/o timeout"}},
        {"a failed dial without a rule, its error over two lines",
         QStringLiteral("[TCP] dial DIRECT 127.0.0.1:5000 --> example.com:443 error: refused\nby peer"),
         LogRoute{"127.0.0.1:5000", "", "example.com:443", "", "DIRECT", "refused\nby peer"}},
        {"a route line does not run across a line break",
         QStringLiteral("[TCP] 127.0.0.1:5000 --> example.com:443 using DIRECT\nand more"), std::nullopt},
        {"a tagged line that is no route", QStringLiteral("[INFO] Start initial configuration in progress"),
         std::nullopt},
        {"a destination without a port is no route",
         QStringLiteral("[TCP] 127.0.0.1 --> example.com:443 using DIRECT"), std::nullopt},
    };
    for (const auto &c : cases) {
        const LogPayload parsed = LogPayload::parse(c.line);
        EXPECT_EQ(routeText(parsed.route), routeText(c.route)) << c.name;
        // The expected tag is the text before the first closing bracket, less its opening one, so
        // the brackets of an IPv6 source or a node name do not matter.
        EXPECT_EQ(parsed.tag, c.line.section(u']', 0, 0).mid(1)) << c.name;
        // Everything after the first "] " is expected, later ones included, as in "dial
        // Proxy[Node] (match ...".
        EXPECT_EQ(parsed.payload, c.line.section(QLatin1String("] "), 1)) << c.name;
    }
}

TEST(LogPayloadTest, LinesWithoutALeadingTagHaveNoRoute)
{
    // A tag must open the line, hold some text, and be followed by a space and a payload that is
    // not empty. Each line here breaks one of these rules.
    const QString lines[] = {
        QStringLiteral("127.0.0.1:5000(curl) --> example.com:443 match DomainSuffix(example.com) using Proxy"),
        QStringLiteral("[TCP]127.0.0.1:5000 --> example.com:443 using DIRECT"),
        QStringLiteral(" [TCP] 127.0.0.1:5000 --> example.com:443 using DIRECT"),
        QStringLiteral("[] empty tag"),
        QStringLiteral("[TCP] "),
        QString(),
    };
    for (const QString &line : lines) {
        const LogPayload parsed = LogPayload::parse(line);
        // The whole value is compared, so tag and route must have kept their defaults.
        EXPECT_EQ(parsed, (LogPayload{.payload = line})) << line.toStdString();
    }
}

TEST(ProxyEnvCommandTest, ExportsTheLoopbackMixedPort)
{
    EXPECT_EQ(proxyEnvCommand(7890), QStringLiteral("export all_proxy=http://127.0.0.1:7890"));
}

} // namespace
