#pragma once

// The kit's one blur: three box blurs in a row approximate a Gaussian of a
// given σ, each box run separably (rows, then columns) with running sums,
// so the cost does not grow with σ. Pixels outside the image count as
// transparent: a blurred shape fades out at the edge of its image.
//
//   QImage soft = ui::blurred(snapshot.toImage(), 8 * (1 - c));

#include <QImage>

#include <array>

namespace ui {

// The widths (odd) of the three boxes whose run has a variance of σ².
[[nodiscard]] std::array<int, 3> gaussianBoxes(double sigma);

// Blurs `image` in place; it is converted to premultiplied ARGB32 first
// (a mask may be Alpha8, which stays Alpha8). σ below 0.3 leaves it as is.
void boxBlur(QImage &image, double sigma);
[[nodiscard]] QImage blurred(QImage image, double sigma);

} // namespace ui
