#pragma once

// What the outbound-mode card shows, as plain values: the mode of the patch
// settings, the rows' geometry and the colours of the sliding highlight.
//
// - modeIndexOf: rule 0, global 1, direct 2.
// - modeRowHeightOf: three rows and two gaps share the height; never below 0.
// - ModeColors: a mode's highlight and foreground; rule takes the secondary
//   container pair, global and direct a tonal pair of the warning and
//   success colours (chroma at most 36; tones 30 and 90 dark, 90 and 10
//   light).
// - highlightColorsAt: the blend of the modes below and above a position
//   `t` of the highlight (0 on rule, 2 on direct).
// - rowForegroundAt: a row's text colour, from the muted base to its mode's
//   own by how near the highlight is.

#include "app/enum/core_enums.h"

#include "platform/cells/cells.h"
#include "platform/colour/color_scheme.h"

#include <QColor>

#include <array>

[[nodiscard]] Mode outboundModeContent(cells::Ref &ref);

inline constexpr std::array<Mode, 3> kOutboundModes{Mode::rule, Mode::global, Mode::direct};

[[nodiscard]] int modeIndexOf(Mode mode);
// max(0, (height - 2 * gap) / 3).
[[nodiscard]] double modeRowHeightOf(double height, double gap);

struct ModeColors
{
    QColor background;
    QColor foreground;

    friend bool operator==(const ModeColors &, const ModeColors &) = default;

    [[nodiscard]] static ModeColors of(const colour::ColorScheme &scheme, Mode mode);
    [[nodiscard]] static ModeColors tonal(const QColor &seed, const colour::ColorScheme &scheme);
    // Per channel, alpha included.
    [[nodiscard]] static ModeColors lerp(const ModeColors &a, const ModeColors &b, double t);
};

[[nodiscard]] QColor lerpColor(const QColor &a, const QColor &b, double t);
[[nodiscard]] ModeColors highlightColorsAt(const colour::ColorScheme &scheme, double t);
[[nodiscard]] QColor rowForegroundAt(const colour::ColorScheme &scheme, int row, double t);
