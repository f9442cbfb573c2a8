#pragma once

// The desktop's colours and light or dark preference, as the desktop portal's
// appearance settings ("org.freedesktop.appearance") give them over D-Bus.

#include "app/enum/ui_enums.h"
#include "app/providers/state/theme_state.h"

#include <QList>

#include <QCoro/QCoroTask>

#include <optional>

class DesktopAppearance
{
public:
    virtual ~DesktopAppearance() = default;

    // The system's core palette (ARGB values), none when it gives none.
    [[nodiscard]] virtual QCoro::Task<std::optional<QList<qint64>>> corePalette() = 0;
    // The accent colour (ARGB), none when the desktop sets none.
    [[nodiscard]] virtual QCoro::Task<std::optional<qint64>> accentColor() = 0;
    [[nodiscard]] virtual QCoro::Task<Brightness> brightness() = 0;
};

// Over the desktop portal on the session bus. This desktop gives no core
// palette; the accent colour and the colour scheme come from the portal
// when it runs, else none and the toolkit's palette.
class PortalAppearance final : public DesktopAppearance
{
public:
    QCoro::Task<std::optional<QList<qint64>>> corePalette() override;
    QCoro::Task<std::optional<qint64>> accentColor() override;
    QCoro::Task<Brightness> brightness() override;
};

// The portal's accent colour, red, green and blue from 0 to 1; none when any
// lies outside that range (the portal's "not set").
[[nodiscard]] std::optional<qint64> accentFromPortalRgb(double red, double green, double blue);

// The portal's colour scheme (1 prefers dark, 2 prefers light, 0 none);
// none for no preference.
[[nodiscard]] std::optional<Brightness> brightnessFromPortalScheme(uint scheme);

// The seeds of the colour schemes: the accent colour (ARGB 0xFFD8C0C3 when
// none) and tones 40 (light) and 80 (dark) of the palette's primary tonal
// palette, whose tones are the first 13 entries (0, 10, ... 90, 95, 99,
// 100); no seeds for a shorter palette or none.
[[nodiscard]] DynamicColorSeeds dynamicColorSeeds(const std::optional<QList<qint64>> &palette,
                                                  const std::optional<qint64> &accent);

// Asks `appearance` for its palette and accent colour; a failure of either
// is logged at warning ("Failed to get core palette: ", "Failed to get
// accent color: ") and counts as none.
[[nodiscard]] QCoro::Task<DynamicColorSeeds> readDynamicColor(DesktopAppearance &appearance);
