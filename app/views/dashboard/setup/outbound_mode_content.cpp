/*
 * Turns the mode setting into the numbers and colours the outbound mode card paints. A mode
 * becomes an index in kOutboundModes, and a position between two indexes becomes a blend of the
 * neighbouring modes' colours. The functions keep no state, so a paint during a slide can ask
 * again for each position.
 */
#include "app/views/dashboard/setup/outbound_mode_content.h"

#include "app/providers/settings_cells.h"

#include "platform/colour/hct.h"
#include "platform/colour/tonal_palette.h"
#include "platform/ui/look/colors.h"

#include <algorithm>
#include <cmath>

Mode outboundModeContent(cells::Ref &ref)
{
    // Selects the mode alone, so the card depends on no other field of the configuration.
    return ref.watch(patchClashConfigProvider.select([](const PatchClashConfig &config) { return config.mode; }));
}

int modeIndexOf(Mode mode)
{
    const auto it = std::find(kOutboundModes.begin(), kOutboundModes.end(), mode);
    // The -1 for an unlisted mode is what ModeRows tests before it draws a highlight.
    return it == kOutboundModes.end() ? -1 : int(it - kOutboundModes.begin());
}

double modeRowHeightOf(double height, double gap)
{
    // Height 152 with gap 4 gives 48. Height 5 would give -1, which becomes 0 and hides the rows.
    return std::max(0.0, (height - 2 * gap) / 3);
}

ModeColors ModeColors::of(const colour::ColorScheme &scheme, Mode mode)
{
    switch (mode) {
    case Mode::global:
        return tonal(ColorSchemeExtension::warning(scheme), scheme);
    case Mode::direct:
        return tonal(ColorSchemeExtension::success(scheme), scheme);
    case Mode::rule:
        break;
    }
    return {ui::toQColor(scheme.secondaryContainer), ui::toQColor(scheme.onSecondaryContainer)};
}

ModeColors ModeColors::tonal(const QColor &seed, const colour::ColorScheme &scheme)
{
    const colour::Hct hct = colour::Hct::fromArgb(ui::toArgb(seed));
    // Keeps the seed's hue but limits its chroma: 60 becomes 36, while 20 stays 20.
    const colour::TonalPalette palette(hct.hue(), std::min(hct.chroma(), 36.0));
    const bool dark = scheme.brightness == colour::Brightness::dark;
    return {ui::toQColor(palette.tone(dark ? 30 : 90)), ui::toQColor(palette.tone(dark ? 90 : 10))};
}

QColor lerpColor(const QColor &a, const QColor &b, double t)
{
    // Does not limit t itself; the callers in this code clamp it to 0 to 1 first.
    const auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                            float(mix(a.blueF(), b.blueF())), float(mix(a.alphaF(), b.alphaF())));
}

ModeColors ModeColors::lerp(const ModeColors &a, const ModeColors &b, double t)
{
    return {lerpColor(a.background, b.background, t), lerpColor(a.foreground, b.foreground, t)};
}

ModeColors highlightColorsAt(const colour::ColorScheme &scheme, double t)
{
    // At 1.25 the neighbours are 1 and 2, giving global with a quarter of direct. A slide from
    // rule to direct therefore passes through global's colours at 1.
    const int lo = std::clamp(int(std::floor(t)), 0, 2);
    const int hi = std::clamp(int(std::ceil(t)), 0, 2);
    const ModeColors low = ModeColors::of(scheme, kOutboundModes[size_t(lo)]);
    if (hi == lo)
        return low;
    return ModeColors::lerp(low, ModeColors::of(scheme, kOutboundModes[size_t(hi)]), std::clamp(t - lo, 0.0, 1.0));
}

QColor rowForegroundAt(const colour::ColorScheme &scheme, int row, double t)
{
    // Nearness falls from 1 on the row to 0 one row away. At t 0.75 row 1 gets 0.75, row 0 gets
    // 0.25 and row 2 gets 0.
    const double f = std::clamp(1 - std::abs(row - t), 0.0, 1.0);
    const QColor base = ui::toQColor(scheme.onSurfaceVariant);
    return lerpColor(base, ModeColors::of(scheme, kOutboundModes[size_t(std::clamp(row, 0, 2))]).foreground, f);
}
