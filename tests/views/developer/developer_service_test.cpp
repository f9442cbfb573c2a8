// The developer page's account service rows over the real session: what
// the address row reads with and without the build's service, a refused
// address that keeps its dialog open with the reason and stores nothing,
// an accepted one that is stored and brings the site and support rows, and
// Reset, which clears the user's service. The addresses are ports on
// 127.0.0.1 that nothing serves: nothing leaves the machine.

#include "app/views/developer/developer_view.h"

#include "app/common/settings/memory_credential_store.h"
#include "app/common/settings/preferences.h"
#include "app/common/settings/preferences_file.h"
#include "app/l10n/l10n.h"
#include "app/models/account_portal.h"
#include "app/actions/lm_account.h"
#include "app/actions/store_action.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"

#include "tests/common/net/test_http_server.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/descendants.h"
#include "tests/support/screen_scene.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace developerservicetest {

struct ServiceScene
{
    explicit ServiceScene(const QString &built, QSize size = {400, 700})
        : english((void(AppLocalizations::load(Locale(QStringLiteral("en")))), true))
        , scene(QStringLiteral("developer"), {.overrides = overrides(built)})
    {
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        // The session follows the service as the sign-in gate keeps it.
        (void)scene.container().read(lmAccountProvider);
        page = makeScreen<DeveloperView>(navigator.data());
        navigator->add(std::make_unique<ui::PageRoute>(page));
        scene.settle();
    }
    ~ServiceScene()
    {
        root.reset();
        delete navigator.data();
        scene.settle();
        runPosted();
    }

    QList<cells::Override> overrides(const QString &built)
    {
        auto preferences = std::make_shared<Preferences>(
            [path = dir.filePath(QStringLiteral("prefs.json"))]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> {
                co_return PreferencesFile::open(path);
            },
            std::make_shared<MemoryCredentialStore>());
        return {preferencesStoreProvider.overrideWithValue(preferences),
                builtAccountPortalProvider.overrideWithValue(AccountPortalEndpoints{.apiBase = built})};
    }

    // The kit's rows are not QObject-typed: found by name, then by type.
    [[nodiscard]] ListItem *row(const char *name) const
    {
        for (QWidget *widget : page->findChildren<QWidget *>(QLatin1String(name))) {
            if (auto *item = dynamic_cast<ListItem *>(widget); item && widget->isVisibleTo(page))
                return item;
        }
        return nullptr;
    }
    // The texts of the row, title first.
    [[nodiscard]] QStringList textsOf(const char *name) const
    {
        QStringList texts;
        if (ListItem *item = row(name)) {
            for (QWidget *widget : item->findChildren<QWidget *>()) {
                if (auto *text = dynamic_cast<RowText *>(widget))
                    texts.append(text->text());
            }
        }
        return texts;
    }
    [[nodiscard]] QString subtitleOf(const char *name) const
    {
        const QStringList texts = textsOf(name);
        return texts.size() > 1 ? texts.at(1) : QString();
    }
    [[nodiscard]] InputDialog *dialog() const
    {
        ui::Route *route = navigator->currentRoute();
        return route ? testsupport::descendantOf<InputDialog>(route->page()) : nullptr;
    }
    // Opens the row's dialog and answers it with `text` typed in.
    InputDialog *enter(const char *name, const QString &text)
    {
        row(name)->tap();
        scene.settle();
        InputDialog *asked = dialog();
        if (!asked)
            return nullptr;
        asked->field()->setText(text);
        asked->submit();
        scene.settle();
        runPosted();
        scene.settle();
        return asked;
    }
    [[nodiscard]] AccountPortalEndpoints stored()
    {
        return scene.container().read(lookupEndpointsProvider).accountPortal;
    }

    QTemporaryDir dir;
    bool english;
    ScreenScene scene;
    QPointer<ui::Navigator> navigator;
    std::unique_ptr<ui::RootNavigatorScope> root;
    QPointer<DeveloperView> page;
};

TEST(DeveloperService, TheAddressRowReadsTheServiceInUse)
{
    const QString built = TestHttpServer::closedUrl(QStringLiteral("/portal/"));
    for (const bool withBuilt : {false, true}) {
        SCOPED_TRACE(withBuilt ? "the build's" : "none");
        ServiceScene s(withBuilt ? built : QString());
        ASSERT_NE(s.row("developerServiceAddress"), nullptr);
        EXPECT_EQ(s.subtitleOf("developerServiceAddress"),
                  withBuilt ? QStringLiteral("Built in: ") + built : QStringLiteral("None: Larkmoor is used without an account"));
        EXPECT_EQ(s.row("developerServiceSite"), nullptr);
        EXPECT_EQ(s.row("developerServiceSupport"), nullptr);
    }
}

TEST(DeveloperService, ARefusedAddressKeepsItsDialogAndAnAcceptedOneIsStored)
{
    ServiceScene s({});
    const struct
    {
        QString address;
        QString message;
    } refused[] = {
        {QStringLiteral("http://portal.example.test/"),
         QStringLiteral("Plain http is taken only to 127.0.0.1, ::1 or localhost; use an https address, so that "
                        "passwords travel encrypted")},
        {QStringLiteral("portal.example.test"),
         QStringLiteral("Enter a web address with a host name, such as https://portal.example.com/, without a user "
                        "name, query or fragment")},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.address.toStdString());
        InputDialog *asked = s.enter("developerServiceAddress", c.address);
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(s.dialog(), asked) << "the dialog closed on a refused address";
        EXPECT_EQ(asked->field()->errorText(), c.message);
        EXPECT_EQ(s.stored(), AccountPortalEndpoints{});
        EXPECT_FALSE(s.scene.container().read(lmAccountStateProvider).setUp);
        if (c.address.startsWith(u"http:")) {
            s.scene.expectLooksLike(QStringLiteral("developer-service-refused-400"));
            s.scene.setBrightness(colour::Brightness::dark);
            s.scene.expectLooksLike(QStringLiteral("developer-service-refused-400-dark"));
            s.scene.setBrightness(colour::Brightness::light);
        }
        s.dialog()->firstButton()->click();
        s.scene.settle();
        runPosted();
        ASSERT_EQ(s.dialog(), nullptr);
    }

    // An accepted address (typed with spaces around it) is stored trimmed;
    // the session moves to it, and the site and support rows show. A fixed
    // port on 127.0.0.1 that nothing serves, so the picture is the same on
    // every run.
    const QString own = QStringLiteral("http://127.0.0.1:9/portal/");
    s.enter("developerServiceAddress", QStringLiteral("  ") + own + QStringLiteral(" "));
    EXPECT_EQ(s.dialog(), nullptr);
    EXPECT_EQ(s.stored(), AccountPortalEndpoints{.apiBase = own});
    const LmAccountState state = s.scene.container().read(lmAccountStateProvider);
    EXPECT_TRUE(state.setUp);
    EXPECT_TRUE(state.userService);
    EXPECT_EQ(state.stage, LmAuthStage::loggedOut);
    EXPECT_EQ(s.subtitleOf("developerServiceAddress"), own);
    ASSERT_NE(s.row("developerServiceSite"), nullptr);
    ASSERT_NE(s.row("developerServiceSupport"), nullptr);

    // A link that would not open is refused the same way; a good one is
    // stored beside the address.
    InputDialog *link = s.enter("developerServiceSupport", QStringLiteral("javascript:alert(1)"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(s.dialog(), link);
    EXPECT_EQ(link->field()->errorText(),
              QStringLiteral("Enter an http or https address with a host name, or leave it empty"));
    link->field()->setText(QStringLiteral("https://chat.example.test/larkmoor"));
    link->submit();
    s.scene.settle();
    runPosted();
    EXPECT_EQ(s.stored().support, QStringLiteral("https://chat.example.test/larkmoor"));
    EXPECT_EQ(s.scene.container().read(lmAccountStateProvider).links.support,
              QStringLiteral("https://chat.example.test/larkmoor"));
    s.scene.settle();
    s.scene.expectLooksLike(QStringLiteral("developer-service-400"));
    s.scene.setBrightness(colour::Brightness::dark);
    s.scene.expectLooksLike(QStringLiteral("developer-service-400-dark"));

    // Reset in the address dialog clears the user's whole service.
    s.row("developerServiceAddress")->tap();
    s.scene.settle();
    ASSERT_NE(s.dialog(), nullptr);
    ASSERT_EQ(s.dialog()->field()->text(), own);
    s.dialog()->firstButton()->click();
    s.scene.settle();
    runPosted();
    s.scene.settle();
    EXPECT_EQ(s.stored(), AccountPortalEndpoints{});
    EXPECT_FALSE(s.scene.container().read(lmAccountStateProvider).setUp);
    EXPECT_EQ(s.row("developerServiceSite"), nullptr);
}

} // namespace developerservicetest
