// The connectivity manager with a fake source of notices and a fake Wi-Fi
// name reader whose answers the test gives.

#include "app/manager/connectivity_manager.h"
#include "app/models/config.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/location_permissions.h"
#include "app/providers/settings_cells.h"
#include "tests/support/await_task.h"
#include "tests/support/log_capture.h"

#include "platform/cells/cells.h"

#include <QPromise>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kinds = QList<ConnectivityKind>;
constexpr auto wifi = ConnectivityKind::wifi;
constexpr auto ethernet = ConnectivityKind::ethernet;
constexpr auto vpn = ConnectivityKind::vpn;

// The manager learns its kinds in two ways: it reads current() when it is set up, and it hears
// changed() afterwards. The starting value is ethernet, so a test begins with one notice without
// Wi-Fi and no name is asked for until it calls notice().
class FakeSource final : public ConnectivitySource
{
public:
    Kinds current() const override { return now; }
    void notice(Kinds kinds)
    {
        // Stored before the signal goes out, so a listener that calls current() while handling it
        // sees the kinds the signal carries.
        now = kinds;
        Q_EMIT changed(kinds);
    }
    Kinds now{ethernet};
};

// Each read waits until the test answers it.
class HeldReader
{
public:
    HeldReader() = default;
    // The reader lambda captures this object and each waiting read holds a pointer to its counter,
    // so a copy would leave them tied to the first one.
    HeldReader(const HeldReader &) = delete;
    HeldReader &operator=(const HeldReader &) = delete;
    // Reads still waiting would resume into the next test.
    ~HeldReader()
    {
        // Reads already answered are skipped, as their promises are finished. Each one released
        // here is counted like an ordinary answer to keep the two counters comparable: with two
        // reads asked and one answered, the loop raises _answered to 2 and the wait below lasts
        // until _returned is 2 as well.
        for (const auto &promise : _waiting) {
            if (!promise->future().isFinished()) {
                promise->addResult(std::nullopt);
                promise->finish();
                ++_answered;
            }
        }
        EXPECT_TRUE(spinUntil([this] { return caughtUp(); }));
    }

    SsidReader reader()
    {
        return [this]() -> QCoro::Task<std::optional<QString>> {
            auto promise = std::make_shared<QPromise<std::optional<QString>>>();
            promise->start();
            // Entries are never removed, so a read's position, counted from 0 in the order asked,
            // stays its index for answer() and fail().
            _waiting.push_back(promise);
            // Counted once the read has given its answer or failure to the
            // manager, which then publishes before the loop turns again.
            const struct Returned
            {
                int *count;
                // A destructor does the counting because a failed read leaves the coroutine by an
                // exception, which would skip a statement placed after the co_await.
                ~Returned() { ++*count; }
            } returned{&_returned};
            co_return co_await promise->future();
        };
    }
    [[nodiscard]] int asked() const { return int(_waiting.size()); }
    // Every read answered so far has come back to the manager.
    [[nodiscard]] bool caughtUp() const { return _returned == _answered; }
    // The manager sees the answer only once the waiting coroutine has resumed, so tests call
    // settle() before they look at the published name. Each index may be answered or failed once.
    void answer(int index, std::optional<QString> ssid)
    {
        _waiting[std::size_t(index)]->addResult(std::move(ssid));
        _waiting[std::size_t(index)]->finish();
        ++_answered;
    }
    void fail(int index)
    {
        // The future stores the exception and the co_await in reader() throws it again, so the
        // manager meets it as a read that throws. Its text is what the log line is expected to end
        // with.
        _waiting[std::size_t(index)]->setException(std::make_exception_ptr(std::runtime_error("nmcli is missing")));
        _waiting[std::size_t(index)]->finish();
        ++_answered;
    }

private:
    std::vector<std::shared_ptr<QPromise<std::optional<QString>>>> _waiting;
    // Equal at the start, so settle() returns at once when nothing has been answered. A read that
    // is still held changes neither counter and does not block it.
    int _answered = 0;
    int _returned = 0;
};

class ConnectivityManagerTest : public ::testing::Test
{
protected:
    ~ConnectivityManagerTest() override
    {
        // The state goes before the container it works on. Left to the members' own order it would
        // be the other way round, since _cells is declared after state and so destroyed first.
        state.reset();
        _cells.reset();
    }

    // Built on first use, so a test can still add to settings and extra. Whatever is added after
    // the first call, or after create(), which calls this, has no effect on the container.
    cells::ProviderContainer &cells()
    {
        if (!_cells) {
            QList<cells::Override> overrides = buildConfigOverrides(settings);
            overrides.append(extra);
            _cells = std::make_unique<cells::ProviderContainer>(overrides);
            // The callback does nothing; the subscription keeps the name's provider listened to
            // between the manager's writes and the test's reads.
            _kept = _cells->listen(currentSSIDProvider, [](const std::optional<QString> &) {});
        }
        return *_cells;
    }

    void create()
    {
        state = ConnectivityManagerState::create(
            cells(), source, [this](const Kinds &kinds) { handled.append(kinds); }, reads.reader());
        state->setUp();
    }

    // Waits until the reads answered so far have reached the manager.
    void settle() { ASSERT_TRUE(spinUntil([this] { return reads.caughtUp(); })); }

    std::optional<QString> ssid() { return cells().read(currentSSIDProvider); }

    Config settings = [] {
        Config c;
        // One entry is enough to make names worth reading, as an empty list stops the reads.
        c.excludeSSIDs = {QStringLiteral("Cafe")};
        return c;
    }();
    QList<cells::Override> extra;
    FakeSource source;
    HeldReader reads;
    QList<Kinds> handled;
    std::shared_ptr<ConnectivityManagerState> state;

private:
    std::unique_ptr<cells::ProviderContainer> _cells;
    cells::Subscription _kept;
};

TEST_F(ConnectivityManagerTest, TheCurrentKindsCountAsTheFirstNoticeAndEveryNoticeReachesTheRoot)
{
    create();
    source.notice({wifi, vpn});
    source.notice({ethernet});
    EXPECT_EQ(handled, (QList<Kinds>{{ethernet}, {wifi, vpn}, {ethernet}}));
}

TEST_F(ConnectivityManagerTest, WithoutWifiOrWithoutExclusionsNoNameIsReadOrPublished)
{
    // A name is planted first, so that finding none later proves the notice cleared it and not
    // merely that nothing was ever written.
    cells().notifier(currentSSIDProvider).setValue(QStringLiteral("Stale"));
    create();
    EXPECT_EQ(reads.asked(), 0);
    EXPECT_EQ(ssid(), std::nullopt) << "a notice without Wi-Fi kept the last name";

    cells().notifier(excludeSSIDsProvider).setValue({});
    source.notice({wifi});
    EXPECT_EQ(reads.asked(), 0) << "read with an empty exclusion list";
    EXPECT_EQ(ssid(), std::nullopt);
}

TEST_F(ConnectivityManagerTest, InSafeModeNoNameIsRead)
{
    // Must come before create(), which builds the container from the overrides present at that
    // moment.
    extra.append(safeModeProvider.overrideWithValue(true));
    create();
    source.notice({wifi});
    EXPECT_EQ(reads.asked(), 0);
}

TEST_F(ConnectivityManagerTest, OfTwoQuickNoticesOnlyTheSecondReadPublishes)
{
    LogCapture log;
    create();
    source.notice({wifi});
    source.notice({wifi, vpn});
    ASSERT_EQ(reads.asked(), 2);
    // Answered out of order: read 1 belongs to the newer notice and publishes, then read 0 arrives
    // late and must be dropped.
    reads.answer(1, QStringLiteral("Second"));
    settle();
    EXPECT_EQ(ssid(), "Second");
    reads.answer(0, QStringLiteral("First"));
    settle();
    EXPECT_EQ(ssid(), "Second") << "the older read overwrote the newer";
    // One line in all means the dropped answer is not logged either.
    EXPECT_EQ(log.lines().filter("Wi-fi SSID: ").size(), 1);
    EXPECT_TRUE(log.lines().join(u'\n').contains("Wi-fi SSID: Second"));
}

TEST_F(ConnectivityManagerTest, AFailingReadPublishesNoneAndIsLogged)
{
    LogCapture log;
    create();
    source.notice({wifi});
    // A successful read comes first, so the later none is a change caused by the failure.
    reads.answer(0, QStringLiteral("Cafe"));
    settle();
    ASSERT_EQ(ssid(), "Cafe");

    source.notice({wifi});
    reads.fail(1);
    settle();
    EXPECT_EQ(ssid(), std::nullopt);
    EXPECT_TRUE(log.lines().join(u'\n').contains("Unable to read the Wi-Fi SSID: nmcli is missing"))
        << log.lines().join(u'\n').toStdString();
}

TEST_F(ConnectivityManagerTest, APermissionOrExclusionEmptinessChangeReadsAgainOtherListChangesDoNot)
{
    create();
    source.notice({wifi});
    ASSERT_EQ(reads.asked(), 1);

    // Only the step between empty and not empty counts. The reads asked go 1, still 1 for the
    // longer list, 2 and 3 for the two permission changes, still 3 when the list is emptied, and 4
    // when it is filled again.
    cells().notifier(excludeSSIDsProvider).setValue({QStringLiteral("Cafe"), QStringLiteral("Hotel")});
    EXPECT_EQ(reads.asked(), 1) << "a longer list is still not empty";

    cells().notifier(locationPermissionsProvider).setValue(WifiSsidPermission::granted);
    EXPECT_EQ(reads.asked(), 2);
    cells().notifier(locationPermissionsProvider).setValue(WifiSsidPermission::permanentlyDenied);
    EXPECT_EQ(reads.asked(), 3);

    cells().notifier(excludeSSIDsProvider).setValue({});
    EXPECT_EQ(reads.asked(), 3);
    EXPECT_EQ(ssid(), std::nullopt);
    // No new notice is sent here: the manager reads again on the strength of the Wi-Fi kind it was
    // last told of.
    cells().notifier(excludeSSIDsProvider).setValue({QStringLiteral("Cafe")});
    EXPECT_EQ(reads.asked(), 4);
}

TEST_F(ConnectivityManagerTest, AReadAnsweredAfterDisposalPublishesNothing)
{
    create();
    source.notice({wifi});
    state->dispose();
    reads.answer(0, QStringLiteral("Cafe"));
    settle();
    EXPECT_EQ(ssid(), std::nullopt);
    source.notice({ethernet});
    // The two are the ethernet kind at set-up and the Wi-Fi notice; the ethernet notice sent after
    // disposal would have made three.
    EXPECT_EQ(handled.size(), 2) << "a notice reached the root after disposal";
}

TEST(ConnectivityKinds, FollowTheMediumReachabilityAndARunningVpn)
{
    using Medium = QNetworkInformation::TransportMedium;
    struct Case
    {
        bool reachable;
        Medium medium;
        bool vpnRunning;
        Kinds expected;
    };
    // The medium counts only while the network is reachable, and a running VPN is added after it.
    // With neither, the answer is none; with a VPN alone, it is vpn without none beside it, as the
    // last row shows.
    const std::vector<Case> cases{
        {true, Medium::WiFi, false, {wifi}},
        {true, Medium::WiFi, true, {wifi, vpn}},
        {true, Medium::Ethernet, false, {ethernet}},
        {true, Medium::Cellular, false, {ConnectivityKind::mobile}},
        {true, Medium::Unknown, false, {ConnectivityKind::other}},
        {false, Medium::WiFi, false, {ConnectivityKind::none}},
        {false, Medium::Unknown, true, {vpn}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(connectivityKindsOf(c.reachable, c.medium, c.vpnRunning), c.expected)
            << connectivityKindsText(c.expected).toStdString();

    for (const char *name : {"tun0", "wg0", "ppp0", "utun3", "tap1"})
        EXPECT_TRUE(isVpnInterfaceName(QString::fromLatin1(name))) << name;
    // A virtual interface is not enough to count as a VPN: docker0 must be refused.
    for (const char *name : {"eth0", "wlan0", "lo", "docker0", "enp3s0"})
        EXPECT_FALSE(isVpnInterfaceName(QString::fromLatin1(name))) << name;
    EXPECT_EQ(connectivityKindsText({wifi, vpn}), "[wifi, vpn]");
}

} // namespace
