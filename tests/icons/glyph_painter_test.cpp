#include "app/icons/glyph_painter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

constexpr int kPx = 10;

// A card body with an inner detail line and a filled detail dot.
const Glyph &cardGlyph()
{
    static const Glyph glyph({
        GlyphBox{.left = 3, .top = 3, .right = 21, .bottom = 21, .radius = 3, .role = GlyphRole::body},
        GlyphPolyline{.vertices = {{7, 9}, {17, 9}}, .role = GlyphRole::detail},
        GlyphCircle{.cx = 12, .cy = 15, .radius = 1.5, .role = GlyphRole::detail, .fill = true},
    });
    return glyph;
}

const Glyph &lineGlyph()
{
    static const Glyph glyph({GlyphPolyline{.vertices = {{2, 12}, {22, 12}}, .role = GlyphRole::line}});
    return glyph;
}

QImage paint(const Glyph &glyph, double emphasis, QColor color = Qt::black, QColor background = Qt::transparent,
             QSize size = QSize(24 * kPx, 24 * kPx))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter p(&image);
    GlyphPainter{.glyph = glyph, .emphasis = emphasis, .color = color}.paint(p, QSizeF(size));
    return image;
}

// The pixel at a point of the design grid.
QRgb at(const QImage &image, double x, double y)
{
    return image.pixel(int(x * kPx), int(y * kPx));
}

int alphaAt(const QImage &image, double x, double y)
{
    return qAlpha(at(image, x, y));
}

// The stroke's width in design units, from the coverage down one column.
double coveredHeight(const QImage &image, int column)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        sum += qAlpha(image.pixel(column, y)) / 255.0;
    return sum / kPx;
}

TEST(GlyphPainter, AtRestDrawsOutlinesWithFullDetailsAndNoLayer)
{
    const GlyphPainter painter{.glyph = cardGlyph(), .emphasis = 0, .color = Qt::black};
    EXPECT_FALSE(painter.usesLayer());
    const QImage image = paint(cardGlyph(), 0);
    EXPECT_EQ(alphaAt(image, 12, 3), 255);    // the outline
    EXPECT_EQ(alphaAt(image, 6, 6), 0);       // an empty body
    EXPECT_EQ(alphaAt(image, 12, 9), 255);    // the detail line
    EXPECT_NEAR(coveredHeight(image, 12 * kPx) - 2 * 1.8, 1.8 + 3, 0.05); // outline twice, line, dot
    EXPECT_EQ(alphaAt(image, 12, 15), 255);   // the dot
    EXPECT_EQ(alphaAt(image, 13.3, 15), 255); // at its full radius
}

TEST(GlyphPainter, HalfwayFillsBodiesWithTheBandAndDrawsNoDetails)
{
    const QImage image = paint(cardGlyph(), 0.5);
    // The band reaches b/4 + 0.45 = 4.95 in from the outline of an 18-unit body.
    EXPECT_EQ(alphaAt(image, 12, 3 + 4.5), 255);
    EXPECT_EQ(alphaAt(image, 3 + 4.5, 12), 255);
    EXPECT_EQ(alphaAt(image, 12, 3 + 5.4), 0);
    EXPECT_EQ(alphaAt(image, 12, 12), 0);
    EXPECT_EQ(alphaAt(image, 12, 9), 0);   // no line
    EXPECT_EQ(alphaAt(image, 12, 15), 0);  // no dot
    EXPECT_EQ(alphaAt(image, 1.5, 12), 0); // nothing outside the outline stroke
}

TEST(GlyphPainter, LinesWidenWithEmphasis)
{
    for (const auto &[emphasis, width] : {std::pair{0.0, 1.8}, {0.5, 2.0}, {1.0, 2.2}, {2.0, 2.2}, {-1.0, 1.8}}) {
        const QImage image = paint(lineGlyph(), emphasis);
        EXPECT_NEAR(coveredHeight(image, 12 * kPx), width, 0.02) << "emphasis " << emphasis;
    }
}

TEST(GlyphPainter, SelectedCutsDetailsOutOfTheGlyphOnly)
{
    const GlyphPainter painter{.glyph = cardGlyph(), .emphasis = 1, .color = Qt::blue};
    EXPECT_TRUE(painter.usesLayer());
    const QImage image = paint(cardGlyph(), 1, Qt::blue, Qt::red);
    EXPECT_EQ(at(image, 6, 6), qRgb(0, 0, 255));    // solid body
    EXPECT_EQ(at(image, 12, 9), qRgb(255, 0, 0));   // the line, a hole to the background
    EXPECT_EQ(at(image, 12, 15), qRgb(255, 0, 0));  // the dot, a hole
    EXPECT_EQ(at(image, 13.3, 15), qRgb(255, 0, 0)); // at its full radius
    EXPECT_EQ(at(image, 1, 1), qRgb(255, 0, 0));    // outside the glyph, kept
    EXPECT_EQ(at(image, 22.5, 12), qRgb(255, 0, 0));
}

TEST(GlyphPainter, DetailsShrinkIntoTheirCentreOnTheWayToHalf)
{
    // Phase 0.5 at emphasis 0.25: the dot has half its radius, the line
    // half its width.
    const QImage image = paint(cardGlyph(), 0.25);
    EXPECT_EQ(alphaAt(image, 12, 15), 255);
    EXPECT_EQ(alphaAt(image, 12.5, 15), 255);
    EXPECT_EQ(alphaAt(image, 13, 15), 0);
    const QImage details = paint(Glyph({cardGlyph().shapes()[1]}), 0.25);
    EXPECT_NEAR(coveredHeight(details, 12 * kPx), 0.9, 0.02);
}

TEST(GlyphPainter, TranslucentGlyphsDoNotDarkenWhereStrokesCross)
{
    static const Glyph cross({
        GlyphPolyline{.vertices = {{4, 4}, {20, 20}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{20, 4}, {4, 20}}, .role = GlyphRole::line},
    });
    QColor half(0, 0, 0);
    half.setAlphaF(0.5);
    EXPECT_TRUE((GlyphPainter{.glyph = cross, .emphasis = 0, .color = half}.usesLayer()));
    const QImage image = paint(cross, 0, half, Qt::white);
    const QRgb crossing = at(image, 12, 12);
    const QRgb single = at(image, 8, 8);
    EXPECT_NEAR(qRed(crossing), 128, 2);
    EXPECT_NEAR(qRed(crossing), qRed(single), 1);
}

TEST(GlyphPainter, AWideCanvasDrawsInItsLeftSquare)
{
    static const Glyph full({GlyphBox{.left = 0, .top = 0, .right = 24, .bottom = 24, .role = GlyphRole::body,
                                      .fill = true}});
    const QImage image = paint(full, 0, Qt::black, Qt::transparent, QSize(48, 20));
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 255);
    EXPECT_EQ(qAlpha(image.pixel(19, 19)), 255);
    EXPECT_EQ(qAlpha(image.pixel(20, 10)), 0);
    EXPECT_EQ(qAlpha(image.pixel(40, 10)), 0);
}

TEST(GlyphPainter, TheLayerFollowsTheDevicePixelRatioAndTheTransform)
{
    // The same glyph at 2× device pixels, through a translation, matches the
    // glyph drawn at twice the size.
    const QImage expected = paint(cardGlyph(), 1, Qt::blue, Qt::red, QSize(96, 96));
    QImage image(QSize(96 + 20, 96 + 20), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::red);
    {
        QPainter p(&image);
        paintGlyph(p, QRectF(5, 5, 48, 48), cardGlyph(), 1, Qt::blue);
    }
    int differing = 0;
    for (int y = 0; y < 96; ++y) {
        for (int x = 0; x < 96; ++x) {
            const QRgb a = expected.pixel(x, y);
            const QRgb b = image.pixel(x + 10, y + 10);
            differing += std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qBlue(a) - qBlue(b)) > 8;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));
}

TEST(GlyphPainter, RepaintsForAnotherInstanceEmphasisOrColour)
{
    const GlyphPainter shown{.glyph = cardGlyph(), .emphasis = 0.5, .color = Qt::black};
    EXPECT_FALSE(shown.shouldRepaint(GlyphPainter{.glyph = cardGlyph(), .emphasis = 0.5, .color = QColor(0, 0, 0)}));
    const QList<GlyphPainter> changed{
        {.glyph = Glyph(cardGlyph().shapes()), .emphasis = 0.5, .color = Qt::black},
        {.glyph = cardGlyph(), .emphasis = 0.6, .color = Qt::black},
        {.glyph = cardGlyph(), .emphasis = 0.5, .color = QColor(0, 0, 0, 254)},
    };
    for (const GlyphPainter &other : changed)
        EXPECT_TRUE(shown.shouldRepaint(other));
}

} // namespace
