#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

#include <optional>

class QWidget;

namespace hostwindow {

enum class TitleBarStyle { normal, hidden };

// The backdrop under the application's content. `mica` is named by the
// channel but never offered here.
enum class WindowEffect { none, transparent, blur, acrylic, mica };

// The effect of exactly this name, letter case included.
[[nodiscard]] std::optional<WindowEffect> windowEffectFromName(const QString &name);
[[nodiscard]] QString windowEffectName(WindowEffect effect);

enum class EffectAppearance { light, dark };

// "light" or "dark"; none when not given. Any other text raises
// `ArgumentError` "brightness".
[[nodiscard]] std::optional<EffectAppearance> appearanceFromBrightness(const std::optional<QString> &brightness);

// A tint given as 32-bit ARGB in the low bits of the integer.
[[nodiscard]] QColor tintColor(qint64 argb);

// The look of the main window: its title bar, window buttons and backdrop.
// Applied whole whenever any part of it changes.
struct WindowStyle
{
    TitleBarStyle titleBarStyle = TitleBarStyle::normal;
    bool windowButtonVisibility = true;
    WindowEffect effect = WindowEffect::none;
    std::optional<QColor> effectTint;
    std::optional<EffectAppearance> effectAppearance;

    // Title bar and buttons through the window's flags, then the backdrop
    // (when the window has one installed).
    void apply(QWidget &window) const;
};

// Replaces a window's flags; a visible window stays visible (Qt hides a
// window whose flags change).
void replaceWindowFlags(QWidget &window, Qt::WindowFlags flags);

} // namespace hostwindow
