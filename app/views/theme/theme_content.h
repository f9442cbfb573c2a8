#pragma once

// What the theme page shows: the stored choices and the colour schemes its
// pictures are drawn in, read from the settings cells; and the pictures of
// each item's choices, made from that content.

#include "app/enum/settings_enums.h"
#include "app/enum/theme_enums.h"
#include "app/models/appearance_props.h"
#include "app/models/shell_state.h"
#include "app/views/theme/mini_screen_thumb.h"

#include "platform/colour/color_scheme.h"

#include <QList>
#include <QString>

#include <optional>

namespace cells {
class Ref;
} // namespace cells

struct ThemeContent
{
    ThemeMode themeMode = ThemeMode::dark;
    bool pureBlack = false;
    bool floatingNavigationBar = true;
    TabAnimation tabAnimation = TabAnimation::slide;
    // None: the platform font.
    std::optional<QString> fontFamily;
    // The theme-colour card's slice of the section.
    ThemeColorsSelectorState colors;
    TextScale textScale;
    // The desktop's text scale as it gives it (unclamped).
    double systemTextScale = 1;

    // With the stored seed, variant and pure-black choice.
    colour::ColorScheme light;
    colour::ColorScheme dark;
    // The dark scheme with pure black forced off and on.
    colour::ColorScheme darkStandard;
    colour::ColorScheme darkPureBlack;
    // The scheme the stored mode gives now (the platform's brightness in
    // system mode): the live preview's and the other pictures'.
    colour::ColorScheme current;

    friend bool operator==(const ThemeContent &, const ThemeContent &) = default;
};

[[nodiscard]] ThemeContent themeContent(cells::Ref &ref);

// The text-scaling card's figures.
namespace textscale {

inline constexpr double kMin = 0.8;
inline constexpr double kMax = 1.4;
inline constexpr int kDivisions = 12;

// The value shown: the drag value during a drag, else the stored scale when
// it is used, else the desktop's clamped to the limits.
[[nodiscard]] double shown(const TextScale &setting, double systemScale, std::optional<double> dragging);
// "105%" for 1.05: the value in percent, rounded to a whole number.
[[nodiscard]] QString percentText(double scale);
// The reset button shows while the stored scale is used and is not 1.
[[nodiscard]] bool offersReset(const TextScale &setting);

} // namespace textscale

// The pictures of each item, in the order of its choices. Every picture but
// the bottom bar's draws its bar in the stored style.

// Auto (light and dark split), light, dark.
[[nodiscard]] QList<MiniThumbContent> themeModeThumbs(const ThemeContent &content);
// Standard, pure black.
[[nodiscard]] QList<MiniThumbContent> pureBlackThumbs(const ThemeContent &content);
// Floating, docked.
[[nodiscard]] QList<MiniThumbContent> navigationBarThumbs(const ThemeContent &content);
// Slide, fade: each frozen 55 % of the way from page 0 to page 1.
[[nodiscard]] QList<MiniThumbContent> tabAnimationThumbs(const ThemeContent &content);
