/*
 * Exercises a proxy group page through its public calls: content goes in with setContent, the
 * scene settles, and the results are read back from the page and its grid. The tests cover scroll
 * offsets kept per storage key, the animated scroll to a named proxy, and the paddings, heights
 * and hit areas of the cards. Expected positions are computed from the same column count and row
 * extent helpers the widgets' geometry is compared with, so they follow the fonts and width in
 * use. Time moves only when a test advances the scene's clock or settles it.
 */
#include "app/providers/app_state_cells.h"
#include "app/widgets/style/proxy_style.h"
#include "app/views/shared/proxies/proxies_tab_content.h"
#include "app/widgets/proxy/proxy_geometry.h"
#include "app/views/shared/proxies/proxy_grid.h"
#include "app/views/shared/proxies/proxy_group_view.h"
#include "app/widgets/scroll/scroll.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/scroll/scroll_position.h"

#include "tests/providers/state/state_test_support.h"
#include "tests/support/screen_scene.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace proxygroupviewtest {

using namespace statetest;

// Names run from p0 upwards, so the number in a name is also its index in the group; the scroll
// test relies on this to place p21.
Group bigGroup(const QString &name, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("p%1").arg(i));
    return group(name, members(names));
}

// Members are destroyed in reverse order, so the settings subscription goes before the scene whose
// container it came from. Keep it declared last.
struct PageScene
{
    PageScene()
        : scene(QStringLiteral("proxies"),
                ScreenScene::Options{.overrides = {profilesProvider.overrideWithValue(QList<Profile>{profile(1)})}})
    {
        settings = holdSettings(scene.container());
        scene.container().notifier(currentProfileIdProvider).setValue(1);
    }

    ScreenScene scene;
    cells::Subscription settings;
};

TEST(ProxyGroupView, EachKeyKeepsItsOwnOffsetAcrossRebuilds)
{
    PageScene s;
    const Group media = bigGroup(QStringLiteral("ViewMedia"), 60);
    auto *page = s.scene.mount(new ProxyGroupView, QSize(480, 500));
    // The group name is the same in both keys, so only the profile id tells them apart.
    const auto keyOf = [&](qint64 profile) { return proxiesTabPageKey(profile, media.name); };
    page->setContent({.group = media, .cardType = ProxyCardType::shrink, .storageKey = keyOf(1)});
    s.scene.settle();
    EXPECT_EQ(page->columns(), proxyColumnCount(480, defaultProxyGrid.tabMargin, ProxiesLayout::standard));
    EXPECT_EQ(page->grid()->content().sidePadding, 16);
    ASSERT_NE(page->grid()->position(), nullptr);
    page->grid()->position()->jumpTo(400);

    // The same widget gets the same group again; only the key changes, so any change of offset
    // comes from the key.
    page->setContent({.group = media, .cardType = ProxyCardType::shrink, .storageKey = keyOf(2)});
    s.scene.settle();
    ASSERT_NE(page->grid()->position(), nullptr);
    EXPECT_EQ(page->grid()->scrollOffset(), 0) << "another profile has its own offset";
    // Leaves a second, different offset behind, so reading 400 later shows that the first key's
    // value was not overwritten.
    page->grid()->position()->jumpTo(100);

    page->setContent({.group = media, .cardType = ProxyCardType::shrink, .storageKey = keyOf(1)});
    s.scene.settle();
    EXPECT_EQ(page->grid()->scrollOffset(), 400);

    // No setContent follows the resize, so the page must work out its columns again from the new
    // width alone.
    s.scene.resize(QSize(1000, 500));
    s.scene.settle();
    EXPECT_EQ(page->columns(), proxyColumnCount(1000, defaultProxyGrid.tabMargin, ProxiesLayout::standard));
    EXPECT_EQ(page->grid()->content().columns, page->columns());
}

TEST(ProxyGroupView, ScrollToSelectedBringsItsRowToTheTopAndMissingNamesScrollNothing)
{
    PageScene s;
    ui::MotionScope motion(false);
    const Group group = bigGroup(QStringLiteral("ViewSelect"), 80);
    auto *page = s.scene.mount(new ProxyGroupView, QSize(480, 400));
    page->setContent({.group = group, .cardType = ProxyCardType::expand,
                      .storageKey = proxiesTabPageKey(1, group.name)});
    s.scene.settle();
    // The card type must match the one given to setContent, or the computed row height would not
    // fit the rows shown.
    const double extent = getRowExtent(ProxyLineHeights::of(s.scene.look().measure()), ProxyCardType::expand);

    EXPECT_FALSE(page->scrollToSelected(QStringLiteral("filtered out")));
    EXPECT_FALSE(page->scrollToSelected(std::nullopt));
    // Longer than the 350 ms allowed for a real scroll below, so a wrongly started animation would
    // have moved the grid by now.
    s.scene.clock().advance(400ms);
    EXPECT_EQ(page->grid()->scrollOffset(), 0);

    const QString selected = QStringLiteral("p21");
    ASSERT_TRUE(page->scrollToSelected(selected));
    s.scene.clock().advance(150ms);
    // Integer division turns the index into a row: with 2 columns, p21 is in row 10 and the target
    // is 10 row extents. The top padding is left out of the target, which is why the row comes to
    // rest 16 below the top.
    const double target = double(21 / page->columns()) * extent;
    EXPECT_GT(page->grid()->scrollOffset(), 0);
    EXPECT_LT(page->grid()->scrollOffset(), target) << "still moving half-way";
    s.scene.clock().advance(200ms);
    EXPECT_DOUBLE_EQ(page->grid()->scrollOffset(), target);
    EXPECT_DOUBLE_EQ(page->grid()->drawnRect(21 / page->columns()).top(), 16)
        << "the row rests the top padding below the page's top";
}

TEST(ProxyGroupView, PaddingsClearTheBottomInsetAndShrinkWrapTakesTheContentHeight)
{
    PageScene s;
    const Group group = bigGroup(QStringLiteral("ViewPadding"), 7);
    auto *shell = s.scene.mount(new QWidget, QSize(480, 900));
    auto *inset = new ui::BottomInsetScope(shell, 40);
    auto *page = new ProxyGroupView(shell);
    const double extent = getRowExtent(ProxyLineHeights::of(s.scene.look().measure()), ProxyCardType::expand);
    struct Case
    {
        double top;
        bool shrinkWrap;
    };
    // One page serves all the cases in turn, so each setContent must also replace the padding and
    // shrink-wrap state of the previous case.
    for (const Case c : {Case{16, false}, Case{0, true}, Case{16, true}}) {
        SCOPED_TRACE(testing::Message() << "top " << c.top << " shrinkWrap " << c.shrinkWrap);
        page->setContent({.group = group, .cardType = ProxyCardType::expand, .storageKey = QStringLiteral("pad"),
                          .topPadding = c.top, .shrinkWrap = c.shrinkWrap});
        page->setGeometry(0, 0, 480, 900);
        page->show();
        s.scene.settle();
        ProxyGrid *grid = page->grid();
        const int columns = page->columns();
        // Rounds up so that a part-filled last row counts: 7 cards in 2 columns give (7 + 1) / 2 =
        // 4 rows.
        const int rows = (7 + columns - 1) / columns;
        EXPECT_DOUBLE_EQ(grid->cardRect(0, 0).top(), c.top);
        EXPECT_DOUBLE_EQ(grid->cardRect(0, 0).left(), 16);
        // The bottom takes the 40 inset plus 16 of its own padding, the 56 used in the height
        // check below.
        EXPECT_DOUBLE_EQ(grid->contentExtent(), c.top + rows * extent + 40 + 16);
        EXPECT_EQ(page->hasHeightForWidth(), c.shrinkWrap);
        if (c.shrinkWrap) {
            // The height is a whole number, so it is rounded up; rounding down would cut off part
            // of the content.
            EXPECT_EQ(page->heightForWidth(480), int(std::ceil(c.top + rows * extent + 56)));
        }
        // A press below the top padding lands on the first card.
        const PaintedList::Hit hit = grid->hitAt(QPointF(30, c.top + 4));
        EXPECT_EQ(hit.row, 0);
        EXPECT_EQ(ProxyGrid::columnOfPart(hit.part), 0);
        // With no top padding there is no empty strip to probe, so this runs only for 16, where it
        // presses at y = 8.
        if (c.top > 0) {
            EXPECT_LT(grid->hitAt(QPointF(30, c.top / 2)).part, 0) << "the padding holds no card";
        }
    }
    // Only the scope changes here, without another setContent, so the page has to pick up the new
    // inset by itself.
    inset->setValue(0);
    s.scene.settle();
    EXPECT_DOUBLE_EQ(page->grid()->content().bottomPadding, 16) << "a new inset reaches the grid";
}

} // namespace proxygroupviewtest
