#include "app/editor_schema/completion_popup_metrics.h"

#include <gtest/gtest.h>

using namespace completionpopup;

TEST(CompletionPopupMetrics, ExtentAndDetailFontFollowTheEditorFont)
{
    EXPECT_DOUBLE_EQ(itemExtent(std::nullopt), 32);
    EXPECT_DOUBLE_EQ(itemExtent(16), 36);
    EXPECT_DOUBLE_EQ(detailFontSize(std::nullopt), 11.9);
    EXPECT_DOUBLE_EQ(detailFontSize(20), 17);
}

TEST(CompletionPopupMetrics, WidthFromTheWidestEntry)
{
    struct Case
    {
        const char *name;
        QList<Measure> entries;
        int available;
        Width width;
    };
    const Case cases[] = {
        {"a short label takes the least width", {{30, 0}}, 400, {160, 124}},
        {"less room than the least width", {{30, 0}}, 120, {120, 84}},
        {"a detail adds its gap", {{100, 0}, {80, 60}}, 400, {192, 156}},
        {"the widest entry wins", {{250, 0}, {80, 60}}, 400, {286, 250}},
        {"clamped to the room", {{500, 40}}, 400, {400, 364}},
        {"no room at all", {{50, 0}}, 20, {20, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(popupWidth(c.entries, c.available), c.width) << c.name;
}

TEST(CompletionPopupMetrics, DetailShowsOnlyBesideARoomyLabel)
{
    EXPECT_TRUE(showsDetail(124, 100, true));
    EXPECT_FALSE(showsDetail(124, 108, true)); // exactly the gap left
    EXPECT_FALSE(showsDetail(364, 500, true)); // ellipsised label
    EXPECT_FALSE(showsDetail(300, 10, false));
}

TEST(CompletionPopupMetrics, RevealScrollsJustEnough)
{
    // 36 px entries in a 200 px viewport.
    struct Case
    {
        const char *name;
        int index;
        double offset;
        double wanted;
    };
    const Case cases[] = {
        {"visible stays", 2, 0, 0},
        {"below the last visible: its bottom plus the padding", 6, 0, 6 * 36 + 36 + 12 - 200},
        {"above the first visible: its top", 1, 100, 36},
        {"the last entry at the range's end", 19, 0, 532},
        {"clamped at the end", 19, 600, 532},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(revealOffset(c.index, 36, c.offset, 200, 532), c.wanted) << c.name;
}
