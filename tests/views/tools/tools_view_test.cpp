/*
 * Drives the tools page as live widgets: its looks, the language dialog, the developer row, the
 * disclaimer and the sign-out question. ToolsScene mounts the page on a navigator and writes the
 * settings, and a test then finds a row by its visible text and taps it. Because dialogs and
 * rebuilds finish through the event loop, tests settle the scene and run posted events before they
 * look at widgets, routes or stored settings. Looks are compared by name, light first and then
 * dark. The last test, in a namespace of its own, reuses the same scene.
 */
#include "app/views/tools/tools_view.h"

#include "app/l10n/l10n.h"
#include "app/models/profile.h"
#include "tests/support/fixed_simple_mode_flag.h"
#include "app/shell/navigation/pages_navigation.h"
#include "app/actions/settings_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/views/tools/disclaimer_view.h"
#include "app/models/account_portal.h"
#include "app/actions/lm_account.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/providers/app_state_cells.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/frame_parts.h"
#include "app/widgets/scaffold/scaffold.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "tests/support/await_task.h"
#include "tests/support/descendants.h"
#include "tests/support/dialog_answers.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/scoped_routes.h"
#include "tests/support/screen_scene.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace toolsviewtest {

// The tools page on a navigator, in full mode with proxies and the logs
// page open, the view as wide as the window.
struct ToolsScene
{
    // The scene's overrides use the flag, which works because english and flag are declared, and
    // so initialised, before scene. `locale` is the stored setting under test; the texts on the
    // page start in English whatever it holds.
    ToolsScene(QSize size, bool developerMode, std::optional<QString> locale = std::nullopt)
        : english((void(AppLocalizations::load(Locale(QStringLiteral("en")))), true))
        , scene(QStringLiteral("tools"),
                {.overrides = {navigationTableProvider.overrideWithValue(std::shared_ptr<const PageTable>(navigation())),
                               simpleModeFlagProvider.overrideWithValue(std::shared_ptr<const SimpleModeFlag>(flag)),
                               profilesProvider.overrideWithValue(QList<Profile>{Profile{.id = 1}})}})
    {
        auto &container = scene.container();
        // Only the width follows the window. The height stays 700 even for windows 900 or 1100
        // high.
        container.notifier(viewSizeProvider).setValue(ViewSize{.width = double(size.width()), .height = 700});
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        page = makeScreen<ToolsView>(navigator.data());
        navigator->add(std::make_unique<ui::PageRoute>(page));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        // Written while the page watches them: an unwatched cell starts
        // again from its default.
        container.notifier(appSettingProvider).update([developerMode, locale](AppSettingProps p) {
            p.openLogs = true;
            p.developerMode = developerMode;
            p.locale = locale;
            return p;
        });
        scene.settle();
    }

    // The scope was made on the navigator, so it is released before the navigator is deleted. Both
    // go while the scene and its container still live, and the last two steps let pending work run
    // before the members are destroyed. If the navigator is already gone, its QPointer is null and
    // the delete does nothing.
    ~ToolsScene()
    {
        root.reset();
        delete navigator.data();
        scene.settle();
        runPosted();
    }

    // The dialog shown now, of type D.
    template <class D>
    [[nodiscard]] D *openDialog() const
    {
        // Searches the page of the current route only, so the scene must have settled after the
        // tap that opens the dialog.
        ui::Route *route = navigator->currentRoute();
        return route ? testsupport::descendantOf<D>(route->page()) : nullptr;
    }

    [[nodiscard]] std::optional<QString> storedLocale() { return scene.container().read(appSettingProvider).locale; }

    // The row titled `title`.
    [[nodiscard]] ListItem *row(const QString &title) const
    {
        // The kit's rows are not QObject-typed: look them up by their C++ type.
        for (QWidget *widget : page->findChildren<QWidget *>()) {
            // Subtitles can be RowText too, so a title that equals another row's subtitle would
            // find that row. The comparison is exact and depends on the catalogue in use.
            auto *text = dynamic_cast<RowText *>(widget);
            if (!text || text->text() != title)
                continue;
            // Climbs to the nearest enclosing ListItem. A matching text outside any row, such as a
            // header, yields none, and the search goes on with the next text.
            for (QWidget *up = text->parentWidget(); up; up = up->parentWidget())
                if (auto *item = dynamic_cast<ListItem *>(up))
                    return item;
        }
        return nullptr;
    }

    // The English catalogue behind the page labels, loaded first.
    bool english;
    // Not switched on or bound to the container here, unlike in the content tests' fixture.
    std::shared_ptr<FixedSimpleModeFlag> flag = std::make_shared<FixedSimpleModeFlag>();
    ScreenScene scene;
    // The QPointer members do not own their widgets. They become null when the widget is
    // destroyed, so the destructor can test for that.
    QPointer<ui::Navigator> navigator;
    std::unique_ptr<ui::RootNavigatorScope> root;
    QPointer<ToolsView> page;
};

TEST(ToolsView, LooksInFullModeByWidthAndDeveloperMode)
{
    const struct
    {
        QSize size;
        bool developerMode;
        const char *name;
    } cases[] = {
        {{400, 1100}, false, "tools-400"},
        {{1200, 900}, false, "tools-1200"},
        {{400, 1100}, true, "tools-developer-400"},
        {{1200, 900}, true, "tools-developer-1200"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ToolsScene s(c.size, c.developerMode);
        // Confirms that the setting reached the page before its picture is compared, so a failure
        // shows which of the two went wrong.
        EXPECT_EQ(s.row(QStringLiteral("Developer mode")) != nullptr, c.developerMode);
        s.scene.expectLooksLike(QString::fromLatin1(c.name));
        // The brightness stays on the scene, so the light picture has to come first. The next case
        // starts with a new scene.
        s.scene.setBrightness(colour::Brightness::dark);
        s.scene.expectLooksLike(QString::fromLatin1(c.name) + QStringLiteral("-dark"));
    }
}

TEST(ToolsView, LanguageDialogPicksStoresAndCancels)
{
    struct Case
    {
        const char *name;
        std::optional<QString> stored;
        // The radio selected when the dialog opens.
        int current;
        // The choice; -1 dismisses the dialog.
        int pick;
        std::optional<QString> after;
        QString subtitle;
    };
    // Indices follow localeChoices(): no value, en, ja, ru, zh_CN. In the first case the stored en
    // opens at 1, and picking 0 leaves no stored value. In the last, pt_BR is not a choice, so the
    // dialog opens at -1; dismissing it keeps pt_BR, which the row then shows unchanged.
    const Case cases[] = {
        {"Default removes the key", QStringLiteral("en"), 1, 0, std::nullopt, QStringLiteral("Default")},
        {"Japanese stores ja", std::nullopt, 0, 2, QStringLiteral("ja"), QStringLiteral("Japanese")},
        {"a dismissal with Default current keeps no key", std::nullopt, 0, -1, std::nullopt, QStringLiteral("Default")},
        {"an unknown locale selects no radio", QStringLiteral("pt_BR"), -1, -1, QStringLiteral("pt_BR"),
         QStringLiteral("pt_BR")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ToolsScene s({1200, 900}, false, c.stored);
        ListItem *row = s.row(QStringLiteral("Language"));
        ASSERT_NE(row, nullptr);
        row->tap();
        s.scene.settle();
        auto *dialog = s.openDialog<OptionsDialogBase>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->currentIndex(), c.current);
        // Escape goes to the page of the current route, which is now the dialog's and not the
        // tools page.
        if (c.pick < 0)
            QTest::keyClick(s.navigator->currentRoute()->page(), Qt::Key_Escape);
        else
            dialog->select(c.pick);
        s.scene.settle();
        // The page takes the dialog's answer from the event loop. Posted events deliver it, and
        // the second settle lets the row rebuild before it is read.
        runPosted();
        s.scene.settle();
        EXPECT_EQ(s.storedLocale(), c.after);
        // The rebuilt row names the stored choice.
        ListItem *rebuilt = s.row(QStringLiteral("Language"));
        ASSERT_NE(rebuilt, nullptr);
        // The row holds its title as well as its subtitle, so one matching text among them is
        // enough. The title is "Language" in each case and matches none of the expected subtitles.
        bool named = false;
        for (QWidget *widget : rebuilt->findChildren<QWidget *>())
            if (auto *text = dynamic_cast<RowText *>(widget))
                named = named || text->text() == c.subtitle;
        EXPECT_TRUE(named) << c.subtitle.toStdString();
    }
}

TEST(ToolsView, LanguageDialogLooks)
{
    for (const QSize size : {QSize(400, 900), QSize(1200, 900)}) {
        // With ru stored, the picture shows a selected radio other than the first.
        ToolsScene s(size, false, QStringLiteral("ru"));
        s.row(QStringLiteral("Language"))->tap();
        s.scene.settle();
        const QString name = QStringLiteral("language-dialog-%1").arg(size.width());
        s.scene.expectLooksLike(name);
        s.scene.setBrightness(colour::Brightness::dark);
        s.scene.expectLooksLike(name + QStringLiteral("-dark"));
    }
}

// The app loads a picked language's texts and then publishes the loaded
// locale: the title, headers and rows follow it.
TEST(ToolsView, PickingJapaneseTurnsThePagesTextsJapanese)
{
    // Takes only a visible title, because the app bar may also hold hidden ones. Without a visible
    // one it returns an empty string, which fails both comparisons below.
    const auto title = [](ToolsView *page) {
        for (QWidget *widget : page->scaffold()->appBar()->findChildren<QWidget *>())
            if (auto *text = dynamic_cast<frameparts::BarTitle *>(widget); text && text->isVisible())
                return text->text();
        return QString();
    };
    ToolsScene s({1200, 900}, false);
    EXPECT_EQ(title(s.page), QStringLiteral("Tools"));
    s.row(QStringLiteral("Language"))->tap();
    s.scene.settle();
    auto *dialog = s.openDialog<OptionsDialogBase>();
    ASSERT_NE(dialog, nullptr);
    dialog->select(2);
    s.scene.settle();
    runPosted();
    // The pick only stores the locale. The test itself plays the app's part next, loading the
    // texts and publishing the locale.
    ASSERT_EQ(s.storedLocale(), QStringLiteral("ja"));

    (void)AppLocalizations::load(Locale(QStringLiteral("ja")));
    // Published only after the catalogue is loaded: this write makes the page rebuild, and in the
    // reverse order it would rebuild from the English texts.
    s.scene.container().notifier(loadedLocaleProvider).setValue(QLocale(QStringLiteral("ja")));
    s.scene.settle();
    runPosted();
    const AppLocalizations &japanese = currentAppLocalizations();
    // Guards the checks that follow. If the catalogue were still English, comparing the title with
    // japanese.tools() would pass without proving anything.
    EXPECT_NE(japanese.tools(), QStringLiteral("Tools"));
    EXPECT_EQ(title(s.page), japanese.tools());
    EXPECT_NE(s.row(japanese.language()), nullptr);
    EXPECT_NE(s.row(japanese.about()), nullptr);
    // The old title must be gone too. English is loaded again only after this, since the catalogue
    // is shared and later tests look rows up by their English texts.
    EXPECT_EQ(s.row(QStringLiteral("Language")), nullptr);
    (void)AppLocalizations::load(Locale(QStringLiteral("en")));
}

TEST(ToolsView, DeveloperRowFollowsTheSettingWhileShown)
{
    // The page is built and settled with the mode off, so the row has to appear through a live
    // update, not through the first build.
    ToolsScene s({1200, 900}, false);
    EXPECT_EQ(s.row(QStringLiteral("Developer mode")), nullptr);
    s.scene.container().read(settingsActionProvider)->setDeveloperMode(true);
    s.scene.settle();
    runPosted();
    EXPECT_NE(s.row(QStringLiteral("Developer mode")), nullptr);
}

TEST(ToolsView, DisclaimerRowOpensTheStatementInReadingMode)
{
    // Replaces the disclaimer's page builder for this test. Declared before the scene, the
    // replacement is still in place while the scene is torn down.
    ScopedRoutes routes([](Routes &table) {
        table.toolPages[ToolRoute::disclaimer] = [](QWidget *parent) { return makeScreen<DisclaimerView>(false, parent); };
    });
    ToolsScene s({1200, 900}, false);
    // Remembered rather than written as a number, so the last check holds for whatever version the
    // settings start with.
    const qint64 accepted = s.scene.container().read(appSettingProvider).acceptedDisclaimerVersion;
    ListItem *row = s.row(QStringLiteral("Disclaimer"));
    ASSERT_NE(row, nullptr);
    row->tap();
    s.scene.settle();
    runPosted();
    s.scene.settle();
    // The statement is a page of its own on the navigator, so the search starts there and not at
    // the tools page.
    auto *statement = s.navigator->findChild<DisclaimerView *>();
    ASSERT_NE(statement, nullptr);
    EXPECT_FALSE(statement->isConsentMode());
    EXPECT_EQ(statement->agreeButton(), nullptr);
    EXPECT_EQ(s.scene.container().read(appSettingProvider).acceptedDisclaimerVersion, accepted);
}

} // namespace toolsviewtest

namespace toolsaccounttest {

// The account row of a signed-in user: its look, and a sign-out that asks
// first and, cancelled, changes nothing.
TEST(ToolsView, TheAccountRowOfASignedInUserAsksBeforeSigningOut)
{
    toolsviewtest::ToolsScene s({400, 1100}, false);
    LmSubscription plan;
    plan.id = QStringLiteral("A");
    plan.planName = QStringLiteral("Basic");
    plan.status = QStringLiteral("active");
    // 75 GiB, or 80530636800 bytes. The LL suffix makes the whole product 64-bit; in a 32-bit int
    // it would overflow.
    plan.remainingBytes = 75LL * 1024 * 1024 * 1024;
    plan.servesConfig = true;
    plan.clashUrl = QStringLiteral("https://portal.test/sub/A");
    LmAccountState state;
    state.setUp = true;
    state.stage = LmAuthStage::loggedIn;
    state.email = QStringLiteral("a@b.c");
    state.subscriptions = {plan};
    // Writes a signed-in state straight into the cell, so the test needs no sign-in. The page is
    // already shown and has to pick the change up.
    s.scene.container().notifier(lmAccountStateProvider).setValue(state);
    s.scene.settle();

    ASSERT_NE(s.row(QStringLiteral("a@b.c")), nullptr);
    s.scene.expectLooksLike(QStringLiteral("tools-account-400"));
    s.scene.setBrightness(colour::Brightness::dark);
    s.scene.expectLooksLike(QStringLiteral("tools-account-400-dark"));

    auto *signOut = s.page->findChild<Button *>(QStringLiteral("lmSignOut"));
    ASSERT_NE(signOut, nullptr);
    testsupport::DialogAnswers answers(s.navigator);
    // One prepared answer, false, declines the question. It has to be in place before the click,
    // which leads to the question.
    answers.answers = {false};
    signOut->click();
    // The question does not have to appear within the click, so the test spins until it has been
    // recorded. The assertion also protects the first() below from an empty list.
    ASSERT_TRUE(spinUntil([&] { return answers.asked().size() == 1; }));
    const testsupport::DialogAnswers::Asked &asked = answers.asked().first();
    // The title, text and buttons are expected in Chinese although the English catalogue is
    // loaded, so these texts do not follow the app's language. The cancelling button comes first.
    EXPECT_EQ(asked.title, QStringLiteral("退出登录"));
    EXPECT_EQ(asked.text, QStringLiteral("退出后将移除本机的订阅配置，下次登录会自动重新获取。"));
    EXPECT_EQ(asked.buttons, QStringList({QStringLiteral("取消"), QStringLiteral("退出")}));
    // The page resumes from the event loop after the answer: once the
    // posted events are delivered, it has taken the answer.
    runPosted();
    // Compares the whole state with the one written above, so a changed stage, email or
    // subscription list would fail here.
    EXPECT_EQ(s.scene.container().read(lmAccountStateProvider), state);
}

} // namespace toolsaccounttest
