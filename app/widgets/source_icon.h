#pragma once

// The art of a profile's source tile, on a 40 x 40 unit grid (x right,
// y down), scaled by the painter to the tile.

#include <QPainterPath>

// The cloud of a remote profile: three circles on a flat bottom at y = 30.
// Built once per process.
[[nodiscard]] const QPainterPath &sourceCloudPath();
// The cloud with a round notch at its lower right for the badge glyph.
[[nodiscard]] const QPainterPath &sourceBadgedCloudPath();

// The water inside the cloud at `level` (0 empty, 1 full): a surface from
// the cloud's left to its right edge whose wave is highest at half.
[[nodiscard]] QPainterPath sourceWaterPath(double level);
