/*
 * Checks the image comparison behind the goldens: which pixels count as differing, what share of
 * them still passes, how formats and sizes are handled and what the difference image shows. The
 * inputs come from pattern, and changed alters a known number of its pixels, so the expected
 * counts are exact. A channel may be off by 2 without counting, and up to 0.1 % of the pixels may
 * differ.
 */
#include "tests/support/image_diff.h"

#include <QColor>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A side of 100 gives 10,000 pixels, so the limit of 0.1 % falls on exactly 10.
constexpr int kSide = 100;

// A pattern with every channel varying, so that a change of one channel at
// one pixel is not hidden by a flat fill.
QImage pattern(QSize size = QSize(kSide, kSide))
{
    QImage image(size, QImage::Format_ARGB32);
    // At the default size red stays within 20 to 218, green 30 to 228, blue 20 to 219 and alpha
    // 128 to 227. That leaves room to shift a channel by 2 or 3 either way without wrapping.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba(20 + x * 2, 30 + y * 2, (x * y) % 200 + 20, 128 + (x + y) % 100));
    return image;
}

// The pattern with `change` applied to the first `count` pixels in row order.
QImage changed(int count, const std::function<QRgb(QRgb)> &change)
{
    QImage image = pattern();
    // Index 10 is pixel (10, 0), and index 100 starts the second row at (0, 1).
    for (int i = 0; i < count; ++i) {
        const int x = i % kSide;
        const int y = i / kSide;
        image.setPixel(x, y, change(image.pixel(x, y)));
    }
    return image;
}

// Doesn't clamp: qRgba keeps only the low 8 bits, so a green above 255 would wrap round. The
// pattern's highest green, 228, leaves enough room.
QRgb greenUp(QRgb p, int by)
{
    return qRgba(qRed(p), qGreen(p) + by, qBlue(p), qAlpha(p));
}

TEST(ImageDiff, CountsPixelsOffByMoreThanTheToleranceAndPassesAtMostATenthOfAPercent)
{
    struct Case
    {
        const char *name;
        QImage actual;
        std::int64_t differing;
        // The largest difference of a single channel, reported even within the tolerance: the
        // second row counts no pixel but still gives 2. For the one foreign pixel, (20, 30, 20,
        // 128) against (255, 0, 255, 255) gives 235.
        int maxDelta;
        bool matches;
    };
    // 10 of the 10,000 pixels are 0.1 %.
    const Case cases[] = {
        {"identical", pattern(), 0, 0, true},
        {"every channel of every pixel off by 2",
         changed(kSide * kSide,
                 [](QRgb p) { return qRgba(qRed(p) + 2, qGreen(p) - 2, qBlue(p) + 2, qAlpha(p) - 2); }),
         0, 2, true},
        {"green off by 3 on 10 pixels", changed(10, [](QRgb p) { return greenUp(p, 3); }), 10, 3, true},
        {"green off by 3 on 11 pixels", changed(11, [](QRgb p) { return greenUp(p, 3); }), 11, 3, false},
        {"alpha off by 3 on 11 pixels",
         changed(11, [](QRgb p) { return qRgba(qRed(p), qGreen(p), qBlue(p), qAlpha(p) + 3); }), 11, 3, false},
        {"one pixel of another colour", changed(1, [](QRgb) { return qRgba(255, 0, 255, 255); }), 1, 235, true},
    };
    const QImage expected = pattern();
    for (const Case &c : cases) {
        const imagediff::Result result = imagediff::compare(expected, c.actual);
        EXPECT_TRUE(result.sizeMatches()) << c.name;
        EXPECT_EQ(result.totalPixels, kSide * kSide) << c.name;
        EXPECT_EQ(result.differingPixels, c.differing) << c.name;
        EXPECT_EQ(result.maxDelta, c.maxDelta) << c.name;
        EXPECT_EQ(result.matches(), c.matches) << c.name;
        EXPECT_DOUBLE_EQ(result.differingShare(), double(c.differing) / (kSide * kSide)) << c.name;
    }
}

TEST(ImageDiff, ReadsEveryFormatAsStraightArgb)
{
    const QImage expected = pattern();
    const imagediff::Result result =
        imagediff::compare(expected, expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // Premultiplying rounds the colours of translucent pixels a little.
    EXPECT_TRUE(result.matches());
    EXPECT_LE(result.maxDelta, 2);

    // RGB32 has no alpha of its own and must read as fully opaque to equal the ARGB image.
    QImage opaque(8, 8, QImage::Format_RGB32);
    opaque.fill(QColor(10, 20, 30));
    QImage argb(8, 8, QImage::Format_ARGB32);
    argb.fill(QColor(10, 20, 30, 255));
    EXPECT_EQ(imagediff::compare(opaque, argb).maxDelta, 0);
}

TEST(ImageDiff, ImagesOfDifferentSizesNeverMatchAndCountWhatOnlyOneCovers)
{
    const QImage expected = pattern();
    const QImage wider = pattern(QSize(kSide + 1, kSide));
    const imagediff::Result result = imagediff::compare(expected, wider);
    EXPECT_FALSE(result.sizeMatches());
    EXPECT_FALSE(result.matches());
    EXPECT_EQ(result.expectedSize, QSize(kSide, kSide));
    EXPECT_EQ(result.actualSize, QSize(kSide + 1, kSide));
    // The common part is equal; the extra column of 100 pixels differs,
    // under 0.1 % of neither, yet the sizes alone fail it.
    EXPECT_EQ(result.totalPixels, (kSide + 1) * kSide);
    EXPECT_EQ(result.differingPixels, kSide);
    // The largest delta covers only the common part; the extra column adds to the count but not
    // here.
    EXPECT_EQ(result.maxDelta, 0);
    EXPECT_EQ(result.diff.size(), QSize(kSide + 1, kSide));
    EXPECT_EQ(result.diff.pixel(kSide, 0), qRgb(255, 0, 0));

    // The total area is the box around both images, 20x20, and they share 10x10. The 300 differing
    // pixels are 100 from each image alone plus the 100 in the corner that neither covers.
    const imagediff::Result crossed = imagediff::compare(pattern(QSize(10, 20)), pattern(QSize(20, 10)));
    EXPECT_EQ(crossed.diff.size(), QSize(20, 20));
    EXPECT_EQ(crossed.differingPixels, 20 * 20 - 10 * 10);
}

TEST(ImageDiff, TheDifferenceImageMarksExactlyTheDifferingPixels)
{
    const QImage actual = changed(11, [](QRgb p) { return greenUp(p, 3); });
    const imagediff::Result result = imagediff::compare(pattern(), actual);
    // Fatal on purpose, since the loops below read pixels by the expected size.
    ASSERT_EQ(result.diff.size(), actual.size());
    int red = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            red += result.diff.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
    EXPECT_EQ(red, 11);
    // The 11 changed pixels are x = 0 to 10 of the first row, so this is the last mark and x = 11
    // the first match.
    EXPECT_EQ(result.diff.pixel(10, 0), qRgb(255, 0, 0));
    // Matching pixels are a light grey, opaque, never a mark.
    const QColor kept = result.diff.pixelColor(11, 0);
    EXPECT_EQ(kept.alpha(), 255);
    EXPECT_EQ(kept.red(), kept.green());
    EXPECT_EQ(kept.green(), kept.blue());
    EXPECT_GE(kept.red(), 191);
}

} // namespace
