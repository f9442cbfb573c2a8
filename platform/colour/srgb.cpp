#include "platform/colour/srgb.h"

#include "platform/colour/matrix3.h"

#include <algorithm>
#include <cmath>

namespace colour {
namespace {

// The sRGB primaries (IEC 61966-2-1) as xy chromaticities and the
// luminance of each at full strength.
constexpr double kPrimaryX[3] = {0.64, 0.30, 0.15};
constexpr double kPrimaryY[3] = {0.33, 0.60, 0.06};
constexpr double kPrimaryLuminance[3] = {0.2126, 0.7152, 0.0722};

// Linear RGB (0..1) to XYZ (0..1): each primary's XYZ from its chromaticity
// and luminance, the X and Z rows scaled so that full white lands exactly on
// the D65 white point.
constexpr Matrix3 srgbToXyz()
{
    Matrix3 m{};
    double xSum = 0;
    double zSum = 0;
    for (int i = 0; i < 3; ++i) {
        m[0][i] = kPrimaryX[i] / kPrimaryY[i] * kPrimaryLuminance[i];
        m[1][i] = kPrimaryLuminance[i];
        m[2][i] = (1 - kPrimaryX[i] - kPrimaryY[i]) / kPrimaryY[i] * kPrimaryLuminance[i];
        xSum += m[0][i];
        zSum += m[2][i];
    }
    for (int i = 0; i < 3; ++i) {
        m[0][i] *= kWhitePointD65[0] / 100 / xSum;
        m[2][i] *= kWhitePointD65[2] / 100 / zSum;
    }
    return m;
}

constexpr Matrix3 kSrgbToXyz = srgbToXyz();
constexpr Matrix3 kXyzToSrgb = inverse(kSrgbToXyz);

// CIE constants of L*: the linear segment below (6/29)^3.
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

double labF(double t)
{
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16) / 116;
}

double labInvF(double ft)
{
    const double cube = ft * ft * ft;
    return cube > kEpsilon ? cube : (116 * ft - 16) / kKappa;
}

} // namespace

double linearized(int channel)
{
    const double c = channel / 255.0;
    return 100 * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

int delinearized(double linear)
{
    const double l = linear / 100;
    const double c = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
    return std::clamp(int(std::lround(c * 255)), 0, 255);
}

Argb argbFromLinrgb(const Vec3 &linrgb)
{
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

Vec3 xyzFromArgb(Argb argb)
{
    return times(kSrgbToXyz, {linearized(redOf(argb)), linearized(greenOf(argb)), linearized(blueOf(argb))});
}

Vec3 linrgbFromXyz(const Vec3 &xyz)
{
    return times(kXyzToSrgb, xyz);
}

Argb argbFromXyz(const Vec3 &xyz)
{
    return argbFromLinrgb(linrgbFromXyz(xyz));
}

double lstarFromY(double y)
{
    return 116 * labF(y / 100) - 16;
}

double yFromLstar(double lstar)
{
    return 100 * labInvF((lstar + 16) / 116);
}

double lstarFromArgb(Argb argb)
{
    return lstarFromY(xyzFromArgb(argb)[1]);
}

Argb argbFromLstar(double lstar)
{
    const int grey = delinearized(yFromLstar(lstar));
    return argbFromRgb(grey, grey, grey);
}

Vec3 labFromArgb(Argb argb)
{
    const Vec3 xyz = xyzFromArgb(argb);
    const double fx = labF(xyz[0] / kWhitePointD65[0]);
    const double fy = labF(xyz[1] / kWhitePointD65[1]);
    const double fz = labF(xyz[2] / kWhitePointD65[2]);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double sanitizeDegrees(double degrees)
{
    double d = std::fmod(degrees, 360.0);
    if (d < 0)
        d += 360;
    // A tiny negative remainder rounds up to 360 itself.
    return d >= 360 ? 0.0 : d;
}

double differenceDegrees(double a, double b)
{
    return 180 - std::abs(std::abs(a - b) - 180);
}

} // namespace colour
