// The IP-quality cells against one local server per reputation service; the
// lookup's waves run on a stepped timer source, the cooldown on the cells'
// manual clock.

#include "app/common/tasks/timer_source.h"
#include "app/providers/ip_quality_cells.h"
#include "app/providers/settings_cells.h"
#include "tests/common/net/test_http_server.h"
#include "tests/providers/providers_test_support.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <map>

namespace ipqualitycellstest {

using S = IpQualitySource;
using namespace std::chrono_literals;

// Lies in a block reserved for documentation, so it belongs to no real host.
const QString address = QStringLiteral("203.0.113.7");

class IpQualityCellTest : public ::testing::Test
{
protected:
    // Starts the servers before the container, since the overrides need their URLs. Each handler
    // looks at `replies` and `holding` when a request arrives, so a test can still set them after
    // SetUp. A reply set for a service wins over `holding`.
    void SetUp() override
    {
        for (const S source : enumValues<S>()) {
            auto server = std::make_unique<TestHttpServer>([this, source](const ReceivedRequest &) {
                if (const auto found = replies.find(source); found != replies.end())
                    return found->second;
                TestReply reply;
                reply.hold = holding;
                reply.status = 500;
                return reply;
            });
            ASSERT_TRUE(server->start());
            servers[source] = std::move(server);
        }
        const auto origin = [this](S source) { return servers.at(source)->url(QString()); };
        _cells = std::make_unique<cells::ProviderContainer>(
            QList<cells::Override>{
                ipQualityClientProvider.overrideWithValue(HttpClient(&network)),
                // The services are those of the settings document.
                lookupEndpointsProvider.overrideWithValue(LookupEndpoints{
                    .ipQualityHosts = IpQualityHosts{.identMe = origin(S::identMe),
                                                     .ipApiCom = origin(S::ipApiCom),
                                                     .ipQuery = origin(S::ipQuery),
                                                     .ipLocate = origin(S::ipLocate),
                                                     .proxyCheck = origin(S::proxyCheck),
                                                     .ipApiIs = origin(S::ipApiIs)}})},
            &clock);
    }

    cells::ProviderContainer &cells() { return *_cells; }
    // Stands for one open screen. The lookup is watched only while the returned subscription
    // lives, so the caller must keep it.
    [[nodiscard]] cells::Subscription show() { return cells().listen(ipQualityProvider(address), [](const auto &) {}); }
    // Totals what the servers have received, so it grows only once a request has really arrived.
    [[nodiscard]] qsizetype requests() const
    {
        qsizetype count = 0;
        for (const auto &[source, server] : servers)
            count += server->requests().size();
        return count;
    }
    [[nodiscard]] int openConnections() const
    {
        int count = 0;
        for (const auto &[source, server] : servers)
            count += server->openConnections();
        return count;
    }
    // Turns the event loop until the lookup ends in an error; false means that it did not happen
    // in time.
    [[nodiscard]] bool failed()
    {
        return spinUntil([&] { return cells().read(ipQualityProvider(address)).hasError(); });
    }

    // Unless told otherwise per service, requests fail, or are held.
    std::map<S, TestReply> replies;
    bool holding = false;
    // Must be declared before `useWaves`, which refers to it and is destroyed first.
    SteppedTimerSource waves;
    ScopedTimerSource useWaves{waves};
    cells::ManualClock clock;
    QNetworkAccessManager network;
    std::map<S, std::unique_ptr<TestHttpServer>> servers;
    LogCapture log;

private:
    // Declared last so that it is destroyed first, while the clock and network manager it was
    // given still exist.
    std::unique_ptr<cells::ProviderContainer> _cells;
};

TEST_F(IpQualityCellTest, TwoScreensShareOneLookupAndClosingBothCancelsIt)
{
    holding = true;
    cells::Subscription first = show();
    cells::Subscription second = show();
    // One wave asks three services, so a separate lookup for each screen would have made six
    // requests.
    ASSERT_TRUE(spinUntil([&] { return requests() == 3; })) << "the first wave of one lookup";
    ASSERT_EQ(openConnections(), 3);

    first.close();
    second.close();
    turnEventLoop();
    // The servers hold their replies, so the connections can only end from the client's side,
    // which shows that the requests were cancelled.
    EXPECT_TRUE(spinUntil([&] { return openConnections() == 0; }));
    EXPECT_EQ(requests(), 3) << "no later wave";
    EXPECT_TRUE(log.lines().filter(QStringLiteral("ip quality lookup failed")).isEmpty())
        << "an abandoned lookup is no failure to report";
}

TEST_F(IpQualityCellTest, AFailureIsShownAgainWithoutARequestUntilTheCooldownEnds)
{
    cells::Subscription screen = show();
    ASSERT_TRUE(failed());
    // Each of the six services is asked once. The test never advances `waves`, so it is the
    // failures of the first wave, not a timer, that bring on the rest.
    ASSERT_EQ(requests(), 6);
    const QStringList warnings = log.lines().filter(QStringLiteral("ip quality lookup failed"));
    // Six failed requests make one warning for the lookup as a whole, and its text names the
    // services that failed.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().startsWith(QStringLiteral("[APP] ip quality lookup failed for 203.0.113.7: ")))
        << warnings.first().toStdString();
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("ident.me failed"))) << warnings.first().toStdString();

    screen.close();
    turnEventLoop();
    // One second short of the 300 second cooldown: the reopened screen must show the kept error,
    // and the request count stays at 6.
    clock.advance(299s);
    screen = show();
    EXPECT_TRUE(cells().read(ipQualityProvider(address)).hasError());
    screen.close();
    turnEventLoop();
    EXPECT_EQ(requests(), 6);

    // Completes 299 + 1 = 300 seconds. The visit in between does not start the cooldown again, or
    // the lookup below would not begin yet.
    clock.advance(1s);
    turnEventLoop();
    screen = show();
    // Six requests from the first lookup and six from the second.
    ASSERT_TRUE(spinUntil([&] { return requests() == 12; })) << "a new lookup once released";
    // It fails as well, and ends before the test does: nothing is left in flight.
    EXPECT_TRUE(spinUntil([&] { return log.lines().filter(QStringLiteral("ip quality lookup failed")).size() == 2; }));
}

TEST_F(IpQualityCellTest, AResultStaysForTheRun)
{
    holding = true;
    // The only service that answers; the others are held, so the value can come from nowhere else.
    replies[S::identMe] =
        TestReply{200, {{"Content-Type", "application/json"}}, R"({"ip": "203.0.113.7", "type": "hosting"})"};
    cells::Subscription screen = show();
    ASSERT_TRUE(spinUntil([&] { return cells().read(ipQualityProvider(address)).hasValue(); }));
    // Noted instead of fixed as a number, since the test only cares that the count does not grow
    // afterwards.
    const qsizetype asked = requests();
    screen.close();
    turnEventLoop();
    // Far beyond the 300 seconds after which a failure is let go, so a result is clearly not under
    // that cooldown.
    clock.advance(1h);
    turnEventLoop();

    const auto shown = cells().read(ipQualityProvider(address));
    ASSERT_TRUE(shown.hasValue());
    EXPECT_EQ(shown.valueOrNull()->source, S::identMe);
    EXPECT_EQ(requests(), asked);
}

} // namespace ipqualitycellstest
