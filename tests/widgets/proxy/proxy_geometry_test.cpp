/*
 * Pins down the sizes that proxy cards are laid out with and the scrolling to an offset in their
 * list. The size, column and row tests run tables of inputs through plain functions, with widths
 * chosen on both sides of a step. The scroll test uses a ScrollScene, whose clock moves when the
 * test advances it, so a position can be checked in the middle of an animation.
 */
#include "app/widgets/proxy/proxy_geometry.h"
#include "app/widgets/style/proxy_style.h"
#include "app/widgets/scroll/scroll.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/scope/scope.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/scroll/scroll_physics.h"

#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace proxygeometrytest {

const ProxyLineHeights kLines{.bodyMedium = 20, .bodySmall = 16, .labelSmall = 14, .titleSmall = 20};

QList<Proxy> proxiesNamed(int count)
{
    QList<Proxy> proxies;
    for (int i = 0; i < count; ++i)
        proxies.push_back(Proxy{.name = QStringLiteral("P%1").arg(i), .type = QStringLiteral("ss")});
    return proxies;
}

TEST(ProxyGeometry, SizesFollowTheLineHeights)
{
    struct Case
    {
        ProxyCardType type;
        double height;
        double extent;
    };
    // The extent is the height plus 8 px. With kLines, expand is 2 * 20 + 16 + 14 + 34 = 104 and
    // min is 20 + 16 + 28 = 64; the header below is 20 + 14 + 24 = 58.
    const Case cases[] = {
        {ProxyCardType::expand, 104, 112},
        {ProxyCardType::shrink, 84, 92},
        {ProxyCardType::min, 64, 72},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(getItemHeight(kLines, c.type), c.height) << int(c.type);
        EXPECT_DOUBLE_EQ(getRowExtent(kLines, c.type), c.extent) << int(c.type);
    }
    EXPECT_DOUBLE_EQ(listHeaderHeight(kLines), 58);

    // A larger text scale gives larger lines, and every size grows with them.
    const ProxyLineHeights larger{.bodyMedium = 26, .bodySmall = 20, .labelSmall = 18, .titleSmall = 24};
    // In kLines bodyMedium and titleSmall are both 20; here they are 26 and 24, so taking one for
    // the other would show. The results are 124, 74 and 66.
    EXPECT_DOUBLE_EQ(getItemHeight(larger, ProxyCardType::expand), 2 * 26 + 20 + 18 + 34);
    EXPECT_DOUBLE_EQ(getItemHeight(larger, ProxyCardType::min), 26 + 20 + 28);
    EXPECT_DOUBLE_EQ(listHeaderHeight(larger), 24 + 18 + 24);
}

TEST(ProxyGeometry, ColumnCountOnBothSidesOfEachBoundary)
{
    constexpr double kTabMargin = defaultProxyGrid.tabMargin;
    constexpr double kListMargin = defaultProxyGrid.listMargin;
    struct Case
    {
        double width;
        double margin;
        ProxiesLayout layout;
        int columns;
    };
    // The standard figures fit the width less 32 px, divided by 250 and rounded up, but at least
    // 2: 532 gives 500 / 250 = 2, and 533 gives 3. The list margin takes off 36 instead of 32.
    // Loose has one column fewer and tight one more, counted after the floor, so width 0 gives 1
    // and 3.
    const Case cases[] = {
        // Up to two columns' worth, the floor of two holds.
        {0, kTabMargin, ProxiesLayout::standard, 2},
        {0, kTabMargin, ProxiesLayout::loose, 1},
        {0, kTabMargin, ProxiesLayout::tight, 3},
        {532, kTabMargin, ProxiesLayout::standard, 2},
        {532, kTabMargin, ProxiesLayout::loose, 1},
        {532, kTabMargin, ProxiesLayout::tight, 3},
        {533, kTabMargin, ProxiesLayout::standard, 3},
        {533, kTabMargin, ProxiesLayout::loose, 2},
        {533, kTabMargin, ProxiesLayout::tight, 4},
        {782, kTabMargin, ProxiesLayout::standard, 3},
        {783, kTabMargin, ProxiesLayout::standard, 4},
        // The list's wider margin moves each boundary by 4 px.
        {533, kListMargin, ProxiesLayout::standard, 2},
        {536, kListMargin, ProxiesLayout::standard, 2},
        {537, kListMargin, ProxiesLayout::standard, 3},
        {537, kListMargin, ProxiesLayout::loose, 2},
        {537, kListMargin, ProxiesLayout::tight, 4},
        {786, kListMargin, ProxiesLayout::tight, 4},
        {787, kListMargin, ProxiesLayout::tight, 5},
        // No upper bound.
        {5032, kTabMargin, ProxiesLayout::standard, 20},
    };
    for (const Case &c : cases)
        EXPECT_EQ(proxyColumnCount(c.width, c.margin, c.layout), c.columns)
            << c.width << " margin " << c.margin << " layout " << int(c.layout);
}

TEST(ProxyGeometry, SelectedRowOffset)
{
    const QList<Proxy> proxies = proxiesNamed(8);
    struct Case
    {
        std::optional<QString> selected;
        int columns;
        std::optional<double> offset;
    };
    // The offset is the index divided by the columns, rounded down, times 92: P5 is in row 2 of
    // two columns, at 184, and in row 1 of three, at 92. An absent name and no selection give no
    // offset, which differs from the 0.0 of the first row.
    const Case cases[] = {
        {QStringLiteral("P0"), 2, 0.0},
        {QStringLiteral("P1"), 2, 0.0},
        {QStringLiteral("P5"), 2, 2 * 92.0},
        {QStringLiteral("P5"), 3, 92.0},
        {QStringLiteral("P7"), 1, 7 * 92.0},
        {QStringLiteral("absent"), 2, std::nullopt},
        {std::nullopt, 2, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(selectedRowOffset(c.columns, proxies, c.selected, 92), c.offset)
            << c.selected.value_or(QStringLiteral("(none)")).toStdString() << " in " << c.columns;

    // Two proxies of one name: the first counts.
    QList<Proxy> twice = proxies;
    // This one lands at index 8, in row 4, so a search from the back would give 368 instead of 0.
    twice.push_back(Proxy{.name = QStringLiteral("P1"), .type = QStringLiteral("ss")});
    EXPECT_EQ(selectedRowOffset(2, twice, QStringLiteral("P1"), 92), 0.0);
}

// A bar, a controller and a manual clock of 10 ms frames with motion on.
struct ScrollScene
{
    ScrollScene()
    {
        new ui::FrameTickerScope(&window, &frames);
        // A bar not laid out yet: nothing to scroll over.
        bar->setRange(0, 0);
    }

    // Members are destroyed in reverse order, so the clock and the ticker, declared before the
    // window, outlive the widgets and the controller that use them.
    ui::MotionScope motion{false};
    ui::ManualFrameClock clock{ui::FrameTime(10000)};
    ui::FrameTicker frames{clock};
    QWidget window;
    QScrollBar *bar = new QScrollBar(&window);
    ScrollController controller;
};

TEST(ProxyGeometry, AnimateScrollToWaitsForLayoutAndStopsAtTheEnd)
{
    ScrollScene scene;
    // No position at all, then a position whose bar has no range yet.
    EXPECT_FALSE(animateScrollTo(scene.controller, 300));
    ui::ScrubbableScrollPosition *position =
        scene.controller.createPosition(scene.bar, std::make_shared<ui::ScrollPhysics>(), &scene.frames, nullptr);
    EXPECT_FALSE(animateScrollTo(scene.controller, 300));
    // Longer than a whole 300 ms run, to show that the refused call left nothing waiting.
    scene.clock.advance(400ms);
    EXPECT_DOUBLE_EQ(position->pixels(), 0);

    scene.bar->setRange(0, 1000);
    ASSERT_TRUE(animateScrollTo(scene.controller, 400));
    // Ease-out: past half way at half time, there at 300 ms.
    scene.clock.advance(10ms);
    // With the frame before it, this makes 160 of 300 ms, and the position must already be past
    // three quarters of the way, 300 of 400. The next 200 ms go beyond the end of the run.
    scene.clock.advance(150ms);
    EXPECT_GT(position->pixels(), 300);
    EXPECT_LT(position->pixels(), 400);
    scene.clock.advance(200ms);
    EXPECT_DOUBLE_EQ(position->pixels(), 400);

    // Beyond the end it stops at the maximum extent, before the start at 0.
    ASSERT_TRUE(animateScrollTo(scene.controller, 5000));
    scene.clock.advance(10ms);
    scene.clock.advance(400ms);
    EXPECT_DOUBLE_EQ(position->pixels(), 1000);
    ASSERT_TRUE(animateScrollTo(scene.controller, -50));
    scene.clock.advance(10ms);
    scene.clock.advance(400ms);
    EXPECT_DOUBLE_EQ(position->pixels(), 0);
}

} // namespace proxygeometrytest
