// Providers, geodata and rule sets, fetched from a local HTTP origin.

#include "tests/external/brannock-core/core_harness.h"
#include "tests/external/brannock-core/local_servers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace brannocktest {
namespace {

// Feeds the core from a local HTTP origin and from files in its home folder, then checks what it
// makes of proxy providers, rule sets and geodata. Each test gets a connected, initialised core
// and an origin of its own. Content is put on the origin before the core is told to use it.
// Results that come later are awaited as loaded or geoUpdate events, and hit counts on the origin
// show whether a download took place.
class BrannockResources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core.waitConnected());
        core.init();
    }

    QString at(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(origin.port()).arg(QLatin1String(path)); }

    // Makes missing parent folders first and replaces earlier content. The fatal check leaves only
    // this helper, not the test that called it. The data is flushed when the file object goes out
    // of scope.
    void writeHome(const QString &relative, const QByteArray &content)
    {
        const QString path = QDir(core.home()).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // Declared before core and so destroyed after it: the origin still exists while the harness is
    // torn down.
    HttpOrigin origin;
    CoreHarness core;
};

TEST_F(BrannockResources, ProvidersLoadReportAndFeedTheirGroups)
{
    origin.serve("/proxies", "proxies:\n  - {name: remote-a, type: socks5, server: h, port: 1}\n"
                             "  - {name: remote-b, type: http, server: h, port: 2}\n",
                 200, {{"subscription-userinfo", "upload=10; download=20; total=300; expire=1700000000"}});
    origin.serve("/rules", "+.ads.test\ntracker.test\n");
    writeHome(QStringLiteral("local/proxies.yaml"), "proxies:\n  - {name: local-a, type: socks5, server: h, port: 3}\n");
    // The filter -a$ keeps names that end in -a, so OnlyA gets remote-a but not remote-b. Pool
    // lists its members in the order of use, and within a provider in the order of its file.
    const QString config = QStringLiteral(R"(proxy-providers:
  remote: {type: http, url: '%1', path: ./providers/remote.yaml, interval: 0}
  local: {type: file, path: local/proxies.yaml}
rule-providers:
  ads: {type: http, url: '%2', path: ./providers/ads.txt, behavior: domain, format: text}
proxy-groups:
  - {name: Pool, type: select, use: [remote, local]}
  - {name: OnlyA, type: select, use: [remote], filter: '-a$'}
rules:
  - RULE-SET,ads,REJECT
  - MATCH,Pool
)")
                               .arg(at("/proxies"), at("/rules"));
    ASSERT_EQ(core.setup(config), QString());
    // The groups are read only after each provider has sent its loaded event; matching by name
    // lets the events come in any order.
    for (const char *name : {"remote", "local", "ads"})
        EXPECT_FALSE(core.waitEvent("loaded", [name](const Json &d) { return d == name; }).is_null()) << name;

    const Json proxies = core.result("getProxies");
    EXPECT_EQ(proxies["proxies"]["Pool"]["all"], Json::array({"remote-a", "remote-b", "local-a"}));
    EXPECT_EQ(proxies["proxies"]["OnlyA"]["all"], Json::array({"remote-a"}));

    const Json list = core.result("getExternalProviders");
    ASSERT_EQ(list.size(), 3u);
    std::map<std::string, Json> byName;
    for (const Json &p : list) {
        for (const char *key : {"name", "type", "vehicle-type", "update-at"})
            EXPECT_TRUE(p[key].is_string()) << key << " " << p.dump();
        EXPECT_TRUE(p["count"].is_number_integer());
        byName[p["name"]] = p;
    }
    EXPECT_EQ(byName["remote"]["type"], "Proxy");
    EXPECT_EQ(byName["remote"]["vehicle-type"], "HTTP");
    EXPECT_EQ(byName["remote"]["count"], 2);
    // These numbers come from the subscription-userinfo header served above: its text upload=10
    // becomes the number 10 under Upload.
    EXPECT_EQ(byName["remote"]["subscription-info"],
              Json::parse(R"({"Upload":10,"Download":20,"Total":300,"Expire":1700000000})"));
    EXPECT_EQ(byName["local"]["vehicle-type"], "File");
    EXPECT_EQ(byName["ads"]["type"], "Rule");
    EXPECT_EQ(byName["ads"]["count"], 2);
    EXPECT_TRUE(QFile::exists(QDir(core.home()).filePath(QStringLiteral("providers/remote.yaml"))))
        << "the download is kept in the provider's file";
    EXPECT_EQ(core.result("getExternalProvider", "ads"), byName["ads"]);

    // Side loading replaces the content; updating downloads again.
    const size_t seen = core.eventCount();
    // An empty string reports success. The data has three lines, so the count goes from 2 to 3.
    EXPECT_EQ(core.result("sideLoadExternalProvider", {{"providerName", "ads"}, {"data", "one.test\ntwo.test\nthree.test\n"}}), "");
    // A loaded event for ads has already been recorded, so the search starts at seen; otherwise
    // the old event could match.
    EXPECT_FALSE(core.waitEvent("loaded", [](const Json &d) { return d == "ads"; }, 5000, seen).is_null());
    EXPECT_EQ(core.result("getExternalProvider", "ads")["count"], 3);
    EXPECT_NE(core.result("sideLoadExternalProvider", {{"providerName", "remote"}, {"data", "nothing usable"}}), "");
    // Taken just before the update, as loading the provider has already fetched this path.
    const int before = origin.hits("/proxies");
    EXPECT_EQ(core.result("updateExternalProvider", "remote"), "");
    EXPECT_EQ(origin.hits("/proxies"), before + 1);
}

// What published configurations ship: a provider whose address is a
// placeholder, one pointing at a local file, and an information entry on
// port 0. They load; nothing is fetched or read through the providers, and
// no connection goes through the entry.
TEST_F(BrannockResources, PlaceholderProvidersStayEmptyAndAPortZeroEntryCarriesNothing)
{
    origin.serve("/hello", "hello");
    const QString config = QStringLiteral(R"(proxy-providers:
  airport: {type: http, url: 'your subscription link', path: ./providers/airport.yaml, interval: 3600}
  sneaky: {type: http, url: 'file:///etc/passwd', path: ./providers/sneaky.yaml}
proxies:
  - {name: 'Expires 2030-01-01', type: socks5, server: 127.0.0.1, port: 0}
proxy-groups:
  - {name: Pool, type: select, use: [airport, sneaky], proxies: ['Expires 2030-01-01', DIRECT]}
rules:
  - MATCH,Pool
)");
    // The setup succeeds although neither provider has an HTTP address; the failure shows only
    // when updateExternalProvider is called below.
    ASSERT_EQ(core.setup(config), QString());

    const Json proxies = core.result("getProxies");
    EXPECT_EQ(proxies["proxies"]["Pool"]["all"], Json::array({"Expires 2030-01-01", "DIRECT"}));
    for (const char *name : {"airport", "sneaky"}) {
        EXPECT_EQ(core.result("getExternalProvider", name)["count"], 0) << name;
        EXPECT_NE(core.result("updateExternalProvider", name), "") << name;
        EXPECT_FALSE(QFileInfo::exists(QDir(core.home()).filePath(QStringLiteral("providers/%1.yaml").arg(name))))
            << name;
    }

    const Json through = core.result("asyncTestDelay", {{"proxy-name", "Expires 2030-01-01"},
                                                        {"timeout", 2000},
                                                        {"test-url", at("/hello").toStdString()}});
    // A delay above 0 would mean that the test got through. An error or a number that is not
    // positive passes, and the hit count below confirms that no request arrived.
    EXPECT_FALSE(through.is_number_integer() && through.get<int>() > 0) << through.dump();
    EXPECT_EQ(origin.hits("/hello"), 0);
}

TEST_F(BrannockResources, RuleSetsDecideConnections)
{
    ASSERT_FALSE(tool(QStringLiteral("curl")).isEmpty()) << "curl is missing: run scripts/install-deps.sh";
    origin.serve("/hello", "hello");
    const quint16 port = freePort();
    const QString config = QStringLiteral(R"(mixed-port: %1
hosts: {'+.ads.test': 127.0.0.1, fine.test: 127.0.0.1}
rule-providers:
  ads: {type: inline, behavior: domain, payload: ['+.ads.test']}
rules:
  - RULE-SET,ads,REJECT
  - MATCH,DIRECT
)")
                               .arg(port);
    ASSERT_EQ(core.setup(config), QString());
    ASSERT_EQ(core.result("startListener"), true);
    // curl discards the body and prints only the status code, so its output can be compared with
    // three digits.
    const QStringList proxy{QStringLiteral("--proxy"), QStringLiteral("http://127.0.0.1:%1").arg(port),
                            QStringLiteral("--write-out"), QStringLiteral("%{http_code}"), QStringLiteral("--output"),
                            QStringLiteral("/dev/null")};
    EXPECT_EQ(curl(proxy + QStringList{QStringLiteral("http://x.ads.test:%1/hello").arg(origin.port())}).out, "403");
    EXPECT_EQ(curl(proxy + QStringList{QStringLiteral("http://fine.test:%1/hello").arg(origin.port())}).out, "200");
}

TEST_F(BrannockResources, GeodataUpdatesReportStartEndAndSkips)
{
    // The core is expected to accept this body although it starts with plain text; the marker
    // before the zero bytes is what /junk lacks.
    origin.serve("/mmdb", QByteArray("fake database body") + "\xAB\xCD\xEFMaxMind.com" + QByteArray(16, '\0'));
    origin.serve("/junk", "not a database");
    ASSERT_EQ(core.result("updateConfig", {{"geox-url", {{"mmdb", at("/mmdb").toStdString()},
                                                         {"asn", at("/junk").toStdString()},
                                                         {"geoip", at("/missing").toStdString()}}}}),
              "");
    // Makes a filter for the event that ends an update of the given type. The returned lambda
    // keeps its own copy of the pointer, so it stays usable after this call.
    const auto finished = [](const char *type) {
        return [type](const Json &d) { return d["type"] == type && d["updating"] == false; };
    };
    // The empty answer does not tell the outcome, which comes later in an event with updating set
    // to false.
    EXPECT_EQ(core.result("updateGeoData", "MMDB"), "");
    EXPECT_FALSE(core.waitEvent("geoUpdate", [](const Json &d) { return d["type"] == "MMDB" && d["updating"] == true; }).is_null());
    const Json done = core.waitEvent("geoUpdate", finished("MMDB"));
    ASSERT_TRUE(done.is_object());
    EXPECT_FALSE(done.contains("error"));
    EXPECT_TRUE(QFile::exists(QDir(core.home()).filePath(QStringLiteral("GEOIP.metadb"))));

    size_t seen = core.eventCount();
    EXPECT_EQ(core.result("updateGeoData", "MMDB"), "");
    // The origin serves the same body again, so this update ends as skipped; seen keeps the end of
    // the first update from matching.
    EXPECT_EQ(core.waitEvent("geoUpdate", finished("MMDB"), 20000, seen)["skipped"], true);

    // ASN gets junk and GEOIP points to a path that is not served. Both calls are accepted and
    // fail in their closing event, whereas GEOSITE below is refused in the answer itself.
    for (const char *type : {"ASN", "GEOIP"}) {
        seen = core.eventCount();
        EXPECT_EQ(core.result("updateGeoData", type), "");
        EXPECT_TRUE(core.waitEvent("geoUpdate", finished(type), 20000, seen)["error"].is_string()) << type;
    }
    EXPECT_FALSE(QFile::exists(QDir(core.home()).filePath(QStringLiteral("ASN.mmdb"))));
    EXPECT_NE(core.result("updateGeoData", "GEOSITE"), "") << "no URL for it";
}

TEST_F(BrannockResources, CompileRuleSetTellsTheBehaviorAndFormat)
{
    struct Case
    {
        const char *name;
        QByteArray content;
        const char *behavior; // empty: an error
        const char *format;
        const char *code;
    };
    // The binary content is given its length of 4, as its leading zero byte would otherwise end it
    // at once. Domains and ranges may stand together as full rule lines, but as bare entries they
    // are an error.
    const std::vector<Case> cases = {
        {"domains as text", "+.example.com\nexample.org\n", "domain", "text", ""},
        {"ranges as YAML", "payload:\n  - 10.0.0.0/8\n  - '2001:db8::/32'\n", "ipcidr", "yaml", ""},
        {"rule lines", "payload:\n  - DOMAIN-SUFFIX,example.com\n  - IP-CIDR,10.0.0.0/8,no-resolve\n", "classical", "yaml", ""},
        {"domains and ranges together", "example.com\n10.0.0.0/8\n", "", "", "rule_set_mixed"},
        {"nothing", "# only a comment\n", "", "", "rule_set_empty"},
        {"a binary file", QByteArray("\x00\x01\xff\xfe", 4), "", "", "rule_set_invalid"},
    };
    for (const Case &c : cases) {
        writeHome(QStringLiteral("providers/rules/set"), c.content);
        const Json answer = core.call("compileRuleSet", {{"name", "set"}, {"url", ""}});
        // An empty behavior starts with its terminating zero, so such a case expects an error code
        // instead of a result.
        if (*c.behavior) {
            EXPECT_EQ(answer["result"], Json({{"behavior", c.behavior}, {"format", c.format}})) << c.name << answer.dump();
        } else {
            EXPECT_EQ(answer["error"]["code"], c.code) << c.name << answer.dump();
        }
    }
    origin.serve("/set", "payload:\n  - '+.fetched.test'\n");
    // With an address given, the download is kept under providers/rules by its name. dumpRuleSet
    // then turns the YAML payload into plain lines, one for each entry.
    EXPECT_EQ(core.result("compileRuleSet", {{"name", "fetched"}, {"url", at("/set").toStdString()}}),
              Json({{"behavior", "domain"}, {"format", "yaml"}}));
    const QString fetched = QDir(core.home()).filePath(QStringLiteral("providers/rules/fetched"));
    EXPECT_TRUE(QFile::exists(fetched));
    EXPECT_EQ(core.result("dumpRuleSet", fetched.toStdString()), "+.fetched.test\n");
}

} // namespace
} // namespace brannocktest
