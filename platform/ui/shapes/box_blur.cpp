/*
 * Softens an image in place by running three box averages over it, each along the rows and then
 * down the columns. boxBlur takes the three widths from gaussianBoxes and feeds the result of each
 * pass to the next. Both directions read from a copy of the pixels and write into the image,
 * because a running sum still has to subtract samples whose place has already been overwritten.
 */
#include "platform/ui/shapes/box_blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ui {

namespace boxblur {

// One box of radius r along a line of `count` samples of `channels`
// bytes, `stride` bytes apart, from `in` to `out`.
void blurLine(const std::uint8_t *in, std::uint8_t *out, int count, int stride, int channels, int r)
{
    // The window at i spans i - r to i + r. Samples outside the line add nothing while the divisor
    // stays the full width, which makes the ends fade. With r = 1 the samples 90, 0, 0 become 30,
    // 30, 0.
    const int width = 2 * r + 1;
    for (int ch = 0; ch < channels; ++ch) {
        int sum = 0;
        for (int i = 0; i <= std::min(r, count - 1); ++i)
            sum += in[i * stride + ch];
        for (int i = 0; i < count; ++i) {
            out[i * stride + ch] = std::uint8_t((sum + width / 2) / width);
            const int enter = i + r + 1;
            const int leave = i - r;
            if (enter < count)
                sum += in[enter * stride + ch];
            if (leave >= 0)
                sum -= in[leave * stride + ch];
        }
    }
}

} // namespace boxblur

std::array<int, 3> gaussianBoxes(double sigma)
{
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    // A box needs an odd width to be centred on its pixel. For σ = 3 the ideal is 6.08, cut to 6
    // and lowered to 5, so the widths are 5 and 7; m is 1.5, rounded to 2, which gives 5, 5, 7.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
    const int lowerCount = int(std::lround(m));
    std::array<int, 3> boxes{};
    for (int i = 0; i < n; ++i)
        boxes[i] = i < lowerCount ? lower : upper;
    return boxes;
}

void boxBlur(QImage &image, double sigma)
{
    if (sigma < 0.3 || image.isNull())
        return;
    if (image.format() != QImage::Format_Alpha8 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int channels = image.format() == QImage::Format_Alpha8 ? 1 : 4;
    const int w = image.width();
    const int h = image.height();
    const std::size_t rowBytes = std::size_t(w) * std::size_t(channels);
    std::vector<std::uint8_t> scratch(rowBytes);
    // Rows are packed here without the padding a scan line may end with, so rowOf steps by
    // rowBytes.
    std::vector<std::uint8_t> source(rowBytes * std::size_t(h));
    std::vector<int> sums(rowBytes);
    for (const int box : gaussianBoxes(sigma)) {
        const int r = (box - 1) / 2;
        // A box of width 1 would leave every pixel as it is.
        if (r <= 0)
            continue;
        for (int y = 0; y < h; ++y) {
            std::uint8_t *row = image.scanLine(y);
            std::copy_n(row, rowBytes, scratch.data());
            boxblur::blurLine(scratch.data(), row, w, channels, channels, r);
        }
        // Columns a row at a time, every column's running sum side by side,
        // so the pass reads the image in memory order.
        for (int y = 0; y < h; ++y)
            std::copy_n(image.constScanLine(y), rowBytes, source.data() + std::size_t(y) * rowBytes);
        const auto rowOf = [&source, rowBytes](int y) { return source.data() + std::size_t(y) * rowBytes; };
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = 0; y <= std::min(r, h - 1); ++y) {
            const std::uint8_t *in = rowOf(y);
            for (std::size_t i = 0; i < rowBytes; ++i)
                sums[i] += in[i];
        }
        const int width = 2 * r + 1;
        for (int y = 0; y < h; ++y) {
            std::uint8_t *out = image.scanLine(y);
            for (std::size_t i = 0; i < rowBytes; ++i)
                out[i] = std::uint8_t((sums[i] + width / 2) / width);
            // Row y + r + 1 enters and row y - r leaves, ready for row y + 1. Rows outside the
            // image were never added, so they are not subtracted either.
            if (y + r + 1 < h) {
                const std::uint8_t *in = rowOf(y + r + 1);
                for (std::size_t i = 0; i < rowBytes; ++i)
                    sums[i] += in[i];
            }
            if (y - r >= 0) {
                const std::uint8_t *in = rowOf(y - r);
                for (std::size_t i = 0; i < rowBytes; ++i)
                    sums[i] -= in[i];
            }
        }
    }
}

QImage blurred(QImage image, double sigma)
{
    boxBlur(image, sigma);
    return image;
}

} // namespace ui
