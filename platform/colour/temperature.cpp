/*
 * Estimates how warm a colour is from its CIELAB hue and chroma, and picks partner colours by that
 * measure. HueWheel samples the 360 whole hues at the input's chroma and tone and scales their
 * temperatures to 0..1. complementOf searches the arc the input is not on for the mirrored
 * temperature, while analogousOf walks the whole circle in equal amounts of change. Both build a
 * new wheel on every call, so nothing is shared between calls, but each one costs 360 colour
 * conversions.
 */
#include "platform/colour/temperature.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace colour {
namespace {

// `angle` lies on the arc that runs up (counter-clockwise) from `from` to `to`.
bool onArc(double angle, double from, double to)
{
    // An arc through 0 needs just one of the tests: 300 to 60 holds 350 and 20 but not 180. Equal
    // ends hold every angle.
    return from < to ? from <= angle && angle <= to : from <= angle || angle <= to;
}

int wheelIndex(double hue)
{
    // Hue 359.6 rounds to 360 and wraps to index 0. The hue must not be negative, since % would
    // keep the sign.
    return int(std::lround(hue)) % 360;
}

// The input's chroma and tone at each whole hue, with temperatures relative
// to the coldest (0) and warmest (1) of them and the input.
class HueWheel
{
public:
    explicit HueWheel(const Hct &input)
    {
        // Starting from the input keeps its own relative temperature within 0..1 even when it lies
        // between two whole hues and beyond both.
        double coldest = rawTemperature(input);
        double warmest = coldest;
        _coldestHue = _warmestHue = input.hue();
        for (int hue = 0; hue < 360; ++hue) {
            _colours[hue] = Hct::from(hue, input.chroma(), input.tone());
            _raw[hue] = rawTemperature(_colours[hue]);
            if (_raw[hue] < coldest) {
                coldest = _raw[hue];
                _coldestHue = _colours[hue].hue();
            }
            if (_raw[hue] > warmest) {
                warmest = _raw[hue];
                _warmestHue = _colours[hue].hue();
            }
        }
        _coldest = coldest;
        _range = warmest - coldest;
    }

    [[nodiscard]] const Hct &at(int index) const { return _colours[index]; }
    [[nodiscard]] double relativeAt(int index) const { return relative(_raw[index]); }
    // Without any spread, every colour counts as 0.5, which avoids a division by zero and makes
    // the complement's target 0.5 too.
    [[nodiscard]] double relative(double raw) const { return _range == 0 ? 0.5 : (raw - _coldest) / _range; }
    [[nodiscard]] double coldestHue() const { return _coldestHue; }
    [[nodiscard]] double warmestHue() const { return _warmestHue; }

private:
    std::array<Hct, 360> _colours{};
    std::array<double, 360> _raw{};
    double _coldest = 0;
    double _range = 0;
    double _coldestHue = 0;
    double _warmestHue = 0;
};

} // namespace

double rawTemperature(const Hct &hct)
{
    const Vec3 lab = labFromArgb(hct.toArgb());
    const double hue = sanitizeDegrees(std::atan2(lab[2], lab[1]) * 180 / std::numbers::pi);
    const double chroma = std::hypot(lab[1], lab[2]);
    // The cosine peaks at Lab hue 50 and is lowest at 230, and chroma scales the swing: chroma 50
    // gives about 0.8 and -1.8 there.
    return -0.5 + 0.02 * std::pow(chroma, 1.07) * std::cos(sanitizeDegrees(hue - 50) * std::numbers::pi / 180);
}

Hct complementOf(const Hct &input)
{
    const HueWheel wheel(input);
    // An input at 0.8 looks for the hue nearest to 0.2.
    const double wanted = 1 - wheel.relative(rawTemperature(input));
    // If the input lies between coldest and warmest going up, the search runs from warmest on to
    // coldest, and otherwise the other way.
    const bool inputOnRisingArc = onArc(input.hue(), wheel.coldestHue(), wheel.warmestHue());
    const double from = inputOnRisingArc ? wheel.warmestHue() : wheel.coldestHue();
    const double to = inputOnRisingArc ? wheel.coldestHue() : wheel.warmestHue();

    Hct best = wheel.at(wheelIndex(input.hue()));
    double bestError = std::numeric_limits<double>::infinity();
    for (int step = 0; step <= 360; ++step) {
        const double hue = sanitizeDegrees(from + step);
        if (!onArc(hue, from, to))
            continue;
        const int index = wheelIndex(hue);
        const double error = std::abs(wanted - wheel.relativeAt(index));
        // Strictly less, so that of equal matches the first one met going up from `from` stays.
        if (error < bestError) {
            bestError = error;
            best = wheel.at(index);
        }
    }
    return best;
}

std::vector<Hct> analogousOf(const Hct &input, int count, int divisions)
{
    if (count < 1 || divisions < 1)
        return {input};
    const HueWheel wheel(input);
    const int start = wheelIndex(input.hue());
    const auto indexAt = [start](int step) { return (start + step) % 360; };

    double total = 0;
    // Step 360 returns to the start, so the total covers the closed circle, including the change
    // across the last gap.
    for (int step = 1; step <= 360; ++step)
        total += std::abs(wheel.relativeAt(indexAt(step)) - wheel.relativeAt(indexAt(step - 1)));
    const double stepSize = total / divisions;

    // A pick wherever the temperature walked so far reaches the next multiple
    // of the step; a steep stretch can hold several.
    std::vector<Hct> picks{wheel.at(start)};
    // With a total of 2 and 6 divisions, picks[1] is the first hue where the walk reaches 0.33 and
    // picks[2] where it reaches 0.67. If the total is 0, the first step fills all the picks.
    double walked = 0;
    for (int step = 1; step < 360 && int(picks.size()) < divisions; ++step) {
        walked += std::abs(wheel.relativeAt(indexAt(step)) - wheel.relativeAt(indexAt(step - 1)));
        while (int(picks.size()) < divisions && walked >= double(picks.size()) * stepSize)
            picks.push_back(wheel.at(indexAt(step)));
    }
    // Should the walk end short of the last multiples, the last pick is repeated, so every index
    // below stays valid.
    while (int(picks.size()) < divisions)
        picks.push_back(picks.back());

    // An even count puts the extra colour after the input: 4 gives one before and two after.
    const int before = (count - 1) / 2;
    std::vector<Hct> out;
    out.reserve(size_t(count));
    // For count 5 and divisions 12 this takes picks 10 and 11, and the loop after the input takes
    // 1 and 2. The double remainder keeps the index from going negative when k exceeds divisions.
    for (int k = before; k >= 1; --k)
        out.push_back(picks[size_t(((divisions - k) % divisions + divisions) % divisions)]);
    out.push_back(input);
    for (int k = 1; k < count - before; ++k)
        out.push_back(picks[size_t(k % divisions)]);
    return out;
}

} // namespace colour
