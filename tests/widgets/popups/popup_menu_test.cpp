/*
 * Tests the popup menu in two layers. The resolveLevels tests turn a list of items and the steps
 * taken into it into panels with widths and tops, without any widget. The others push a real menu
 * in a scene and drive it by calls, keys and clicks, checking how its sub-menu steps, its motion
 * and the route that carries it change together. Many checks come in pairs, one right after the
 * input and one after settle(), since a panel or popup that closes stays in place until its motion
 * has run out.
 */
#include "app/widgets/popups/popup_menu.h"

#include "tests/widgets/popups/popup_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace popupmenutest {

using namespace std::chrono_literals;
using popuptestsupport::PopupScene;

using Items = QList<CommonPopupMenuItem>;

// The tests address these entries by index: Edit 0, Sort 1, Disabled 2, Delete 3. Inside the open
// Sort panel the header is row 0, which shifts By name to row 1 and More to row 2.
Items nested()
{
    return {
        {.label = QStringLiteral("Edit"), .onPressed = [] {}},
        {.label = QStringLiteral("Sort"),
         .children = {{.label = QStringLiteral("By name"), .onPressed = [] {}, .checked = true},
                      {.label = QStringLiteral("More"), .children = {{.label = QStringLiteral("Deep"), .onPressed = [] {}}}}}},
        {.label = QStringLiteral("Disabled")},
        {.label = QStringLiteral("Delete"), .onPressed = [] {}, .isDanger = true},
    };
}

TEST(PopupMenuLevels, WidthsAndTheEndOfTheResolution)
{
    const Items items = nested();
    const auto root = popupmenu::resolveLevels(items, {});
    ASSERT_EQ(root.size(), 1U);
    EXPECT_EQ(root[0].startWidth, 160);
    EXPECT_EQ(root[0].minWidth, 160);
    EXPECT_EQ(root[0].maxWidth, 280);

    // The start is the step's width, raised to at least the root's 160. The minimum is 1.12 times
    // the start, and the maximum is 280 or that minimum if it is larger: 260 gives 260 * 1.12 =
    // 291.2 for both, while 100 becomes 160 and then 179.2.
    const struct
    {
        double stepWidth;
        double start;
        double min;
        double max;
    } widths[] = {{200, 200, 224, 280}, {260, 260, 291.2, 291.2}, {100, 160, 179.2, 280}};
    for (const auto &w : widths) {
        // A step holds the index among the children, the row's top and a width. The panel starts 8
        // above that row, so 60 gives a top of 52.
        const auto levels = popupmenu::resolveLevels(items, {{1, 60, w.stepWidth}});
        ASSERT_EQ(levels.size(), 2U);
        EXPECT_DOUBLE_EQ(levels[1].startWidth, w.start);
        EXPECT_DOUBLE_EQ(levels[1].minWidth, w.min);
        EXPECT_DOUBLE_EQ(levels[1].maxWidth, w.max);
        EXPECT_DOUBLE_EQ(levels[1].top, 52);
        EXPECT_EQ(levels[1].parent->label, QStringLiteral("Sort"));
    }
    // A second level starts from the first one's minimum at least.
    const auto deep = popupmenu::resolveLevels(items, {{1, 4, 200}, {1, 60, 150}});
    // The second step's 1 is More, as steps count the children without the header row that
    // activate() counts. The first top, 4 - 8, is held at 0, and the width of 150 is raised to 200
    // * 1.12 = 224.
    ASSERT_EQ(deep.size(), 3U);
    EXPECT_DOUBLE_EQ(deep[1].top, 0);
    EXPECT_DOUBLE_EQ(deep[2].startWidth, 224);

    // A step that can't be followed ends the resolution and drops whatever comes after it. The
    // root level is there in any case, so the smallest result is 1.
    const struct
    {
        const char *name;
        std::vector<popupmenu::Step> steps;
        std::size_t levels;
    } ends[] = {
        {"a row that is gone", {{7, 0, 200}, {0, 0, 200}}, 1},
        {"a row without children", {{0, 0, 200}}, 1},
        {"deeper steps after the end", {{1, 0, 200}, {0, 0, 200}, {1, 0, 200}}, 2},
        {"a negative row", {{-1, 0, 200}}, 1},
    };
    for (const auto &e : ends) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(popupmenu::resolveLevels(items, e.steps).size(), e.levels);
    }
}

TEST(CommonPopupMenu, TheRootPanelIsBetween160And280Wide)
{
    const struct
    {
        QString label;
        double width;
    } cases[] = {
        {QStringLiteral("A"), 160},
        {QString(60, QLatin1Char('W')), 280},
    };
    for (const auto &c : cases) {
        CommonPopupMenu menu({{.label = c.label, .onPressed = [] {}}});
        // The room offered is far larger than needed, so only the label and the 160 to 280 limits
        // decide the width.
        EXPECT_EQ(menu.boxSize(QSizeF(1000, 1000)).width(), c.width);
        EXPECT_GT(menu.paintMargins().left(), 0);
        // The size hint covers the box plus the margins painted around it, so it is wider than
        // boxSize() by both side margins.
        EXPECT_EQ(menu.sizeHint().width(), int(c.width) + menu.paintMargins().left() + menu.paintMargins().right());
    }
}

struct MenuScene : PopupScene
{
    explicit MenuScene(Items items = nested())
    {
        route = push([this, items] { return menu = new CommonPopupMenu(items); });
        settle();
        // Without an active window QApplication::focusWidget() stays null, and the focus check in
        // the arrow key test could not pass.
        QApplication::setActiveWindow(&window);
    }
    CommonPopupRoute *route = nullptr;
    CommonPopupMenu *menu = nullptr;
};

TEST(CommonPopupMenu, BackClosesTheTopSubMenuFirstThenThePopup)
{
    MenuScene scene;
    ASSERT_TRUE(scene.menu->isVisible());
    // Without a sub-menu the back action closes the popup.
    {
        // A scene of its own, since this back request uses up the popup and the outer scene still
        // needs its own.
        MenuScene plain;
        plain.navigator->maybePop();
        EXPECT_FALSE(plain.route->isActive());
    }
    const QRectF before = scene.route->popupRect();
    scene.menu->activate(1);
    EXPECT_EQ(scene.menu->steps().size(), 1U);
    // Holds right after the activation, before any frame has run.
    EXPECT_TRUE(scene.route->unfolded());
    scene.settle();
    // The popup keeps its top-right corner: it grows to the left and down.
    const QRectF after = scene.route->popupRect();
    EXPECT_GT(after.width(), before.width());
    EXPECT_GT(after.height(), before.height());
    EXPECT_EQ(after.topRight(), before.topRight());
    // The sub-menu opened over its row, wider than the root.
    EXPECT_GT(scene.menu->panelRect(1).width(), scene.menu->panelRect(0).width());
    EXPECT_EQ(scene.menu->panelRect(1).right(), scene.menu->panelRect(0).right());

    // The menu takes this back request for itself: it starts closing the sub-menu, and the route
    // stays current. The step leaves steps() only when that motion ends, hence the check after
    // settle().
    scene.navigator->maybePop();
    EXPECT_TRUE(scene.menu->closingSubMenu());
    EXPECT_TRUE(scene.route->isCurrent());
    scene.settle();
    EXPECT_TRUE(scene.menu->steps().empty());
    EXPECT_EQ(scene.menu->motion(), 1);
    EXPECT_TRUE(scene.route->isCurrent());
    // Escape is the same back request.
    QTest::keyClick(scene.menu, Qt::Key_Escape);
    EXPECT_FALSE(scene.route->isActive());
}

TEST(CommonPopupMenu, OpeningASubMenuFromAClosingPanelKeepsThatPanel)
{
    MenuScene scene;
    scene.menu->activate(1);
    scene.settle();
    // 100 ms into the closing the panel is still the top one, so row numbers still refer to it.
    // Activating a row there cancels the closing and adds a step, giving Sort then More instead of
    // More alone.
    scene.menu->pop();
    scene.advance(100ms);
    ASSERT_TRUE(scene.menu->closingSubMenu());
    // Row 2 of the sub-menu (after its header) has children.
    scene.menu->activate(2);
    EXPECT_FALSE(scene.menu->closingSubMenu());
    scene.settle();
    ASSERT_EQ(scene.menu->steps().size(), 2U);
    EXPECT_EQ(scene.menu->levels().back().parent->label, QStringLiteral("More"));
    // The header of the top sub-menu leads back one level.
    scene.menu->activate(0);
    scene.settle();
    EXPECT_EQ(scene.menu->steps().size(), 1U);
}

TEST(CommonPopupMenu, ChoosingClosesThePopupThenRunsTheAction)
{
    PopupScene scene;
    ui::Route *dialog = nullptr;
    bool popupLeftFirst = false;
    CommonPopupRoute *route = nullptr;
    CommonPopupMenu *menu = nullptr;
    // The action captures route by reference because push() assigns it only on return. The action
    // runs later, from activate(), when the pointer is set.
    route = scene.push([&] {
        return menu = new CommonPopupMenu({{.label = QStringLiteral("Rename"), .onPressed = [&] {
                                               // Read inside the action, which is the only place
                                               // that shows the order: the route must already be
                                               // inactive when the action starts, so that a route
                                               // pushed by it lands on top.
                                               popupLeftFirst = !route->isActive();
                                               dialog = scene.navigator->pushRoute(
                                                   std::make_unique<TestRoute>(new QWidget, 150ms));
                                           }}});
    });
    scene.settle();
    menu->activate(0);
    EXPECT_TRUE(popupLeftFirst);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(scene.navigator->currentRoute(), dialog);
    // The popup closes under the dialog.
    EXPECT_TRUE(scene.navigator->holds(route));
    scene.settle();
    EXPECT_FALSE(scene.navigator->holds(route));
}

TEST(CommonPopupMenu, ArrowsMoveBetweenEnabledRowsAndEnterOrSpaceChooses)
{
    int chosen = 0;
    MenuScene scene({{.label = QStringLiteral("One"), .onPressed = [&chosen] { chosen = 1; }},
                     {.label = QStringLiteral("Off")},
                     {.label = QStringLiteral("Three"), .onPressed = [&chosen] { chosen = 3; }}});
    EXPECT_EQ(QApplication::focusWidget(), scene.menu);
    // With no row focused, Down starts at row 0. The next one skips row 1, which has no action,
    // and the third wraps from row 2 back to 0; Up wraps the other way.
    QTest::keyClick(scene.menu, Qt::Key_Down);
    EXPECT_EQ(scene.menu->focusedRow(), 0);
    QTest::keyClick(scene.menu, Qt::Key_Down);
    EXPECT_EQ(scene.menu->focusedRow(), 2);
    QTest::keyClick(scene.menu, Qt::Key_Down);
    EXPECT_EQ(scene.menu->focusedRow(), 0);
    QTest::keyClick(scene.menu, Qt::Key_Up);
    EXPECT_EQ(scene.menu->focusedRow(), 2);
    QTest::keyClick(scene.menu, Qt::Key_Space);
    EXPECT_EQ(chosen, 3);
    EXPECT_FALSE(scene.route->isActive());
}

TEST(CommonPopupMenu, AClickOnARowChoosesItAndOneOnADisabledRowDoesNothing)
{
    int chosen = 0;
    MenuScene scene({{.label = QStringLiteral("Off")}, {.label = QStringLiteral("On"), .onPressed = [&chosen] { ++chosen; }}});
    // Row rectangles are in the menu's coordinates while click() takes the window's, so the centre
    // is mapped on each call.
    const auto at = [&scene](int row) {
        return scene.menu->mapTo(&scene.window, scene.menu->rowRect(row).center().toPoint());
    };
    scene.click(at(0));
    EXPECT_EQ(chosen, 0);
    EXPECT_TRUE(scene.route->isCurrent());
    scene.click(at(1));
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(scene.route->isActive());
}

TEST(CommonPopupMenu, APanelTallerThanThePopupsRoomScrollsAndKeepsTheFocusedRowInView)
{
    Items items;
    for (int i = 0; i < 30; ++i)
        items.push_back({.label = QStringLiteral("Entry %1").arg(i + 1), .onPressed = [] {}});
    MenuScene scene(items);
    // 800 px less 16 on each side of the window.
    EXPECT_EQ(scene.route->popupRect().height(), 768);
    const QRectF panel = scene.menu->panelRect(0);
    EXPECT_EQ(panel.height(), 768);
    ASSERT_GT(scene.menu->maxScroll(), 0);
    // With no row focused, Up starts from the end, at row 29, and has to scroll all the way down
    // to show it.
    QTest::keyClick(scene.menu, Qt::Key_Up);
    EXPECT_EQ(scene.menu->focusedRow(), 29);
    EXPECT_EQ(scene.menu->scrollOffset(), scene.menu->maxScroll());
    EXPECT_LE(scene.menu->rowRect(29).bottom(), panel.bottom() - 8);
    // Both distances go far beyond the content, so they show the offset being held between 0 and
    // maxScroll().
    scene.menu->scrollBy(-1e6);
    EXPECT_EQ(scene.menu->scrollOffset(), 0);
    scene.menu->scrollBy(1e6);
    EXPECT_EQ(scene.menu->scrollOffset(), scene.menu->maxScroll());
}

} // namespace popupmenutest
