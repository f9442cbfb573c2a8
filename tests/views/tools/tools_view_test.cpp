#include "app/views/tools/tools_view.h"

#include "app/l10n/l10n.h"
#include "app/models/profile.h"
#include "app/pages/navigation/installed_simple_mode.h"
#include "app/pages/navigation/pages_navigation.h"
#include "app/providers/action/settings_action.h"
#include "app/providers/app_state.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/views/tools/disclaimer_view.h"
#include "app/widgets/lists/settings_rows.h"
#include "platform/ui/route/navigator.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/scoped_routes.h"
#include "tests/support/screen_scene.h"

#include <gtest/gtest.h>

#include <memory>

namespace toolsviewtest {

// The tools page on a navigator, in full mode with proxies and the logs
// page open, the view as wide as the window.
struct ToolsScene
{
    ToolsScene(QSize size, bool developerMode)
        : english((void(AppLocalizations::load(Locale(QStringLiteral("en")))), true))
        , scene(QStringLiteral("tools"),
                {.overrides = {navigationTableProvider.overrideWithValue(std::shared_ptr<const PageTable>(navigation())),
                               simpleModeFlagProvider.overrideWithValue(std::shared_ptr<const SimpleModeFlag>(flag)),
                               profilesProvider.overrideWithValue(QList<Profile>{Profile{.id = 1}})}})
    {
        auto &container = scene.container();
        container.notifier(viewSizeProvider).setValue(ViewSize{.width = double(size.width()), .height = 700});
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        page = makeScreen<ToolsView>(navigator.data());
        navigator->add(std::make_unique<ui::PageRoute>(page));
        // Written while the page watches them: an unwatched cell starts
        // again from its default.
        container.notifier(appSettingProvider).update([developerMode](AppSettingProps p) {
            p.openLogs = true;
            p.developerMode = developerMode;
            return p;
        });
        scene.settle();
    }

    ~ToolsScene()
    {
        delete navigator.data();
        scene.settle();
        runPosted();
    }

    // The row titled `title`.
    [[nodiscard]] ListItem *row(const QString &title) const
    {
        // The kit's rows are not QObject-typed: look them up by their C++ type.
        for (QWidget *widget : page->findChildren<QWidget *>()) {
            auto *text = dynamic_cast<RowText *>(widget);
            if (!text || text->text() != title)
                continue;
            for (QWidget *up = text->parentWidget(); up; up = up->parentWidget())
                if (auto *item = dynamic_cast<ListItem *>(up))
                    return item;
        }
        return nullptr;
    }

    // The English catalogue behind the page labels, loaded first.
    bool english;
    std::shared_ptr<InstalledSimpleModeFlag> flag = std::make_shared<InstalledSimpleModeFlag>();
    ScreenScene scene;
    QPointer<ui::Navigator> navigator;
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
        EXPECT_EQ(s.row(QStringLiteral("Developer mode")) != nullptr, c.developerMode);
        s.scene.expectLooksLike(QString::fromLatin1(c.name));
        s.scene.setBrightness(colour::Brightness::dark);
        s.scene.expectLooksLike(QString::fromLatin1(c.name) + QStringLiteral("-dark"));
    }
}

TEST(ToolsView, DeveloperRowFollowsTheSettingWhileShown)
{
    ToolsScene s({1200, 900}, false);
    EXPECT_EQ(s.row(QStringLiteral("Developer mode")), nullptr);
    s.scene.container().read(settingsActionProvider)->setDeveloperMode(true);
    s.scene.settle();
    runPosted();
    EXPECT_NE(s.row(QStringLiteral("Developer mode")), nullptr);
}

TEST(ToolsView, DisclaimerRowOpensTheStatementInReadingMode)
{
    ScopedRoutes routes([](Routes &table) {
        table.toolPages[ToolRoute::disclaimer] = [](QWidget *parent) { return makeScreen<DisclaimerView>(false, parent); };
    });
    ToolsScene s({1200, 900}, false);
    const qint64 accepted = s.scene.container().read(appSettingProvider).acceptedDisclaimerVersion;
    ListItem *row = s.row(QStringLiteral("Disclaimer"));
    ASSERT_NE(row, nullptr);
    row->tap();
    s.scene.settle();
    runPosted();
    s.scene.settle();
    auto *statement = s.navigator->findChild<DisclaimerView *>();
    ASSERT_NE(statement, nullptr);
    EXPECT_FALSE(statement->isConsentMode());
    EXPECT_EQ(statement->agreeButton(), nullptr);
    EXPECT_EQ(s.scene.container().read(appSettingProvider).acceptedDisclaimerVersion, accepted);
}

} // namespace toolsviewtest
