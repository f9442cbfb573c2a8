// The icon grid: its columns and rows, the tiles it builds only for the
// rows in view (and a look-ahead once its route has settled) and hands on
// while scrolling, and what a tap, a long press, a secondary click and the
// keys ask for.

#include "app/widgets/grid/icon_grid.h"

#include "app/widgets/pictures/painted_target_icon.h"
#include "app/widgets/popups/tooltip.h"

#include "app/widgets/scroll/scroll.h"
#include "app/widgets/text/text_block.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/screen_scene.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/scroll/scroll_position.h"

#include <QAccessible>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace icongridtest {

// Address and label both carry the index, so a test can work out what a tile should show from its
// index alone.
IconGridContent numbered(int count, const QString &current = {}, bool deletable = false)
{
    IconGridContent content{.items = {}, .current = current, .deletable = deletable};
    for (int i = 0; i < count; ++i)
        content.items.append({.url = QStringLiteral("https://icons.test/%1.png").arg(i),
                              .label = QStringLiteral("Icon %1").arg(i)});
    return content;
}

TEST(IconGridGeometry, ColumnsAtMostTheTileWidthAndRowsOfTheSmallBodyLine)
{
    ScreenScene scene(QStringLiteral("icon_grid"));
    auto *grid = scene.mount(new IconGrid(&scene.window()), QSize(400, 300));
    struct Case
    {
        int width;
        int columns;
    };
    // With gaps of 8, n tiles of 88 fill 96n - 8 pixels: 88 for one and 184 for two. One pixel
    // more needs another column, so at 89 there are two tiles of (89 - 8) / 2 = 40.5 each.
    for (const Case c : {Case{88, 1}, Case{89, 2}, Case{184, 2}, Case{185, 3}, Case{368, 4}, Case{1000, 11}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(grid->columnsFor(c.width), c.columns);
        const double tile = (c.width - 8.0 * (c.columns - 1)) / c.columns;
        EXPECT_LE(tile, 88.0);
    }
    const double line = lineHeightOf(scene.look().textTheme().bodySmall, scene.look().textScale());
    EXPECT_DOUBLE_EQ(grid->rowHeight(), line + 62);
    grid->setContent(numbered(9));
    // Nine tiles in four columns: three rows, 8 apart.
    EXPECT_EQ(grid->heightForWidth(368), int(std::ceil(3 * (line + 62) + 2 * 8)));
    // Empty content has no rows and so no gaps either; the height must be 0 and not a negative
    // gap.
    grid->setContent({});
    EXPECT_EQ(grid->heightForWidth(368), 0);
}

class IconGridScrolling : public ::testing::Test
{
protected:
    // A first route of an empty page lies beneath, so that the page a test pushes has something to
    // arrive over. The scroll view belongs to no route until a test pushes it. The top margin of
    // 40 places the grid below the start of the scrolled column, as the row sums in the test allow
    // for.
    void SetUp() override
    {
        scene.window.resize(400, 600);
        navigator = new ui::Navigator(&scene.window);
        navigator->resize(400, 600);
        scene.window.show();
        navigator->add(std::make_unique<TestRoute>(new QWidget, std::chrono::milliseconds(300)));
        scroll = new ScrollView;
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 40, 0, 0);
        grid = new IconGrid;
        layout->addWidget(grid);
        scroll->setWidget(column);
        grid->setContent(numbered(10000));
    }

    // The indexes the tiles show now.
    [[nodiscard]] QList<int> shownIndexes() const
    {
        QList<int> out;
        // The grid may keep hidden tiles, so these are left out. A tile handed on takes a new
        // index wherever it stands in the list, hence the sorting.
        for (IconGridTile *tile : grid->tiles()) {
            if (tile->isVisible())
                out.append(tile->index());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The last row is included: rows 0 to 2 of four columns give 0 to 11. It does not stop at the
    // item count, so it suits only rows that are full.
    [[nodiscard]] QList<int> rowsOf(int firstRow, int lastRow, int columns) const
    {
        QList<int> out;
        for (int i = firstRow * columns; i < (lastRow + 1) * columns; ++i)
            out.append(i);
        return out;
    }

    // Motion on, so that the page's route takes its time to arrive.
    MotionScene scene;
    // The window owns the navigator, so this pointer turns null when the window deletes it.
    QPointer<ui::Navigator> navigator;
    ScrollView *scroll = nullptr;
    IconGrid *grid = nullptr;
};

TEST_F(IconGridScrolling, BuildsOnlyTheRowsInViewAndHandsTilesOn)
{
    navigator->pushRoute(std::make_unique<TestRoute>(scroll, std::chrono::milliseconds(300)));
    // 100 of the route's 300 ms: the page is already on screen but has not arrived, the state in
    // which only rows in view may be built.
    scene.advance(std::chrono::milliseconds(100));
    runPosted();
    ASSERT_FALSE(grid->routeSettled());
    const int columns = grid->columnsFor(grid->width());
    // From the top of one row to the top of the next, the gap of 8 included.
    const double step = grid->rowHeight() + 8;
    // The view is 600 high and the grid starts 40 down.
    const int lastVisibleRow = int((600 - 40 - 1) / step);
    EXPECT_EQ(shownIndexes(), rowsOf(0, lastVisibleRow, columns)) << "nothing beyond the view before the route settles";
    for (IconGridTile *tile : grid->tiles())
        EXPECT_EQ(tile->icon().loads(), 0) << "tile " << tile->index() << " read its icon before the route settled";

    scene.advance(std::chrono::milliseconds(400));
    // The route may report its arrival only after further events, so they are pumped until the
    // grid has noticed.
    ASSERT_TRUE(spinUntil([&] {
        runPosted();
        return grid->routeSettled();
    }));
    // The look-ahead is 250 pixels below the view; with a step of 80 that is 809 / 80, row 10 in
    // place of row 6.
    const int lastAheadRow = int((600 - 40 - 1 + 250) / step);
    EXPECT_EQ(shownIndexes(), rowsOf(0, lastAheadRow, columns)) << "the look-ahead once settled";
    // Tiles built before the route settled and those of the look-ahead.
    for (IconGridTile *tile : grid->tiles())
        EXPECT_GT(tile->icon().loads(), 0) << "tile " << tile->index() << " never read its icon";

    // Scrolled into the middle, then a long way further: the tiles of the
    // first place show the rows of the second.
    ASSERT_NE(scroll->position(), nullptr);
    // tileRect is in the grid's coordinates, and the grid starts 40 down in the column, so the row
    // of tile 3000 comes to lie 40 below the top of the view and not at its edge.
    scroll->position()->jumpTo(grid->tileRect(3000).top());
    scene.advance(std::chrono::milliseconds(100));
    runPosted();
    // Remembers the tiles by address, hidden ones included, as they are before the second jump.
    QSet<IconGridTile *> before;
    for (IconGridTile *tile : grid->tiles())
        before.insert(tile);
    scroll->position()->jumpTo(grid->tileRect(5000).top());
    scene.advance(std::chrono::milliseconds(100));
    runPosted();
    const QList<int> shown = shownIndexes();
    ASSERT_FALSE(shown.isEmpty());
    // Rows above the target may show too, so the checks only ask that 5000 lies within the range
    // shown.
    EXPECT_LE(shown.first(), 5000);
    EXPECT_GE(shown.last(), 5000);
    for (IconGridTile *tile : grid->tiles()) {
        if (!tile->isVisible())
            continue;
        // The same widget must now serve another index. The two checks after it make sure that its
        // item and its place were both changed with it.
        EXPECT_TRUE(before.contains(tile)) << "tile " << tile->index() << " was made anew";
        EXPECT_EQ(tile->item().url, QStringLiteral("https://icons.test/%1.png").arg(tile->index()));
        EXPECT_EQ(tile->geometry(), grid->tileRect(tile->index()));
    }
}

TEST(IconGridIntents, TapSelectsAndDeletingOnlyWhenOffered)
{
    ScreenScene scene(QStringLiteral("icon_grid"));
    auto *grid = scene.mount(new IconGrid(&scene.window()), QSize(400, 300));
    QStringList selected;
    QStringList deleted;
    // The lists are captured by reference and cleared for each case, so the callbacks are set once
    // and stay in force through every setContent.
    grid->onSelect = [&](const QString &url) { selected.append(url); };
    grid->onDelete = [&](const QString &url) { deleted.append(url); };
    const QString first = QStringLiteral("https://icons.test/0.png");
    struct Case
    {
        const char *name;
        bool deletable;
        std::function<void(IconGridTile *)> act;
        QStringList selected;
        QStringList deleted;
    };
    // Each case lists what both callbacks must have received in total, so an action that fires
    // twice, or fires the other callback as well, fails too.
    const Case cases[] = {
        {"a tap selects", false, [](IconGridTile *t) { QTest::mouseClick(t, Qt::LeftButton); }, {first}, {}},
        {"Enter selects", false, [](IconGridTile *t) { QTest::keyClick(t, Qt::Key_Return); }, {first}, {}},
        {"a secondary click deletes", true, [](IconGridTile *t) { QTest::mouseClick(t, Qt::RightButton); }, {},
         {first}},
        {"Delete deletes", true, [](IconGridTile *t) { QTest::keyClick(t, Qt::Key_Delete); }, {}, {first}},
        {"a long press deletes and selects nothing", true,
         [&](IconGridTile *t) {
             QTest::mousePress(t, Qt::LeftButton);
             // Time passes by the scene's clock while the button is down: 600 ms is enough for a
             // long press, and the 100 ms used further down is not.
             scene.clock().advance(std::chrono::milliseconds(600));
             QTest::mouseRelease(t, Qt::LeftButton);
         },
         {},
         {first}},
        {"a press let go early is a tap", true,
         [&](IconGridTile *t) {
             QTest::mousePress(t, Qt::LeftButton);
             scene.clock().advance(std::chrono::milliseconds(100));
             QTest::mouseRelease(t, Qt::LeftButton);
         },
         {first},
         {}},
        {"no delete where not offered: secondary click", false,
         [](IconGridTile *t) { QTest::mouseClick(t, Qt::RightButton); }, {}, {}},
        {"a long press where deleting is not offered is a tap", false,
         [&](IconGridTile *t) {
             QTest::mousePress(t, Qt::LeftButton);
             // The button is left down here; the release in the loop below turns the press into a
             // tap.
             scene.clock().advance(std::chrono::milliseconds(600));
         },
         {first},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        selected.clear();
        deleted.clear();
        grid->setContent(numbered(3, {}, c.deletable));
        scene.settle();
        // Fetched anew for each case, because the content has just been replaced and the grid
        // decides which tile shows index 0.
        IconGridTile *tile = grid->tileAt(0);
        ASSERT_NE(tile, nullptr);
        tile->setFocus();
        c.act(tile);
        // Ends the press that the last case leaves open. For the others it is a release without a
        // press, which must not add a selection.
        QTest::mouseRelease(tile, Qt::LeftButton);
        scene.settle();
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(deleted, c.deleted);
    }
}

TEST(IconGridAccessibility, TilesReadAsButtonsNamedByTheirLabels)
{
    ScreenScene scene(QStringLiteral("icon_grid"));
    auto *grid = scene.mount(new IconGrid(&scene.window()), QSize(400, 300));
    // The current tile is named by its address: it matches item 1, so that tile alone is expected
    // to be current.
    grid->setContent(numbered(3, QStringLiteral("https://icons.test/1.png")));
    scene.settle();
    IconGridTile *tile = grid->tileAt(1);
    ASSERT_NE(tile, nullptr);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(tile);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Icon 1"));
    EXPECT_EQ(tile->tooltip().message(), QStringLiteral("Icon 1"));
    EXPECT_TRUE(tile->isCurrent());
    EXPECT_FALSE(grid->tileAt(0)->isCurrent());
    EXPECT_EQ(tile->focusPolicy(), Qt::StrongFocus);
    QStringList selected;
    // Set after the accessible interface was fetched, so the press has to reach the callback the
    // grid holds at that moment.
    grid->onSelect = [&](const QString &url) { selected.append(url); };
    ASSERT_NE(face->actionInterface(), nullptr);
    ASSERT_TRUE(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Goes through the accessible action and not a mouse event, the way a screen reader presses a
    // button, and must end in the same onSelect as a tap.
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(selected, QStringList({QStringLiteral("https://icons.test/1.png")})) << "an assistive press selects";
}

} // namespace icongridtest
