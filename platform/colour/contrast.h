#pragma once

// Contrast between tones: the WCAG ratio (L1 + 0.05) / (L2 + 0.05) of their
// relative luminances, 1 to 21. Tone fixes luminance, so it fixes contrast.

#include <optional>

namespace colour {

[[nodiscard]] double contrastRatioOfTones(double a, double b);

// The tone lighter (or darker) than `tone` that reaches `ratio`, none when
// even white (black) falls short. The answer sits a little past the exact
// tone, so that rounding a colour to 8 bits keeps the ratio.
[[nodiscard]] std::optional<double> lighterTone(double tone, double ratio);
[[nodiscard]] std::optional<double> darkerTone(double tone, double ratio);

// The tone of text on `background` that reaches `ratio`: lighter on tones
// below 60, darker above, the other side only when it does better.
[[nodiscard]] double foregroundTone(double background, double ratio);

// `desired` when it reaches `ratio` against `background`, else the
// foreground tone for it.
[[nodiscard]] double ensureContrast(double desired, double background, double ratio);

} // namespace colour
