/*
 * Turns the state of the core into a proxy rule text, and such a text into a QNetworkProxy,
 * checking each step by a table. The first table hands an HttpState to the finder through a reader
 * function and compares the text. The second starts from texts written by hand, so the two steps
 * share only the format of the rule and can fail independently.
 */
#include "app/common/net/http_overrides.h"

#include <QNetworkProxy>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

HttpState running(int port = 7890)
{
    HttpState state;
    state.isStart = true;
    state.mixedPort = port;
    return state;
}

// Takes the state by value, so the caller's one is left as it was. The enabled flag is separate
// from the user and password, so a case can carry both and still have authentication off.
HttpState withAuthentication(HttpState state, const QString &user, const QString &password, bool enabled = true)
{
    state.authenticationEnabled = enabled;
    state.authenticationUser = user;
    state.authenticationPassword = password;
    return state;
}

struct RuleCase
{
    const char *name;
    const char *url;
    HttpState state;
    const char *rule;
};

TEST(FindProxy, FollowsTheCoreWhileItRuns)
{
    HttpState suspended = running();
    suspended.isSuspended = true;
    const RuleCase cases[] = {
        {"stopped", "https://example.com/sub", HttpState{}, "DIRECT"},
        {"running", "https://example.com/sub", running(), "PROXY localhost:7890"},
        {"other port", "http://example.com/", running(7899), "PROXY localhost:7899"},
        {"suspended", "https://example.com/sub", suspended, "DIRECT"},
        {"loopback literal", "http://127.0.0.1:9090/ui", running(), "DIRECT"},
        {"localhost by name", "http://localhost:9090/ui", running(), "PROXY localhost:7890"},
        {"authentication", "https://example.com/", withAuthentication(running(), "u", "p"), "PROXY u:p@localhost:7890"},
        {"authentication without a user", "https://example.com/", withAuthentication(running(), "", "p"),
         "PROXY localhost:7890"},
        {"authentication disabled", "https://example.com/", withAuthentication(running(), "u", "p", false),
         "PROXY localhost:7890"},
        {"stopped with authentication", "https://example.com/", withAuthentication(HttpState{}, "u", "p"), "DIRECT"},
    };
    for (const auto &c : cases) {
        const HttpState state = c.state;
        EXPECT_EQ(BrannockHttpOverrides::findProxyForReader([state] { return state; }, QUrl(QString::fromUtf8(c.url))),
                  QString::fromUtf8(c.rule))
            << c.name;
    }
    // With no reader at all there is no state to ask, and the answer is DIRECT.
    EXPECT_EQ(BrannockHttpOverrides::findProxyForReader({}, QUrl(QStringLiteral("https://example.com/"))),
              QStringLiteral("DIRECT"));
}

TEST(ProxyForRule, TurnsRuleTextIntoAPlatformProxy)
{
    struct Case
    {
        const char *rule;
        QNetworkProxy::ProxyType type;
        const char *host;
        int port;
        const char *user;
        const char *password;
    };
    // The last @ ends the credentials and the first colon ends the user, so
    // u:p@ss:w@localhost:7890 gives user u and password p@ss:w. A missing port, a port above 65535
    // or a keyword other than PROXY gives no proxy.
    const Case cases[] = {
        {"DIRECT", QNetworkProxy::NoProxy, "", 0, "", ""},
        {"PROXY localhost:7890", QNetworkProxy::HttpProxy, "localhost", 7890, "", ""},
        {"PROXY u:p@ss:w@localhost:7890", QNetworkProxy::HttpProxy, "localhost", 7890, "u", "p@ss:w"},
        {"PROXY localhost", QNetworkProxy::NoProxy, "", 0, "", ""},
        {"PROXY localhost:99999", QNetworkProxy::NoProxy, "", 0, "", ""},
        {"SOCKS localhost:7890", QNetworkProxy::NoProxy, "", 0, "", ""},
    };
    for (const auto &c : cases) {
        const QNetworkProxy proxy = BrannockHttpOverrides::proxyForRule(QString::fromUtf8(c.rule));
        EXPECT_EQ(proxy.type(), c.type) << c.rule;
        // Without a proxy the host, port and credentials in the table are mere fillers, so they
        // are not compared.
        if (c.type == QNetworkProxy::NoProxy)
            continue;
        EXPECT_EQ(proxy.hostName(), QString::fromUtf8(c.host)) << c.rule;
        EXPECT_EQ(proxy.port(), c.port) << c.rule;
        EXPECT_EQ(proxy.user(), QString::fromUtf8(c.user)) << c.rule;
        EXPECT_EQ(proxy.password(), QString::fromUtf8(c.password)) << c.rule;
    }
}

} // namespace
