// Reading configurations: validation messages, and the configuration as
// getConfig gives it back.

#include "tests/external/brannock-core/core_harness.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace brannocktest {
namespace {

// Starts a fresh core per test and initialises it with its private home folder, so a configuration
// set in one test cannot reach another.
class BrannockConfig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core.waitConnected());
        core.init();
    }

    // Stores content in the harness folder, replacing an earlier file of that name, and returns
    // the path the core is to read. The QFile is destroyed on return, which flushes and closes it
    // before the caller sends the path.
    std::string write(const QString &name, const QByteArray &content)
    {
        const QString path = QDir(core.folder()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path.toStdString();
    }

    CoreHarness core;
};

TEST_F(BrannockConfig, ValidationNamesWhatIsWrong)
{
    struct Case
    {
        const char *name;
        QByteArray yaml;
        const char *message; // a part of the message; empty: valid
    };
    // Each entry breaks one thing, so the message can be tied to its cause. Parts of messages are
    // compared, which leaves the wording around them free. Entries with an empty message mark
    // input that must be accepted although it looks doubtful.
    const std::vector<Case> cases = {
        {"a usable configuration",
         "mixed-port: 7890\nproxies:\n  - {name: a, type: socks5, server: h, port: 1}\n"
         "proxy-groups:\n  - {name: G, type: select, proxies: [a, DIRECT]}\nrules:\n  - MATCH,G\n",
         ""},
        {"broken indentation", "a:\n  b: 1\n c: 2\n", "yaml: line 3"},
        {"an unclosed list", "mode: rule\nrules: [MATCH,DIRECT\n", "yaml: line"},
        {"not a mapping", "- just\n- a list\n", "not a mapping"},
        {"an empty file: every default", "", ""},
        {"an unknown proxy type", "proxies:\n  - {name: a, type: warp, server: h, port: 1}\n", "unsupported proxy type warp"},
        {"a proxy without a server", "proxies:\n  - {name: a, type: http, port: 1}\n", "a: missing server"},
        {"a port out of range", "proxies:\n  - {name: a, type: http, server: h, port: 70000}\n", "invalid port"},
        {"a negative port", "proxies:\n  - {name: a, type: http, server: h, port: -1}\n", "invalid port"},
        {"a proxy without a port", "proxies:\n  - {name: a, type: http, server: h}\n", "invalid port"},
        {"an information entry on port 0",
         "proxies:\n  - {name: 'Traffic left: 10 GB', type: ss, server: h, port: 0, cipher: aes-128-gcm, password: p}\n",
         ""},
        {"a name used twice",
         "proxies:\n  - {name: a, type: http, server: h, port: 1}\n  - {name: a, type: http, server: h, port: 2}\n",
         "used twice"},
        {"a group member that does not exist", "proxy-groups:\n  - {name: G, type: select, proxies: [ghost]}\n",
         "proxy ghost not found"},
        {"an unknown group type", "proxy-groups:\n  - {name: G, type: smart, proxies: [DIRECT]}\n", "unsupported group type"},
        {"a rule towards nothing", "rules:\n  - DOMAIN,example.com,ghost\n", "proxy ghost not found"},
        {"an unknown rule type", "rules:\n  - DOMAIN-MAGIC,example.com,DIRECT\n", "unsupported rule type DOMAIN-MAGIC"},
        {"a rule without a target", "rules:\n  - DOMAIN,example.com\n", "needs a target"},
        {"a bad CIDR", "rules:\n  - IP-CIDR,10.0.0.0/99,DIRECT\n", "invalid CIDR"},
        {"a missing rule provider", "rules:\n  - RULE-SET,ads,REJECT\n", "rule provider ads not found"},
        {"a provider file outside the home folder",
         "proxy-providers:\n  p: {type: file, path: /etc/passwd}\n", "outside the home folder"},
        {"a provider URL that is a placeholder", "proxy-providers:\n  p: {type: http, url: 'your subscription link'}\n",
         ""},
        {"an http provider without a URL", "proxy-providers:\n  p: {type: http, path: ./p.yaml}\n", "needs a url"},
        {"an unknown mode", "mode: sideways\n", "mode sideways"},
        {"a recognised rule this core never matches", "rules:\n  - GEOIP,CN,DIRECT\n  - MATCH,DIRECT\n", ""},
    };
    for (const Case &c : cases) {
        // A broken configuration is not an error answer here: the call succeeds and its result is
        // the message, empty when the file is valid.
        const Json message = core.result("validateConfig", write(QStringLiteral("case.yaml"), c.yaml));
        ASSERT_TRUE(message.is_string()) << c.name;
        // Every string contains the empty string, so a search would accept any message; valid
        // cases need the equality check.
        if (std::string(c.message).empty())
            EXPECT_EQ(message, "") << c.name;
        else
            EXPECT_NE(message.get<std::string>().find(c.message), std::string::npos) << c.name << ": " << message;
    }
}

TEST_F(BrannockConfig, GetConfigGivesTheRulesUnderRuleAndResolvesScalarsAndMergeKeys)
{
    // The raw string is the whole file, and its odd scalars are there to show how each one is
    // typed in the answer.
    const Json config = core.result("getConfig", write(QStringLiteral("profile.yaml"), R"(mixed-port: 7890
base: &base {type: socks5, server: h, port: 1}
proxies:
  - {<<: *base, name: a}
  - {<<: *base, name: b, port: 2}
rules:
  - MATCH,DIRECT
quoted: '123'
hex: 0x10
word: yes
nothing: ~
ratio: 1.5
)"));
    ASSERT_TRUE(config.is_object());
    // The list is renamed on the way out: written under rules, returned under rule, at the same
    // position.
    EXPECT_FALSE(config.contains("rules"));
    EXPECT_EQ(config["rule"], Json::array({"MATCH,DIRECT"}));
    const std::vector<std::string> keys = {"mixed-port", "base", "proxies", "rule", "quoted", "hex", "word", "nothing", "ratio"};
    std::vector<std::string> order;
    // Works because Json is ordered_json, which iterates in insertion order; the default nlohmann
    // type would sort the keys.
    for (const auto &[key, value] : config.items())
        order.push_back(key);
    EXPECT_EQ(order, keys) << "the file's key order is kept";
    EXPECT_EQ(config["mixed-port"], 7890);
    // The merge marker is gone and the base fields are copied in. Own keys come first, so name
    // stands ahead of type, server and port.
    EXPECT_EQ(config["proxies"][0], Json::parse(R"({"name":"a","type":"socks5","server":"h","port":1})"));
    EXPECT_EQ(config["proxies"][1]["port"], 2) << "the mapping's own key wins over the merged one";
    EXPECT_EQ(config["quoted"], "123");
    // Hexadecimal becomes a number (0x10 is 16), quotes keep 123 a string, and the bare word yes
    // stays text and does not turn into true.
    EXPECT_EQ(config["hex"], 16);
    EXPECT_EQ(config["word"], "yes");
    EXPECT_TRUE(config["nothing"].is_null());
    EXPECT_EQ(config["ratio"], 1.5);
}

TEST_F(BrannockConfig, AnAliasBombIsRefusedInsteadOfExpanded)
{
    // Each level lists the one below ten times. a0 holds 10 scalars, a1 stands for 100, and a8 for
    // 10^9, from a file of nine short lines.
    QByteArray yaml = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
    for (int i = 1; i < 9; ++i) {
        yaml += QStringLiteral("a%1: &a%1 [").arg(i).toUtf8();
        // Separates ten aliases with commas; the last one, j = 9, gets an empty separator.
        for (int j = 0; j < 10; ++j)
            yaml += QStringLiteral("*a%1%2").arg(i - 1).arg(j < 9 ? QStringLiteral(", ") : QString()).toUtf8();
        yaml += "]\n";
    }
    // The limit is raised to two minutes so that a slow refusal still arrives as an answer. The
    // call after it shows the process survived.
    const Json answer = core.call("getConfig", write(QStringLiteral("bomb.yaml"), yaml), 120000);
    EXPECT_EQ(answer["error"]["code"], "invalid_config");
    EXPECT_EQ(core.result("getIsInit"), true) << "the core is still there";
}

TEST_F(BrannockConfig, SetupConfigKeepsTheOldConfigurationWhenTheNewOneIsBroken)
{
    // An empty string from setup means the configuration was accepted, which makes proxy a the
    // state to be kept.
    ASSERT_EQ(core.setup(QStringLiteral("proxies:\n  - {name: a, type: socks5, server: h, port: 1}\n")), QString());
    const QString message = core.setup(QStringLiteral("proxies:\n  - {name: b, type: nope, server: h, port: 1}\n"));
    EXPECT_NE(message.indexOf(QStringLiteral("unsupported proxy type")), -1) << message.toStdString();
    // Proxy a is still listed, so the refused configuration did not replace the running one.
    EXPECT_TRUE(core.result("getProxies")["proxies"].contains("a"));
}

} // namespace
} // namespace brannocktest
