/*
 * Approximates a Gaussian blur by three box blurs in a row, whose widths gaussianBoxes() derives
 * from sigma. boxBlur() works in place and runs each box over all rows, then over all columns. A
 * running sum in blurLine() keeps the cost per sample independent of the radius.
 */
#include "platform/ui/box_blur.h"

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
    const int width = 2 * r + 1;
    for (int ch = 0; ch < channels; ++ch) {
        int sum = 0;
        for (int i = 0; i <= std::min(r, count - 1); ++i)
            sum += in[i * stride + ch];
        for (int i = 0; i < count; ++i) {
            // Adding half the width rounds to the nearest value instead of down.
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

// Picks odd widths, so that each box has a centre sample, on both sides of the ideal one. For
// sigma 2 the ideal is about 4.12, giving 3 and 5; m is 1.5, rounded to 2, so the boxes are 3, 3,
// 5.
std::array<int, 3> gaussianBoxes(double sigma)
{
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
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
    // Colour has to be premultiplied before averaging, or transparent pixels would bleed their
    // colour into their neighbours. The caller's image keeps the new format.
    if (image.format() != QImage::Format_Alpha8 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int channels = image.format() == QImage::Format_Alpha8 ? 1 : 4;
    const int w = image.width();
    const int h = image.height();
    const auto line = qsizetype(image.bytesPerLine());
    std::vector<std::uint8_t> scratch(std::size_t(std::max(w, h)) * std::size_t(channels));
    std::vector<std::uint8_t> column(std::size_t(h) * std::size_t(channels));
    for (const int box : gaussianBoxes(sigma)) {
        const int r = (box - 1) / 2;
        // A box of width 1 changes nothing: sigma 0.6 gives 1, 1, 3, so a single pass does the
        // work.
        if (r <= 0)
            continue;
        for (int y = 0; y < h; ++y) {
            std::uint8_t *row = image.scanLine(y);
            std::copy_n(row, std::size_t(w) * std::size_t(channels), scratch.data());
            boxblur::blurLine(scratch.data(), row, w, channels, channels, r);
        }
        std::uint8_t *bits = image.bits();
        // Columns are gathered into adjacent samples, blurred like a row and then written back.
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                std::copy_n(bits + y * line + x * channels, channels, scratch.data() + std::size_t(y) * std::size_t(channels));
            boxblur::blurLine(scratch.data(), column.data(), h, channels, channels, r);
            for (int y = 0; y < h; ++y)
                std::copy_n(column.data() + std::size_t(y) * std::size_t(channels), channels, bits + y * line + x * channels);
        }
    }
}

QImage blurred(QImage image, double sigma)
{
    // Writing detaches this copy from pixels it shares, so the caller's image stays as it was.
    boxBlur(image, sigma);
    return image;
}

} // namespace ui
