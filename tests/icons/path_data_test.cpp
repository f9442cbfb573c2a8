/*
 * Checks the SVG path data parser mostly by its drawings: a text goes through PathWriter and
 * QPainter on one side and QSvgRenderer on the other, with matching scale and pen, and the two
 * images are compared pixel by pixel. Forms that Qt Svg cannot judge are compared with a plainer
 * text drawn by the same parser. The last tests read the path elements themselves, to see what
 * remains after an error and what curves turn into.
 */
#include "app/icons/path_data.h"
#include "tests/icons/glyph_fixtures.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The painter's scale and the SVG size both derive from this: 24 units at 8 pixels give 192 pixels
// a side, and the images line up only while the view box stays 24 wide.
constexpr int kScale = 8;
constexpr int kSide = 24 * kScale;

enum class Paint { fill, stroke };

QImage blank()
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size has uninitialised pixels, which compare() would count as ink.
    image.fill(Qt::transparent);
    return image;
}

// A failed parse is recorded but drawing goes on with whatever the writer kept; ASSERT_TRUE cannot
// be used in a function that returns a value.
QImage drawnByUs(const QString &data, Paint paint)
{
    pathdata::PathWriter writer;
    EXPECT_TRUE(pathdata::parse(data, writer)) << data.toStdString();
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kScale, kScale);
    if (paint == Paint::fill) {
        p.fillPath(writer.path(), Qt::black);
    } else {
        // Width 1 is in path units, so 8 pixels after the scale. Width, caps and joins must match
        // the stroke attributes in drawnBySvg, or the outlines differ for reasons unrelated to
        // parsing.
        QPen pen(Qt::black, 1);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.strokePath(writer.path(), pen);
    }
    return image;
}

QImage drawnBySvg(const QString &data, Paint paint)
{
    const QString style = paint == Paint::fill
                              ? QStringLiteral("fill=\"black\" stroke=\"none\"")
                              : QStringLiteral("fill=\"none\" stroke=\"black\" stroke-width=\"1\" "
                                               "stroke-linecap=\"round\" stroke-linejoin=\"round\"");
    const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                                       "viewBox=\"0 0 24 24\"><path d=\"%2\" %3/></svg>")
                            .arg(QString::number(kSide), data, style);
    QSvgRenderer renderer(svg.toUtf8());
    EXPECT_TRUE(renderer.isValid()) << data.toStdString();
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, kSide, kSide));
    return image;
}

struct Difference
{
    // Pixels covered in one image and empty in the other: a difference of
    // shape, not of anti-aliasing.
    int solid = 0;
    // Pixels with ink in at least one image. The tests require some, since two blank images would
    // otherwise count as a match.
    int inked = 0;
};

Difference compare(const QImage &a, const QImage &b)
{
    Difference d;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int alphaA = qAlpha(a.pixel(x, y));
            const int alphaB = qAlpha(b.pixel(x, y));
            if (alphaA > 0 || alphaB > 0)
                ++d.inked;
            // Alpha runs from 0 to 255. An edge pixel of 90 against 160 differs by 70 and passes;
            // a covered pixel against an empty one differs by 255 and counts.
            if (std::abs(alphaA - alphaB) > 200)
                ++d.solid;
        }
    }
    return d;
}

// Texts that use every command, absolute and relative, implicit repeats,
// smooth curves without and with a curve before them, all arc flags,
// compact numbers and sub-paths after a close.
const QList<QString> &pathTexts()
{
    // The lambda runs once, on the first call, and the static list keeps the returned reference
    // valid.
    static const QList<QString> texts = [] {
        QList<QString> t{
            "M2 2 L22 2 L12 20 Z",
            "m2 2 l20 0 l-10 18 z",
            "M2 2 H22 V22 H2 Z",
            "m2 2 h20 v20 h-20 z",
            "M2 12 C2 2 22 2 22 12 S12 22 2 12",
            "m2 12 c0-10 20-10 20 0 s-10 10-20 0",
            "M2 12 S12 2 22 12",
            "M2 12 Q12 0 22 12 T2 12",
            "m2 12 q10-12 20 0 t-20 0",
            "M2 12 T22 12 L22 20 Z",
            "M2 12 Q7 2 12 12 T22 12 T12 22",
            "M2 2 22 2 12 20z",
            "m2 2 20 0-10 18z",
            "M2 12 C2 2 22 2 22 12 22 22 2 22 2 12",
            "M2 20 Q6 4 10 20 14 4 18 20",
            "M.5.5L23.5.5 12 23.5z",
            "M2,2L22,2,12,20Z",
            "M 2e0 2 L 2.2e1 2 L 1.2E+1 20 z",
            "M6 12 A6 4 0 0 0 18 12",
            "M6 12 A6 4 0 0 1 18 12",
            "M6 12 A6 4 0 1 0 18 12",
            "M6 12 A6 4 0 1 1 18 12",
            "M4 8 A8 4 30 1 1 20 16",
            "M4 8 A8 4 -45 0 0 20 16",
            "m4 12 a8 8 0 0 1 16 0 a8 8 0 0 1 -16 0",
            "M4 12 A1 1 0 0 1 20 12",
            "M2 2 L10 2 L10 10 Z L20 20",
            "M4 4 h4 v4 z m10 10 h4 v4 z",
            "M4 4 h6 v6 h-6 z M12 12 h6 v6 h-6 z",
        };
        t.append(glyphfixtures::snifferPathData());
        t.append(glyphfixtures::wifiPathData());
        return t;
    }();
    return texts;
}

TEST(PathData, DrawsWhatQtSvgDraws)
{
    // Filling closes open sub-paths by itself, so a closing line that is missing shows in the
    // stroke pass.
    for (const QString &text : pathTexts()) {
        for (const Paint paint : {Paint::fill, Paint::stroke}) {
            const Difference d = compare(drawnByUs(text, paint), drawnBySvg(text, paint));
            EXPECT_GT(d.inked, 0) << text.toStdString();
            EXPECT_EQ(d.solid, 0) << text.toStdString() << (paint == Paint::fill ? " filled" : " stroked")
                                  << ": " << d.solid << " of " << d.inked << " inked pixels differ";
        }
    }
}

// Forms where Qt Svg is no reference: flags written without separators,
// and an arc with a zero radius, which SVG draws as a straight line (Qt
// Svg draws nothing).
TEST(PathData, ReadsCompactFlagsAndFlatArcsAsSvgDefinesThem)
{
    // In the first text "1016 0" reads as large-arc flag 1, sweep flag 0, then x 16 and y 0: a
    // flag is a single digit and needs no separator after it.
    const QList<std::pair<QString, QString>> equivalents{
        {"M4 12a8 8 0 1016 0", "M4 12 a8 8 0 1 0 16 0"},
        {"M4 12 A0 5 0 0 1 20 12", "M4 12 L20 12"},
        {"M4 12 A5 0 0 0 1 20 12", "M4 12 L20 12"},
    };
    for (const auto &[text, equivalent] : equivalents) {
        const Difference d = compare(drawnByUs(text, Paint::stroke), drawnByUs(equivalent, Paint::stroke));
        EXPECT_GT(d.inked, 0) << text.toStdString();
        EXPECT_EQ(d.solid, 0) << text.toStdString();
    }
}

TEST(PathData, StopsAtTheFirstErrorKeepingWhatCameBefore)
{
    struct Case
    {
        QString text;
        int elements;
    };
    // A segment is kept only once its arguments are complete, so "L10" leaves just the move while
    // a trailing "L" leaves the move and the line before it. The close in "M2 2 Z" adds no element
    // because the point is already at the start. The arc is refused for its flag 2, which is
    // neither 0 nor 1.
    const QList<Case> cases{
        {"L2 2", 0},             // no move first
        {"M2 2 L10 10 L", 2},    // missing arguments
        {"M2 2 L10 10 X4 4", 2}, // unknown command
        {"M2 2 L10", 1},         // half a pair
        {"M2 2 L10 10,", 2},     // a comma with nothing after it
        {"M2 2 Z 4 4", 1},       // numbers after a close
        {"M2 2 A4 4 0 2 1 8 8", 1},
        {"M1e999 0 L2 2", 0},    // out of range: no infinity
    };
    for (const Case &c : cases) {
        pathdata::PathWriter writer;
        EXPECT_FALSE(pathdata::parse(c.text, writer)) << c.text.toStdString();
        // QPainterPath also calls a path with a lone move empty, so the cases that keep one move
        // have to compare the element count.
        if (c.elements == 0)
            EXPECT_TRUE(writer.path().isEmpty()) << c.text.toStdString();
        else
            EXPECT_EQ(writer.path().elementCount(), c.elements) << c.text.toStdString();
    }
    pathdata::PathWriter empty;
    // Blank text is valid and draws nothing; it is not treated as a missing move.
    EXPECT_TRUE(pathdata::parse(u"  ", empty));
    EXPECT_TRUE(empty.path().isEmpty());
}

TEST(PathData, QuadraticsAndArcsArriveAsCubics)
{
    pathdata::PathWriter writer;
    // The curve goes from (0, 0) to (12, 0) and the arc returns to (0, 0). The quadratic reaches
    // down to y = 3 and V4 to y = 4, so a bottom edge of 6 can come only from the half circle.
    ASSERT_TRUE(pathdata::parse(u"M0 0 Q6 6 12 0 A6 6 0 0 1 0 0 H4 V4", writer));
    const QPainterPath &path = writer.path();
    int cubics = 0;
    int lines = 0;
    for (int i = 0; i < path.elementCount(); ++i) {
        // The comparison adds 1 when true; the data elements match neither type, so each cubic
        // counts once.
        cubics += path.elementAt(i).type == QPainterPath::CurveToElement;
        lines += path.elementAt(i).type == QPainterPath::LineToElement;
    }
    // One for the quadratic, two quarter turns for the half circle.
    EXPECT_EQ(cubics, 3);
    EXPECT_EQ(lines, 2);
    // The sweep flag turns clockwise on screen: the half circle hangs below.
    EXPECT_NEAR(path.boundingRect().bottom(), 6, 1e-6);
}

} // namespace
