/*
 * Compares two images pixel by pixel and paints a picture of where they disagree. compare converts
 * both to one pixel layout, counts the differing pixels and stores the tolerance in the Result.
 * The verdict is left to matches, which reads those stored counts, so a Result can be judged later
 * without the images.
 */
#include "tests/support/image_diff.h"

#include <QColor>

#include <algorithm>
#include <cstdlib>

namespace imagediff {
namespace {

constexpr QRgb kDiffering = 0xFFFF0000;

int channelDelta(QRgb a, QRgb b)
{
    // The largest gap of the four channels, not their sum: deltas of 2, 2, 2 and 2 give 2.
    return std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// A pixel that matches, faded so the red marks stand out while the layout
// stays readable.
QRgb faded(QRgb pixel)
{
    // Lays the pixel over white, then keeps a quarter of its distance from white: opaque black
    // becomes 255 - 255 / 4 = 192, a fully transparent pixel 255. The result stays within 192 to
    // 255, so it can't be mistaken for a mark.
    const int grey = qGray(pixel) * qAlpha(pixel) / 255 + (255 - qAlpha(pixel));
    const int light = 255 - (255 - grey) / 4;
    return qRgb(light, light, light);
}

} // namespace

double Result::differingShare() const
{
    // An empty comparison has no pixels to divide by.
    return totalPixels == 0 ? 0.0 : double(differingPixels) / double(totalPixels);
}

bool Result::matches() const
{
    // A size mismatch fails whatever the tolerance. With 12500 pixels and a share of 0.001 the
    // limit is 12.5, so 12 differing pixels pass and 13 fail.
    return sizeMatches() && double(differingPixels) <= tolerance.share * double(totalPixels);
}

Result compare(const QImage &expected, const QImage &actual, Tolerance tolerance)
{
    const QImage want = expected.convertToFormat(QImage::Format_ARGB32);
    const QImage got = actual.convertToFormat(QImage::Format_ARGB32);
    Result result;
    result.expectedSize = want.size();
    result.actualSize = got.size();
    result.tolerance = tolerance;
    // For 100x50 against 80x60, whole is 100x60 and common 80x50, so 6000 - 4000 = 2000 pixels
    // count as differing before the loop starts.
    const QSize whole = want.size().expandedTo(got.size());
    const QSize common = want.size().boundedTo(got.size());
    result.totalPixels = std::int64_t(whole.width()) * whole.height();
    result.diff = QImage(whole, QImage::Format_ARGB32);
    // The loop visits just the common part; this fill is what marks the rest.
    result.diff.fill(kDiffering);
    // Outside the common part every pixel differs.
    result.differingPixels = result.totalPixels - std::int64_t(common.width()) * common.height();
    for (int y = 0; y < common.height(); ++y) {
        const auto *w = reinterpret_cast<const QRgb *>(want.constScanLine(y));
        const auto *g = reinterpret_cast<const QRgb *>(got.constScanLine(y));
        auto *d = reinterpret_cast<QRgb *>(result.diff.scanLine(y));
        for (int x = 0; x < common.width(); ++x) {
            const int delta = channelDelta(w[x], g[x]);
            // Taken before the tolerance test, so it also reports deltas that were tolerated.
            result.maxDelta = std::max(result.maxDelta, delta);
            if (delta > tolerance.channel) {
                d[x] = kDiffering;
                ++result.differingPixels;
            } else {
                d[x] = faded(g[x]);
            }
        }
    }
    return result;
}

} // namespace imagediff
