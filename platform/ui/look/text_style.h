#pragma once

// Text styles as plain values: what a painted text is set in. Absent parts
// are inherited from the default font. `TextTheme` is the type scale every
// screen draws from.
//
//   const ui::TextStyle title = theme.textTheme.titleMedium.toSoftBold();
//   painter.setFont(title.font());
//   painter.setPen(title.color.value_or(Qt::black));

#include <QColor>
#include <QFont>
#include <QStringList>

#include <optional>

namespace ui {

struct TextStyle
{
    // The first family tried; `fallback` follows it in order.
    std::optional<QString> family;
    QStringList fallback;
    // Logical pixels.
    std::optional<double> fontSize;
    // 100..900, as CSS weights.
    std::optional<int> weight;
    // Line height as a multiple of the font size; the font's own when absent.
    std::optional<double> height;
    std::optional<double> letterSpacing;
    std::optional<QColor> color;
    // Digits at one advance, so that a changing number keeps its width
    // (figures.h); the kit's text drawing honours it, a bare QFont cannot.
    bool tabularFigures = false;

    friend bool operator==(const TextStyle &, const TextStyle &) = default;

    // The colour at alpha 0.8 / 0.6; a style without colour stays without.
    [[nodiscard]] TextStyle toLight() const;
    [[nodiscard]] TextStyle toLighter() const;
    // Weight 500.
    [[nodiscard]] TextStyle toSoftBold() const;
    // Font size plus `delta`. The style must have a size: without one it
    // comes back unchanged.
    [[nodiscard]] TextStyle adjustSize(double delta) const;

    [[nodiscard]] TextStyle withColor(const QColor &c) const;
    [[nodiscard]] TextStyle withHeight(double h) const;
    [[nodiscard]] TextStyle withWeight(int w) const;
    [[nodiscard]] TextStyle withTabularFigures(bool on = true) const;

    // The font of this style with its sizes multiplied by `scale`.
    [[nodiscard]] QFont font(double scale = 1) const;
};

[[nodiscard]] size_t qHash(const TextStyle &style, size_t seed = 0);

// The Material 3 type scale: sizes, weights, line heights and tracking.
struct TextTheme
{
    TextStyle displayLarge, displayMedium, displaySmall;
    TextStyle headlineLarge, headlineMedium, headlineSmall;
    TextStyle titleLarge, titleMedium, titleSmall;
    TextStyle labelLarge, labelMedium, labelSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall;

    friend bool operator==(const TextTheme &, const TextTheme &) = default;

    // The scale in `families` (first family, then fallbacks; none: the
    // default font), every style in `color`.
    [[nodiscard]] static TextTheme standard(const QStringList &families, const QColor &color);
};

} // namespace ui
