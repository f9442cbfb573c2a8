/*
 * Checks the static queries of NavigationDock that a page can ask without a dock being built. The
 * height and bottom inset come from the look and safe area scopes installed on an ancestor, and
 * the docked state from a marker further up the widget tree. The widgets are not shown; parenting
 * alone connects them.
 */
#include "app/widgets/navigation/navigation_dock.h"

#include "platform/ui/look/look.h"
#include "platform/ui/scope/scopes.h"
#include "tests/support/screen_scene.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace navigationdockscopestest {

TEST(NavigationDockScopes, HeightAndInsetFollowTheTextScaleAndTheBottomInset)
{
    struct Case
    {
        const char *name;
        double textScale;
        QMarginsF safeArea;
        double height;
        double inset;
    };
    // At normal text the inset is the height plus 21: 62 + 21 = 83. A system bottom inset of 34
    // takes the place of the 21 instead of adding to it, 62 + 34 = 96, and the top inset of 20
    // changes nothing. Larger text raises height and inset alike by 3.
    const Case cases[] = {
        {"normal text", 1, {}, 62, 83},
        {"a system bottom inset", 1, {0, 20, 0, 34}, 62, 96},
        {"text scale 1.3", 1.3, {}, 65, 86},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        new ui::LookScope(&window, std::make_shared<const ui::Look>(
                                       ScreenScene::themeOf(ScreenScene::kSeed, colour::Brightness::light),
                                       c.textScale));
        new ui::SafeAreaScope(&window, c.safeArea);
        auto *page = new QWidget(&window);
        EXPECT_NEAR(NavigationDock::heightOf(page), c.height, 1e-9);
        EXPECT_NEAR(NavigationDock::insetOf(page), c.inset, 1e-9);
    }
}

TEST(NavigationDockScopes, DockedOnlyUnderTheTrailingSlot)
{
    QWidget window;
    auto *slot = new QWidget(&window);
    new DockedMarker(slot);
    // The marker sits on the slot, so a direct child and a widget one level deeper must both find
    // it. The page beside the slot and the window above it must not.
    auto *action = new QWidget(slot);
    auto *icon = new QWidget(action);
    auto *page = new QWidget(&window);

    EXPECT_TRUE(NavigationDock::isDocked(action));
    EXPECT_TRUE(NavigationDock::isDocked(icon));
    EXPECT_FALSE(NavigationDock::isDocked(page));
    EXPECT_FALSE(NavigationDock::isDocked(&window));
    EXPECT_FALSE(ui::DockedPageScope::of(page));
}

} // namespace navigationdockscopestest
