// The sign-in gate with the real login page over the service in use: a
// fresh installation of a build with a service starts in simple mode at the
// sign-in, one without starts with every page; a service the user set is
// never a lock: the login page offers, in the interface language, to clear
// its address, which brings the program (or the build's service) back.

#include "app/views/account/auth_gate.h"

#include "app/common/settings/memory_credential_store.h"
#include "app/common/settings/preferences.h"
#include "app/common/settings/preferences_file.h"
#include "app/l10n/l10n.h"
#include "app/models/account_portal.h"
#include "app/models/profile.h"
#include "app/shell/navigation/pages_navigation.h"
#include "app/actions/lm_account.h"
#include "app/actions/lm_simple_mode.h"
#include "app/actions/store_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/navigation_state.h"
#include "app/views/account/login_page.h"
#include "app/widgets/buttons/buttons.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"

#include "tests/common/net/test_http_server.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/screen_scene.h"

#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace servicewayouttest {

// Member order matters here: C++ initialises members in the order they are declared, whatever the
// initialiser list says. The language is loaded before the scene exists, and `overrides()` runs
// while `scene` is being built, when `dir` is already there to hold its file.
struct ServiceScene
{
    // `built`: the build's service address; `user`: the settings
    // document's (empty: none).
    ServiceScene(const QString &built, const QString &user, const char *locale = "en")
        : loaded((void(AppLocalizations::load(Locale(QString::fromLatin1(locale)))), true))
        , scene(QStringLiteral("account"), {.overrides = overrides(built, user)})
    {
        cells::ProviderContainer &cells = scene.container();
        cells.notifier(viewSizeProvider).setValue(ViewSize{.width = 400, .height = 800});
        cells.notifier(appSettingProvider).update([](AppSettingProps p) {
            p.openLogs = true;
            p.acceptedDisclaimerVersion = 1;
            return p;
        });
        // The gate takes two builders, one for the program and one for the login page. The program
        // here is a navigator with one empty page, which registers itself as the root navigator;
        // the destructor has to undo that.
        gate = scene.mount(new LmAuthGate(
                               cells,
                               [](QWidget *parent) {
                                   auto *navigator = new ui::Navigator(parent);
                                   navigator->add(std::make_unique<ui::PageRoute>(new QWidget(navigator)));
                                   ui::setRootNavigator(navigator);
                                   return navigator;
                               },
                               [](QWidget *parent) -> QWidget * { return makeScreen<LmLoginPage>(parent); },
                               &scene.window()),
                           QSize(400, 800));
        // The tests read `shows()` straight after construction, so the gate must have left
        // `loading` by then.
        settleUntil([&] { return gate->shows() != GateShows::loading; });
    }
    // The body runs before the members are destroyed, so the gate goes while the container and
    // window it was given still exist. The language returns to English last; otherwise the
    // Japanese case would leak into whatever runs next.
    ~ServiceScene()
    {
        // A QPointer reads null once its widget is gone, and deleting null does nothing.
        delete gate.data();
        ui::setRootNavigator(nullptr);
        scene.settle();
        runPosted();
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
    }

    // The user's address and the build's go in through separate providers, so clearing the first
    // leaves the second to fall back on. Preferences open a file in this scene's own temporary
    // directory and credentials stay in memory, so no case sees what another stored.
    QList<cells::Override> overrides(const QString &built, const QString &user)
    {
        LookupEndpoints endpoints;
        endpoints.accountPortal.apiBase = user;
        auto preferences = std::make_shared<Preferences>(
            [path = dir.filePath(QStringLiteral("prefs.json"))]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> {
                co_return PreferencesFile::open(path);
            },
            std::make_shared<MemoryCredentialStore>());
        return {navigationTableProvider.overrideWithValue(std::shared_ptr<const PageTable>(navigation())),
                simpleModeFlagOverride(),
                preferencesStoreProvider.overrideWithValue(preferences),
                builtAccountPortalProvider.overrideWithValue(AccountPortalEndpoints{.apiBase = built}),
                lookupEndpointsProvider.overrideWithValue(endpoints),
                lmUrlOpenerProvider.overrideWithValue(LmUrlOpener([](const QUrl &) {})),
                profilesProvider.overrideWithValue(QList<Profile>{Profile{.id = 1}})};
    }

    // Settles before every look at `done()`, the first included. On a timeout ASSERT_TRUE leaves
    // this helper, not the test, so the caller still runs on to its own checks.
    template <class F>
    void settleUntil(F done)
    {
        ASSERT_TRUE(spinUntil([&] {
            scene.settle();
            return done();
        }));
    }

    // Null whenever the gate's current widget is something other than the login page, so tests
    // check it before using the button.
    [[nodiscard]] LmLoginPage *login() const { return dynamic_cast<LmLoginPage *>(gate->current()); }
    [[nodiscard]] qsizetype pages() { return scene.container().read(navigationItemsStateProvider).value.size(); }
    [[nodiscard]] bool simpleMode() { return scene.container().read(lmSimpleModeProvider)->isOn(); }

    QTemporaryDir dir;
    // Its value is not read: the member exists so that its initialiser loads the language ahead of
    // `scene`.
    bool loaded;
    ScreenScene scene;
    QPointer<LmAuthGate> gate;
};

// The build's service is the only thing between a fresh installation and
// the simple mode behind the sign-in; without it the program starts with
// every page, as before.
TEST(ServiceWayOut, AFreshInstallationStartsInSimpleModeAtTheSignInOnlyWithTheBuildsService)
{
    const QString built = TestHttpServer::closedUrl(QStringLiteral("/portal/"));
    for (const bool withService : {true, false}) {
        SCOPED_TRACE(withService ? "the build's service" : "none");
        ServiceScene s(withService ? built : QString(), {});
        // The flag is awaited as true in both cases, yet without a service `simpleMode()` is
        // expected to be false below: the flag alone does not put the program in simple mode.
        s.settleUntil([&] { return s.scene.container().read(lmSimpleModeFlagProvider); });
        EXPECT_EQ(s.gate->shows(), withService ? GateShows::login : GateShows::program);
        EXPECT_EQ(s.simpleMode(), withService);
        // Simple mode leaves 2 navigation items, the full program has 9. The numbers depend on the
        // table from `navigation()`, so they need another look when pages are added or removed.
        EXPECT_EQ(s.pages(), withService ? 2 : 9);
        if (withService) {
            ASSERT_NE(s.login(), nullptr);
            EXPECT_TRUE(s.login()->clearServiceButton()->isHidden()) << "the build's service cannot be cleared";
        }
    }
}

// Each case starts at the sign-in because of the user's own address, then clears it with the
// button. Where the program lands depends on the build: with no built address the gate opens the
// program, with one it shows the sign-in again.
TEST(ServiceWayOut, AServiceTheUserSetIsClearedFromTheSignInPage)
{
    const QString built = TestHttpServer::closedUrl(QStringLiteral("/built/"));
    const QString own = TestHttpServer::closedUrl(QStringLiteral("/own/"));
    const struct
    {
        const char *name;
        QString built;
        const char *locale;
        QString label;
        GateShows after;
    } cases[] = {
        {"no build service", {}, "en", QStringLiteral("Clear the address, use without an account"),
         GateShows::program},
        {"over the build's", built, "en", QStringLiteral("Clear the address, use the built-in service"),
         GateShows::login},
        {"in Japanese", {}, "ja", QStringLiteral("アドレスを消去し、アカウントなしで使う"),
         GateShows::program},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ServiceScene s(c.built, own, c.locale);
        ASSERT_EQ(s.gate->shows(), GateShows::login);
        ASSERT_NE(s.login(), nullptr);
        Button *clear = s.login()->clearServiceButton();
        // `isVisibleTo` asks whether the button would show along with the login page, whatever the
        // state of the window around them.
        ASSERT_TRUE(clear->isVisibleTo(s.login()));
        EXPECT_EQ(clear->label(), c.label);
        EXPECT_TRUE(s.simpleMode());
        if (QLatin1String(c.name) == QLatin1String("no build service")) {
            s.scene.paintNow();
            s.scene.expectLooksLike(QStringLiteral("login-way-out-400"));
            s.scene.setBrightness(colour::Brightness::dark);
            s.scene.expectLooksLike(QStringLiteral("login-way-out-400-dark"));
        }

        clear->click();
        // When the sign-in is the expected end, a login page must be present too, since its button
        // is read below. That button is fetched again through `login()` instead of reusing
        // `clear`, so the test does not rely on the old page surviving.
        s.settleUntil([&] { return s.gate->shows() == c.after && (c.after == GateShows::program || s.login()); });
        // The whole portal entry must equal a default one, so nothing else of the user's service
        // stays behind with a blank address.
        EXPECT_EQ(s.scene.container().read(lookupEndpointsProvider).accountPortal, AccountPortalEndpoints{});
        const LmAccountState state = s.scene.container().read(lmAccountStateProvider);
        EXPECT_FALSE(state.userService);
        // Three results follow from the built address: empty gives not set up, no simple mode and
        // 9 pages; present gives set up, simple mode and 2 pages.
        EXPECT_EQ(state.setUp, !c.built.isEmpty());
        EXPECT_EQ(s.simpleMode(), !c.built.isEmpty());
        EXPECT_EQ(s.pages(), c.built.isEmpty() ? 9 : 2);
        if (c.after == GateShows::login)
            EXPECT_TRUE(s.login()->clearServiceButton()->isHidden());
    }
}

} // namespace servicewayouttest
