#pragma once

// The desktop's colours, its light or dark preference and its wish for less
// motion, as the desktop portal's settings give them over D-Bus, with a
// notice of each change.

#include "app/enum/ui_enums.h"
#include "app/manager/desktop_preferences.h"
#include "app/providers/state/theme_state.h"

#include <QDBusVariant>
#include <QList>

#include <QCoro/QCoroTask>

#include <optional>

class DesktopAppearance : public DesktopPreferences
{
public:
    using DesktopPreferences::DesktopPreferences;

    // The system's core palette (ARGB values), none when it gives none.
    [[nodiscard]] virtual QCoro::Task<std::optional<QList<qint64>>> corePalette() = 0;
    // The accent colour (ARGB), none when the desktop sets none.
    [[nodiscard]] virtual QCoro::Task<std::optional<qint64>> accentColor() = 0;
    [[nodiscard]] virtual QCoro::Task<Brightness> brightness() = 0;
};

// Over the desktop portal on the session bus. This desktop gives no core
// palette; the accent colour and the colour scheme come from the portal
// when it runs, else none and the toolkit's palette, whose changes then
// count as brightness changes. Less motion is the appearance namespace's
// "reduced-motion" where the portal offers it, else the desktop interface
// namespace's "enable-animations" off; without either, motion stays on.
// The text scale is the desktop interface namespace's "text-scaling-factor"
// (1 without it, and for a value that is not a positive number). Changes
// arrive as the portal's `SettingChanged` signal.
class PortalAppearance final : public DesktopAppearance
{
    Q_OBJECT

public:
    explicit PortalAppearance(QObject *parent = nullptr);

    QCoro::Task<std::optional<QList<qint64>>> corePalette() override;
    QCoro::Task<std::optional<qint64>> accentColor() override;
    QCoro::Task<Brightness> brightness() override;

    [[nodiscard]] Brightness current() const override;
    [[nodiscard]] bool reduceMotion() const override;
    [[nodiscard]] double textScale() const override;
    QCoro::Task<> load() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void settingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void takeSetting(const QString &nameSpace, const QString &key, const QVariant &value);
    // Sends the notices of what differs from what was known.
    void announce();

    // None: the portal states no preference.
    std::optional<Brightness> _scheme;
    std::optional<bool> _reducedMotion;
    std::optional<bool> _animations;
    std::optional<double> _textScale;
    Brightness _knownBrightness;
    bool _knownReduceMotion = false;
    double _knownTextScale = 1;
};

// The portal's accent colour, red, green and blue from 0 to 1; none when any
// lies outside that range (the portal's "not set").
[[nodiscard]] std::optional<qint64> accentFromPortalRgb(double red, double green, double blue);

// The portal's text-scaling factor: none for a value that is not a finite
// positive number.
[[nodiscard]] std::optional<double> textScaleFromPortal(const QVariant &value);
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
