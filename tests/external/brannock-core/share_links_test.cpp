// Share links both ways, and files read into proxy lists.

#include "tests/external/brannock-core/core_harness.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace brannocktest {
namespace {

// Sends proxies and share links through a running core and compares what comes back. One test
// encodes proxies to links and decodes them again, one decodes older and wrapped link forms, and
// one has the core read whole files. The fixture connects but does not call init(), so these
// methods have to work on a core that is not initialised.
class BrannockShareLinks : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(core.waitConnected()); }
    CoreHarness core;
};

TEST_F(BrannockShareLinks, EachLinkTypeCarriesItsProxyThereAndBack)
{
    // Some values hold characters that cannot stand in a link as they are: @ and : in one
    // password, a space in another, colons in an IPv6 server. Each must come back unchanged.
    const std::vector<Json> proxies = {
        Json::parse(R"({"name":"ss one","type":"ss","server":"1.2.3.4","port":8388,"cipher":"aes-256-gcm","password":"p@ss:w"})"),
        Json::parse(R"({"name":"s5","type":"socks5","server":"socks.example","port":1080,"username":"u","password":"p w"})"),
        Json::parse(R"({"name":"web","type":"http","server":"web.example","port":443,"username":"u","password":"p","tls":true})"),
        Json::parse(R"({"name":"tj","type":"trojan","server":"t.example","port":443,"password":"secret","sni":"cdn.example","network":"ws","ws-opts":{"path":"/ws","headers":{"Host":"cdn.example"}}})"),
        Json::parse(R"({"name":"vm","type":"vmess","server":"v.example","port":443,"uuid":"0b9ea3b2-4ac5-4e0a-9a50-3e0c7c4a2f11","alterId":0,"cipher":"auto","tls":true,"servername":"v.example","network":"ws","ws-opts":{"path":"/v","headers":{"Host":"v.example"}}})"),
        Json::parse(R"({"name":"vl","type":"vless","server":"2001:db8::1","port":443,"uuid":"0b9ea3b2-4ac5-4e0a-9a50-3e0c7c4a2f11","tls":true,"servername":"r.example","flow":"xtls-rprx-vision","client-fingerprint":"chrome","reality-opts":{"public-key":"pk","short-id":"ab"},"network":"grpc","grpc-opts":{"grpc-service-name":"svc"}})"),
    };
    Json input = Json::array();
    for (const Json &p : proxies)
        input.push_back(p);
    const Json links = core.result("encodeShareLinks", input);
    ASSERT_EQ(links.size(), proxies.size());
    const std::vector<std::string> schemes = {"ss://", "socks5://", "https://", "trojan://", "vmess://", "vless://"};
    for (size_t i = 0; i < schemes.size(); ++i)
        EXPECT_EQ(links[i].get<std::string>().rfind(schemes[i], 0), 0u) << links[i];
    const Json decoded = core.result("decodeShareLinks", links);
    ASSERT_EQ(decoded.size(), proxies.size());
    for (size_t i = 0; i < proxies.size(); ++i) {
        // Decoding gives a list for each link, since a single entry can hold several proxies, as a
        // Base64 subscription does.
        ASSERT_EQ(decoded[i].size(), 1u) << links[i];
        const Json &back = decoded[i][0];
        // Only the keys of the input are compared; fields that decoding adds are let through.
        for (const auto &[key, value] : proxies[i].items()) {
            EXPECT_EQ(back[key], value) << proxies[i]["name"] << " " << key << " in " << back.dump();
        }
    }
}

TEST_F(BrannockShareLinks, ReadsTheOlderAndWrappedForms)
{
    // Here the Base64 covers cipher, password, host and port together, while the name stays
    // outside, after the #. The socks form below encodes only the user name and password.
    const QByteArray legacySs = "ss://" + QByteArray("aes-256-gcm:pw@1.2.3.4:8388").toBase64() + "#legacy";
    const QByteArray socksB64 = "socks://" + QByteArray("user:pass").toBase64() + "@5.6.7.8:1080#b64";
    const QByteArray subscription = (legacySs + "\n" + socksB64 + "\n").toBase64();
    const Json decoded = core.result("decodeShareLinks", {legacySs.toStdString(), socksB64.toStdString(),
                                                          subscription.toStdString()});
    ASSERT_EQ(decoded.size(), 3u);
    EXPECT_EQ(decoded[0][0]["password"], "pw");
    EXPECT_EQ(decoded[0][0]["name"], "legacy");
    EXPECT_EQ(decoded[1][0]["username"], "user");
    EXPECT_EQ(decoded[1][0]["password"], "pass");
    EXPECT_EQ(decoded[2].size(), 2u) << "a Base64 subscription holds both links";
}

TEST_F(BrannockShareLinks, ConvertProxiesReadsConfigurationsAndLinkFiles)
{
    struct Case
    {
        const char *name;
        QByteArray content;
        size_t count;
    };
    // Entry b has no server or port and is left out, so the three entries of the first case count
    // as 2.
    const std::vector<Case> cases = {
        {"a configuration's usable proxies",
         "proxies:\n  - {name: a, type: socks5, server: h, port: 1}\n  - {name: b, type: http}\n"
         "  - {name: c, type: ss, server: h, port: 2, cipher: aes-128-gcm, password: x}\n",
         2},
        {"links, one a line", "socks5://h:1#one\nhttp://h:2#two\n", 2},
        {"Base64 of links", QByteArray("socks5://h:1#one\ntrojan://pw@h:443#t\n").toBase64(), 2},
        {"nothing usable", "hello there\n", 0},
    };
    for (const Case &c : cases) {
        const QString path = QDir(core.folder()).filePath(QStringLiteral("convert.txt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        // Closing flushes the buffer of QFile. The core is another process and could otherwise
        // read an incomplete file.
        file.close();
        const Json proxies = core.result("convertProxies", path.toStdString());
        EXPECT_EQ(proxies.size(), c.count) << c.name << ": " << proxies.dump();
    }
}

} // namespace
} // namespace brannocktest
