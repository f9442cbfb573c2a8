// The Wi-Fi name permission cell over the process-wide "wifi_ssid" channel,
// whose host end the test answers.

#include "app/providers/app_state_cells.h"
#include "app/providers/location_permissions.h"
#include "app/providers/settings_cells.h"
#include "tests/providers/providers_test_support.h"

#include "packages/channel/method_channel.h"

#include <gtest/gtest.h>

namespace locationpermissionstest {

using P = WifiSsidPermission;

// The test plays the host side of the channel: a case fills `answers`, `failures` or
// `requestGate`, and the handler looks them up on each call, so they can be changed between two
// refreshes.
class LocationPermissionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host().setHandler([this](QString method, QVariant) -> QCoro::Task<QVariant> {
            // Recorded before the wait and the failure, so requests() also counts requests that
            // fail or are still held.
            asked.append(method);
            if (method == u"requestPermission" && requestGate)
                co_await *requestGate;
            if (const auto failure = failures.find(method); failure != failures.end())
                throw *failure;
            // A method with no entry gets a null QVariant.
            co_return answers.value(method);
        });
    }
    // The host end belongs to the process and the handler captures this fixture, so it must be
    // taken off before the fixture goes.
    void TearDown() override { host().setHandler({}); }

    static MethodChannel &host() { return MethodChannel::hostEnd(QStringLiteral("wifi_ssid")); }
    LocationPermissions &permissions() { return cells().notifier(locationPermissionsProvider); }
    [[nodiscard]] P state() { return cells().read(locationPermissionsProvider); }
    void refresh() { awaitTask(permissions().refresh()); }
    void setExclusions(QList<QString> names) { cells().notifier(excludeSSIDsProvider).setValue(std::move(names)); }
    [[nodiscard]] qsizetype requests() const { return asked.count(QStringLiteral("requestPermission")); }

    cells::ProviderContainer &cells(QList<cells::Override> overrides = {})
    {
        // The container is made by the first call, and overrides passed later are ignored. A test
        // that needs overrides must call this before state(), refresh() or setExclusions().
        if (!_cells)
            _cells = std::make_unique<cells::ProviderContainer>(overrides);
        return *_cells;
    }

    QHash<QString, QVariant> answers;
    QHash<QString, ChannelError> failures;
    providertest::Gate *requestGate = nullptr;
    QStringList asked;
    LogCapture log;

private:
    std::unique_ptr<cells::ProviderContainer> _cells;
};

TEST_F(LocationPermissionsTest, ARefreshStoresTheAnswerButOnlyConsentLiftsAPermanentRefusal)
{
    EXPECT_EQ(state(), P::denied) << "before any refresh";
    struct Step
    {
        QVariant answer;
        P stored;
    };
    // The host's 0, 1 and 2 stand for granted, denied and permanentlyDenied. After a 2, neither a
    // 1 nor a null answer changes the state; the final 0 does.
    const Step steps[] = {
        {0, P::granted},
        {1, P::denied},
        {2, P::permanentlyDenied},
        {1, P::permanentlyDenied},
        {QVariant(), P::permanentlyDenied},
        {0, P::granted},
    };
    for (const Step &step : steps) {
        answers["checkPermission"] = step.answer;
        refresh();
        EXPECT_EQ(state(), step.stored) << step.answer.toString().toStdString();
    }
    EXPECT_EQ(requests(), 0) << "no exclusions, nobody is asked";
}

TEST_F(LocationPermissionsTest, AFailingCheckIsLoggedAndChangesNothing)
{
    answers["checkPermission"] = 0;
    refresh();
    // The handler looks at failures before answers, so the 0 set above stays in place but is not
    // returned.
    failures.insert("checkPermission", ChannelError("unavailable", "no location service"));
    refresh();
    EXPECT_EQ(state(), P::granted);
    EXPECT_EQ(log.lines().filter(QStringLiteral("[APP] checkPermission error ")).size(), 1)
        << log.lines().join(u'\n').toStdString();

    // Only 0 to 2 name a state, so 3 is rejected and the earlier grant stays.
    answers["checkPermission"] = 3;
    failures.clear();
    refresh();
    EXPECT_EQ(state(), P::granted) << "an invalid state is a failing check too";
}

TEST_F(LocationPermissionsTest, WithExclusionsADeniedPermissionIsAskedForOnceUntilTheListIsEmptied)
{
    setExclusions({"Home"});
    answers["checkPermission"] = 1;
    // The request is refused as well, so the permission is still denied at the second refresh and
    // only the memory of having asked holds back another request.
    answers["requestPermission"] = 1;
    refresh();
    EXPECT_EQ(requests(), 1);
    refresh();
    EXPECT_EQ(requests(), 1) << "asked already";

    // The refresh between the two changes runs with no exclusions; the one after "Office" is set
    // then asks for the second time.
    setExclusions({});
    refresh();
    setExclusions({"Office"});
    refresh();
    EXPECT_EQ(requests(), 2) << "asked again after the list was emptied";

    // The check still answers 1, so the grant expected below can only come from the request's own
    // answer.
    answers["requestPermission"] = 0;
    setExclusions({});
    refresh();
    setExclusions({"Office"});
    refresh();
    EXPECT_EQ(state(), P::granted);
}

TEST_F(LocationPermissionsTest, AFailedRequestIsLoggedAndAskedAgainNextTime)
{
    setExclusions({"Home"});
    answers["checkPermission"] = 1;
    failures.insert("requestPermission", ChannelError("busy", "a dialog is open"));
    refresh();
    EXPECT_EQ(log.lines().filter(QStringLiteral("[APP] requestPermission error ")).size(), 1)
        << log.lines().join(u'\n').toStdString();

    // A request that failed does not count as asked, so with the same list the next refresh asks
    // again and the count reaches 2.
    failures.clear();
    answers["requestPermission"] = 0;
    refresh();
    EXPECT_EQ(requests(), 2);
    EXPECT_EQ(state(), P::granted);
}

TEST_F(LocationPermissionsTest, ARequestWhileOneIsOutstandingGivesNothing)
{
    providertest::Gate gate;
    requestGate = &gate;
    answers["requestPermission"] = 2;
    // Lets the first request run without being awaited. The outer optional is empty until the task
    // has a result; the inner one is the request's own answer, which may be nullopt.
    auto first = std::make_shared<await_detail::State<std::optional<P>>>();
    await_detail::drive(permissions().request(), first);
    // The second request must start only once the first has reached the host and is held there.
    ASSERT_TRUE(spinUntil([&] { return gate.holding(); }));

    // Returns without going to the host, which is why the count below is still 1.
    EXPECT_EQ(awaitTask(permissions().request()), std::nullopt);
    gate.open();
    ASSERT_TRUE(spinUntil([&] { return first->done; }));
    EXPECT_EQ(first->value, std::optional<std::optional<P>>(P::permanentlyDenied));
    EXPECT_EQ(state(), P::permanentlyDenied);
    EXPECT_EQ(requests(), 1);

    // A failing request clears the flag too.
    requestGate = nullptr;
    failures.insert("requestPermission", ChannelError("busy", "a dialog is open"));
    EXPECT_THROW(awaitTask(permissions().request()), ChannelError);
    failures.clear();
    answers["requestPermission"] = 0;
    // Were the flag still set after the failure, this would give nullopt. The grant also lifts the
    // permanent refusal stored above.
    EXPECT_EQ(awaitTask(permissions().request()), P::granted);
}

TEST_F(LocationPermissionsTest, SafeModeLeavesThePermissionAlone)
{
    // Must come first, since the container takes its overrides only when it is made.
    cells({safeModeProvider.overrideWithValue(true)});
    setExclusions({"Home"});
    answers["checkPermission"] = 0;
    refresh();
    // The host would have answered 0, so a single check would have turned the initial denied into
    // granted.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(state(), P::denied);
}

} // namespace locationpermissionstest
