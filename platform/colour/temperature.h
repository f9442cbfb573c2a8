#pragma once

// Warm and cool: the colour-temperature estimate of Ou, Woodcock and Wright
// (2004) from CIELAB, and the colours it picks round the hue wheel at a
// colour's own chroma and tone. The content and fidelity schemes take their
// third colour from here.

#include "platform/colour/hct.h"

#include <vector>

namespace colour {

// Below 0 cool, above 0 warm; about -0.5 for greys.
[[nodiscard]] double rawTemperature(const Hct &hct);

// The colour of the same chroma and tone that is as warm as `input` is
// cool (and the reverse), on the far side of the wheel between its coldest
// and warmest hues.
[[nodiscard]] Hct complementOf(const Hct &input);

// `count` colours with `input` in the middle: the wheel walked in
// `divisions` equal steps of temperature change, counter-clockwise
// neighbours before the input and clockwise ones after it.
[[nodiscard]] std::vector<Hct> analogousOf(const Hct &input, int count = 5, int divisions = 12);

} // namespace colour
