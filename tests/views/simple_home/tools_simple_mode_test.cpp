// The Tools page's simple-mode switch under the account row: on and off,
// its look, and a press that changes the page table through the simple mode
// (the Tools page then lists no More section); without a portal the page
// has no account section at all.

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
#include "app/views/tools/tools_content.h"
#include "app/views/tools/tools_view.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"

#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/screen_scene.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace toolssimplemodetest {

const cells::Provider<ToolsContent> contentCell{"toolsSwitchContent", [](cells::Ref &ref) { return toolsContent(ref); }};

struct SwitchScene
{
    // english is declared above scene and so initialized first, which loads the English texts
    // before a widget or cell can ask for one. The comma expression serves to run load() at that
    // point; the stored value is just true.
    SwitchScene(QSize size, bool portal)
        : english((void(AppLocalizations::load(Locale(QStringLiteral("en")))), true))
        , scene(QStringLiteral("simple_home"), {.overrides = overrides(portal)})
    {
        auto &container = scene.container();
        container.notifier(viewSizeProvider).setValue(ViewSize{.width = double(size.width()), .height = 700});
        if (portal) {
            LmAccountState state;
            state.setUp = true;
            state.stage = LmAuthStage::loggedIn;
            state.email = QStringLiteral("a@b.c");
            container.notifier(lmAccountStateProvider).setValue(state);
        }
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        page = makeScreen<ToolsView>(navigator.data());
        navigator->add(std::make_unique<ui::PageRoute>(page));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        // openLogs is set before the first settle, so the table sizes expected in the tests are
        // counted with it on.
        container.notifier(appSettingProvider).update([](AppSettingProps p) {
            p.openLogs = true;
            return p;
        });
        scene.settle();
    }
    // The order matters: the root scope was made from the navigator and goes first, then the
    // navigator is deleted while the container still lives. Settling and running posted work
    // afterwards lets what the removal queued finish before the scene and the folder go.
    ~SwitchScene()
    {
        root.reset();
        delete navigator.data();
        scene.settle();
        runPosted();
    }

    QList<cells::Override> overrides(bool portal)
    {
        // With no portal, apiBase stays as default-constructed. The page then has no account
        // section, and the page table is the full one.
        LookupEndpoints endpoints;
        if (portal)
            endpoints.accountPortal.apiBase = QStringLiteral("https://portal.test");
        // Real preferences over a file in this scene's temporary folder, so stored settings do not
        // carry over from one test to the next. The credentials stay in memory.
        auto preferences = std::make_shared<Preferences>(
            [path = dir.filePath(QStringLiteral("prefs.json"))]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> {
                co_return PreferencesFile::open(path);
            },
            std::make_shared<MemoryCredentialStore>());
        QList<cells::Override> list = navigationOverrides();
        list.append({preferencesStoreProvider.overrideWithValue(preferences),
                     lookupEndpointsProvider.overrideWithValue(endpoints),
                     profilesProvider.overrideWithValue(QList<Profile>{Profile{.id = 1}})});
        return list;
    }

    // Looked up by object name at each call, since the page may rebuild its rows after a change
    // and an old pointer could dangle. Null means the switch is not on the page.
    [[nodiscard]] CommonSwitch *toggle() const
    {
        return page->findChild<CommonSwitch *>(QStringLiteral("toolsSimpleModeSwitch"));
    }
    // Reads the sections from toolsContent through a cell, so their order is checked without going
    // through widgets.
    [[nodiscard]] QList<ToolsSectionId> sections()
    {
        QList<ToolsSectionId> ids;
        for (const ToolsSectionContent &section : scene.container().read(contentCell).sections)
            ids.append(section.id);
        return ids;
    }

    QTemporaryDir dir;
    bool english;
    ScreenScene scene;
    QPointer<ui::Navigator> navigator;
    std::unique_ptr<ui::RootNavigatorScope> root;
    QPointer<ToolsView> page;
};

TEST(ToolsSimpleMode, TheSwitchTurnsTheSimpleModeOffAndOn)
{
    SwitchScene s({400, 900}, true);
    ASSERT_NE(s.toggle(), nullptr);
    // The test has stored nothing in the new preferences file yet, so this checks that the mode is
    // on by default.
    EXPECT_TRUE(s.toggle()->value());
    EXPECT_TRUE(s.toggle()->isActive());
    EXPECT_EQ(s.sections(), (QList<ToolsSectionId>{ToolsSectionId::account, ToolsSectionId::settings,
                                                     ToolsSectionId::other}));
    s.scene.expectLooksLike(QStringLiteral("tools-switch-on-400"));
    s.scene.setBrightness(colour::Brightness::dark);
    s.scene.expectLooksLike(QStringLiteral("tools-switch-on-400-dark"));

    QTest::mouseClick(s.scene.window().windowHandle(), Qt::LeftButton, {},
                      s.toggle()->mapTo(&s.scene.window(), s.toggle()->rect().center()));
    s.scene.settle();
    EXPECT_FALSE(s.scene.container().read(lmSimpleModeFlagProvider));
    // The press must reach the page table and not just the switch: 9 pages with the simple mode
    // off, and 2 once it is on again at the end.
    EXPECT_EQ(s.scene.container().read(navigationItemsStateProvider).value.size(), 9);
    ASSERT_NE(s.toggle(), nullptr);
    EXPECT_FALSE(s.toggle()->value());
    s.scene.setBrightness(colour::Brightness::light);
    s.scene.expectLooksLike(QStringLiteral("tools-switch-off-400"));
    s.scene.setBrightness(colour::Brightness::dark);
    s.scene.expectLooksLike(QStringLiteral("tools-switch-off-400-dark"));

    // Turned on again through the action and not by a press, which shows that the switch follows
    // the flag when something else changes it.
    awaitTask(s.scene.container().read(lmSimpleModeProvider)->update(true));
    s.scene.settle();
    EXPECT_TRUE(s.toggle()->value());
    EXPECT_EQ(s.scene.container().read(navigationItemsStateProvider).value.size(), 2);
}

// Without a service there is nothing to do in an account section: no
// header, no account row, no switch; the page table is the full one,
// whatever the stored flag says.
TEST(ToolsSimpleMode, WithoutAPortalThereIsNoAccountSection)
{
    SwitchScene s({400, 900}, false);
    EXPECT_EQ(s.toggle(), nullptr);
    EXPECT_EQ(s.sections(), (QList<ToolsSectionId>{ToolsSectionId::more, ToolsSectionId::settings,
                                                     ToolsSectionId::other}));
    QStringList shown;
    for (QWidget *widget : s.page->findChildren<QWidget *>()) {
        // isVisibleTo asks whether the text would show if the page did, so hidden parents within
        // the page count and the window's own state does not.
        if (auto *text = dynamic_cast<RowText *>(widget); text && text->isVisibleTo(s.page))
            shown.append(text->text());
    }
    for (const QString &absent : {QStringLiteral("我的账号"), QStringLiteral("账号服务未设置"), QStringLiteral("简洁模式")})
        EXPECT_FALSE(shown.contains(absent)) << absent.toStdString();
    // The flag is still on here, so the 9 pages below come from the missing portal alone.
    EXPECT_TRUE(s.scene.container().read(lmSimpleModeFlagProvider));
    EXPECT_EQ(s.scene.container().read(navigationItemsStateProvider).value.size(), 9)
        << "without a portal the table is the full one, whatever the flag";
}

} // namespace toolssimplemodetest
