#pragma once

// How the kit's buttons look, as data: one style record whose properties are
// each resolved from the widget states, the defaults of every kind, and the
// button-theme scope that restyles the buttons below it.
//
// A button resolves each property state by state in this order: its own
// style, then the nearest ButtonThemeScope's style for its kind, then the
// defaults of its kind; the first that answers wins.
//
//   ButtonStyle style;
//   style.background = ui::WidgetStateProperty<QColor>(QColor(Qt::red));
//   button->setStyle(style);                         // wins over any scope
//   new ButtonThemeScope(toolbar, data);             // restyles the buttons below

#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/scope/scope.h"
#include "platform/ui/look/text_style.h"
#include "platform/ui/controls/widget_states.h"

#include <QColor>
#include <QMarginsF>
#include <QSizeF>

#include <array>
#include <chrono>

namespace ui {
class Look;
}

enum class ButtonKind { icon, filled, tonal, outlined, text, fab, fabExtended };

// Padded: the widget is at least kMinTapTarget square and the surface is
// centred in it; shrinkWrap: the widget is the surface.
enum class TapTarget { padded, shrinkWrap };

inline constexpr double kMinTapTarget = 48;

// The curve of the surface's corners: the kit's smooth corners, or plain
// circular arcs of the shape's radii.
enum class ButtonCorners { smooth, circular };

struct ButtonStyle
{
    template <class T>
    using P = ui::WidgetStateProperty<T>;

    P<QColor> background;
    P<QColor> foreground;
    // The icon's colour; the foreground when nothing answers.
    P<QColor> iconColor;
    // Laid over the surface for hover, focus and press.
    P<QColor> overlay;
    P<ui::BorderSide> side;
    P<ui::BorderRadius> shape;
    P<ButtonCorners> corners;
    P<QMarginsF> padding;
    P<QSizeF> minimumSize;
    P<QSizeF> fixedSize;
    P<double> iconSize;
    P<TapTarget> tapTarget;
    P<ui::TextStyle> textStyle;

    // Each property of this style over the same of `under`.
    [[nodiscard]] ButtonStyle over(const ButtonStyle &under) const;

    // The defaults of `kind` in `look`: the icon button 40 × 40 with icon
    // 24; the others at least 40 high, padding 24 (text buttons 12), pill,
    // label large; the floating action button 56 × 56 with radius 16;
    // overlays 0.08 hovered, 0.1 focused, 0.1 pressed; disabled content
    // on-surface at 38 %, disabled container on-surface at 12 %.
    [[nodiscard]] static ButtonStyle defaultsOf(ButtonKind kind, const ui::Look &look);
};

// Every property answered, for painting and sizing.
struct ResolvedButtonStyle
{
    QColor background = Qt::transparent;
    QColor foreground;
    QColor iconColor;
    QColor overlay = Qt::transparent;
    ui::BorderSide side = ui::BorderSide::none();
    ui::BorderRadius shape;
    ButtonCorners corners = ButtonCorners::smooth;
    QMarginsF padding;
    QSizeF minimumSize;
    std::optional<QSizeF> fixedSize;
    double iconSize = 24;
    TapTarget tapTarget = TapTarget::padded;
    ui::TextStyle textStyle;
};

[[nodiscard]] ResolvedButtonStyle resolveButtonStyle(const ButtonStyle &style, ui::WidgetStates states);

// The styles a scope gives the buttons below it, one per family: the icon
// buttons, the filled buttons (filled and tonal), the outlined and text
// buttons, and the floating action buttons (regular and extended).
struct ButtonThemeData
{
    enum Slot { iconSlot, filledSlot, outlinedSlot, textSlot, fabSlot, slotCount };

    std::array<ButtonStyle, slotCount> styles;

    [[nodiscard]] static Slot slotOf(ButtonKind kind);
    [[nodiscard]] const ButtonStyle &of(ButtonKind kind) const { return styles[slotOf(kind)]; }
    [[nodiscard]] ButtonStyle &of(Slot slot) { return styles[slot]; }
    // Each style of this over the same of `under`.
    [[nodiscard]] ButtonThemeData over(const ButtonThemeData &under) const;
};

class ButtonThemeScope final : public ui::InheritedScope<ButtonThemeScope, ButtonThemeData>
{
public:
    using InheritedScope::InheritedScope;

    // Styles hold functions, which do not compare: every new value notifies.
    static bool updateShouldNotify(const ButtonThemeData &, const ButtonThemeData &) { return true; }

    // The nearest scope's data above `reader`, with `reader` registered;
    // empty without one.
    [[nodiscard]] static ButtonThemeData of(QWidget *reader);
};

// The press feedback of the tonal buttons for colour `c`: focused c at 0.1,
// pressed transparent, hovered c at 0.08, in that order.
[[nodiscard]] ui::WidgetStateProperty<QColor> tonalPressFeedback(const std::optional<QColor> &c);

struct ButtonMetrics
{
    std::chrono::milliseconds labelDuration{0};
    double labelGap = 0;
    double focusOutline = 0;
    double iconLabelGap = 0;
};

inline constexpr ButtonMetrics defaultButtonMetrics{
    .labelDuration = std::chrono::milliseconds(200),
    .labelGap = 8,
    .focusOutline = 3,
    .iconLabelGap = 8};

struct ThemeBoxStyle
{
    int size = 0;
    double ringWidth = 0;
    double selectedInset = 0;
    std::chrono::milliseconds duration{0};
    // Visual density −2: 4 units less per step in both directions.
    double densityShrink = 0;
    double pipetteGlyph = 0;
    double pipettePadding = 0;
};

inline constexpr ThemeBoxStyle defaultThemeBox{
    .size = 48,
    .ringWidth = 2,
    .selectedInset = 5,
    .duration = std::chrono::milliseconds(200),
    .densityShrink = 8,
    .pipetteGlyph = 12,
    .pipettePadding = 2};
