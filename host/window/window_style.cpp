/*
 * Translates between the channel's texts or numbers and the style types, and puts a style on a
 * window. `WindowStyle::apply` works out the complete set of title bar flags, hands it to
 * `replaceWindowFlags`, and then passes the effect and its tint to the window's backdrop if there
 * is one. The conversions keep no state; unknown effect names give an empty result, while an
 * unknown brightness throws.
 */
#include "host/window/window_style.h"

#include "host/window/effect_backdrop.h"
#include "host/window/window_arguments.h"

#include <QWidget>

#include <array>
#include <utility>

namespace hostwindow {

namespace {

// Read in both directions, by name and by value. A new effect needs a row here and a larger array
// size, or its name is not recognised and `windowEffectName` gives an empty string for it.
constexpr std::array<std::pair<WindowEffect, const char *>, 5> effectNames{{
    {WindowEffect::none, "none"},
    {WindowEffect::transparent, "transparent"},
    {WindowEffect::blur, "blur"},
    {WindowEffect::acrylic, "acrylic"},
    {WindowEffect::mica, "mica"},
}};

// The hints that the title bar and the window buttons are made of, and the
// set Qt gives a window with its normal title bar and every button.
constexpr Qt::WindowFlags titleBarHints = Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                          | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                                          | Qt::WindowCloseButtonHint | Qt::WindowFullscreenButtonHint;
// A subset of `titleBarHints`, so clearing that set first removes all that an earlier style added.
constexpr Qt::WindowFlags normalTitleBar = Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                                           | Qt::WindowCloseButtonHint | Qt::WindowFullscreenButtonHint;

} // namespace

std::optional<WindowEffect> windowEffectFromName(const QString &name)
{
    for (const auto &[effect, text] : effectNames)
        if (name == QLatin1String(text))
            return effect;
    return std::nullopt;
}

QString windowEffectName(WindowEffect effect)
{
    for (const auto &[value, text] : effectNames)
        if (value == effect)
            return QString::fromLatin1(text);
    return {};
}

std::optional<EffectAppearance> appearanceFromBrightness(const std::optional<QString> &brightness)
{
    if (!brightness)
        return std::nullopt;
    if (*brightness == QLatin1String("light"))
        return EffectAppearance::light;
    if (*brightness == QLatin1String("dark"))
        return EffectAppearance::dark;
    // Letter case counts, so "Dark" ends here too.
    throw ArgumentError(QStringLiteral("brightness"));
}

QColor tintColor(qint64 argb)
{
    // The mask keeps the low 32 bits, so a negative integer works as well: -1 becomes opaque
    // white. For 0x80102030 the result is red 16, green 32, blue 48 and alpha 128.
    const auto bits = static_cast<quint32>(argb & 0xFFFFFFFF);
    return QColor(int((bits >> 16) & 0xFF), int((bits >> 8) & 0xFF), int(bits & 0xFF), int(bits >> 24));
}

void WindowStyle::apply(QWidget &window) const
{
    // Spelled out in full, so that a look the window already has leaves its
    // flags equal and the window untouched.
    Qt::WindowFlags flags = window.windowFlags() & ~titleBarHints;
    // A hidden title bar takes the buttons with it, whatever `windowButtonVisibility` says.
    // Without buttons, the customise hint keeps Qt from adding its default ones beside the title.
    if (titleBarStyle == TitleBarStyle::hidden)
        flags |= Qt::FramelessWindowHint;
    else if (windowButtonVisibility)
        flags |= normalTitleBar;
    else
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    replaceWindowFlags(window, flags);
    if (EffectBackdrop *backdrop = EffectBackdrop::of(window))
        backdrop->setEffect(effect, effectTint);
}

void replaceWindowFlags(QWidget &window, Qt::WindowFlags flags)
{
    if (window.windowFlags() == flags)
        return;
    // Read before the flags change, since the change hides the window. A window that was hidden is
    // not shown.
    const bool visible = window.isVisible();
    window.setWindowFlags(flags);
    if (visible)
        window.show();
}

} // namespace hostwindow
