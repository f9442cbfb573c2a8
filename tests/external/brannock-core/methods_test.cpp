// The answer of every method has the shape the app reads.

#include "tests/external/brannock-core/core_harness.h"
#include "tests/external/brannock-core/local_servers.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace brannocktest {
namespace {

bool isText(const Json &v)
{
    return v.is_string();
}

// True when v is an object holding a number under each key. Looking up a key in a const value
// cannot create it, so contains has to be asked first.
bool hasNumbers(const Json &v, std::initializer_list<const char *> keys)
{
    if (!v.is_object())
        return false;
    for (const char *k : keys) {
        if (!v.contains(k) || !v[k].is_number())
            return false;
    }
    return true;
}

// The shape shared by the answer of watchRoute and the routeChanged event: two integers that place
// the snapshot in time, and a map from group name to the chosen proxy.
bool isSnapshot(const Json &v)
{
    return v.is_object() && v["core-epoch"].is_number_integer() && v["picks-version"].is_number_integer()
           && v["picks"].is_object();
}

// One group of each type over two proxies on local ports 1 and 2, where no test starts a server,
// so connections through them are expected to fail. The tests below depend on these names, the
// member order and the test address; change them together.
const char *baseConfig = R"(mixed-port: 0
proxies:
  - {name: s1, type: socks5, server: 127.0.0.1, port: 1}
  - {name: h1, type: http, server: 127.0.0.1, port: 2}
proxy-groups:
  - {name: Sel, type: select, proxies: [s1, h1]}
  - {name: Auto, type: url-test, proxies: [s1, h1], url: 'http://127.0.0.1:1/', interval: 0}
  - {name: Fall, type: fallback, proxies: [h1, s1], url: 'http://127.0.0.1:1/'}
  - {name: Spread, type: load-balance, proxies: [s1, h1], url: 'http://127.0.0.1:1/'}
  - {name: Hop, type: relay, proxies: [s1, h1]}
rules:
  - MATCH,Sel
)";

// Gives each test its own core, connected, initialised and loaded with baseConfig. Tests can
// change selections or load another configuration without affecting one another.
class BrannockMethods : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core.waitConnected());
        core.init();
        // An empty text from setup means success; otherwise it holds the message. The map picks
        // h1, the second member of Sel, so a test can tell an applied selection from the plain
        // list order.
        ASSERT_EQ(core.setup(QString::fromLatin1(baseConfig), {{"Sel", "h1"}}), QString());
    }
    CoreHarness core;
};

// Sends each method once and checks the envelope first, then the result. Methods that refuse their
// input here still answer with a null error; the refusal is a non-empty text in the result, as
// with the mode "sideways".
TEST_F(BrannockMethods, EveryMethodAnswersInItsShape)
{
    struct Case
    {
        const char *method;
        Json arguments;
        std::function<bool(const Json &)> shape;
    };
    // The rows run in order on one core, so a row sees what earlier rows left behind; watchRoute,
    // for instance, is switched on and then off again. A method may appear twice to cover both
    // outcomes. List answers keep the order of their input: of the three filters only the second
    // is broken, and only the second answer carries a message.
    const std::vector<Case> cases = {
        {"getIsInit", nullptr, [](const Json &v) { return v == true; }},
        {"forceGc", nullptr, [](const Json &v) { return v == true; }},
        {"getTraffic", false, [](const Json &v) { return hasNumbers(v, {"up", "down"}); }},
        {"getTotalTraffic", true, [](const Json &v) { return hasNumbers(v, {"up", "down"}); }},
        {"resetTraffic", nullptr, [](const Json &v) { return v == true; }},
        {"getConnections", nullptr, [](const Json &v) { return v.is_object() && v["connections"].is_array(); }},
        {"getConnectionCount", nullptr, [](const Json &v) { return v == 0; }},
        {"closeConnections", nullptr, [](const Json &v) { return v == true; }},
        {"resetConnections", nullptr, [](const Json &v) { return v == true; }},
        {"closeConnection", "no-such-id", [](const Json &v) { return v == false; }},
        {"getMemoryStats", nullptr,
         [](const Json &v) {
             // A running process always occupies memory, so a zero here would mean that the figure
             // was not measured.
             return hasNumbers(v, {"rss", "heapInuse", "heapIdle", "stackInuse", "runtimeOther"}) && v["rss"] > 0;
         }},
        {"startLog", nullptr, [](const Json &v) { return v == true; }},
        {"stopLog", nullptr, [](const Json &v) { return v == true; }},
        {"stopListener", nullptr, [](const Json &v) { return v == true; }},
        {"getExternalProviders", nullptr, [](const Json &v) { return v == Json::array(); }},
        {"getExternalProvider", "none", [](const Json &v) { return v.is_null(); }},
        {"updateExternalProvider", "none", [](const Json &v) { return isText(v) && !v.get<std::string>().empty(); }},
        {"sideLoadExternalProvider", {{"providerName", "none"}, {"data", "x"}},
         [](const Json &v) { return isText(v) && !v.get<std::string>().empty(); }},
        {"updateGeoData", "NOPE", [](const Json &v) { return isText(v) && !v.get<std::string>().empty(); }},
        {"clearEffect", 42, [](const Json &v) { return v == ""; }},
        {"updateConfig", {{"mode", "rule"}, {"log-level", "debug"}}, [](const Json &v) { return v == ""; }},
        {"updateConfig", {{"mode", "sideways"}}, [](const Json &v) { return isText(v) && v != ""; }},
        {"watchRoute", true, isSnapshot},
        {"watchRoute", false, isSnapshot},
        {"validateProxies", Json::array({Json::object(), {{"name", "a"}, {"type", "direct"}}}),
         [](const Json &v) { return v.size() == 2 && v[0] != "" && v[1] == ""; }},
        {"validateFilters", Json::array({"^ok$", "(broken", ""}),
         [](const Json &v) { return v.size() == 3 && v[0] == "" && v[1] != "" && v[2] == ""; }},
        {"encodeShareLinks", Json::array({{{"name", "x"}, {"type", "wireguard"}, {"server", "h"}, {"port", 1}}}),
         [](const Json &v) { return v == Json::array({""}); }},
        {"decodeShareLinks", Json::array({"not a link", "socks5://h:1080#n"}),
         [](const Json &v) { return v.size() == 2 && v[0] == Json::array() && v[1].size() == 1; }},
    };
    for (const Case &c : cases) {
        const Json answer = core.call(c.method, c.arguments);
        // Stops the test, because the lookups below need an object. The two checks after it only
        // record a failure, so the remaining methods still get their turn.
        ASSERT_TRUE(answer.is_object()) << c.method << ": no answer";
        EXPECT_TRUE(answer["error"].is_null()) << c.method << ": " << answer.dump();
        EXPECT_TRUE(c.shape(answer["result"])) << c.method << ": " << answer.dump();
    }
}

TEST_F(BrannockMethods, ProxiesListGroupsAndProxiesInTheCoresSpelling)
{
    const Json data = core.result("getProxies");
    ASSERT_TRUE(data["proxies"].is_object());
    ASSERT_TRUE(data["all"].is_array());
    // Each name in the ordered list must have an entry in the map, or a reader walking the list
    // would find nothing to show.
    for (const Json &name : data["all"])
        EXPECT_TRUE(data["proxies"].contains(name.get<std::string>())) << name;
    // The type names differ from those in the configuration: "url-test" comes back as "URLTest"
    // and "select" as "Selector". DIRECT, REJECT and GLOBAL are not in baseConfig; the core adds
    // them itself.
    const std::map<std::string, std::string> types = {
        {"DIRECT", "Direct"},   {"REJECT", "Reject"}, {"s1", "Socks5"},         {"h1", "Http"},
        {"Sel", "Selector"},    {"Auto", "URLTest"},  {"Fall", "Fallback"},     {"Spread", "LoadBalance"},
        {"Hop", "Relay"},       {"GLOBAL", "Selector"},
    };
    for (const auto &[name, type] : types)
        EXPECT_EQ(data["proxies"][name]["type"], type) << name;
    EXPECT_EQ(data["proxies"]["Sel"]["all"], Json::array({"s1", "h1"}));
    EXPECT_EQ(data["proxies"]["Sel"]["now"], "h1") << "the selection map of setupConfig applies";
    EXPECT_EQ(data["proxies"]["Auto"]["testUrl"], "http://127.0.0.1:1/");
    EXPECT_EQ(data["all"].back(), "GLOBAL");
}

// Two fields separate three outcomes: changed without a message, unchanged without a message
// because the proxy was already chosen, and unchanged with a message because the request was
// refused.
TEST_F(BrannockMethods, ChangeProxyAnswersAMessageAndWhetherItChanged)
{
    struct Case
    {
        const char *group;
        const char *proxy;
        bool changed;
        bool message;
    };
    // The order matters. The fixture starts Sel at h1, so the first row really switches to s1 and
    // the second repeats it without effect.
    const std::vector<Case> cases = {
        {"Sel", "s1", true, false},
        {"Sel", "s1", false, false},  // already chosen
        {"Sel", "DIRECT", false, true}, // not a member
        {"Auto", "s1", false, true},   // the core chooses in url-test groups
        {"Nope", "s1", false, true},
    };
    for (const Case &c : cases) {
        const Json r = core.result("changeProxy", {{"group-name", c.group}, {"proxy-name", c.proxy}});
        EXPECT_EQ(r["changed"], c.changed) << c.group << "/" << c.proxy;
        EXPECT_EQ(r["message"] != "", c.message) << c.group << "/" << c.proxy << r.dump();
    }
}

// Follows one watch from its first snapshot through a selection change and a reload to its
// release. A selection change raises picks-version and keeps core-epoch; a reload changes
// core-epoch.
TEST_F(BrannockMethods, WatchedRouteChangesArriveAsEventsWithANewPicksVersion)
{
    const Json before = core.result("watchRoute", true);
    EXPECT_EQ(before["picks"]["Sel"], "h1");
    core.result("changeProxy", {{"group-name", "Sel"}, {"proxy-name", "s1"}});
    // The condition skips any routeChanged event that does not yet show the new choice.
    const Json changed = core.waitEvent("routeChanged", [](const Json &d) { return d["picks"]["Sel"] == "s1"; });
    ASSERT_TRUE(isSnapshot(changed));
    EXPECT_GT(changed["picks-version"].get<qint64>(), before["picks-version"].get<qint64>());
    EXPECT_EQ(changed["core-epoch"], before["core-epoch"]);
    // A new configuration is a new epoch.
    ASSERT_EQ(core.setup(QString::fromLatin1(baseConfig)), QString());
    const Json reloaded = core.waitEvent("routeChanged", [&](const Json &d) { return d["core-epoch"] != before["core-epoch"]; });
    EXPECT_TRUE(isSnapshot(reloaded));
    core.result("watchRoute", false);
    // Events already received stay countable, and the reload produced a routeChanged of its own.
    // Passing this count limits the wait to later events; otherwise an old one would satisfy the
    // empty condition.
    const size_t seen = core.eventCount();
    core.result("changeProxy", {{"group-name", "Sel"}, {"proxy-name", "h1"}});
    // Nothing can signal that an event will not come, so the test waits half a second and expects
    // null.
    EXPECT_TRUE(core.waitEvent("routeChanged", {}, 500, seen).is_null()) << "no events once the watch is released";
}

// The test requests no check itself: loading the configuration in the fixture is enough to bring a
// delay event for s1.
TEST_F(BrannockMethods, HealthChecksReportDelaysOfTheGroupsMembers)
{
    // Every member of the checked groups fails against the closed port.
    const Json delay = core.waitEvent("delay", [](const Json &d) { return d["name"] == "s1"; });
    ASSERT_TRUE(delay.is_object());
    EXPECT_EQ(delay["url"], "http://127.0.0.1:1/");
    EXPECT_EQ(delay["value"], -2) << "a refused test is a failure, not a missing value";
}

// Covers a list in which one address works and a list in which none does.
TEST_F(BrannockMethods, OutboundIpAnswersTheFirstLookupThatWorks)
{
    HttpOrigin origin;
    origin.serve("/trace", "ip=203.0.113.7\nloc=NL\n");
    const std::string dead = "http://127.0.0.1:1/ip";
    const std::string trace = QStringLiteral("http://127.0.0.1:%1/trace").arg(origin.port()).toStdString();
    // The dead address stands first, so getting the trace address back shows that one failure does
    // not end the lookup.
    const Json r = core.result("outboundIp", {{"proxy-name", "DIRECT"}, {"urls", {dead, trace}}, {"timeout", 3000}});
    EXPECT_EQ(r["url"], trace);
    EXPECT_EQ(r["body"], "ip=203.0.113.7\nloc=NL\n");
    EXPECT_EQ(r["chains"], Json::array({"DIRECT"}));
    EXPECT_TRUE(r["core-epoch"].is_number_integer() && r["picks-version"].is_number_integer());
    EXPECT_FALSE(r.contains("error"));
    // When no address answers, the failure is a text inside the result, next to an empty body, and
    // not an error of the call.
    const Json none = core.result("outboundIp", {{"proxy-name", "DIRECT"}, {"urls", {dead}}, {"timeout", 3000}});
    EXPECT_TRUE(none["error"].is_string());
    EXPECT_EQ(none["body"], "");
}

// Runs without a configuration, because DIRECT is built in and the service addresses come from the
// variable passed to the harness.
TEST(BrannockServiceCheck, ClassifiesEachServiceByItsAnswer)
{
    HttpOrigin origin;
    origin.serve("/ok", "fine");
    origin.serve("/blocked", "no", 403);
    origin.serve("/region", "no", 451);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(origin.port());
    // Each service is pointed at a different outcome: 200, 403, 451, the origin's 404 for the
    // unregistered "/missing", and a closed port. One arg call replaces every %1 in the text.
    CoreHarness core({{{QStringLiteral("BRANNOCK_TEST_SERVICE_URLS"),
                        QStringLiteral("google=%1/ok;netflix=%1/blocked;spotify=%1/region;github=%1/missing;"
                                       "claude=http://127.0.0.1:1/")
                            .arg(base)}}});
    ASSERT_TRUE(core.waitConnected());
    core.init();
    const Json items = core.result("serviceCheck", {{"proxy-name", "DIRECT"},
                                                    {"names", {"google", "netflix", "spotify", "github", "claude", "tiktok"}},
                                                    {"timeout", 3000}});
    // The size is checked before the loop indexes the items. "tiktok" has no entry in the variable
    // above, yet it still gets an item, with the status "failed".
    ASSERT_EQ(items.size(), 6u);
    const std::vector<std::string> statuses = {"available", "blocked", "unsupported-region", "unavailable", "failed", "failed"};
    // Items are matched by position, so the answer has to keep the order of the requested names.
    for (size_t i = 0; i < statuses.size(); ++i) {
        EXPECT_EQ(items[i]["status"], statuses[i]) << items[i].dump();
        for (const char *key : {"name", "status", "region"})
            EXPECT_TRUE(items[i][key].is_string()) << key;
        for (const char *key : {"delay", "checked-at", "core-epoch", "picks-version"})
            EXPECT_TRUE(items[i][key].is_number_integer()) << key;
        EXPECT_TRUE(items[i]["chains"].is_array());
    }
    EXPECT_EQ(items[0]["name"], "google");
    EXPECT_GT(items[0]["delay"].get<qint64>(), 0);
    EXPECT_EQ(items[0]["chains"], Json::array({"DIRECT"}));
}

// A configuration that cannot be parsed gives a message from setup, while a bad path or name gives
// an error with a code. Callers therefore have to look in both places.
TEST_F(BrannockMethods, ConfigurationMethodsAnswerMessagesForBadFilesAndErrorsForBadPaths)
{
    EXPECT_EQ(core.setup(QStringLiteral("proxies: [")).startsWith(QStringLiteral("yaml: line")), true);
    const Json missing = core.call("getConfig", "/nonexistent/config.yaml");
    EXPECT_EQ(missing["error"]["code"], "invalid_config");
    const Json unreadable = core.call("convertProxies", "/nonexistent/profile.yaml");
    EXPECT_EQ(unreadable["error"]["code"], "file_unreadable");
    // The name tries to climb out of its directory and is refused as an argument.
    const Json slash = core.call("compileRuleSet", {{"name", "../x"}, {"url", ""}});
    EXPECT_EQ(slash["error"]["code"], "invalid_arguments");
}

// Proxy a dials through the group Back, whose only member is a, so a connection would need itself
// first. The delay test has to end with the failure value -2 instead of running on, and the
// dialerLoop event names the proxy.
TEST_F(BrannockMethods, ADialerThatLeadsBackToItsProxyIsReportedAsALoop)
{
    ASSERT_EQ(core.setup(QStringLiteral(R"(proxies:
  - {name: a, type: socks5, server: 127.0.0.1, port: 1, dialer-proxy: Back}
proxy-groups:
  - {name: Back, type: select, proxies: [a]}
)")),
              QString());
    const Json delay = core.result("asyncTestDelay", {{"proxy-name", "a"}, {"timeout", 2000}, {"test-url", "http://127.0.0.1:1/"}});
    EXPECT_EQ(delay["value"], -2);
    EXPECT_EQ(core.waitEvent("dialerLoop"), "a");
}

// Connects but leaves out init, and shows that the refusal takes a different form for each method:
// a text from setupConfig, false from startListener and an error code from compileRuleSet.
TEST(BrannockUninitialised, MethodsThatNeedAHomeSaySo)
{
    CoreHarness core;
    ASSERT_TRUE(core.waitConnected());
    EXPECT_EQ(core.result("setupConfig", {{"selected-map", Json::object()}, {"test-url", ""}, {"skip-cert-verify", false}}),
              "the core is not initialised");
    EXPECT_EQ(core.result("startListener"), false);
    // Why, on standard error, where the app's log shows it.
    EXPECT_TRUE(pumpUntil([&] { return core.standardError().contains("no listener started: no configuration"); }))
        << core.standardError().constData();
    EXPECT_EQ(core.call("compileRuleSet", {{"name", "x"}, {"url", ""}})["error"]["code"], "not_initialised");
    // Listing proxies works even in this state, so a caller cannot take an answer from getProxies
    // as a sign that a configuration is loaded.
    EXPECT_EQ(core.result("getProxies")["all"].size(), 6u) << "only the built-in outbounds";
}

} // namespace
} // namespace brannocktest
