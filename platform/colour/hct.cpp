#include "platform/colour/hct.h"

#include "platform/colour/cam16.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace colour {
namespace {

// How far linear channels (0..100) may stray past the cube from rounding
// and still count as sRGB; far below one 8-bit step.
constexpr double kGamutSlack = 0.01;

// The linear RGB of the colour of `hue` and `chroma` whose luminance is `y`,
// or none when that colour lies outside sRGB. CAM16 is written in terms of
// the lightness J, not of Y, so J is refined until the luminance matches,
// starting from the J of the grey of that luminance: Y grows roughly with
// the square of J, which makes each step a good guess.
std::optional<Vec3> linrgbAtLuminance(double hue, double chroma, double y, double greyJ)
{
    double j = greyJ;
    for (int round = 0; round < 24; ++round) {
        const Vec3 xyz = xyzFromJch(j, chroma, hue);
        const double here = xyz[1];
        if (!std::isfinite(here))
            return std::nullopt;
        if (here <= 0) {
            // Far too much chroma for so little lightness.
            j *= 1.5;
            continue;
        }
        if (std::abs(here - y) <= 1e-6 * y) {
            const Vec3 linrgb = linrgbFromXyz(xyz);
            for (const double channel : linrgb) {
                if (!std::isfinite(channel) || channel < -kGamutSlack || channel > 100 + kGamutSlack)
                    return std::nullopt;
            }
            return linrgb;
        }
        j *= std::sqrt(y / here);
    }
    return std::nullopt;
}

} // namespace

Argb solveToArgb(double hue, double chroma, double tone)
{
    if (chroma < 1e-4 || tone < 1e-4 || tone > 99.9999)
        return argbFromLstar(tone);
    hue = sanitizeDegrees(hue);
    const double y = yFromLstar(tone);
    const double greyJ = Cam16::fromXyz({kWhitePointD65[0] * y / 100, y, kWhitePointD65[2] * y / 100}).j;
    if (const auto exact = linrgbAtLuminance(hue, chroma, y, greyJ))
        return argbFromLinrgb(*exact);

    // Out of gamut: the in-gamut chromas at a fixed hue and tone run from
    // grey (0) up to the edge of sRGB, so halve the interval down to the edge.
    Vec3 best{y, y, y};
    double low = 0;
    double high = chroma;
    while (high - low > 0.01) {
        const double middle = (low + high) / 2;
        if (const auto linrgb = linrgbAtLuminance(hue, middle, y, greyJ)) {
            low = middle;
            best = *linrgb;
        } else {
            high = middle;
        }
    }
    return argbFromLinrgb(best);
}

Hct Hct::fromArgb(Argb argb)
{
    const Cam16 cam = Cam16::fromArgb(argb);
    Hct hct;
    hct._hue = cam.hue;
    hct._chroma = cam.chroma;
    hct._tone = lstarFromArgb(argb);
    hct._argb = argb | 0xFF000000u;
    return hct;
}

Hct Hct::from(double hue, double chroma, double tone)
{
    return fromArgb(solveToArgb(hue, chroma, tone));
}

Argb harmonize(Argb design, Argb source)
{
    if (design == source)
        return design;
    const Hct from = Hct::fromArgb(design);
    const Hct to = Hct::fromArgb(source);
    const double turn = std::min(differenceDegrees(from.hue(), to.hue()) * 0.5, 15.0);
    const double direction = sanitizeDegrees(to.hue() - from.hue()) <= 180 ? 1 : -1;
    return solveToArgb(from.hue() + turn * direction, from.chroma(), from.tone());
}

} // namespace colour
