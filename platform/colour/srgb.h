#pragma once

// sRGB colours as 32-bit ARGB values and the CIE quantities the colour
// spaces of this folder are built on: linear RGB and XYZ on a 0..100 scale
// (white has Y = 100, D65), L* and CIELAB.

#include <array>
#include <cstdint>

namespace colour {

// Alpha in the top byte, then red, green and blue.
using Argb = std::uint32_t;
using Vec3 = std::array<double, 3>;

// The D65 white point on the 0..100 scale.
inline constexpr Vec3 kWhitePointD65{95.047, 100.0, 108.883};

[[nodiscard]] constexpr Argb argbFromRgb(int red, int green, int blue)
{
    return 0xFF000000u | (Argb(red & 0xFF) << 16) | (Argb(green & 0xFF) << 8) | Argb(blue & 0xFF);
}
[[nodiscard]] constexpr int alphaOf(Argb argb) { return int(argb >> 24); }
[[nodiscard]] constexpr int redOf(Argb argb) { return int((argb >> 16) & 0xFF); }
[[nodiscard]] constexpr int greenOf(Argb argb) { return int((argb >> 8) & 0xFF); }
[[nodiscard]] constexpr int blueOf(Argb argb) { return int(argb & 0xFF); }

// An 8-bit sRGB channel as linear light, 0..100.
[[nodiscard]] double linearized(int channel);
// Linear light 0..100 as an 8-bit sRGB channel, rounded and clamped.
[[nodiscard]] int delinearized(double linear);

// The opaque colour of linear RGB channels (0..100 each, clamped).
[[nodiscard]] Argb argbFromLinrgb(const Vec3 &linrgb);
[[nodiscard]] Vec3 xyzFromArgb(Argb argb);
// XYZ to linear RGB, unclamped: channels outside 0..100 lie outside sRGB.
[[nodiscard]] Vec3 linrgbFromXyz(const Vec3 &xyz);
[[nodiscard]] Argb argbFromXyz(const Vec3 &xyz);

// CIE lightness L* (0..100) of a relative luminance Y (0..100), and back.
[[nodiscard]] double lstarFromY(double y);
[[nodiscard]] double yFromLstar(double lstar);
[[nodiscard]] double lstarFromArgb(Argb argb);
// The grey of this L*.
[[nodiscard]] Argb argbFromLstar(double lstar);

// CIELAB (L*, a*, b*) under D65.
[[nodiscard]] Vec3 labFromArgb(Argb argb);

// An angle in degrees brought into [0, 360).
[[nodiscard]] double sanitizeDegrees(double degrees);
// The smaller angle between two hues, 0..180.
[[nodiscard]] double differenceDegrees(double a, double b);

} // namespace colour
