/*
 * Pins the JSON that the request records send to the core: key names, key order and a few values.
 * Records are built mostly from their defaults, turned into JSON with toJson and compared with
 * what the core expects.
 */
#include "app/models/core_requests.h"
#include "tests/models/record_test_support.h"

namespace {

TEST(CoreRequests, KeysInWireOrder)
{
    struct Case
    {
        const char *name;
        Json json;
        std::vector<std::string> keys;
    };
    // Default records are enough, because a key must be written even when its field was never set.
    // The vectors are compared element by element, so a missing, extra, renamed or moved key
    // fails.
    const Case cases[] = {
        {"InitParams", InitParams{.homeDir = QStringLiteral("/h"), .version = 14}.toJson(), {"home-dir", "version"}},
        {"SetupParams", SetupParams{}.toJson(), {"selected-map", "test-url", "skip-cert-verify"}},
        {"UpdateParams",
         UpdateParams{}.toJson(),
         {"tun", "mixed-port", "allow-lan", "find-process-mode", "mode", "log-level", "ipv6", "tcp-concurrent",
          "external-controller", "secret", "unified-delay", "authentication", "geo-auto-update", "geo-update-interval",
          "geox-url", "skip-cert-verify"}},
        {"ChangeProxyParams", ChangeProxyParams{}.toJson(), {"group-name", "proxy-name"}},
        {"OutboundIpParams", OutboundIpParams{}.toJson(), {"proxy-name", "urls", "timeout"}},
        {"ServiceCheckParams", ServiceCheckParams{}.toJson(), {"proxy-name", "names", "timeout"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keysOf(c.json), c.keys) << c.name;
}

TEST(CoreRequests, Values)
{
    // Setting only the mode leaves the other fields at their defaults, and the nested tun record
    // must come out as an object of its own.
    const Json update = UpdateParams{.mode = Mode::global}.toJson();
    EXPECT_TRUE(update["tun"].is_object());
    EXPECT_EQ(update["tun"]["device"], "Larkmoor");
    EXPECT_EQ(update["mode"], "global");
    EXPECT_EQ(update["external-controller"], "");
    EXPECT_EQ(SetupParams{}.toJson()["selected-map"], Json::object());
    const ChangeProxyParams change{.groupName = QStringLiteral("g"), .proxyName = QStringLiteral("p")};
    // Comparing the dumped text fixes the key order as well as the values.
    EXPECT_EQ(change.toJson().dump(), R"({"group-name":"g","proxy-name":"p"})");
    // Only the start is compared, which leaves the default home directory open.
    EXPECT_TRUE(InitParams{}.toString().startsWith(QStringLiteral("InitParams(homeDir: ")));

    // The same urls in another order make a different request, so equality must not treat them as
    // a set.
    const OutboundIpParams ab{.urls = {QStringLiteral("a"), QStringLiteral("b")}};
    const OutboundIpParams ba{.urls = {QStringLiteral("b"), QStringLiteral("a")}};
    EXPECT_NE(ab, ba);
}

} // namespace
