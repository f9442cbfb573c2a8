// The outbound-IP and service-status cells through the stand-in core as a
// real child process, against local HTTP servers.

#include "app/common/files/app_path.h"
#include "app/core/core_controller.h"
#include "app/providers/outbound_ip_cells.h"
#include "app/providers/service_status.h"
#include "app/providers/settings_cells.h"
#include "tests/common/net/test_http_server.h"
#include "tests/core/core_test_support.h"
#include "tests/providers/probe_cells_test_support.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

namespace probecellstest {

// Runs the cells against a core in its own process and two local servers, one for IP lookups and
// one for service checks, so that a test can check both the cells' state and the requests that
// were sent.
class ProbeCellsOnCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both servers start first, because the addresses handed to the core and to the cells are
        // taken from them.
        ASSERT_TRUE(lookups.start());
        ASSERT_TRUE(services.start());
        // The stand-in's own table of service URLs, read when it starts.
        const QStringList table = {
            QStringLiteral("google=") + services.url(QStringLiteral("/ok")),
            QStringLiteral("netflix=") + services.url(QStringLiteral("/forbidden")),
        };
        // Has to be set before the core is started below, since a child process gets its
        // environment at launch.
        environment.set("BRANNOCK_TEST_SERVICE_URLS", table.join(u';').toUtf8());
        (void)awaitTask(appPath().homeDirPath());
        controller = std::make_unique<CoreController>(coretest::standInCore(QStringLiteral("cells")));
        ASSERT_EQ(awaitTask(controller->start()).outcome, CoreLifecycleOutcome::applied);
        ASSERT_TRUE(awaitTask(controller->init(14)));

        urls.cdnTrace = lookups.url(QStringLiteral("/trace"));
        urls.ipSb = lookups.url(QStringLiteral("/ipsb"));
        urls.ipInfoIo = lookups.url(QStringLiteral("/ipinfo"));
        // The lookup services are those of the settings document.
        cells = routedCells(controller.get(), {lookupEndpointsProvider.overrideWithValue(
                                                  LookupEndpoints().copyWith([&](LookupEndpoints &e) { e.outboundIpUrls = urls; }))});
    }

    void TearDown() override
    {
        // The cells hold a plain pointer to the controller, so they go before it is closed.
        cells.reset();
        // Null when SetUp stopped at a server that did not start; gtest runs TearDown even then.
        if (controller)
            awaitTask(controller->close());
    }

    // Only /ipinfo gives a usable reply. The other two answer 404, so a lookup has to work its way
    // through to the last service.
    TestHttpServer lookups{[](const ReceivedRequest &request) {
        if (request.target == "/ipinfo")
            return TestReply{200, {{"Content-Type", "application/json"}}, R"({"ip": "203.0.113.9", "country": "NL"})"};
        return TestReply{404, {}, "none"};
    }};
    TestHttpServer services{[](const ReceivedRequest &request) {
        // A 204 is expected to read as available and the 403 of any other path as blocked.
        if (request.target == "/ok")
            return TestReply{204, {}, {}};
        return TestReply{403, {}, "no"};
    }};
    coretest::ScopedEnvironment environment;
    OutboundIpUrls urls;
    std::unique_ptr<CoreController> controller;
    std::unique_ptr<cells::ProviderContainer> cells;
};

TEST_F(ProbeCellsOnCoreTest, TheDefaultRouteWithTheProxyStoppedIsMeasuredDirectAndAlsoFillsTheDirectEntry)
{
    auto &probe = cells->notifier(outboundIpProbeProvider);
    probe.watch(QString());
    // Reads the state anew on each try, because an earlier copy would not show the probe's
    // progress.
    ASSERT_TRUE(spinUntil([&] { return settled(cells->read(outboundIpProbeProvider).entryOf(QString()).phase); }));

    const auto state = cells->read(outboundIpProbeProvider);
    const auto own = state.entryOf(QString());
    EXPECT_EQ(own.phase, ProbePhase::fresh);
    EXPECT_EQ(own.value, lookedUp);
    // An assertion and not an expectation, as the next line dereferences the stamp.
    ASSERT_TRUE(own.stamp);
    EXPECT_EQ(own.stamp->chains, QList<QString>{"DIRECT"});
    const auto direct = state.entryOf(QStringLiteral("DIRECT"));
    EXPECT_EQ(direct.phase, ProbePhase::fresh);
    EXPECT_EQ(direct.value, lookedUp);
    // Equal stamps show that both entries come from one measurement.
    EXPECT_EQ(direct.stamp, own.stamp);
    QList<QByteArray> asked;
    for (const ReceivedRequest &request : lookups.requests())
        asked.append(request.target);
    // The two failing services are asked first, each once. Three requests in all also mean that
    // the direct entry was filled without a lookup of its own.
    EXPECT_EQ(asked, (QList<QByteArray>{"/trace", "/ipsb", "/ipinfo"}));
}

TEST_F(ProbeCellsOnCoreTest, ServiceChecksThatNeitherTimeOutNorFailAreFresh)
{
    using T = ServiceTarget;
    auto &status = cells->notifier(serviceStatusProvider);
    // A blocked service still counts as a completed check, so netflix ends up fresh like google;
    // only bilibili ends in the failed phase.
    const std::pair<T, ServiceProbeStatus> expected[] = {
        {T::google, ServiceProbeStatus::available},
        {T::netflix, ServiceProbeStatus::blocked},
        // No URL in the stand-in's table.
        {T::bilibili, ServiceProbeStatus::failed},
    };
    for (const auto &[target, _] : expected)
        status.watch(target);
    ASSERT_TRUE(spinUntil([&] {
        const auto state = cells->read(serviceStatusProvider);
        return std::all_of(std::begin(expected), std::end(expected),
                           [&](const auto &e) { return settled(state.entryOf(e.first).phase); });
    }));
    const auto state = cells->read(serviceStatusProvider);
    for (const auto &[target, check] : expected) {
        const auto entry = state.entryOf(target);
        // A failed check carries a value too, with the status failed, so this holds for all three
        // targets.
        ASSERT_TRUE(entry.value) << serviceTargetId(target).toStdString();
        EXPECT_EQ(entry.value->status, check) << serviceTargetId(target).toStdString();
        EXPECT_EQ(entry.phase, check == ServiceProbeStatus::failed ? ProbePhase::failed : ProbePhase::fresh)
            << serviceTargetId(target).toStdString();
    }
    // One request each for google and netflix; the check of bilibili reached no server.
    EXPECT_EQ(services.requests().size(), 2);
}

} // namespace probecellstest
