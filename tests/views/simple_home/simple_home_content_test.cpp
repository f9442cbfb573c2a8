// The simple home's adapter over cell overrides: the connect panel's states,
// the plan card's numbers and texts, and the links' targets.

#include "app/views/simple_home/simple_home_content.h"

#include "app/models/account_portal.h"
#include "app/models/profile.h"
#include "app/actions/lm_account.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/runtime.h"
#include "app/providers/state/run_state.h"

#include "platform/cells/cells.h"

#include <gtest/gtest.h>

namespace simplehomecontenttest {

// The LL makes the product 64 bit. One GiB still fits in an int, but 3 * GiB is 3221225472, which
// does not.
constexpr qint64 GiB = 1024LL * 1024 * 1024;

// simpleConnectContent needs a Ref, which a provider's builder receives. Wrapping it in a cell
// lets the tests read it from a container with overrides.
const cells::Provider<LmConnectContent> connectContent{"connectContent",
                                                       [](cells::Ref &ref) { return simpleConnectContent(ref); }};

struct ConnectCase
{
    const char *name;
    bool running;
    bool suspended;
    bool profiles;
    LmConnectContent expected;
};

TEST(SimpleHomeContent, TheConnectPanelFollowsTheRunAndTheSuspension)
{
    // The expected speed text is made with the same speedText(), so the cases check which sample
    // is shown and when, not how a speed is formatted.
    const Traffic sample{.up = 2048, .down = 512};
    const QList<ConnectCase> cases{
        {"stopped", false, false, true, {.state = LmConnectState::stopped, .hasProfiles = true}},
        {"no profiles", false, false, false, {.state = LmConnectState::stopped, .hasProfiles = false}},
        {"suspended while stopped is stopped", false, true, true,
         {.state = LmConnectState::stopped, .hasProfiles = true}},
        {"running", true, false, true,
         {.state = LmConnectState::running,
          .hasProfiles = true,
          .runTimeText = QStringLiteral("00:01:05"),
          .speedText = sample.speedText()}},
        {"running on an excluded network", true, true, true,
         {.state = LmConnectState::suspended,
          .hasProfiles = true,
          .runTimeText = QStringLiteral("00:01:05"),
          .speedText = sample.speedText()}},
    };
    for (const ConnectCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new container for each case keeps the run time and the traffic samples of one case out
        // of the next.
        cells::ProviderContainer container({
            suspendProvider.overrideWithValue(c.suspended),
            profilesProvider.overrideWithValue(c.profiles ? QList<Profile>{Profile{.id = 1}} : QList<Profile>{}),
        });
        // The run time is in milliseconds: 65000 is 65 seconds, shown as 00:01:05. An empty
        // optional means not running, and then the samples added below must not appear in the
        // content.
        container.notifier(runTimeProvider).setValue(c.running ? std::optional<qint64>(65000) : std::nullopt);
        // An older sample first: the newest one is shown.
        container.notifier(trafficsProvider).addTraffic(Traffic{.up = 1, .down = 1});
        container.notifier(trafficsProvider).addTraffic(sample);
        EXPECT_EQ(container.read(connectContent), c.expected);
    }
}

TEST(SimpleHomeContent, RunningWithoutASampleShowsZeroTraffic)
{
    // No sample is added, so the speed has to come from a default Traffic and not from an empty
    // list.
    cells::ProviderContainer container({profilesProvider.overrideWithValue(QList<Profile>{Profile{.id = 1}})});
    container.notifier(runTimeProvider).setValue(1000);
    const LmConnectContent content = container.read(connectContent);
    EXPECT_EQ(content.speedText, Traffic{}.speedText());
    EXPECT_EQ(content.runTimeText, QStringLiteral("00:00:01"));
}

// remainingBytes never drops below 0: a quota of 10 GiB with 12 used gives 0, not -2, and a quota
// of 0 gives 0 as well. servesConfig is true whatever the status, so in the case of one active and
// one expired plan the status alone rules out the switch.
LmSubscription plan(const QString &id, const QString &status, qint64 quota, qint64 used,
                    std::optional<QDateTime> expires = std::nullopt)
{
    LmSubscription s;
    s.id = id;
    s.planName = QStringLiteral("Plan ") + id;
    s.status = status;
    s.quotaBytes = quota;
    s.usedBytes = used;
    s.remainingBytes = std::max<qint64>(0, quota - used);
    s.expiresAt = expires;
    s.servesConfig = true;
    s.clashUrl = QStringLiteral("https://portal.test/sub/") + id;
    return s;
}

// Without a chosen id the card has to settle on a plan itself; the cases that list plans and pass
// no id still expect one to be shown.
LmAccountState signedIn(QList<LmSubscription> plans, std::optional<QString> chosen = std::nullopt)
{
    LmAccountState state;
    state.setUp = true;
    state.stage = LmAuthStage::loggedIn;
    state.email = QStringLiteral("a@b.c");
    state.subscriptions = std::move(plans);
    state.subscriptionId = std::move(chosen);
    state.links.renew = QStringLiteral("https://portal.test/plans");
    return state;
}

TEST(SimpleHomeContent, ThePlanCardsNumbersAndTexts)
{
    // A fixed time handed to simplePlanContent, so the day counts do not depend on the day the
    // test runs.
    const QDateTime now(QDate(2025, 3, 1), QTime(12, 0));
    struct Case
    {
        const char *name;
        LmAccountState account;
        // An ASSERT inside the check returns from that lambda alone. This keeps an empty plan from
        // being dereferenced and lets the loop go on with the next case.
        std::function<void(const LmPlanCardContent &)> check;
    };
    LmAccountState unlimited = signedIn({plan("1", "active", 0, 3 * GiB)});
    // plan() computed 0 here because the quota is 0. Setting 7 GiB by hand shows that the card
    // takes the reported value and not quota minus used.
    unlimited.subscriptions[0].remainingBytes = 7 * GiB;
    LmAccountState failedWithPlan = signedIn({plan("1", "active", 10 * GiB, GiB)});
    failedWithPlan.lastError = QStringLiteral("网络错误");
    LmAccountState failedEmpty = signedIn({});
    failedEmpty.lastError = QStringLiteral("网络错误");
    LmAccountState busyEmpty = signedIn({});
    busyEmpty.busy = true;
    const QList<Case> cases{
        {"a quota of 0 is unlimited, with an empty bar and the reported remaining bytes", unlimited,
         [](const LmPlanCardContent &c) {
             ASSERT_TRUE(c.plan);
             EXPECT_EQ(c.plan->usedText, QStringLiteral("已用 3.00 GB / 不限量"));
             // A quota of 0 cannot serve as a divisor, so the bar stays at 0 instead of showing
             // used / quota.
             EXPECT_EQ(c.plan->usedFraction, 0);
             EXPECT_EQ(c.plan->remainingText, QStringLiteral("7.00 GB"));
         }},
        {"used above the quota fills the bar and no more", signedIn({plan("1", "active", 10 * GiB, 12 * GiB)}),
         [](const LmPlanCardContent &c) {
             ASSERT_TRUE(c.plan);
             // 12 of 10 GiB would be 1.2, so the fraction is cut to 1.0.
             EXPECT_EQ(c.plan->usedFraction, 1.0);
         }},
        {"an expired plan still chosen", signedIn({plan("1", "expired", 10 * GiB, GiB, now.addDays(-3))},
                                                  QStringLiteral("1")),
         [](const LmPlanCardContent &c) {
             ASSERT_TRUE(c.plan);
             EXPECT_EQ(c.plan->statusText, QStringLiteral("已到期"));
             EXPECT_FALSE(c.plan->active);
             // Three days before 2025-03-01 is 2025-02-26, as that February has 28 days. The days
             // left go negative after the expiry and are not cut to 0.
             EXPECT_EQ(c.plan->expiryText, QStringLiteral("到期 2025-02-26（剩 -3 天）"));
             EXPECT_FALSE(c.plan->canSwitch);
         }},
        {"one usable and one expired plan cannot switch",
         signedIn({plan("1", "active", 10 * GiB, GiB), plan("2", "expired", 10 * GiB, GiB)}),
         [](const LmPlanCardContent &c) {
             ASSERT_TRUE(c.plan);
             EXPECT_FALSE(c.plan->canSwitch);
         }},
        {"two usable plans can switch",
         signedIn({plan("1", "active", 10 * GiB, GiB), plan("2", "active", 10 * GiB, GiB)}),
         [](const LmPlanCardContent &c) {
             ASSERT_TRUE(c.plan);
             EXPECT_TRUE(c.plan->canSwitch);
             EXPECT_TRUE(c.plan->active);
             EXPECT_EQ(c.renewUrl, QStringLiteral("https://portal.test/plans"));
         }},
        {"busy with no plan", busyEmpty,
         [](const LmPlanCardContent &c) {
             EXPECT_FALSE(c.plan);
             EXPECT_TRUE(c.busy);
             EXPECT_EQ(c.emptyText, QStringLiteral("正在获取订阅…"));
         }},
        {"a failed sync with no plan shows its text", failedEmpty,
         [](const LmPlanCardContent &c) {
             EXPECT_FALSE(c.plan);
             // With no plan to show, lastError replaces the usual empty text. The next case has
             // the same error beside a plan and leaves the text empty.
             EXPECT_EQ(c.emptyText, QStringLiteral("网络错误"));
         }},
        {"a failed sync with a plan shows the plan without the text", failedWithPlan,
         [](const LmPlanCardContent &c) {
             ASSERT_TRUE(c.plan);
             EXPECT_TRUE(c.emptyText.isEmpty());
         }},
        {"no plan at all", signedIn({}),
         [](const LmPlanCardContent &c) {
             EXPECT_FALSE(c.plan);
             EXPECT_EQ(c.emptyText, QStringLiteral("账号下还没有可用套餐"));
             EXPECT_EQ(c.header, QStringLiteral("a@b.c"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.check(simplePlanContent(c.account, now));
    }
}

TEST(SimpleHomeContent, TheGuideIsTheSiteWithoutTrailingSlashesThenHelp)
{
    // One, zero and three slashes must all end as a single slash before help, so removing just one
    // slash would not be enough.
    for (const char *official : {"https://portal.test/", "https://portal.test", "https://portal.test///"}) {
        SCOPED_TRACE(official);
        LmLinks links;
        links.official = QString::fromLatin1(official);
        links.support = QStringLiteral("https://t.me/help");
        const LmLinksContent content = simpleLinksContent(links);
        EXPECT_EQ(content.guideUrl, QStringLiteral("https://portal.test/help"));
        EXPECT_EQ(content.supportUrl, QStringLiteral("https://t.me/help"));
    }
}

} // namespace simplehomecontenttest
