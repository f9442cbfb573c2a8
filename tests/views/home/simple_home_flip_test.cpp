// The home page with the simple mode: the dashboard's label builds the
// simple home (still named "dashboard"), and flipping the flag while it
// shows builds the dashboard in its place and back.

#include "app/common/settings/memory_credential_store.h"
#include "app/common/settings/preferences.h"
#include "app/common/settings/preferences_file.h"
#include "app/l10n/l10n.h"
#include "app/models/account_portal.h"
#include "app/models/profile.h"
#include "app/views/home/home_page.h"
#include "app/shell/navigation/pages_navigation.h"
#include "app/actions/lm_account.h"
#include "app/actions/lm_simple_mode.h"
#include "app/actions/store_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/views/simple_home/simple_home_page.h"

#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"

#include "tests/support/await_task.h"
#include "tests/support/screen_scene.h"
#include "tests/support/scoped_routes.h"
#include "tests/widgets/kit_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace simplehomefliptest {

using L = PageLabel;

// Mounts a HomePage in a 1000 by 700 window with replaced page builders. The builders capture
// this, so the object must stay where it was constructed.
struct FlipScene
{
    FlipScene()
        : routes([this](Routes &table) {
            // Counts each build of the plain dashboard and returns a bare surface, so the real
            // dashboard and its dependencies are not needed here.
            table.pages[L::dashboard] = [this](QWidget *parent) {
                ++dashboards;
                return new kittest::Surface(parent);
            };
            // This builder leaves the counter alone; the tests recognise its result by type.
            table.simpleHome = [](QWidget *parent) -> QWidget * { return makeScreen<LmSimpleHome>(parent); };
        })
        , scene("home", {.overrides = overrides()})
    {
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
        scene.container().notifier(viewSizeProvider).setValue(ViewSize{.width = 1000, .height = 700});
        navigator = new ui::Navigator(&scene.window());
        home = makeScreen<HomePage>(navigator);
        navigator->add(std::make_unique<ui::PageRoute>(home));
        scene.mount(navigator, QSize(1000, 700));
        scene.settle();
    }

    // Runs while scene is being constructed, before the constructor body assigns navigator and
    // home, so it may use dir but neither of those pointers.
    QList<cells::Override> overrides()
    {
        LookupEndpoints endpoints;
        endpoints.accountPortal.apiBase = QStringLiteral("https://portal.test");
        // The preferences file lives in a new temporary directory and credentials stay in memory,
        // so each scene starts with nothing stored.
        auto preferences = std::make_shared<Preferences>(
            [path = dir.filePath(QStringLiteral("prefs.json"))]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> {
                co_return PreferencesFile::open(path);
            },
            std::make_shared<MemoryCredentialStore>());
        QList<cells::Override> list = navigationOverrides();
        list.append({profilesProvider.overrideWithValue(QList<Profile>{Profile{.id = 1}}),
                     lookupEndpointsProvider.overrideWithValue(endpoints),
                     preferencesStoreProvider.overrideWithValue(preferences)});
        return list;
    }

    // Waits for the update task to end and then settles the scene, so the page has been rebuilt by
    // the time the caller looks at it.
    void setSimpleMode(bool on)
    {
        awaitTask(scene.container().read(lmSimpleModeProvider)->update(on));
        scene.settle();
    }
    // Asks the home page each time, because a flip replaces the widget and a pointer kept from
    // before it would be out of date.
    [[nodiscard]] QWidget *dashboard() const { return home->viewOf(L::dashboard); }

    // Declared ahead of scene, whose initializer calls overrides() and reads this path. Members
    // are destroyed in reverse, so the directory outlasts the scene.
    QTemporaryDir dir;
    int dashboards = 0;
    ScopedRoutes routes;
    ScreenScene scene;
    ui::Navigator *navigator = nullptr;
    HomePage *home = nullptr;
};

TEST(SimpleHomeFlip, TheDashboardsLabelBuildsTheSimpleHomeAndAFlipBuildsTheOtherPage)
{
    FlipScene s;
    // A fresh installation with the portal set up starts in simple mode.
    ASSERT_NE(s.dashboard(), nullptr);
    // Both pages carry the same object name, so only the cast tells them apart.
    EXPECT_NE(dynamic_cast<LmSimpleHome *>(s.dashboard()), nullptr);
    EXPECT_EQ(s.dashboard()->objectName(), QStringLiteral("dashboard"));
    EXPECT_EQ(s.dashboards, 0);

    s.setSimpleMode(false);
    ASSERT_NE(s.dashboard(), nullptr);
    EXPECT_EQ(dynamic_cast<LmSimpleHome *>(s.dashboard()), nullptr);
    EXPECT_EQ(s.dashboard()->objectName(), QStringLiteral("dashboard"));
    EXPECT_EQ(s.dashboards, 1);

    s.setSimpleMode(true);
    EXPECT_NE(dynamic_cast<LmSimpleHome *>(s.dashboard()), nullptr);
    // Still 1: going back to simple mode did not run the dashboard builder again.
    EXPECT_EQ(s.dashboards, 1);
}

} // namespace simplehomefliptest
