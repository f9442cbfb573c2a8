// The plan card on the dashboard: shown only for a signed-in user of a set-up
// portal and not while editing, pushing the grid down by its height and the
// card spacing; its renew button opens the service's page; and how it looks
// with no plan, busy, an active plan and a used-up plan that may switch.

#include "app/models/account_portal.h"
#include "app/models/profile.h"
#include "app/actions/lm_account.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/views/dashboard/dashboard_metrics.h"
#include "app/views/dashboard/dashboard_view.h"
#include "app/widgets/account_portal/lm_account_card.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/clock/wall_clock.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"

#include "tests/support/screen_scene.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace dashboardaccountcardtest {

using namespace std::chrono_literals;
using W = DashboardWidget;

// Puts a real DashboardView on a navigator inside a ScreenScene and feeds it account states by
// hand, so no sign-in takes place. The helpers build a plan and a signed-in state, CardScene
// writes that state into the account provider and settles the scene, and the tests then read the
// card, the grid's position or the rendered image. The wall clock is fixed and the URL opener only
// records, so neither the date nor a browser affects a result.
constexpr qint64 GiB = 1024LL * 1024 * 1024;
// 2025-03-01T00:00:00Z.
constexpr qint64 kNowMs = 1740787200000;

LmSubscription plan(const QString &id, const QString &name, const QString &status, qint64 used)
{
    LmSubscription s;
    s.id = id;
    s.planName = name;
    s.status = status;
    s.quotaBytes = 100 * GiB;
    s.usedBytes = used;
    // Usage may exceed the quota: 120 GiB used of 100 leaves 0 here, not -20 GiB.
    s.remainingBytes = std::max<qint64>(0, 100 * GiB - used);
    s.servesConfig = true;
    s.clashUrl = QStringLiteral("https://portal.test/sub/") + id;
    // Six and a half days after the fixed clock's time, so the time left is the same on each run.
    s.expiresAt = QDateTime::fromString(QStringLiteral("2025-03-07T12:00:00Z"), Qt::ISODate);
    return s;
}

// The default is a signed-in user with no plan. The current plan's id is left unset; a caller that
// wants one sets it from the list.
LmAccountState signedIn(QList<LmSubscription> subscriptions = {}, bool busy = false)
{
    LmAccountState state;
    state.setUp = true;
    state.stage = LmAuthStage::loggedIn;
    state.email = QStringLiteral("user@larkmoor.test");
    state.subscriptions = std::move(subscriptions);
    state.busy = busy;
    state.links.renew = QStringLiteral("https://portal.test/plans");
    return state;
}

struct CardScene
{
    // The opener captures this scene and appends to `opened`, which is why `opened` is declared
    // ahead of `scene`: it exists before the container does and outlives it.
    explicit CardScene(QSize size)
        : scene("account", ScreenScene::Options{.overrides = {lmUrlOpenerProvider.overrideWithValue(
                                                    LmUrlOpener([this](const QUrl &url) { opened.append(url); }))}})
    {
        navigator = scene.mount(new ui::Navigator, size);
        view = makeScreen<DashboardView>(navigator);
        navigator->add(std::make_unique<ui::PageRoute>(view));
        scene.settle();
        scene.container().notifier(profilesProvider).setValue(QList<Profile>{Profile{.id = 1}});
        // A fixed widget list keeps the grid, and with it the images, independent of the default
        // set.
        scene.container().notifier(appSettingProvider).update([](AppSettingProps p) {
            p.dashboardWidgets = {W::networkSpeed, W::outboundMode, W::trafficUsage, W::intranetIp};
            return p;
        });
        scene.settle();
    }

    // Settles after the write, so callers can read visibility and geometry straight away.
    void setAccount(const LmAccountState &state)
    {
        scene.container().notifier(lmAccountStateProvider).setValue(state);
        scene.settle();
    }

    // Null until a first account has shown the card, so check `cardShown()` before using it.
    [[nodiscard]] LmAccountCard *card() const { return view->accountCard(); }
    // The card is made for the first account to show, and hidden after.
    [[nodiscard]] bool cardShown() const { return card() && !card()->isHidden(); }
    [[nodiscard]] int gridTop() const { return view->metricsBox()->geometry().top(); }

    // Declared first so the clock is already fixed when the scene builds its widgets, and is
    // released only after they are gone.
    WallClockScope clock{[] { return kNowMs; }};
    QList<QUrl> opened;
    ScreenScene scene;
    ui::Navigator *navigator = nullptr;
    DashboardView *view = nullptr;
};

TEST(DashboardAccountCardTest, TheCardShowsOnlyForASignedInUserOutsideEditMode)
{
    CardScene s(QSize(800, 760));
    // The grid's top without a card, the reference for the later positions.
    const int bare = s.gridTop();
    EXPECT_FALSE(s.cardShown()) << "no portal: the dashboard as it always was";

    // Each of these two states differs from a signed-in one in a single field, so each condition
    // must hide the card by itself.
    LmAccountState notSetUp = signedIn();
    notSetUp.setUp = false;
    s.setAccount(notSetUp);
    EXPECT_FALSE(s.cardShown());
    LmAccountState signedOut = signedIn();
    signedOut.stage = LmAuthStage::loggedOut;
    s.setAccount(signedOut);
    EXPECT_FALSE(s.cardShown());
    EXPECT_EQ(s.gridTop(), bare);

    s.setAccount(signedIn({plan("1", "Basic", "active", 25 * GiB)}));
    ASSERT_TRUE(s.cardShown());
    EXPECT_EQ(s.card()->content().header, QStringLiteral("user@larkmoor.test"));
    // The grid starts under the card, one card spacing lower.
    EXPECT_GT(s.gridTop(), s.card()->geometry().bottom() + 1);
    // The card takes the very place where the grid began.
    EXPECT_EQ(s.card()->geometry().top(), bare);

    // The account stays the same here, so only edit mode can hide the card, and leaving it must
    // bring the card back.
    s.view->_handleEnterEdit();
    s.scene.settle();
    EXPECT_TRUE(s.card()->isHidden());
    EXPECT_EQ(s.gridTop(), bare);
    s.view->_handleExitEdit();
    s.scene.settle();
    EXPECT_FALSE(s.card()->isHidden());
}

TEST(DashboardAccountCardTest, RenewOpensTheServicesPlansPage)
{
    // Without a plan the buy button is pressed, with one the renew button; both lead to the
    // `renew` link.
    CardScene s(QSize(800, 760));
    s.setAccount(signedIn());
    s.card()->buyButton()->click();
    s.setAccount(signedIn({plan("1", "Basic", "active", 25 * GiB)}));
    s.card()->renewButton()->click();
    // Comparing the whole list also proves that each click opened the page exactly once.
    EXPECT_EQ(s.opened, (QList<QUrl>{QUrl("https://portal.test/plans"), QUrl("https://portal.test/plans")}));
}

TEST(DashboardAccountCardScreens, NoPlanBusyActiveAndUsedUp)
{
    const struct
    {
        const char *name;
        LmAccountState state;
    } cases[] = {
        {"card-no-plan", signedIn()},
        {"card-busy", signedIn({}, true)},
        {"card-active", signedIn({plan("1", "Basic", "active", 25 * GiB)})},
        {"card-exhausted",
         signedIn({plan("1", "Basic", "exhausted", 120 * GiB), plan("2", "Pro", "active", 10 * GiB),
                   plan("3", "Max", "active", 0)})},
    };
    for (const int width : {400, 1000}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " " << width);
            // A new scene for each case and width, so no card or state carries over from the image
            // before.
            CardScene s(QSize(width, width == 400 ? 900 : 700));
            LmAccountState state = c.state;
            // `first()` needs a non-empty list, so the cases without a plan keep the id unset. In
            // the used-up case this picks plan 1, leaving plans 2 and 3 as the ones to switch to.
            if (!state.subscriptions.isEmpty())
                state.subscriptionId = state.subscriptions.first().id;
            s.setAccount(state);
            // Gives names such as `card-busy-400`, with `-dark` added for the second image.
            const QString name = QStringLiteral("%1-%2").arg(QLatin1String(c.name)).arg(width);
            s.scene.setBrightness(colour::Brightness::light);
            s.scene.expectLooksLike(name);
            s.scene.setBrightness(colour::Brightness::dark);
            s.scene.expectLooksLike(name + "-dark");
        }
    }
}

} // namespace dashboardaccountcardtest
