/*
 * Checks the JSON form and the equality of the options for the VPN service. One test fills in the
 * options and compares the written text with a literal; the other shows that a difference deep
 * inside the nested access control makes the options unequal.
 */
#include "app/models/vpn_options.h"
#include "tests/models/record_test_support.h"

namespace {

TEST(VpnOptions, WritesEveryFieldUnderItsCamelCaseName)
{
    const VpnOptions options{
        .enable = true,
        .port = 7890,
        .ipv6 = true,
        .dnsHijacking = false,
        .accessControlProps = AccessControlProps{.enable = true,
                                                 .mode = AccessControlMode::acceptSelected,
                                                 .acceptList = {QStringLiteral("app.one")}},
        .allowBypass = true,
        .systemProxy = false,
        .bypassDomain = {QStringLiteral("localhost"), QStringLiteral("*.lan")},
        .stack = QStringLiteral("mixed"),
        .routeAddress = {QStringLiteral("0.0.0.0/1"), QStringLiteral("128.0.0.0/1")},
        .mtu = 9000,
        .congestionController = QStringLiteral("bbr"),
    };
    // The reject list, the sort and the two filter flags are not set above, so they appear here
    // with their defaults: fields are written even when nobody set them.
    const Json expected = Json::parse(R"({
        "enable": true, "port": 7890, "ipv6": true, "dnsHijacking": false,
        "accessControlProps": {"enable": true, "mode": "acceptSelected", "acceptList": ["app.one"],
                               "rejectList": [], "sort": "none", "isFilterSystemApp": true,
                               "isFilterNonInternetApp": true},
        "allowBypass": true, "systemProxy": false, "bypassDomain": ["localhost", "*.lan"],
        "stack": "mixed", "routeAddress": ["0.0.0.0/1", "128.0.0.0/1"], "mtu": 9000,
        "congestionController": "bbr"})");
    // Both sides are compared as text, so the order of the keys counts as well as their values.
    EXPECT_EQ(options.toJson().dump(), expected.dump());
}

TEST(VpnOptions, EqualityLooksIntoTheAccessControl)
{
    const VpnOptions a{.accessControlProps = AccessControlProps{.rejectList = {QStringLiteral("x")}}};
    // The nested settings are built a second time, so this equality must come from their content
    // and not from a shared object.
    EXPECT_EQ(a, VpnOptions{.accessControlProps = AccessControlProps{.rejectList = {QStringLiteral("x")}}});
    EXPECT_NE(a, VpnOptions{});
}

} // namespace
