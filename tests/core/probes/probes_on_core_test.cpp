// The outbound-IP and service probes through the stand-in core, started as
// a real child process, against local HTTP servers.

#include "app/common/files/app_path.h"
#include "app/core/probes/outbound_ip_probe.h"
#include "app/core/probes/service_probes.h"
#include "app/core/core_controller.h"
#include "tests/common/net/test_http_server.h"
#include "tests/core/probes/probes_test_support.h"
#include "tests/core/core_test_support.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

namespace {

// One local server for the lookup services and one for the checked
// services, each answering by path.
class ProbesOnCoreTest : public ::testing::Test
{
protected:
    // The order matters: the servers must listen before their URLs can be put in the table, and
    // the table must be in the environment before the core starts. A failed ASSERT here skips the
    // test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(lookups.start());
        ASSERT_TRUE(services.start());
        // The stand-in's own table of service URLs, read when it starts.
        const QStringList table = {
            QStringLiteral("google=") + services.url(QStringLiteral("/ok")),
            QStringLiteral("netflix=") + services.url(QStringLiteral("/forbidden")),
            QStringLiteral("spotify=") + services.url(QStringLiteral("/region")),
            QStringLiteral("tiktok=") + services.url(QStringLiteral("/broken")),
        };
        environment.set("BRANNOCK_TEST_SERVICE_URLS", table.join(u';').toUtf8());
        (void)awaitTask(appPath().homeDirPath());
        controller = std::make_unique<CoreController>(coretest::standInCore(QStringLiteral("probe")));
        ASSERT_EQ(awaitTask(controller->start()).outcome, CoreLifecycleOutcome::applied);
    }

    void TearDown() override
    {
        // Null when SetUp failed before it created the controller.
        if (controller)
            awaitTask(controller->close());
    }

    // Only /ipinfo gives a usable answer. /ipsb fails with 500, and paths not named here, such as
    // /trace, get 404, so a lookup has to pass over both kinds of error.
    TestHttpServer lookups{[](const ReceivedRequest &request) {
        if (request.target == "/ipinfo")
            return TestReply{200, {{"Content-Type", "application/json"}}, R"({"ip": "203.0.113.9", "country": "NL"})"};
        if (request.target == "/ipsb")
            return TestReply{500, {}, "down"};
        return TestReply{404, {}, "none"};
    }};
    TestHttpServer services{[](const ReceivedRequest &request) {
        if (request.target == "/ok")
            return TestReply{204, {}, {}};
        if (request.target == "/forbidden")
            return TestReply{403, {}, "no"};
        if (request.target == "/region")
            return TestReply{451, {}, "not here"};
        return TestReply{500, {}, "broken"};
    }};
    // Declared before the controller, so it is destroyed after it: the variables are still in
    // place while the controller goes away.
    coretest::ScopedEnvironment environment;
    std::unique_ptr<CoreController> controller;
};

TEST_F(ProbesOnCoreTest, TheCoreAsksTheLookupUrlsInOrderUntilOneAnswers)
{
    // Only four of the URLs are replaced and the rest keep their public defaults. The lookup must
    // therefore end at ipInfoIo, or it would go on past the local server.
    OutboundIpUrls urls;
    urls.cdnTrace = lookups.url(QStringLiteral("/trace"));
    urls.ipSb = lookups.url(QStringLiteral("/ipsb"));
    urls.ipInfoIo = lookups.url(QStringLiteral("/ipinfo"));
    urls.ipWhoIs = lookups.url(QStringLiteral("/ipwhois"));
    const auto result = awaitTask(lookupOutboundIp(*controller, QStringLiteral("DIRECT"), urls));

    ASSERT_TRUE(result);
    // The URL names the source that answered, and parseOutboundIp picks its parser by it.
    EXPECT_EQ(result->url, urls.ipInfoIo);
    EXPECT_EQ(parseOutboundIp(result, urls),
              (IpInfo{.ip = QStringLiteral("203.0.113.9"), .countryCode = QStringLiteral("NL")}));
    QList<QByteArray> asked;
    for (const ReceivedRequest &request : lookups.requests())
        asked.append(request.target);
    // Shows both the order and the stop: /ipwhois is missing because /ipinfo had already answered.
    EXPECT_EQ(asked, (QList<QByteArray>{"/trace", "/ipsb", "/ipinfo"}));
    // The same answer read against other URLs has no parser.
    EXPECT_EQ(parseOutboundIp(result), std::nullopt);
}

TEST_F(ProbesOnCoreTest, ServiceChecksAnswerPerTarget)
{
    using T = ServiceTarget;
    using P = ServiceProbeStatus;
    // bilibili is asked for on purpose without an entry in the table, to show that such a target
    // still gets a result.
    const QList<T> targets = {T::google, T::netflix, T::spotify, T::tiktok, T::bilibili};
    const QMap<T, ServiceCheck> checks = awaitTask(checkServices(*controller, QStringLiteral("DIRECT"), targets));

    const std::pair<T, P> expected[] = {
        {T::google, P::available},
        {T::netflix, P::blocked},
        {T::spotify, P::unsupportedRegion},
        {T::tiktok, P::unavailable},
        // No URL in the stand-in's table.
        {T::bilibili, P::failed},
    };
    ASSERT_EQ(checks.size(), std::size(expected));
    for (const auto &[target, status] : expected) {
        // Reading a missing key from a const QMap yields a default value, so without this check a
        // lost target would show up only as a puzzling status.
        ASSERT_TRUE(checks.contains(target)) << serviceTargetId(target).toStdString();
        EXPECT_EQ(checks[target].status, status) << serviceTargetId(target).toStdString();
        // Holds for the failed bilibili check as well, which never reached a server.
        EXPECT_TRUE(checks[target].checkedAt) << serviceTargetId(target).toStdString();
    }
    // Five targets less bilibili, which has no URL, make four requests; a retry after one of the
    // error replies would raise the count.
    EXPECT_EQ(services.requests().size(), 4);
}

} // namespace
