/*
 * Lays out text blocks without a widget and checks both halves of selecting: finding the position
 * under a point, and filling the range between two positions. Points, character rectangles and the
 * painted fill share the block's own coordinates.
 */
#include "app/widgets/text/text_block.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace textblocktest {

// A line limit also turns the ellipsis on; without one the text wraps freely.
TextBlock laidOut(const QString &text, double width, std::optional<int> maxLines = std::nullopt)
{
    TextBlock block;
    block.layOut({.text = text,
                  .style = {.family = QStringLiteral("DejaVu Sans"), .fontSize = 14, .height = 1.4},
                  .maxLines = maxLines,
                  .ellipsis = maxLines.has_value()},
                 width);
    return block;
}

// Positions under points count in the whole text: across line breaks,
// wrapped lines and an elided last line, whose end is where its ellipsis
// starts.
TEST(TextBlockSelection, PositionsUnderPointsCountInTheWholeText)
{
    const QString longText = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa");
    struct Case
    {
        const char *name;
        QString text;
        double width;
        std::optional<int> maxLines;
        // The point, in lines and a fraction of the width.
        int line;
        double x;
        QString before;
    };
    const Case cases[] = {
        {"a second line after a break, at its start", "one\ntwo", 300, {}, 1, 0, "one\n"},
        {"past a line's end stays on that line", "one\ntwo", 300, {}, 0, 1, "one"},
        {"below the last line goes to it", "one\ntwo", 300, {}, 5, 1, "one\ntwo"},
        {"the end of an elided line is before its ellipsis", longText, 120, 2, 1, 1, ""},
    };
    for (const Case &c : cases) {
        const TextBlock block = laidOut(c.text, c.width, c.maxLines);
        EXPECT_EQ(block.text(), c.text) << c.name << ": the whole text, cut or not";
        const int position = block.positionAt(QPointF(c.x * c.width, (c.line + 0.5) * block.lineHeight()));
        // Where the cut falls depends on the font, so the expected text is taken from the block
        // and the case's own `before` is not used.
        if (c.maxLines) {
            QString shown = block.shownText();
            ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << c.name;
            shown.chop(1);
            // Line breaks in the shown text come from wrapping and are not in the source, so they
            // go before comparing.
            EXPECT_EQ(c.text.left(position), shown.remove(QLatin1Char('\n'))) << c.name;
        } else {
            EXPECT_EQ(c.text.left(position), c.before) << c.name;
        }
    }
}

TEST(TextBlockSelection, TheSelectionFillsOnlyTheSelectedCharacters)
{
    const TextBlock block = laidOut(QStringLiteral("select these words"), 400);
    QImage image(420, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // "select " is 7 characters long, so 7 to 12 is "these", with the end excluded.
        block.paintSelection(painter, QPointF(0, 0), 7, 12, Qt::red);
    }
    const auto filled = [&](int position) {
        const QPoint centre = block.characterRect(position).center().toPoint();
        return image.pixelColor(centre) == QColor(Qt::red);
    };
    EXPECT_FALSE(filled(3)) << "before";
    EXPECT_TRUE(filled(7));
    EXPECT_TRUE(filled(11));
    EXPECT_FALSE(filled(12)) << "the blank after";
    EXPECT_FALSE(filled(15)) << "after";
    EXPECT_TRUE(block.characterRect(60).isNull()) << "past the text";
}

} // namespace textblocktest
