#pragma once

// CAM16, the colour appearance model of Li et al. (2017), under the one
// viewing condition this system uses: D65 white, adapting luminance from
// L* 50, a background of L* 50 and an average surround. HCT takes its hue
// and chroma from here.

#include "platform/colour/srgb.h"

namespace colour {

struct Cam16
{
    // Degrees in [0, 360).
    double hue = 0;
    double chroma = 0;
    // Lightness J.
    double j = 0;

    [[nodiscard]] static Cam16 fromXyz(const Vec3 &xyz);
    [[nodiscard]] static Cam16 fromArgb(Argb argb);
};

// The XYZ of the colour of lightness `j`, `chroma` and `hue` (degrees); may
// lie outside sRGB.
[[nodiscard]] Vec3 xyzFromJch(double j, double chroma, double hue);

} // namespace colour
