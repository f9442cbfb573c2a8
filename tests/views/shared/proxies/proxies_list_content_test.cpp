/*
 * Checks the arithmetic behind the proxies list without painting anything: where group headers
 * lie, which cards a run of columns holds, how far to scroll to show a header, and when a card
 * enters. The offsets are compared with the rows that proxiesListRows() builds from the same
 * input, so the two functions must agree on extents and on which groups are expanded.
 * groupsSized() makes the groups from a list of sizes.
 */
#include "app/views/shared/proxies/proxies_list_content.h"
#include "app/views/shared/proxies/proxies_style.h"

#include "tests/providers/state/state_test_support.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace proxieslistcontenttest {

using namespace statetest;

const ProxyLineHeights kLines{.bodyMedium = 20, .bodySmall = 16, .labelSmall = 14, .titleSmall = 20};

// Sizes {5, 2} give G0 with g0-p0 to g0-p4 and G1 with g1-p0 and g1-p1; a size of 0 gives a group
// without members.
QList<Group> groupsSized(const QList<int> &sizes)
{
    QList<Group> groups;
    for (qsizetype g = 0; g < sizes.size(); ++g) {
        QStringList names;
        for (int i = 0; i < sizes[g]; ++i)
            names << QStringLiteral("g%1-p%2").arg(g).arg(i);
        groups.append(group(QStringLiteral("G%1").arg(g), members(names)));
    }
    return groups;
}

// The offsets must be where the painted list lays the groups' headers: the
// running sums of the rows' extents, measured from the top spacer's end.
TEST(ProxiesListOffsets, AgreeWithTheRowsOfTheListForEveryGroup)
{
    struct Case
    {
        const char *what;
        QList<int> sizes;
        OrderedSet<QString> expanded;
        int columns;
    };
    const Case cases[] = {
        {"all collapsed", {3, 5, 1}, {}, 2},
        {"all expanded", {3, 5, 1}, {"G0", "G1", "G2"}, 2},
        {"one expanded in the middle", {4, 9, 2, 7}, {"G1"}, 3},
        {"an expanded empty group makes no rows", {0, 5}, {"G0", "G1"}, 2},
        {"an unknown name expands nothing", {2, 2}, {"Gone"}, 1},
        {"wide rows", {17, 3}, {"G0", "G1"}, 5},
    };
    const ProxyCardType types[] = {ProxyCardType::expand, ProxyCardType::shrink, ProxyCardType::min};
    for (const Case &c : cases) {
        for (const ProxyCardType type : types) {
            SCOPED_TRACE(testing::Message() << c.what << " / type " << int(type));
            const QList<Group> groups = groupsSized(c.sizes);
            const GroupOffsets offsets = getGroupOffsets(kLines, type, c.columns, c.expanded, groups);
            // The extent of the top spacer. The first header has offset 0 while the running sum
            // has already reached 44, hence the subtraction below.
            const double top = 44;
            const QList<ProxiesListRow> rows = proxiesListRows(kLines, type, c.columns, c.expanded, groups, top, 16);
            ASSERT_EQ(offsets.offsets.size(), groups.size());
            ASSERT_EQ(rows.front().kind, ProxiesListRowKind::topSpacer);
            ASSERT_EQ(rows.back().kind, ProxiesListRowKind::bottomSpacer);
            double sum = 0;
            int headers = 0;
            for (const ProxiesListRow &row : rows) {
                if (row.kind == ProxiesListRowKind::header) {
                    EXPECT_DOUBLE_EQ(offsets.offsets[row.group], sum - top) << "group " << row.group;
                    EXPECT_DOUBLE_EQ(offsets.offsetOf(groups[row.group].name), sum - top);
                    ++headers;
                }
                if (row.kind == ProxiesListRowKind::cards) {
                    EXPECT_TRUE(c.expanded.contains(groups[row.group].name)) << "a collapsed group has no rows";
                    EXPECT_DOUBLE_EQ(row.extent, getRowExtent(kLines, type));
                }
                // Added after the checks, so that at a header the sum covers just the rows above
                // it.
                sum += row.extent;
            }
            // Collapsed and empty groups keep their header, so the count equals the number of
            // groups.
            EXPECT_EQ(headers, groups.size());
        }
    }
}

TEST(ProxiesListOffsets, CountHeaderAndRunsOfColumns)
{
    const QList<Group> groups = groupsSized({5, 2});
    const GroupOffsets offsets = getGroupOffsets(kLines, ProxyCardType::shrink, 2, {"G0"}, groups);
    // This is 66 with kLines, so the header of G1 lies at 66 plus the extents of G0's rows. G1 is
    // collapsed, which does not matter for its own offset.
    const double header = 20 + 20 + 2 + 14 + 2 + 8;
    EXPECT_DOUBLE_EQ(groupHeaderExtent(kLines), header);
    // Five cards in two columns are three rows.
    EXPECT_EQ(offsets.offsets, (QList<double>{0, header + 3 * getRowExtent(kLines, ProxyCardType::shrink)}));
    // 0 is also the true offset of the first group; groupOf() tells an unknown name apart by
    // returning nothing.
    EXPECT_EQ(offsets.offsetOf(QStringLiteral("Missing")), 0);
    EXPECT_EQ(offsets.groupOf(QStringLiteral("G1")), groups[1]);
    EXPECT_EQ(offsets.groupOf(QStringLiteral("Missing")), std::nullopt);
    // Offsets shorter than the groups answer 0 rather than read past them.
    const GroupOffsets partial{.groups = groups, .offsets = {0}};
    EXPECT_EQ(partial.offsetOf(QStringLiteral("G1")), 0);
}

// Run r starts at card r * columns: run 2 of two columns starts at card 4, the last of five, and
// its second cell stays empty. Zero columns give an empty list.
TEST(ProxiesListRuns, LastRunIsFilledWithEmptyCells)
{
    const Group five = groupsSized({5}).front();
    const QList<std::optional<Proxy>> last = proxiesRunCells(five, 2, 2);
    ASSERT_EQ(last.size(), 2);
    EXPECT_EQ(last[0]->name, QStringLiteral("g0-p4"));
    EXPECT_EQ(last[1], std::nullopt);
    const QList<std::optional<Proxy>> first = proxiesRunCells(five, 2, 0);
    EXPECT_EQ(first[0]->name, QStringLiteral("g0-p0"));
    EXPECT_EQ(first[1]->name, QStringLiteral("g0-p1"));
    EXPECT_TRUE(proxiesRunCells(five, 0, 0).isEmpty());
}

// The fields of a case stand in the order of the call, with the header's end before its start. A
// header that shares no more than an edge with the view counts as out of it, and no target means
// no scroll. Below the view the target puts the end 24 above the bottom: 1660 - 500 + 24 = 1184
// shows 1184..1684.
TEST(ProxiesListScroll, KeepsTheToggledHeaderInView)
{
    struct Case
    {
        const char *what;
        double viewport, end, position, start;
        std::optional<double> target;
    };
    // Viewport 500 at offset 1000 shows 1000..1500; headers are 60 high.
    const Case cases[] = {
        {"fully in view", 500, 1260, 1000, 1200, std::nullopt},
        {"touching both edges is in view", 500, 1500, 1000, 1000, std::nullopt},
        {"wholly above: its start", 500, 940, 1000, 880, 880},
        {"ending at the top: its start", 500, 1000, 1000, 940, 940},
        {"wholly below: its end 24 above the bottom", 500, 1660, 1000, 1600, 1660 - 500 + 24},
        {"starting at the bottom: below", 500, 1560, 1000, 1500, 1560 - 500 + 24},
        {"partly above the top: its start", 500, 1020, 1000, 960, 960},
        {"partly below the bottom: its end", 500, 1530, 1000, 1470, 1530 - 500 + 24},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scrollToMakeVisibleWithPadding(c.viewport, c.end, c.position, c.start), c.target) << c.what;
}

// The index of a card is run * columns + column, capped at 8. The delay is 20 ms per index and the
// slide 32 plus 8 per index: run 1, column 2 of 3 has index 5, so 100 ms and 72. Index 9 and run
// 40 both stay at 160 ms and 96.
TEST(ProxiesListEntrance, CardsEnterTwentyMsApartUpToTheNinth)
{
    struct Case
    {
        int run, column, columns;
        std::chrono::milliseconds delay;
        double slide;
    };
    const Case cases[] = {
        {0, 0, 2, 0ms, 32}, {0, 1, 2, 20ms, 40},   {1, 0, 2, 40ms, 48},   {3, 1, 2, 140ms, 88},
        {4, 0, 2, 160ms, 96}, {4, 1, 2, 160ms, 96}, {40, 1, 2, 160ms, 96}, {1, 2, 3, 100ms, 72},
    };
    for (const Case &c : cases) {
        const CardEntrance entrance = cardEntrance(c.run, c.column, c.columns);
        EXPECT_EQ(entrance.delay, c.delay) << c.run << "," << c.column;
        EXPECT_EQ(entrance.slide, c.slide) << c.run << "," << c.column;
    }
    // Leaves 300 ms after the longest delay of 160 ms.
    EXPECT_EQ(defaultProxiesList.enterWindow, 460ms);
}

} // namespace proxieslistcontenttest
