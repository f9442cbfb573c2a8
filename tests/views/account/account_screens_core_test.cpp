// The account's screens over the whole stack: the real account session
// against the portal's stand-in on 127.0.0.1, the profile list over a real
// database file and the stand-in core as a real child. The user's clicks go
// to the dashboard's plan card, the plan picker and the Tools page's account
// row; what they end in is read where it lands: the portal's requests, the
// profile list and the configuration the core runs.

#include "app/views/account/auth_gate.h"
#include "app/views/account/login_page.h"
#include "app/views/account/plan_picker_sheet.h"
#include "app/views/dashboard/dashboard_view.h"
#include "app/views/tools/tools_view.h"

#include "app/shell/navigation/pages_navigation.h"
#include "app/actions/setup_action.h"
#include "app/providers/optimistic_store.h"
#include "app/state/global_state.h"
#include "app/widgets/account_portal/lm_account_card.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/inputs/input.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"

#include "tests/actions/lm_account_test_support.h"
#include "tests/providers/state/state_test_support.h"
#include "tests/support/descendants.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/fixed_simple_mode_flag.h"
#include "tests/support/reserved_port.h"
#include "tests/support/scoped_routes.h"
#include "tests/support/screen_scene.h"

#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace accountscreenscoretest {

using lmaccounttest::kEmail;
using lmaccounttest::RunRecordingSetupAction;

// The recording setup action whose debounced apply is the real one: the
// refreshed current profile reaches the core as it does in the program.
class ApplyingSetupAction final : public RunRecordingSetupAction
{
public:
    using RunRecordingSetupAction::RunRecordingSetupAction;
    void applyProfileDebounce(ApplyProfileDebounceOptions options) override
    {
        SetupAction::applyProfileDebounce(options);
    }
};

// The proxy names of a configuration as the core reads it.
QStringList proxyNames(const Json &config)
{
    QStringList names;
    const auto proxies = config.find("proxies");
    if (proxies == config.end() || !proxies->is_array())
        return names;
    for (const Json &proxy : *proxies)
        names.append(QString::fromStdString(proxy.value("name", std::string())));
    return names;
}

class AccountScreensCoreTest : public lmaccounttest::LmAccountTest
{
protected:
    void TearDown() override
    {
        if (_scene)
            _scene->settle();
        ui::setRootNavigator(nullptr);
        LmAccountTest::TearDown();
        globalState().lastConfigMd5.reset();
    }

    cells::ProviderContainer &makeContainer(QList<cells::Override> overrides) override
    {
        overrides.append(optimisticStoreProvider.overrideWithValue(OptimisticStore{&db(), keys}));
        overrides.append(
            navigationTableProvider.overrideWithValue(std::shared_ptr<const PageTable>(navigation())));
        overrides.append(simpleModeFlagProvider.overrideWithValue(std::shared_ptr<const SimpleModeFlag>(_flag)));
        overrides.append(lmUrlOpenerProvider.overrideWithValue(LmUrlOpener([](const QUrl &) {})));
        _scene = std::make_unique<ScreenScene>(QStringLiteral("account"),
                                               ScreenScene::Options{.overrides = std::move(overrides)});
        cells::ProviderContainer &c = _scene->container();
        _settingsHeld = statetest::holdSettings(c);
        // The outbound gate lets the portal's requests go once the terms are
        // agreed; the core's listener takes a port nothing holds.
        c.notifier(appSettingProvider).update([](AppSettingProps p) {
            p.acceptedDisclaimerVersion = 1;
            return p;
        });
        const qint64 port = testenv::reservedPort();
        statetest::changeSection(c, patchClashConfigProvider, [port](PatchClashConfig &p) { p.mixedPort = port; });
        return c;
    }

    void dropContainer() override
    {
        _settingsHeld = {};
        _scene.reset();
        _applying.reset();
        dropCells();
    }

    std::shared_ptr<SetupAction> setupFor(cells::ProviderContainer &c) override
    {
        if (!applyForReal)
            return setup;
        if (!_applying) {
            _applying = std::make_shared<ApplyingSetupAction>(c);
            _applying->onRun = setup->onRun;
        }
        return _applying;
    }

    ScreenScene &scene()
    {
        (void)container();
        return *_scene;
    }

    // The program behind the sign-in gate, its first page made by `page`.
    LmAuthGate *mountGate(std::function<QWidget *(QWidget *)> page, QSize size)
    {
        ScreenScene &s = scene();
        auto *gate = new LmAuthGate(
            container(),
            [page = std::move(page)](QWidget *parent) {
                auto *navigator = new ui::Navigator(parent);
                navigator->add(std::make_unique<ui::PageRoute>(page(navigator)));
                ui::setRootNavigator(navigator);
                return navigator;
            },
            [](QWidget *parent) { return makeScreen<LmLoginPage>(parent); }, &s.window());
        s.mount(gate, size);
        s.settle();
        return gate;
    }

    // A click where the window's hit test puts it, as a user's is.
    void click(QWidget *widget)
    {
        QTest::mouseClick(scene().window().windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(&scene().window(), widget->rect().center()));
        scene().settle();
    }

    [[nodiscard]] Json appliedConfig() { return awaitTask(core->getAppliedConfig()).json(); }

    bool applyForReal = false;

private:
    std::shared_ptr<FixedSimpleModeFlag> _flag = std::make_shared<FixedSimpleModeFlag>();
    std::shared_ptr<ApplyingSetupAction> _applying;
    cells::Subscription _settingsHeld;
    // Last: the window goes before the fixture's actions and server.
    std::unique_ptr<ScreenScene> _scene;
};

TEST_F(AccountScreensCoreTest, PickingAnotherPlanDownloadsItIntoTheManagedProfileTheCoreRuns)
{
    ScopedRoutes routes([](Routes &table) { table.accountPlanPicker = &PlanPickerSheet::show; });
    portal.setSubscriptions(kEmail, {portal.subscription(QStringLiteral("A"), QStringLiteral("Gold"),
                                                         QStringLiteral("2030-06-01T00:00:00Z")),
                                     portal.subscription(QStringLiteral("B"), QStringLiteral("Silver"),
                                                         QStringLiteral("2030-03-01T00:00:00Z"))});
    applyForReal = true;
    signIn();
    ASSERT_EQ(state().subscriptionId, QStringLiteral("A"));
    ASSERT_EQ(profiles().size(), 1);
    const qint64 managedId = profiles().front().id;
    ASSERT_EQ(currentId(), managedId);
    globalState().lastConfigMd5.reset();
    ASSERT_TRUE(awaitTask(container().read(setupActionProvider)->applyProfile({.force = true})));
    ASSERT_EQ(proxyNames(appliedConfig()), QStringList{QStringLiteral("plan-A")});

    LmAuthGate *gate = mountGate([](QWidget *parent) { return makeScreen<DashboardView>(parent); }, {1000, 800});
    ASSERT_EQ(gate->shows(), GateShows::program);
    auto *dashboard = testsupport::descendantOf<DashboardView>(gate->navigator());
    ASSERT_NE(dashboard, nullptr);
    LmAccountCard *card = dashboard->accountCard();
    ASSERT_TRUE(card->isVisible());
    ASSERT_TRUE(card->switchButton()->isVisible());
    click(card->switchButton());

    auto *sheet = testsupport::descendantOf<PlanPickerSheet>(&scene().window());
    ASSERT_NE(sheet, nullptr);
    // The current plan carries the check.
    QStringList checked;
    for (const PlanPickerRow &row : sheet->content().rows) {
        if (row.current)
            checked.append(row.id);
    }
    EXPECT_EQ(checked, QStringList{QStringLiteral("A")});
    QWidget *silver = sheet->rowOf(QStringLiteral("B"));
    ASSERT_NE(silver, nullptr);
    click(silver);

    ASSERT_TRUE(spinUntil([&] { return proxyNames(appliedConfig()) == QStringList{QStringLiteral("plan-B")}; }))
        << "the core runs " << proxyNames(appliedConfig()).join(u',').toStdString();
    EXPECT_EQ(state().subscriptionId, QStringLiteral("B"));
    EXPECT_EQ(downloadsOf(QStringLiteral("B")), 1);
    // Still the one managed profile, current, now the chosen plan's.
    ASSERT_EQ(profiles().size(), 1);
    EXPECT_EQ(profiles().front().id, managedId);
    EXPECT_EQ(profiles().front().url, portal.subscriptionUrl(QStringLiteral("B")));
    EXPECT_EQ(profiles().front().label, QStringLiteral("Silver"));
    EXPECT_EQ(currentId(), managedId);
    EXPECT_EQ(card->content().header, kEmail);
}

TEST_F(AccountScreensCoreTest, SigningOutFromToolsEmptiesTheProfilesAndRevokesTheTokenOnce)
{
    portal.setSubscriptions(kEmail, {portal.subscription(QStringLiteral("A"), QStringLiteral("Gold"))});
    signIn();
    ASSERT_EQ(profiles().size(), 1);
    const std::string token = storedRecord().at("token").get<std::string>();
    // The proxy runs on the managed profile.
    container().notifier(runTimeProvider).setValue(std::optional<qint64>(5));
    setup->runRequests.clear();

    LmAuthGate *gate = mountGate([](QWidget *parent) { return makeScreen<ToolsView>(parent); }, {400, 1100});
    ASSERT_EQ(gate->shows(), GateShows::program);
    auto *signOut = gate->navigator()->findChild<Button *>(QStringLiteral("lmSignOut"));
    ASSERT_NE(signOut, nullptr);

    // Cancelled first: nothing changes and nothing is sent.
    testsupport::DialogAnswers answers(gate->navigator());
    answers.answers = {false, true};
    click(signOut);
    ASSERT_TRUE(spinUntil([&] { return answers.asked().size() == 1; }));
    // The page resumes from the event loop after the answer: once the
    // posted events are delivered, it has taken the answer.
    scene().settle();
    EXPECT_EQ(state().stage, LmAuthStage::loggedIn);
    EXPECT_EQ(profiles().size(), 1);
    EXPECT_TRUE(portal.requestsTo(QStringLiteral("auth/logout")).isEmpty());

    click(signOut);
    ASSERT_TRUE(spinUntil([&] { return gate->shows() == GateShows::login && profiles().isEmpty(); }));
    // The logout is sent after the login page shows; on a busy machine it
    // has not reached the server yet.
    ASSERT_TRUE(spinUntil([&] { return !portal.requestsTo(QStringLiteral("auth/logout")).isEmpty(); }));
    lmaccounttest::drain(portal);

    EXPECT_EQ(answers.asked().size(), 2);
    EXPECT_EQ(gate->navigator(), nullptr) << "the program went with every page on it";
    auto *login = dynamic_cast<LmLoginPage *>(gate->current());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->emailField()->text(), kEmail);
    const QList<ReceivedRequest> revokes = portal.requestsTo(QStringLiteral("auth/logout"));
    ASSERT_EQ(revokes.size(), 1);
    EXPECT_EQ(revokes.front().method, "POST");
    EXPECT_EQ(revokes.front().header("Authorization"), "Bearer " + QByteArray::fromStdString(token));
    EXPECT_FALSE(portal.tokenValid(QString::fromStdString(token)));
    // The running proxy was stopped and nothing started it again.
    EXPECT_TRUE(setup->runRequests.contains(false));
    EXPECT_FALSE(setup->runRequests.contains(true));
    EXPECT_FALSE(container().read(isStartProvider));
    EXPECT_EQ(storedRecord(), sessionOf(Json{{"email", kEmail.toStdString()}}));
}

} // namespace accountscreenscoretest
