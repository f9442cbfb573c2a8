// The sign-in gate over a container whose sign-in state the test sets: what
// it shows, that leaving the program drops the navigator with everything on
// it, that a stored sign-in never builds the login page, and the spinner
// page as the user sees it.

#include "app/views/account/auth_gate.h"

#include "app/models/account_portal.h"
#include "app/actions/lm_account.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/boxes/surface_box.h"
#include "app/widgets/feedback/loading.h"

#include "tests/support/await_task.h"
#include "tests/support/screen_scene.h"

#include "platform/cells/cells.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace authgatetest {

class LoginStandIn : public QWidget
{
public:
    using QWidget::QWidget;
};

struct GateFixture
{
    explicit GateFixture(LmAccountState start)
    {
        setAccount(start);
        container.notifier(appSettingProvider).update([](AppSettingProps p) {
            p.acceptedDisclaimerVersion = 1;
            return p;
        });
        gate = std::make_unique<LmAuthGate>(
            container,
            [this](QWidget *parent) {
                ++programsBuilt;
                auto *navigator = new ui::Navigator(parent);
                navigator->add(std::make_unique<ui::PageRoute>(new QWidget(navigator)));
                ui::setRootNavigator(navigator);
                return navigator;
            },
            [this](QWidget *parent) {
                ++loginsBuilt;
                return new LoginStandIn(parent);
            });
    }
    ~GateFixture()
    {
        gate.reset();
        ui::setRootNavigator(nullptr);
    }

    void setAccount(const LmAccountState &state) { container.notifier(lmAccountStateProvider).setValue(state); }
    void setStage(LmAuthStage stage)
    {
        LmAccountState state = container.read(lmAccountStateProvider);
        state.stage = stage;
        setAccount(state);
        // The gate hears of it from the posted work the change starts.
        EXPECT_TRUE(settlePosted());
    }

    cells::ProviderContainer container;
    int programsBuilt = 0;
    int loginsBuilt = 0;
    std::unique_ptr<LmAuthGate> gate;
};

LmAccountState account(bool setUp, LmAuthStage stage)
{
    LmAccountState state;
    state.setUp = setUp;
    state.stage = stage;
    return state;
}

TEST(AuthGateTest, WithoutAPortalTheProgramIsThereAtOnce)
{
    GateFixture f(account(false, LmAuthStage::loggedOut));
    EXPECT_EQ(f.gate->shows(), GateShows::program);
    ASSERT_NE(f.gate->navigator(), nullptr);
    EXPECT_EQ(ui::rootNavigator(), f.gate->navigator());
    f.setStage(LmAuthStage::twoFactor);
    EXPECT_EQ(f.programsBuilt, 1);
    EXPECT_EQ(f.loginsBuilt, 0);
}

TEST(AuthGateTest, SigningOutDropsTheProgramAndSigningInStartsFromTheHomePage)
{
    GateFixture f(account(true, LmAuthStage::loggedIn));
    QPointer<ui::Navigator> first = f.gate->navigator();
    ASSERT_TRUE(first);
    QPointer<QWidget> pushed = new QWidget(first);
    first->pushRoute(std::make_unique<ui::PageRoute>(pushed.data()));

    f.setStage(LmAuthStage::loggedOut);
    EXPECT_EQ(f.gate->shows(), GateShows::login);
    EXPECT_FALSE(first);
    EXPECT_FALSE(pushed);
    EXPECT_EQ(f.gate->navigator(), nullptr);
    EXPECT_EQ(ui::rootNavigator(), nullptr);
    EXPECT_NE(dynamic_cast<LoginStandIn *>(f.gate->current()), nullptr);

    // One login page for both steps, so its fields live on between them.
    QPointer<QWidget> login = f.gate->current();
    f.setStage(LmAuthStage::twoFactor);
    EXPECT_EQ(f.gate->current(), login.data());

    int shownAgain = 0;
    f.gate->setOnProgramShown([&] { ++shownAgain; });
    f.setStage(LmAuthStage::loggedIn);
    EXPECT_FALSE(login);
    ASSERT_NE(f.gate->navigator(), nullptr);
    EXPECT_EQ(ui::rootNavigator(), f.gate->navigator());
    EXPECT_EQ(f.gate->navigator()->routes().size(), 1u);
    EXPECT_EQ(f.loginsBuilt, 1);
    EXPECT_EQ(shownAgain, 1);
}

TEST(AuthGateTest, AStoredSignInReplacesTheSpinnerWithoutBuildingTheLoginPage)
{
    GateFixture f(account(true, LmAuthStage::loggedOut));
    // The stage goes back to loading as a fresh start's does; the gate made
    // at `loggedOut` starts no reading of the stored account.
    f.setStage(LmAuthStage::initializing);
    f.loginsBuilt = 0;
    EXPECT_EQ(f.gate->shows(), GateShows::loading);
    const auto *page = dynamic_cast<SurfaceBox *>(f.gate->current());
    ASSERT_NE(page, nullptr);
    EXPECT_NE(dynamic_cast<CommonCircleLoading *>(page->child()), nullptr);
    f.setStage(LmAuthStage::loggedIn);
    EXPECT_EQ(f.gate->shows(), GateShows::program);
    EXPECT_EQ(f.loginsBuilt, 0);
}

// The spinner page the gate shows while the stored account loads, light
// and dark.
TEST(AuthGateTest, TheSpinnerPage)
{
    GateFixture f(account(true, LmAuthStage::loggedOut));
    f.setStage(LmAuthStage::initializing);
    ASSERT_EQ(f.gate->shows(), GateShows::loading);
    // Declared after the fixture, the scene takes the gate with it first.
    ScreenScene scene("account");
    scene.mount(f.gate.release(), QSize(400, 600));
    scene.expectLooksLike(QStringLiteral("gate-spinner"));
    scene.setBrightness(colour::Brightness::dark);
    scene.expectLooksLike(QStringLiteral("gate-spinner-dark"));
}

TEST(AuthGateTest, BeforeTheTermsAreAgreedTheProgramShows)
{
    GateFixture f(account(true, LmAuthStage::loggedOut));
    EXPECT_EQ(f.gate->shows(), GateShows::login);
    f.container.notifier(appSettingProvider).update([](AppSettingProps p) {
        p.acceptedDisclaimerVersion = 0;
        return p;
    });
    ASSERT_TRUE(settlePosted());
    EXPECT_EQ(f.gate->shows(), GateShows::program);
    EXPECT_NE(ui::rootNavigator(), nullptr);
}

} // namespace authgatetest
