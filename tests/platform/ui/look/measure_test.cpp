/*
 * Checks the text measurer: the sizes it computes, the overflow answers it gives, and the cache
 * that keeps it from laying out the same text twice. The cases build a Measure from a light theme
 * and a scale, ask it about texts, and then read layoutCount() to see whether an answer was laid
 * out afresh or came from the cache. Since that count is a running total for one Measure, each
 * test makes its own, and the order of calls inside a test decides the expected numbers. Line and
 * row heights are compared with values worked out from font size times line height.
 */
#include "platform/ui/look/measure.h"

#include "tests/screen_support/look_test_support.h"

#include <gtest/gtest.h>

namespace {

using looktest::themeOf;

Measure lightMeasure(double scale = 1)
{
    return Measure::of(themeOf(colour::Brightness::light), scale);
}

TEST(Measure, EqualTextsShareOneLayout)
{
    Measure measure = lightMeasure();
    const ui::TextStyle style = measure.context().textTheme.bodyMedium;
    const TextRequest text{.text = QStringLiteral("Proxy group"), .style = style, .maxLines = 1};
    const QSizeF first = measure.computeTextSize(text);
    EXPECT_GT(first.width(), 0);
    EXPECT_DOUBLE_EQ(first.height(), 20);
    // The request is a copy, so a hit here shows that entries are matched by value and not by the
    // address of the request.
    EXPECT_EQ(measure.computeTextSize(TextRequest(text)), first);
    EXPECT_EQ(measure.layoutCount(), 1);

    // Any part of the key that differs is a separate entry.
    const TextRequest others[] = {
        {.text = QStringLiteral("Proxy groups"), .style = style, .maxLines = 1},
        {.text = text.text, .style = style.withColor(Qt::red), .maxLines = 1},
        {.text = text.text, .style = style, .maxLines = 2},
        {.text = text.text, .style = style, .maxLines = 1, .direction = Qt::RightToLeft},
        {.text = text.text, .maxLines = 1},
    };
    for (const TextRequest &other : others)
        (void)measure.computeTextSize(other);
    // One layout for the first text plus five for the variants: 1 + 5 = 6.
    EXPECT_EQ(measure.layoutCount(), 6);

    // Overflow answers are kept per width.
    EXPECT_FALSE(measure.computeTextIsOverflow(text, 400));
    // The repeat at 400 adds no layout, so the count goes from 6 to 7 for both calls. Width 20 is
    // a new question and brings it to 8.
    EXPECT_FALSE(measure.computeTextIsOverflow(text, 400));
    EXPECT_EQ(measure.layoutCount(), 7);
    EXPECT_TRUE(measure.computeTextIsOverflow(text, 20));
    EXPECT_EQ(measure.layoutCount(), 8);
}

// The layout count tells hits from misses here: a hit leaves it alone, a miss adds one. It keeps
// rising after the cache has been emptied, so it isn't the number of entries held.
TEST(Measure, FullCacheEmptiesBeforeTheNextEntry)
{
    Measure measure = lightMeasure();
    const auto numbered = [](int i) { return TextRequest{.text = QString::number(i)}; };
    // Fills the cache to its limit with distinct texts, "0" to "511". Asking for "0" once more
    // must be a hit, which shows that reaching the limit drops nothing yet.
    for (int i = 0; i < Measure::kCacheLimit; ++i)
        (void)measure.computeTextSize(numbered(i));
    (void)measure.computeTextSize(numbered(0));
    EXPECT_EQ(measure.layoutCount(), Measure::kCacheLimit) << "all 512 held";

    (void)measure.computeTextSize(numbered(Measure::kCacheLimit));
    (void)measure.computeTextSize(numbered(Measure::kCacheLimit));
    // The new text is asked for twice but counted once: the first call empties the cache and
    // stores it, the second finds it.
    EXPECT_EQ(measure.layoutCount(), Measure::kCacheLimit + 1) << "the 513th is stored";
    (void)measure.computeTextSize(numbered(1));
    // Text "1" was laid out in the filling loop. Needing a layout again proves that the older
    // entries went when the 513th came in.
    EXPECT_EQ(measure.layoutCount(), Measure::kCacheLimit + 2) << "an earlier text is measured again";
}

TEST(Measure, OverflowFollowsTheLineLimit)
{
    Measure measure = lightMeasure();
    const ui::TextStyle style = measure.context().textTheme.bodyMedium;
    const QString longText = QStringLiteral("a subscription name that is much too long for a narrow row");
    struct Case
    {
        // No value means no line limit, and then nothing overflows, not even at a width of 10.
        std::optional<int> maxLines;
        double width;
        bool overflows;
    };
    const Case cases[] = {
        {std::nullopt, 10, false}, {std::nullopt, 100, false}, {std::nullopt, 5000, false},
        {1, 100, true},           {1, 5000, false},           {2, 100, true},
        {20, 100, false},
    };
    for (const Case &c : cases) {
        // The -1 only labels the unlimited cases in a failure message; it is never passed to the
        // measurer.
        SCOPED_TRACE(testing::Message() << c.maxLines.value_or(-1) << " lines at " << c.width);
        EXPECT_EQ(measure.computeTextIsOverflow({.text = longText, .style = style, .maxLines = c.maxLines}, c.width),
                  c.overflows);
    }
    // Explicit line breaks count as lines.
    EXPECT_TRUE(measure.computeTextIsOverflow({.text = QStringLiteral("a\nb"), .style = style, .maxLines = 1}, 5000));
    // Three lines of 20 each make 60, with no line limit set.
    EXPECT_DOUBLE_EQ(measure.computeTextSize({.text = QStringLiteral("a\nb\nc"), .style = style}).height(), 60);
}

TEST(Measure, RowHeightsFromTheTitleAndSubtitleLines)
{
    struct Case
    {
        double titleLine;
        double rowHeight;
        double twoLineRowHeight;
    };
    // The subtitle line stays 20 (body medium, 14 × 20 / 14).
    const Case cases[] = {{30, 56, 70}, {40, 60, 80}, {16, 56, 56}};
    // The expected rows fit a text height plus 20, with a floor of 56. A title line of 40 gives 40
    // + 20 = 60 for one line and 40 + 20 + 20 = 80 for two, while 16 gives 36 and 56, so both rows
    // stand at 56.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.titleLine);
        ui::ThemeContext theme = themeOf(colour::Brightness::light);
        // The list title is body large at line height 1.375.
        theme.textTheme.bodyLarge.fontSize = c.titleLine / 1.375;
        // The theme has to be changed before this call, because the measurer is built from it.
        Measure measure = Measure::of(theme, 1);
        EXPECT_NEAR(measure.listTitleHeight(), c.titleLine, 1e-9);
        EXPECT_NEAR(measure.listSubtitleHeight(), 20, 1e-9);
        EXPECT_NEAR(measure.listRowHeight(), c.rowHeight, 1e-9);
        EXPECT_NEAR(measure.listTwoLineRowHeight(), c.twoLineRowHeight, 1e-9);
    }
}

TEST(Measure, LineHeightsOfTheNamedStylesAreMeasuredOnce)
{
    Measure measure = lightMeasure();
    struct Case
    {
        const char *name;
        // A pointer to member function, so one table can run every height getter on the same
        // measurer.
        double (Measure::*height)();
        double expected;
    };
    const Case cases[] = {
        {"bodySmall", &Measure::bodySmallHeight, 16},       {"bodyMedium", &Measure::bodyMediumHeight, 20},
        {"bodyLarge", &Measure::bodyLargeHeight, 24},       {"labelSmall", &Measure::labelSmallHeight, 16},
        {"titleSmall", &Measure::titleSmallHeight, 20},     {"titleMedium", &Measure::titleMediumHeight, 24},
        {"listTitle", &Measure::listTitleHeight, 22},       {"listSubtitle", &Measure::listSubtitleHeight, 20},
        {"sectionHeader", &Measure::sectionHeaderHeight, 20},
    };
    for (const Case &c : cases)
        EXPECT_NEAR((measure.*c.height)(), c.expected, 1e-9) << c.name;
    // Taken after the first pass, so the test depends only on the second pass adding nothing and
    // not on how many layouts the first one needed.
    const int layouts = measure.layoutCount();
    for (const Case &c : cases)
        (void)(measure.*c.height)();
    EXPECT_EQ(measure.layoutCount(), layouts);
}

TEST(Measure, ANewThemeStartsEmptyWithItsOwnScale)
{
    Measure before = lightMeasure();
    const TextRequest text{.text = QStringLiteral("Dashboard"), .style = before.context().textTheme.titleMedium};
    const QSizeF size = before.computeTextSize(text);

    // The theme manager makes a new measurer on a theme change: the same
    // text is a miss there and answers in the new scale.
    Measure after = lightMeasure(1.25);
    // Zero although the other measurer has already laid out the text: the cache belongs to one
    // Measure and isn't shared.
    EXPECT_EQ(after.layoutCount(), 0);
    const QSizeF scaled = after.computeTextSize(text);
    EXPECT_EQ(after.layoutCount(), 1);
    EXPECT_DOUBLE_EQ(scaled.height(), size.height() * 1.25);
    EXPECT_GT(scaled.width(), size.width());
    // The unscaled title line is 22, so a scale of 1.25 gives 27.5.
    EXPECT_DOUBLE_EQ(after.listTitleHeight(), 22 * 1.25);
}

} // namespace
