/*
 * Converts XYZ colours to CAM16 hue, chroma and lightness, and back, for one fixed viewing
 * condition. Its constants are computed at the first conversion and shared by both directions. The
 * reverse undoes the forward steps in opposite order, so a change to a formula or constant on one
 * side needs its counterpart on the other.
 */
#include "platform/colour/cam16.h"

#include "platform/colour/matrix3.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace colour {
namespace {

// XYZ to the CAM16 cone space, and back.
constexpr Matrix3 kCat16{{{0.401288, 0.650173, -0.051461},
                          {-0.250268, 1.204414, 0.045854},
                          {-0.002079, 0.048952, 0.953127}}};
constexpr Matrix3 kCat16Inverse = inverse(kCat16);

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

// The derived constants of the viewing condition.
struct Viewing
{
    double n = 0;
    double aw = 0;
    double nbb = 0;
    double ncb = 0;
    double c = 0;
    double nc = 0;
    double fl = 0;
    double z = 0;
    Vec3 rgbD{};
    // The chroma scale (1.64 - 0.29^n)^0.73.
    double chromaFactor = 0;
};

// Compresses a cone response to a magnitude below 400, which keeps the divisor in unadapted
// positive. The power takes the absolute value, since a negative base would give NaN, and the sign
// is put back after. A scaled input of 1 gives 400 / 28.13, about 14.22.
double adapted(double component, double fl)
{
    const double af = std::pow(fl * std::abs(component) / 100, 0.42);
    return std::copysign(400 * af / (af + 27.13), component);
}

Viewing makeViewing()
{
    const Vec3 &white = kWhitePointD65;
    const double backgroundY = yFromLstar(50);
    const double adaptingLuminance = 200 / std::numbers::pi * backgroundY / 100;
    // Average surround.
    const double f = 1.0;
    Viewing v;
    v.c = 0.69;
    v.nc = f;
    const double k = 1 / (5 * adaptingLuminance + 1);
    const double k4 = k * k * k * k;
    v.fl = k4 * adaptingLuminance + 0.1 * (1 - k4) * (1 - k4) * std::cbrt(5 * adaptingLuminance);
    v.n = backgroundY / white[1];
    v.z = 1.48 + std::sqrt(v.n);
    v.nbb = 0.725 / std::pow(v.n, 0.2);
    v.ncb = v.nbb;
    const double d = std::clamp(f * (1 - (1 / 3.6) * std::exp((-adaptingLuminance - 42) / 92)), 0.0, 1.0);
    const Vec3 rgbW = times(kCat16, white);
    // With d at 1 each cone of the white is scaled to the white's Y; with d at 0 the gains are 1
    // and nothing adapts.
    for (int i = 0; i < 3; ++i)
        v.rgbD[i] = d * (white[1] / rgbW[i]) + 1 - d;
    const double rA = adapted(v.rgbD[0] * rgbW[0], v.fl);
    const double gA = adapted(v.rgbD[1] * rgbW[1], v.fl);
    const double bA = adapted(v.rgbD[2] * rgbW[2], v.fl);
    // The same weights as p2 in fromXyz, (40, 20, 1) / 20, so the white point itself comes out at
    // j = 100.
    v.aw = (2 * rA + gA + 0.05 * bA) * v.nbb;
    v.chromaFactor = std::pow(1.64 - std::pow(0.29, v.n), 0.73);
    return v;
}

const Viewing &viewing()
{
    static const Viewing v = makeViewing();
    return v;
}

double eccentricity(double hue)
{
    const double huePrime = hue < 20.14 ? hue + 360 : hue;
    // Stays between 0.7 and 1.2, so p1 is never zero.
    return 0.25 * (std::cos(radians(huePrime) + 2) + 3.8);
}

} // namespace

Cam16 Cam16::fromXyz(const Vec3 &xyz)
{
    const Viewing &v = viewing();
    const Vec3 cone = times(kCat16, xyz);
    const double rA = adapted(v.rgbD[0] * cone[0], v.fl);
    const double gA = adapted(v.rgbD[1] * cone[1], v.fl);
    const double bA = adapted(v.rgbD[2] * cone[2], v.fl);

    const double a = (11 * rA - 12 * gA + bA) / 11;
    const double b = (rA + gA - 2 * bA) / 9;
    const double u = (20 * rA + 20 * gA + 21 * bA) / 20;
    const double p2 = (40 * rA + 20 * gA + bA) / 20;

    Cam16 out;
    out.hue = sanitizeDegrees(std::atan2(b, a) * 180 / std::numbers::pi);
    const double ac = p2 * v.nbb;
    // A negative response is cut to 0, as a fractional power of it would be NaN.
    out.j = 100 * std::pow(std::max(ac, 0.0) / v.aw, v.c * v.z);
    const double p1 = 50000.0 / 13 * eccentricity(out.hue) * v.nc * v.ncb;
    // For black a, b and u are all 0; the 0.305 keeps this from being 0 / 0.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    out.chroma = std::pow(t, 0.9) * v.chromaFactor * std::sqrt(out.j / 100);
    return out;
}

Cam16 Cam16::fromArgb(Argb argb)
{
    return fromXyz(xyzFromArgb(argb));
}

Vec3 xyzFromJch(double j, double chroma, double hue)
{
    const Viewing &v = viewing();
    // At j = 0 this avoids dividing by zero; a and b then become 0 and the result is black.
    const double alpha = j <= 0 ? 0 : chroma / std::sqrt(j / 100);
    const double t = std::pow(alpha / v.chromaFactor, 1 / 0.9);
    const double hRad = radians(hue);
    const double ac = v.aw * std::pow(j / 100, 1 / (v.c * v.z));
    const double p1 = eccentricity(hue) * (50000.0 / 13) * v.nc * v.ncb;
    const double p2 = ac / v.nbb;
    const double hSin = std::sin(hRad);
    const double hCos = std::cos(hRad);
    // The forward divisor u itself depends on a and b; this is t's equation solved for their
    // length, using u = p2 - (11 * a + 108 * b) / 23.
    const double gamma = 23 * (p2 + 0.305) * t / (23 * p1 + 11 * t * hCos + 108 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    // These rows solve the forward equations for p2, a and b. As a check, 2 * rA + gA + 0.05 * bA
    // gives back p2, since 460 * 3.05 = 1403.
    const double rA = (460 * p2 + 451 * a + 288 * b) / 1403;
    const double gA = (460 * p2 - 891 * a - 261 * b) / 1403;
    const double bA = (460 * p2 - 220 * a - 6300 * b) / 1403;

    const auto unadapted = [&](double component, double d) {
        const double base = std::max(0.0, 27.13 * std::abs(component) / (400 - std::abs(component)));
        return std::copysign(100 / v.fl * std::pow(base, 1 / 0.42), component) / d;
    };
    return times(kCat16Inverse, {unadapted(rA, v.rgbD[0]), unadapted(gA, v.rgbD[1]), unadapted(bA, v.rgbD[2])});
}

} // namespace colour
