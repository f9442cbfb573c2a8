/*
 * Turns tones into luminances on a scale of 0 to 100, where the 0.05 of the contrast formula
 * becomes 5, and back again. Tones outside 0 to 100 are clamped first.
 */
#include "platform/colour/contrast.h"

#include "platform/colour/srgb.h"

#include <algorithm>
#include <cmath>

namespace colour {
namespace {

// Tones past the exact answer, against the luminance lost to rounding.
constexpr double kRoundingMargin = 0.4;

} // namespace

double contrastRatioOfTones(double a, double b)
{
    const double ya = yFromLstar(std::clamp(a, 0.0, 100.0));
    const double yb = yFromLstar(std::clamp(b, 0.0, 100.0));
    return (std::max(ya, yb) + 5) / (std::min(ya, yb) + 5);
}

// Solves the ratio for the lighter luminance. Tone 50 at 4.5 would need about 100.4, more than
// white has, so there is none.
std::optional<double> lighterTone(double tone, double ratio)
{
    const double y = ratio * (yFromLstar(std::clamp(tone, 0.0, 100.0)) + 5) - 5;
    if (y > 100)
        return std::nullopt;
    return std::min(100.0, lstarFromY(y) + kRoundingMargin);
}

std::optional<double> darkerTone(double tone, double ratio)
{
    const double y = (yFromLstar(std::clamp(tone, 0.0, 100.0)) + 5) / ratio - 5;
    if (y < 0)
        return std::nullopt;
    return std::max(0.0, lstarFromY(y) - kRoundingMargin);
}

double foregroundTone(double background, double ratio)
{
    const double lighter = lighterTone(background, ratio).value_or(100);
    const double darker = darkerTone(background, ratio).value_or(0);
    const double lighterRatio = contrastRatioOfTones(lighter, background);
    const double darkerRatio = contrastRatioOfTones(darker, background);
    // On tone 50 at 4.5, white reaches only 4.48 while a tone of about 1.4 reaches 4.54, so the
    // text turns dark although light is preferred here.
    if (std::lround(background) < 60)
        return lighterRatio >= ratio || lighterRatio >= darkerRatio ? lighter : darker;
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darker : lighter;
}

double ensureContrast(double desired, double background, double ratio)
{
    return contrastRatioOfTones(desired, background) >= ratio ? desired : foregroundTone(background, ratio);
}

} // namespace colour
