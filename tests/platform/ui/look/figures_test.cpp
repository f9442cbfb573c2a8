/*
 * Checks that numbers with the same count of digits take the same width even in a font whose
 * digits differ in width. Advances, character positions, elided text and drawn pixels are each
 * compared between narrow and wide digits. The starts() helper lays text out with figureFormats
 * and figureIndent together, and inkOf() finds where drawing really lands. An even-digit font
 * serves as the control, where nothing may change.
 */
#include "platform/ui/look/figures.h"

#include "platform/ui/look/measure.h"
#include "tests/screen_support/look_test_support.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextCharFormat>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Among the test fonts, Noto Serif CJK sets its default digits at
// different widths ("1" narrower than "8"); DejaVu Sans sets them at one.
const QString kUnevenFamily = QStringLiteral("Noto Serif CJK SC");
const QString kEvenFamily = QStringLiteral("DejaVu Sans");

QFont fontOf(const QString &family, int pixels, double tracking = 0)
{
    QFont font(family);
    font.setPixelSize(pixels);
    // Zero leaves the font's spacing unset instead of setting an absolute spacing of 0.
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

// The width without any figure handling, as the baseline for the comparisons.
double plainAdvance(const QFont &font, const QString &text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

// The x of each character's start as a layout with the figure formats
// places it, the line's indent included.
std::vector<double> starts(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    layout.setFormats(ui::figureFormats(text, font));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough that the text never wraps and one line holds it all.
    line.setLineWidth(1e6);
    // The formats alone don't place the first digit: the space in front of it comes from this
    // indent.
    line.setPosition(QPointF(ui::figureIndent(text, 0, font), 0));
    layout.endLayout();
    std::vector<double> out;
    // Runs one past the last character, so back() is the x where the text ends, the full width.
    for (int i = 0; i <= text.size(); ++i)
        out.push_back(line.cursorToX(i));
    return out;
}

// The other tests prove something only if the digits really differ. QFontInfo names the family in
// use, which reveals a substitute for a missing font, and the widths must differ by more than a
// pixel over four digits.
TEST(TabularFigures, TheFixtureFontHasUnevenDigits)
{
    const QFont font = fontOf(kUnevenFamily, 16);
    ASSERT_EQ(QFontInfo(font).family(), kUnevenFamily);
    EXPECT_LT(plainAdvance(font, QStringLiteral("1111")) + 1, plainAdvance(font, QStringLiteral("8888")));
}

TEST(TabularFigures, NumbersOfOneDigitCountShareOneWidth)
{
    struct Case
    {
        const char *what;
        QFont font;
        QStringList texts;
    };
    const Case cases[] = {
        {"four digits", fontOf(kUnevenFamily, 16), {"1111", "8888", "1010", "7481"}},
        {"a large size", fontOf(kUnevenFamily, 30), {"1111", "8888"}},
        {"a small size", fontOf(kUnevenFamily, 11), {"11", "88", "40"}},
        {"with a unit", fontOf(kUnevenFamily, 14), {"11 ms", "88 ms", "40 ms"}},
        {"a time", fontOf(kUnevenFamily, 16), {"00:11:11", "99:58:48", "10:01:17"}},
        {"a decimal", fontOf(kUnevenFamily, 12), {"1.1KB/s", "8.8KB/s"}},
        {"among Han characters", fontOf(kUnevenFamily, 16), {"延迟 11 毫秒", "延迟 88 毫秒"}},
        {"a compact count", fontOf(kUnevenFamily, 16), {"1,111", "8,888", "4,071"}},
        {"tracking", fontOf(kUnevenFamily, 16, 1.5), {"1111", "8888"}},
        {"negative tracking", fontOf(kUnevenFamily, 26, -0.8), {"111", "888"}},
        {"bold", [] {
             // Bold goes through a lambda because setWeight() returns nothing, and the table needs
             // a finished font.
             QFont f = fontOf(kUnevenFamily, 16);
             f.setWeight(QFont::Bold);
             return f;
         }(),
         {"1111", "8888"}},
        {"even digits", fontOf(kEvenFamily, 16), {"1111", "8888"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const double first = ui::figuresAdvance(c.font, c.texts.first());
        for (const QString &text : c.texts) {
            EXPECT_DOUBLE_EQ(ui::figuresAdvance(c.font, text), first) << text.toStdString();
            // The layout must end where figuresAdvance says, so measuring and laying out can't
            // drift apart. This also makes the first text a real check, as the line above compares
            // it with itself.
            EXPECT_DOUBLE_EQ(starts(c.font, text).back(), first) << text.toStdString();
        }
    }
}

TEST(TabularFigures, EachDigitSitsCentredInACellAsWideAsTheWidestDigit)
{
    const QFont font = fontOf(kUnevenFamily, 20);
    QFont bare = font;
    // Each digit is measured on its own, so kerning between neighbours must not enter the expected
    // widths.
    bare.setKerning(false);
    double widest = 0;
    for (char d = '0'; d <= '9'; ++d)
        widest = std::max(widest, plainAdvance(bare, QString(QChar(d))));
    EXPECT_DOUBLE_EQ(ui::figureCell(font), widest);

    const QString text = QStringLiteral("18:7");
    const std::vector<double> x = starts(font, text);
    const double colon = plainAdvance(bare, QStringLiteral(":"));
    // Cells: [0, cell) "1", [cell, 2 cell) "8", the colon, then "7".
    const double cells[] = {0, widest, 2 * widest, 2 * widest + colon};
    for (int i : {0, 1, 3}) {
        const double own = plainAdvance(bare, QString(text[i]));
        // The space left before the digit inside its cell. With a cell of 11 and a digit 7 wide it
        // is 2, and the other 2 follow the digit.
        const double lead = x[std::size_t(i)] - cells[i];
        EXPECT_NEAR(lead, (widest - own) / 2, 1.0 / 64) << "digit " << i;
    }
    EXPECT_NEAR(x[2], cells[2], 1.0 / 64);
    EXPECT_NEAR(x[4], cells[3] + widest, 1.0 / 64);
}

// Two ways to need no formats: a font whose digits already match, and a text with no digits.
TEST(TabularFigures, AFontWithEvenDigitsIsLeftAsItIs)
{
    const QFont font = fontOf(kEvenFamily, 16);
    EXPECT_TRUE(ui::figureFormats(QStringLiteral("1234 ms"), font).isEmpty());
    EXPECT_DOUBLE_EQ(ui::figuresAdvance(font, QStringLiteral("1234 ms")),
                     plainAdvance(font, QStringLiteral("1234 ms")));
    // A text without digits is untouched in any font.
    EXPECT_TRUE(ui::figureFormats(QStringLiteral("Timeout"), fontOf(kUnevenFamily, 16)).isEmpty());
}

TEST(TabularFigures, FormatsOverADigitGiveItTheirFontsCell)
{
    const QFont font = fontOf(kUnevenFamily, 14);
    QTextLayout::FormatRange larger;
    larger.start = 0;
    // Covers the first two of four digits, so one number mixes cells of two sizes.
    larger.length = 2;
    // Only the properties set on the font, such as family and size, go into the format; the rest
    // still comes from the layout's font.
    larger.format.setFont(fontOf(kUnevenFamily, 28), QTextCharFormat::FontPropertiesSpecifiedOnly);
    const auto widthOf = [&](const QString &text) {
        QList<QTextLayout::FormatRange> formats{larger};
        // The existing formats are passed in so that each digit gets the cell of the font it is
        // really shown in. The call finishes before its result is appended.
        formats += ui::figureFormats(text, font, formats);
        QTextLayout layout(text, font);
        layout.setFormats(formats);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        layout.endLayout();
        // The natural width does not include the indent, and the line was not moved by it, so it
        // is added here.
        return ui::figureIndent(text, 0, font, {larger}) + line.naturalTextWidth();
    };
    EXPECT_DOUBLE_EQ(widthOf(QStringLiteral("1111")), widthOf(QStringLiteral("8888")));
    EXPECT_NEAR(widthOf(QStringLiteral("1111")),
                2 * ui::figureCell(fontOf(kUnevenFamily, 28)) + 2 * ui::figureCell(font), 1.0 / 32);
}

TEST(TabularFigures, ElidingMeasuresTheCells)
{
    const QFont font = fontOf(kUnevenFamily, 16);
    const double full = ui::figuresAdvance(font, QStringLiteral("1111111"));
    // A width exactly equal to the text still fits; one pixel less forces the cut.
    EXPECT_EQ(ui::elidedFigures(font, QStringLiteral("1111111"), full), QStringLiteral("1111111"));
    const QString cut = ui::elidedFigures(font, QStringLiteral("1111111"), full - 1);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    EXPECT_LE(ui::figuresAdvance(font, cut), full - 1);
    // Equal cells mean that the same number of digits survives, whether they are narrow or wide.
    EXPECT_EQ(ui::elidedFigures(font, QStringLiteral("1111111"), full - 1).size(),
              ui::elidedFigures(font, QStringLiteral("8888888"), full - 1).size());
}

// The ink of what `paint` draws on a white image: its left and right ends.
std::pair<int, int> inkOf(const std::function<void(QPainter &)> &paint)
{
    QImage image(400, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.setPen(Qt::black);
        paint(painter);
    }
    // Start values beyond both edges, so the first dark pixel replaces them. Without any ink the
    // result stays at 400 and -1.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

TEST(TabularFigures, DrawnNumbersEndWhereTheirCellsEnd)
{
    const QFont font = fontOf(kUnevenFamily, 24);
    // Right-aligned before a unit: the unit's ink stays put, and so does the
    // number's first cell, whatever the digits.
    const auto unitInk = [&](const QString &number) {
        return inkOf([&](QPainter &p) {
            p.setFont(font);
            const double x = 20 + ui::figuresAdvance(font, number);
            p.drawText(QPointF(x, 40), QStringLiteral("ms"));
        });
    };
    // The unit is placed by the number's advance, so equal ink at both ends means that neither
    // number shifted it.
    EXPECT_EQ(unitInk(QStringLiteral("111")), unitInk(QStringLiteral("888")));
    const auto rightAligned = [&](const QString &number) {
        return inkOf([&](QPainter &p) {
            p.setFont(font);
            ui::drawFigures(p, QRectF(0, 0, 300, 60), Qt::AlignRight | Qt::AlignVCenter, number);
        });
    };
    // "1" is narrow: centred in its cell its ink starts later than "8"'s,
    // but by less than a cell; both end inside the last cell.
    const auto ones = rightAligned(QStringLiteral("111"));
    const auto eights = rightAligned(QStringLiteral("888"));
    const double cell = ui::figureCell(font);
    EXPECT_GE(ones.first, eights.first);
    EXPECT_LT(ones.first - eights.first, cell / 2);
    // Three cells end at x 300, so with a cell of 14 the number starts at 258. The extra pixel
    // allows for rounding and soft glyph edges.
    EXPECT_GE(ones.first, int(300 - 3 * cell) - 1);
    EXPECT_GE(eights.first, int(300 - 3 * cell) - 1);
    EXPECT_LE(ones.second, 300);
    // Left-aligned at a baseline the same holds from the left.
    const auto atBaseline = [&](const QString &number) {
        return inkOf([&](QPainter &p) {
            p.setFont(font);
            ui::drawFigures(p, QPointF(10, 40), number);
        });
    };
    EXPECT_LE(atBaseline(QStringLiteral("888")).second, int(10 + 3 * cell) + 1);
    // Strictly greater: the "1" must really be moved in within its cell, not just start at the
    // cell's edge.
    EXPECT_GT(atBaseline(QStringLiteral("111")).first, atBaseline(QStringLiteral("888")).first);
}

TEST(TabularFigures, MeasureHonoursTheStyle)
{
    Measure measure = Measure::of(looktest::themeOf(colour::Brightness::light), 1);
    ui::TextStyle style;
    style.family = kUnevenFamily;
    style.fontSize = 16;
    // One text measured with and without the flag, everything else in the style being equal.
    const auto width = [&](const QString &text, bool figures) {
        return measure.computeTextSize({.text = text, .style = style.withTabularFigures(figures)}).width();
    };
    EXPECT_DOUBLE_EQ(width(QStringLiteral("0000"), true), width(QStringLiteral("1111"), true));
    EXPECT_DOUBLE_EQ(width(QStringLiteral("0000 ms"), true), width(QStringLiteral("1111 ms"), true));
    // Without figures the ones must come out more than a pixel narrower, which shows that the flag
    // changes the measurement.
    EXPECT_LT(width(QStringLiteral("1111"), false) + 1, width(QStringLiteral("1111"), true));
    // Hash and comparison both have to see the flag; otherwise two styles of different widths
    // would count as one key.
    EXPECT_NE(ui::qHash(style), ui::qHash(style.withTabularFigures()));
    EXPECT_NE(style, style.withTabularFigures());
}

} // namespace
