/*
 * Checks that one-line numbers in tabular figures take their width from how many characters they
 * have and not from which digits these are, both whole and cut. Rows without tabular figures serve
 * as the counterexample, and the text itself has to stay unchanged.
 */
#include "app/widgets/text/text.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <gtest/gtest.h>

namespace {

using kittest::Surface;

// Among the test fonts, Noto Serif CJK sets its default digits at
// different widths; the scene's DejaVu Sans would hide the fault.
ui::TextStyle unevenDigits(double size, bool tabular)
{
    ui::TextStyle style;
    style.family = QStringLiteral("Noto Serif CJK SC");
    style.fontSize = size;
    style.weight = 500;
    style.tabularFigures = tabular;
    return style;
}

TEST(TabularFigureTexts, NumbersOfOneDigitCountTakeOneWidth)
{
    ScreenScene scene("widgets");
    auto *page = new Surface;
    struct Row
    {
        QString text;
        bool tabular;
        // Set in the loop below; the page owns the widget.
        TooltipText *view = nullptr;
    };
    std::vector<Row> rows = {
        {"1111", true}, {"8888", true}, {"1111", false}, {"8888", false}, {"01:11:11", true}, {"98:48:08", true},
    };
    int y = 12;
    for (Row &row : rows) {
        row.view = new TooltipText({.text = row.text, .style = unevenDigits(28, row.tabular), .maxLines = 1}, page);
        row.view->setGeometry(16, y, 220, 40);
        y += 44;
    }
    // Six rows of 44 below the first 12 bring y to 276, so the window is 284 high.
    scene.mount(page, QSize(252, y + 8));

    const auto widthOf = [&](std::size_t i) { return rows[i].view->block().size().width(); };
    EXPECT_DOUBLE_EQ(widthOf(0), widthOf(1));
    EXPECT_DOUBLE_EQ(widthOf(4), widthOf(5));
    // The fixture: without tabular figures the two differ.
    EXPECT_LT(widthOf(2) + 4, widthOf(3));
    // Tabular or not, the text read out is the number.
    for (const Row &row : rows) {
        EXPECT_EQ(row.view->accessibleName(), row.text);
        EXPECT_EQ(row.view->block().shownText(), row.text);
    }
    scene.expectLooksLike("tabular-figures");
}

TEST(TabularFigureTexts, ACutNumberKeepsItsCells)
{
    ScreenScene scene("widgets");
    auto *page = new Surface;
    auto *ones = new TooltipText(
        {.text = "1111111111", .style = unevenDigits(20, true), .maxLines = 1, .overflow = TextOverflow::ellipsis},
        page);
    auto *eights = new TooltipText(
        {.text = "8888888888", .style = unevenDigits(20, true), .maxLines = 1, .overflow = TextOverflow::ellipsis},
        page);
    ones->setGeometry(10, 10, 90, 30);
    eights->setGeometry(10, 50, 90, 30);
    scene.mount(page, QSize(120, 90));
    EXPECT_TRUE(ones->hasTooltip());
    EXPECT_TRUE(eights->hasTooltip());
    // Both have to be cut after the same cell. With digits of their own widths, more ones than
    // eights would fit into the 90 pixels, and the two counts would differ.
    EXPECT_EQ(ones->block().shownText().size(), eights->block().shownText().size());
    EXPECT_DOUBLE_EQ(ones->block().size().width(), eights->block().size().width());
    EXPECT_LE(ones->block().size().width(), 90);
}

} // namespace
