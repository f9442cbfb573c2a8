/*
 * Mounts the complete application root in a test window on top of a bootstrapped launch, then
 * checks its layer order, navigation, notices, theme fades and login gate. The fixture bootstraps
 * first; mountApplication then hands the launch's state and appearance to a new root, and teardown
 * destroys that root before the scene it sits in. Most tests act by writing to provider cells, let
 * the scene settle and read widgets, routes or overlay entries back. The root navigator, the
 * dialogs, the loaded texts and the outbound gate are reached through free functions and shared by
 * the process, so a root must not outlive its test.
 */
#include "app/application.h"

#include "app/common/system/system_dns_coordinator.h"
#include "app/ui_services/dialog_service.h"
#include "app/screen_support/status_messages.h"
#include "app/l10n/l10n.h"
#include "app/manager/app_env_manager.h"
#include "app/manager/app_state_manager.h"
#include "app/manager/connectivity_manager.h"
#include "app/manager/core_manager.h"
#include "app/manager/hot_key_manager.h"
#include "app/manager/locale_manager.h"
#include "app/manager/proxy_manager.h"
#include "app/manager/status_manager.h"
#include "app/manager/status_notice_layer.h"
#include "app/manager/theme_manager.h"
#include "app/manager/tray_manager.h"
#include "app/manager/window_header.h"
#include "app/manager/window_manager.h"
#include "app/views/home/home_page.h"
#include "app/shell/navigation/pages_navigation.h"
#include "app/actions/profiles_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/theme_state.h"
#include "app/theme_cross_fade.h"
#include "app/widgets/buttons/theme_box.h"
#include "app/models/account_portal.h"
#include "app/models/lookup_endpoints.h"
#include "app/actions/lm_account.h"
#include "app/views/account/login_page.h"
#include "tests/bootstrap/startup_fakes.h"
#include "tests/support/await_task.h"
#include "tests/support/descendants.h"
#include "tests/support/log_capture.h"
#include "tests/support/screen_scene.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/look/look.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"
#include "platform/ui/route/window_overlay.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace applicationtest {

using startuptest::BootstrapTest;
using startuptest::Launch;

// A connectivity source that never changes.
class QuietConnectivity final : public ConnectivitySource
{
public:
    // The same one-element list comes back on each call, so what the root is told about
    // connectivity does not depend on the machine running the tests.
    [[nodiscard]] QList<ConnectivityKind> current() const override { return {ConnectivityKind::wifi}; }
};

// The widgets of type T under `root`; the manager layers have no meta
// object of their own, so they are told apart by their C++ type.
template <class T>
QList<T *> widgetsOf(QWidget &root)
{
    QList<T *> found;
    // The search is recursive but leaves out `root` itself, so pass a widget above the ones to be
    // counted. The cast also accepts classes derived from T.
    for (QWidget *widget : root.findChildren<QWidget *>()) {
        if (T *typed = dynamic_cast<T *>(widget))
            found.append(typed);
    }
    return found;
}

// The root over a bootstrapped launch, in a window of the screen fixture.
class ApplicationTest : public BootstrapTest
{
protected:
    void SetUp() override
    {
        AppLocalizations::load(Locale(QStringLiteral("en")));
        extraOverrides = [] { return navigationOverrides(); };
        Launch &l = newLaunch();
        // A null container means the start-up ended early. The fatal assertion then keeps the test
        // body from running, although TearDown still runs.
        ASSERT_NE(awaitTask(l.bootstrap->init(14)), nullptr);
        // The service that was installed before comes back as the return value and is kept, so
        // that TearDown can restore it for the tests that follow.
        previousDialogs = installDialogs(std::make_shared<DialogService>());
    }
    void TearDown() override
    {
        // The root goes while its parent window, owned by the scene, still exists. A test may have
        // deleted it already: the QPointer is null then, and deleting null does nothing.
        delete app.data();
        scene.reset();
        // The system DNS step the app-state manager started runs out.
        EXPECT_TRUE(spinUntil([] { return systemDnsCoordinator().idle().isFinished(); }));
        installDialogs(std::move(previousDialogs));
    }

    // The container belongs to the launch and not to the root, so a test can set cells before
    // mounting, as the login test does.
    cells::ProviderContainer &cells() { return launch->state.container(); }

    void mountApplication(QSize size = QSize(1000, 700), ApplicationServices services = {})
    {
        scene = std::make_unique<ScreenScene>(QStringLiteral("application"));
        ApplicationParts parts;
        parts.state = &launch->state;
        parts.desktop = launch->appearance.get();
        parts.connectivity = &connectivity;
        parts.services = std::move(services);
        // A test that passes no exit handler gets one that does nothing, so a root that asks to
        // exit through this service does not end the test process.
        if (!parts.services.exitProcess)
            parts.services.exitProcess = [](int) {};
        // The window is the root's parent and so owns it; `app` merely watches and turns null once
        // the root is deleted.
        app = new Application(std::move(parts), &scene->window());
        scene->window().resize(size);
        scene->window().show();
        scene->settle();
    }

    // Goes through the settings cell and not through the theme layer, so the root has to notice
    // the change by itself. The other theme settings are kept, because the update starts from the
    // current value.
    void setThemeMode(ThemeMode mode)
    {
        cells().notifier(themeSettingProvider).update([mode](ThemeProps props) {
            props.themeMode = mode;
            return props;
        });
        scene->settle();
    }

    // The root is handed a raw pointer to this, so it has to live longer than the root. Members
    // are destroyed in reverse order, which puts it after the scene.
    QuietConnectivity connectivity;
    std::unique_ptr<ScreenScene> scene;
    QPointer<Application> app;
    std::shared_ptr<Dialogs> previousDialogs;
};

TEST_F(ApplicationTest, theManagerLayersExistOnceInTheirOrderAroundTheRootNavigator)
{
    mountApplication();
    ASSERT_TRUE(app);
    EXPECT_EQ(ui::rootNavigator(), app->navigator());
    ASSERT_NE(app->navigator()->firstRoute(), nullptr);
    EXPECT_NE(dynamic_cast<HomePage *>(app->navigator()->firstRoute()->page()), nullptr);

    // From the navigator outwards, the layers it sits in.
    QList<QWidget *> around;
    // Walks from the navigator up to the root and keeps the widgets that layers() lists, so helper
    // widgets in between do not matter. Prepending turns the inside-out walk into outermost first,
    // the order of layers(): AppEnvManager at 0, WindowHeaderContainer at 11.
    for (QWidget *at = app->navigator()->parentWidget(); at && at != app; at = at->parentWidget()) {
        if (app->layers().contains(at))
            around.prepend(at);
    }
    EXPECT_EQ(around, app->layers());
    // value() yields null past the end of the list and the cast of null is null, so a list that is
    // too short shows up as false entries and not as an access out of range.
    const QList<bool> kinds{
        dynamic_cast<AppEnvManager *>(app->layers().value(0)) != nullptr,
        dynamic_cast<LocaleManager *>(app->layers().value(1)) != nullptr,
        dynamic_cast<StatusManager *>(app->layers().value(2)) != nullptr,
        dynamic_cast<ThemeManager *>(app->layers().value(3)) != nullptr,
        dynamic_cast<WindowManager *>(app->layers().value(4)) != nullptr,
        dynamic_cast<TrayManager *>(app->layers().value(5)) != nullptr,
        dynamic_cast<HotKeyManager *>(app->layers().value(6)) != nullptr,
        dynamic_cast<ProxyManager *>(app->layers().value(7)) != nullptr,
        dynamic_cast<AppStateManager *>(app->layers().value(8)) != nullptr,
        dynamic_cast<CoreManager *>(app->layers().value(9)) != nullptr,
        dynamic_cast<ConnectivityManager *>(app->layers().value(10)) != nullptr,
        dynamic_cast<WindowHeaderContainer *>(app->layers().value(11)) != nullptr,
    };
    EXPECT_EQ(kinds, QList<bool>(12, true));
    // Counted over the whole window, so a second instance outside the navigator's chain of parents
    // would be noticed as well.
    EXPECT_EQ(widgetsOf<ThemeManager>(scene->window()).size(), 1);
    EXPECT_EQ(widgetsOf<StatusManager>(scene->window()).size(), 1);
    EXPECT_EQ(widgetsOf<CoreManager>(scene->window()).size(), 1);
    EXPECT_EQ(widgetsOf<HomePage>(scene->window()).size(), 1);
}

TEST_F(ApplicationTest, aPrimaryColorBoxOnAPageTakesItsSchemeFromTheSchemeCells)
{
    mountApplication();
    const colour::Argb seed = 0xFF03A9F4;
    auto *page = new QWidget;
    auto *box = new PrimaryColorBox(seed, page);
    app->navigator()->pushRoute(std::make_unique<ui::PageRoute>(page));
    scene->settle();
    // Both modes are set while the box is on screen, so it has to follow a switch and not merely
    // pick a scheme when it is created.
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        setThemeMode(mode);
        // Rebuilds the key the box is expected to use: its own seed, the brightness of the mode
        // just set, and ignoreConfig. Equal schemes then show that the box agrees with the cell
        // for exactly this key.
        ColorSchemeKey key;
        key.brightness = mode == ThemeMode::dark ? Brightness::dark : Brightness::light;
        key.color = qint64(seed);
        key.ignoreConfig = true;
        ASSERT_NE(box->innerLook(), nullptr);
        EXPECT_EQ(box->innerLook()->theme().colorScheme, cells().read(genColorSchemeProvider(key)));
    }
}

TEST_F(ApplicationTest, noticesAreShownOnlyWhileTheRootIsMountedAndDrawAboveADialog)
{
    LogCapture log;
    dialogs().showNotifier(QStringLiteral("Before the root"));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[APP] notice: Before the root")));

    mountApplication();
    ASSERT_EQ(widgetsOf<StatusManager>(scene->window()).size(), 1);
    StatusManager *status = widgetsOf<StatusManager>(scene->window()).front();
    ASSERT_NE(status->column(), nullptr);
    // An empty column shows that the notice sent before mounting was not kept and replayed once
    // the root appeared.
    EXPECT_TRUE(status->column()->transitions().isEmpty());

    MessageDialog question;
    question.text = QStringLiteral("Delete the profile?");
    // The task is held and not awaited, since awaiting it would block the test while the question
    // is still open. The dialog sits on the root navigator, which is why canPop turns true.
    auto answer = dialogs().showMessage(question);
    scene->settle();
    EXPECT_TRUE(app->navigator()->canPop());
    dialogs().showNotifier(QStringLiteral("After the root"));
    scene->settle();
    ASSERT_EQ(status->column()->transitions().size(), 1);

    // The notices and the ribbon are entries of the window's overlay,
    // stacked above the root and so above the dialog on its navigator.
    ui::WindowOverlay *overlay = ui::WindowOverlay::find(&scene->window());
    ASSERT_NE(overlay, nullptr);
    auto *env = dynamic_cast<AppEnvManager *>(app->layers().front());
    ASSERT_NE(env, nullptr);
    // Qt keeps sibling widgets in the parent's child list in stacking order, the topmost last, so
    // a higher index means drawn above.
    const QObjectList stacked = scene->window().children();
    for (QWidget *entry : {static_cast<QWidget *>(status->column()), static_cast<QWidget *>(env->ribbon())}) {
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(overlay->contains(entry));
        EXPECT_GT(stacked.indexOf(entry), stacked.indexOf(app.data()));
    }
    // The point comes from the region in which the column takes the pointer, not from its full
    // rectangle. childAt then finds the widget a click there would reach, which must belong to the
    // notice and not to the dialog.
    const QPoint notice = status->column()->pointerRegion().boundingRect().center();
    QWidget *hit = scene->window().childAt(notice);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == status->column() || status->column()->isAncestorOf(hit));
    scene->expectLooksLike(QStringLiteral("notice-above-dialog"));

    // Once the root is gone, notices are only logged again.
    app->navigator()->pop(false);
    scene->settle();
    delete app.data();
    scene->settle();
    log.clear();
    dialogs().showNotifier(QStringLiteral("After it went"));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[APP] notice: After it went")));
}

TEST_F(ApplicationTest, aLanguageChangeReThemesTheOpenPagesWithoutRecreatingThem)
{
    mountApplication();
    // A QPointer turns null when its widget is destroyed, so it can tell a page that was re-themed
    // in place from one that was rebuilt.
    QPointer<QWidget> home = app->navigator()->firstRoute()->page();
    auto *pushed = new QWidget;
    app->navigator()->pushRoute(std::make_unique<ui::PageRoute>(pushed));
    QPointer<QWidget> pushedPage = pushed;
    scene->settle();
    const QList<QWidget *> layers = app->layers();

    cells().notifier(appSettingProvider).update([](AppSettingProps props) {
        props.locale = QStringLiteral("ja");
        return props;
    });
    scene->settle();
    EXPECT_EQ(ui::LookScope::of(home)->theme().locale.language(), QLocale::Japanese);
    // Only a difference from the English text is asked for, so the wording of the translation can
    // change without touching this test.
    EXPECT_NE(currentAppLocalizations().addProfile(), QStringLiteral("Add profile"));
    EXPECT_TRUE(home);
    EXPECT_TRUE(pushedPage);
    EXPECT_EQ(app->navigator()->firstRoute()->page(), home.data());
    EXPECT_EQ(app->layers(), layers);
    // The new texts come in with the same cross-fade as a theme.
    ASSERT_NE(app->crossFade().progress(), nullptr);
    EXPECT_TRUE(app->crossFade().progress()->isCompleted());

    // Clearing the saved locale while the root is still mounted sends the way back through the
    // same path, and does not end the test with Japanese chosen.
    cells().notifier(appSettingProvider).update([](AppSettingProps props) {
        props.locale = std::nullopt;
        return props;
    });
    scene->settle();
}

TEST_F(ApplicationTest, showingTheProfilesPageClosesTheScreensAboveTheRoot)
{
    mountApplication();
    // Starting on another page makes the later check for the profiles label prove a change.
    cells().notifier(currentPageLabelProvider).setValue(PageLabel::dashboard);
    QList<const ui::Route *> pushed;
    for (int i = 0; i < 2; ++i)
        pushed.append(app->navigator()->pushRoute(std::make_unique<ui::PageRoute>(new QWidget)));
    scene->settle();
    // The first route plus the two pushed here.
    ASSERT_EQ(app->navigator()->routes().size(), 3u);

    // Adding a profile shows the profiles page; nothing listens on the
    // link's port, so the download fails at once and its failure is shown
    // in a dialog over the root's first route.
    outboundGate().open();
    // The gate was opened just before because init leaves it closed; a request made then would
    // wait there and the download could not get as far as failing.
    awaitTask(cells().read(profilesActionProvider)->addProfileFromLink(QStringLiteral("http://127.0.0.1:1/sub")));
    scene->settle();
    EXPECT_EQ(cells().read(currentPageLabelProvider), PageLabel::profiles);
    // The routes may be destroyed by now, so the stored pointers serve as identities to ask about
    // and must not be dereferenced.
    for (const ui::Route *route : pushed)
        EXPECT_FALSE(app->navigator()->holds(route));
    const std::vector<ui::Route *> left = app->navigator()->routes();
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left.front(), app->navigator()->firstRoute());
    // At most the first route and the dialog that reports the failed download remain.
    EXPECT_LE(left.size(), 2u);
    while (app->navigator()->canPop()) {
        app->navigator()->pop();
        scene->settle();
    }
}

TEST_F(ApplicationTest, aThemeChangeCrossFadesFromTheOldFrame)
{
    mountApplication(QSize(900, 600));
    setThemeMode(ThemeMode::light);
    // Kept for comparison and not dereferenced later, since the next theme change must bring a
    // controller of its own.
    ui::AnimationController *first = app->crossFade().progress();
    setThemeMode(ThemeMode::dark);
    ui::AnimationController *progress = app->crossFade().progress();
    ASSERT_NE(progress, nullptr);
    EXPECT_NE(progress, first);
    EXPECT_EQ(progress->duration(), ThemeCrossFade::duration);
    ASSERT_NE(app->crossFade().snapshotEntry(), nullptr);
    // Motion is reduced here: the fade ended at once and hides itself.
    EXPECT_TRUE(progress->isCompleted());
    EXPECT_FALSE(app->crossFade().snapshotEntry()->isVisible());
    // The snapshot lies over the live widgets, so it has to let the mouse through to them while a
    // fade runs.
    EXPECT_TRUE(app->crossFade().snapshotEntry()->testAttribute(Qt::WA_TransparentForMouseEvents));

    for (const auto &[at, name] : {std::pair{0.0, "0"}, std::pair{0.5, "50"}, std::pair{1.0, "100"}}) {
        // Setting the value by hand replays the finished fade at fixed points: 0.0 is the old
        // light frame, 0.5 a mix and 1.0 the new dark one, each compared with its own reference
        // picture.
        progress->setValue(at);
        scene->expectLooksLike(QStringLiteral("theme-cross-fade-light-to-dark-") + QString::fromLatin1(name));
    }
    // The loop ends at 1.0, where the snapshot must have hidden itself again.
    EXPECT_FALSE(app->crossFade().snapshotEntry()->isVisible());
}

// Behind the sign-in gate the login page shows at the first frame of a
// signed-out start with the portal set up: there is no root navigator then,
// and that is no reason to end the program.
TEST_F(ApplicationTest, theLoginPageAtTheFirstFrameKeepsTheProgramRunning)
{
    // The endpoints, the accepted disclaimer and the signed-out state are all written before
    // mounting, because the very first frame already has to choose the login page.
    LookupEndpoints endpoints;
    endpoints.accountPortal.apiBase = QStringLiteral("http://127.0.0.1:1/portal/");
    cells().notifier(lookupEndpointsProvider).setValue(endpoints);
    cells().notifier(appSettingProvider).update([](AppSettingProps p) {
        p.acceptedDisclaimerVersion = 1;
        return p;
    });
    LmAccountState signedOut;
    signedOut.setUp = true;
    signedOut.stage = LmAuthStage::loggedOut;
    cells().notifier(lmAccountStateProvider).setValue(signedOut);

    QList<int> exits;
    int attaches = 0;
    ApplicationServices services;
    services.exitProcess = [&exits](int code) { exits.append(code); };
    services.attach = [&attaches]() -> QCoro::Task<> {
        ++attaches;
        co_return;
    };
    // These two finish at once, so the work after the first frame does not fetch anything through
    // them.
    services.autoUpdateProfiles = []() -> QCoro::Task<> { co_return; };
    services.autoUpdateResources = []() -> QCoro::Task<> { co_return; };
    mountApplication(QSize(1000, 700), std::move(services));
    ASSERT_NE(testsupport::descendantOf<LmLoginPage>(&scene->window()), nullptr);
    EXPECT_EQ(app->navigator(), nullptr);
    EXPECT_EQ(ui::rootNavigator(), nullptr);

    // Runs the step after the first frame by hand. With no root navigator it must still attach,
    // exactly once, and must not ask to exit.
    awaitTask(app->state().afterFirstFrame());
    EXPECT_TRUE(exits.isEmpty());
    EXPECT_EQ(attaches, 1);
    // The services hold references to `exits` and `attaches`, which end with this body, while
    // TearDown deletes the root only afterwards. So the state is shut down here.
    app->state().dispose();
}

} // namespace applicationtest
