#pragma once

// Comparison of a render with its golden image: a pure function of two
// images, so that its rules can be tested without a widget.
//
//   const imagediff::Result result = imagediff::compare(golden, render);
//   if (!result.matches())
//       result.diff.save(path);   // differing pixels in red over a faded copy

#include <QImage>
#include <QSize>

#include <cstdint>

namespace imagediff {

// A pixel differs when one of its channels (alpha included) is off by more
// than `channel`; the images match when at most `share` of the pixels
// differ.
struct Tolerance
{
    int channel = 2;
    double share = 0.001;
};

struct Result
{
    QSize expectedSize;
    QSize actualSize;
    // Pixels compared: those of the larger area when the sizes differ,
    // where every pixel outside the common part counts as differing.
    std::int64_t totalPixels = 0;
    std::int64_t differingPixels = 0;
    // The largest difference of one channel over the common part.
    int maxDelta = 0;
    Tolerance tolerance;
    // The actual image faded towards white, with differing pixels in opaque
    // red; as large as both images together.
    QImage diff;

    [[nodiscard]] bool sizeMatches() const { return expectedSize == actualSize; }
    // The share of differing pixels, 0 to 1.
    [[nodiscard]] double differingShare() const;
    [[nodiscard]] bool matches() const;
};

// Both images are read as non-premultiplied ARGB32 whatever their format.
[[nodiscard]] Result compare(const QImage &expected, const QImage &actual, Tolerance tolerance = {});

} // namespace imagediff
