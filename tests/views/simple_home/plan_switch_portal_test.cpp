// The simple home's plan switch through the real account session against
// the portal's stand-in on 127.0.0.1, over a real database file, with the
// managed profile downloaded from the portal and checked by the stand-in
// core as a real child: "切换套餐" opens the picker, and the plan picked
// there is downloaded into the one managed profile from its own URL. The
// setup action only records; the credential store lives in memory.

#include "app/views/simple_home/plan_picker.h"
#include "app/views/simple_home/simple_home_page.h"

#include "app/common/net/http_activity.h"
#include "app/core/core_handler_provider.h"
#include "app/models/account_portal.h"
#include "app/models/lookup_endpoints.h"
#include "app/models/profile.h"
#include "app/actions/lm_account.h"
#include "app/actions/setup_action.h"
#include "app/actions/store_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/account_portal/lm_buttons.h"
#include "app/widgets/account_portal/lm_plan_card.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"

#include "tests/core/suite_core.h"
#include "tests/actions/profiles_action_test_support.h"
#include "tests/providers/providers_test_support.h"
#include "tests/support/portal_test_server.h"
#include "tests/support/scoped_routes.h"
#include "tests/support/screen_scene.h"

#include <QTest>

#include <gtest/gtest.h>

namespace planswitchtest {

using profilesactiontest::RecordingClashProvidersAction;
using profilesactiontest::RecordingSetupAction;

const QString kEmail = QStringLiteral("a@b.c");

// SetUp brings everything to one starting point: logged in, plan A chosen, its profile downloaded
// and current, the home page mounted. The test then acts through clicks and reads the outcome from
// the cells and from the portal's request record.
class PlanSwitchPortalTest : public providertest::CellsOverDatabaseTest
{
protected:
    static void SetUpTestSuite() { coretest::startSuiteCore(core, QStringLiteral("plan_switch")); }
    static void TearDownTestSuite() { coretest::stopSuiteCore(core); }

    void SetUp() override
    {
        ASSERT_NE(core, nullptr);
        ASSERT_TRUE(portal.start());
        portal.addAccount({.email = kEmail, .password = QStringLiteral("pw")});
        // Gold is chosen first: its expiry is the latest.
        portal.setSubscriptions(kEmail, {portal.subscription(QStringLiteral("A"), QStringLiteral("Gold"),
                                                             QStringLiteral("2099-06-01T00:00:00Z")),
                                         portal.subscription(QStringLiteral("B"), QStringLiteral("Silver"),
                                                             QStringLiteral("2099-03-01T00:00:00Z"))});
        LookupEndpoints endpoints;
        endpoints.accountPortal.apiBase = portal.apiBase();
        scene = std::make_unique<ScreenScene>(
            QStringLiteral("simple_home"),
            ScreenScene::Options{
                .overrides = {optimisticStoreProvider.overrideWithValue(OptimisticStore{&db(), keys}),
                              coreHandlerProvider.overrideWithValue(core),
                              setupActionProvider.overrideWithValue(std::shared_ptr<SetupAction>(setup)),
                              clashProvidersActionProvider.overrideWithValue(
                                  std::shared_ptr<ClashProvidersAction>(providers)),
                              preferencesStoreProvider.overrideWithValue(prefs),
                              lookupEndpointsProvider.overrideWithValue(endpoints),
                              lmUrlOpenerProvider.overrideWithValue(LmUrlOpener([](const QUrl &) {}))}});
        cells::ProviderContainer &cells = scene->container();
        // The settings sections and the updating marks live while someone
        // listens, as the app-state manager does in the app.
        settingsKept = std::make_unique<Heard<cells::Provider<Config>>>(cells, configProvider);
        keysKept = std::make_unique<Heard<cells::NotifierProvider<UpdatingKeys>>>(cells, updatingKeysProvider);
        // The outbound gate lets the portal's requests go once the terms are
        // agreed.
        cells.notifier(appSettingProvider).update([](AppSettingProps p) {
            p.acceptedDisclaimerVersion = 1;
            return p;
        });
        awaitTask(account().init());
        awaitTask(account().login(kEmail, QStringLiteral("pw")));
        // The end of the login task is not taken as proof that the account has settled; busy must
        // be clear and the stage loggedIn at the same moment.
        ASSERT_TRUE(settleUntil([&] { return !state().busy && state().stage == LmAuthStage::loggedIn; }));
        ASSERT_EQ(state().subscriptionId, QStringLiteral("A"));
        // The first plan's profile is downloaded and current.
        ASSERT_TRUE(settleUntil([&] {
            // The size is tested first, so front() is not called on a list that is still empty.
            // lastUpdateDate shows that the content has arrived, and the id comparison that this
            // profile is the selected one.
            const QList<Profile> list = profiles();
            return list.size() == 1 && list.front().lastUpdateDate
                   && scene->container().read(currentProfileIdProvider) == list.front().id;
        }));
        // Mounted only now, so the page's first build already sees the chosen plan and its
        // profile.
        navigator = scene->mount(new ui::Navigator(&scene->window()), QSize(400, 1100));
        home = makeScreen<LmSimpleHome>(navigator);
        navigator->add(std::make_unique<ui::PageRoute>(home));
        scene->settle();
    }

    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp failed. The checks of the core and the
        // portal come before the scene is made, so it can be null here.
        if (scene) {
            // Downloads still on their way finish, and their answers are
            // handled, before the cells go.
            EXPECT_TRUE(settleUntil([&] {
                // All three must hold together: no profile marked as updating, no connection open
                // at the portal, and no activity left on the client side. One being clear does not
                // imply the others.
                return scene->container().read(updatingKeysProvider).isEmpty() && portal.http().openConnections() == 0
                       && httpActivity().isIdle();
            }));

            // The job hands back an empty Rewrites, so it changes no profile. Awaiting it holds
            // the teardown until the rewrite call has completed.
            const Profiles::RewriteJob nothing = [](const SqlExecutor &) -> QCoro::Task<Profiles::Rewrites> {
                co_return Profiles::Rewrites();
            };
            awaitTask(scene->container().notifier(profilesProvider).rewriteCustom(nothing));
        }
        // Both listeners were created on the scene's container, so they are released before the
        // scene. Resetting a null pointer does nothing, which covers a SetUp that stopped early.
        keysKept.reset();
        settingsKept.reset();
        scene.reset();
    }

    LmAccount &account() { return *scene->container().read(lmAccountProvider); }
    LmAccountState state() { return scene->container().read(lmAccountStateProvider); }
    QList<Profile> profiles() { return scene->container().read(profilesProvider); }
    // Counts what the portal was asked for under the plan's own path, so a download is proved from
    // the server's side and not from the profile's state.
    [[nodiscard]] qsizetype downloadsOf(const QString &id) const
    {
        return portal.requestsTo(QStringLiteral("/portal-sub/") + id).size();
    }

    bool settleUntil(const std::function<bool()> &done)
    {
        // The scene settles before the condition is tested in each round, so the condition sees
        // cells and widgets after pending work was handled. Callers must check the result.
        return spinUntil([&] {
            scene->settle();
            return done();
        });
    }
    // The press goes to the native window at the widget's centre, so a widget that is hidden,
    // covered or outside the window does not get it.
    void click(QWidget *widget)
    {
        QTest::mouseClick(scene->window().windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(&scene->window(), widget->rect().center()));
        scene->settle();
    }
    // Searches the window's widgets by dynamic_cast; null stands for no open picker. The test uses
    // it both to find the picker after the press and to see that it has closed.
    [[nodiscard]] LmPlanPicker *picker()
    {
        for (QWidget *widget : scene->window().findChildren<QWidget *>()) {
            if (auto *found = dynamic_cast<LmPlanPicker *>(widget))
                return found;
        }
        return nullptr;
    }

    inline static CoreController *core = nullptr;
    // The recording actions need a container at construction, when the scene's does not exist yet.
    // Members are built in the order declared, so this one must stay above setup and providers.
    cells::ProviderContainer unused;
    std::shared_ptr<RecordingSetupAction> setup = std::make_shared<RecordingSetupAction>(unused);
    std::shared_ptr<RecordingClashProvidersAction> providers = std::make_shared<RecordingClashProvidersAction>(unused);
    PortalTestServer portal;
    ScopedRoutes routes{[](Routes &table) { table.simplePlanPicker = &LmPlanPicker::show; }};
    std::unique_ptr<ScreenScene> scene;
    std::unique_ptr<Heard<cells::Provider<Config>>> settingsKept;
    std::unique_ptr<Heard<cells::NotifierProvider<UpdatingKeys>>> keysKept;
    ui::Navigator *navigator = nullptr;
    LmSimpleHome *home = nullptr;
};

TEST_F(PlanSwitchPortalTest, PickingTheSecondPlanDownloadsItIntoTheManagedProfileFromItsUrl)
{
    ASSERT_EQ(profiles().front().url, portal.subscriptionUrl(QStringLiteral("A")));
    EXPECT_EQ(downloadsOf(QStringLiteral("B")), 0);
    // SetUp may already have counted applies for the first plan, so the test compares against this
    // number and not against zero.
    const int appliesBefore = setup->debouncedApplies;
    LmPlanCard *card = home->planCard();
    ASSERT_NE(card->switchButton(), nullptr);
    ASSERT_TRUE(card->switchButton()->isVisible()) << "two usable plans";

    click(card->switchButton());
    LmPlanPicker *opened = picker();
    ASSERT_NE(opened, nullptr);
    QWidget *silver = opened->rowOf(QStringLiteral("B"));
    ASSERT_NE(silver, nullptr);
    click(silver);

    // The request reaches the portal before its answer is stored, so this wait can end while the
    // profile still has plan A's URL. The next wait covers the rest: the URL replaced and a
    // further apply counted.
    ASSERT_TRUE(settleUntil([&] { return picker() == nullptr && downloadsOf(QStringLiteral("B")) == 1; }));
    ASSERT_TRUE(settleUntil([&] {
        const QList<Profile> list = profiles();
        return list.size() == 1 && list.front().url == portal.subscriptionUrl(QStringLiteral("B"))
               && setup->debouncedApplies > appliesBefore;
    })) << "one managed profile, downloaded again from the second plan's URL and applied";
    EXPECT_EQ(profiles().front().label, QStringLiteral("Silver"));
    EXPECT_EQ(state().subscriptionId, QStringLiteral("B"));
    EXPECT_EQ(scene->container().read(currentProfileIdProvider), profiles().front().id);
    EXPECT_EQ(downloadsOf(QStringLiteral("A")), 1) << "the first plan is not fetched again";
}

} // namespace planswitchtest
