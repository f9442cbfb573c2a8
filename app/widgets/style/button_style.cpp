/*
 * Turns a button kind, a look and the widget states into concrete values for painting and sizing.
 * Styles are layers of state-dependent properties: defaultsOf builds the bottom layer,
 * ButtonThemeScope supplies the middle one, and over stacks one layer on another.
 * resolveButtonStyle then asks the merged style for one set of states and fills what no layer
 * answered. An empty answer therefore matters throughout, as it hands the question to the layer
 * below.
 */
#include "app/widgets/style/button_style.h"

#include "platform/ui/look/colors.h"
#include "platform/ui/look/look.h"

using ui::WidgetStates;

namespace {

using Color = ui::WidgetStateProperty<QColor>;

// Enabled and disabled values of one colour.
Color byEnabled(QColor enabled, QColor disabled)
{
    // Answers in every state, so no layer under it is asked. The colours are captured by value
    // because the property outlives this call.
    return Color([=](WidgetStates s) { return std::optional<QColor>(s.disabled() ? disabled : enabled); });
}

// The overlay of the kit's defaults: pressed 0.1, hovered 0.08, focused 0.1.
Color overlayOf(QColor c)
{
    return Color([=](WidgetStates s) -> std::optional<QColor> {
        // The first match wins, so a button both hovered and pressed gets 0.1, not 0.08 or a sum.
        if (s.pressed())
            return ColorExtension::opacity10(c);
        if (s.hovered())
            return ColorExtension::withAlpha(c, 0.08);
        if (s.focused())
            return ColorExtension::opacity10(c);
        return std::nullopt;
    });
}

} // namespace

// Stacks layers from the top down, as in own.over(theme).over(defaults). Every property has to be
// merged here: one left out would come out empty even if both layers set it.
ButtonStyle ButtonStyle::over(const ButtonStyle &under) const
{
    ButtonStyle merged;
    merged.background = background.over(under.background);
    merged.foreground = foreground.over(under.foreground);
    merged.iconColor = iconColor.over(under.iconColor);
    merged.overlay = overlay.over(under.overlay);
    merged.side = side.over(under.side);
    merged.shape = shape.over(under.shape);
    merged.corners = corners.over(under.corners);
    merged.padding = padding.over(under.padding);
    merged.minimumSize = minimumSize.over(under.minimumSize);
    merged.fixedSize = fixedSize.over(under.fixedSize);
    merged.iconSize = iconSize.over(under.iconSize);
    merged.tapTarget = tapTarget.over(under.tapTarget);
    merged.textStyle = textStyle.over(under.textStyle);
    return merged;
}

// Sets the values most kinds share, then lets the switch replace what differs. Colours are read
// from the look during the call and stored in the style, so a changed look needs a new call. The
// icon colour and the corners stay unset and get their values in resolveButtonStyle.
ButtonStyle ButtonStyle::defaultsOf(ButtonKind kind, const ui::Look &look)
{
    const QColor onSurface = look.color(&colour::ColorScheme::onSurface);
    const QColor disabledContent = ColorExtension::opacity38(onSurface);
    const QColor disabledContainer = ColorExtension::opacity12(onSurface);
    const QColor transparent = Qt::transparent;

    ButtonStyle style;
    style.shape = AppRadius::all(1000);
    style.tapTarget = TapTarget::padded;
    style.textStyle = look.textTheme().labelLarge;
    style.iconSize = 18.0;
    style.minimumSize = QSizeF(64, 40);
    style.padding = QMarginsF(24, 0, 24, 0);
    style.side = ui::BorderSide::none();

    // For kinds with a filled container: the overlay is tinted with the content's colour, so it
    // contrasts with the container it covers.
    auto content = [&](ui::ColorRole container, ui::ColorRole on) {
        const QColor fg = look.color(on);
        style.background = byEnabled(look.color(container), disabledContainer);
        style.foreground = byEnabled(fg, disabledContent);
        style.overlay = overlayOf(fg);
    };

    switch (kind) {
    case ButtonKind::icon: {
        const QColor fg = look.color(&colour::ColorScheme::onSurfaceVariant);
        style.background = transparent;
        style.foreground = byEnabled(fg, disabledContent);
        style.overlay = overlayOf(fg);
        style.minimumSize = QSizeF(40, 40);
        style.padding = QMarginsF(8, 8, 8, 8);
        style.iconSize = 24.0;
        break;
    }
    case ButtonKind::filled:
        content(&colour::ColorScheme::primary, &colour::ColorScheme::onPrimary);
        break;
    case ButtonKind::tonal:
        content(&colour::ColorScheme::secondaryContainer, &colour::ColorScheme::onSecondaryContainer);
        break;
    case ButtonKind::outlined: {
        const QColor fg = look.color(&colour::ColorScheme::primary);
        style.background = transparent;
        style.foreground = byEnabled(fg, disabledContent);
        style.overlay = overlayOf(fg);
        const ui::BorderSide enabledSide{.color = look.color(&colour::ColorScheme::outline), .width = 1};
        const ui::BorderSide disabledSide{.color = disabledContainer, .width = 1};
        // Only the colour differs between the two sides; the width is 1 in both, so disabling a
        // button does not change its outline's thickness.
        style.side = ui::WidgetStateProperty<ui::BorderSide>(
            [=](WidgetStates s) { return std::optional(s.disabled() ? disabledSide : enabledSide); });
        break;
    }
    case ButtonKind::text: {
        const QColor fg = look.color(&colour::ColorScheme::primary);
        style.background = transparent;
        style.foreground = byEnabled(fg, disabledContent);
        style.overlay = overlayOf(fg);
        style.padding = QMarginsF(12, 0, 12, 0);
        break;
    }
    case ButtonKind::fab:
    case ButtonKind::fabExtended: {
        const QColor fg = look.color(&colour::ColorScheme::onPrimaryContainer);
        style.background = look.color(&colour::ColorScheme::primaryContainer);
        style.foreground = fg;
        style.overlay = overlayOf(fg);
        style.shape = AppRadius::all(16);
        style.iconSize = 24.0;
        if (kind == ButtonKind::fab) {
            style.fixedSize = QSizeF(56, 56);
            style.minimumSize = QSizeF(56, 56);
            style.padding = QMarginsF();
        } else {
            // No fixed size here, unlike the regular button: 80 is only a minimum, which leaves
            // room to widen for a label.
            style.minimumSize = QSizeF(80, 56);
            style.padding = QMarginsF(16, 0, 20, 0);
        }
        break;
    }
    }
    return style;
}

ResolvedButtonStyle resolveButtonStyle(const ButtonStyle &style, WidgetStates s)
{
    ResolvedButtonStyle r;
    r.background = style.background.resolve(s).value_or(Qt::transparent);
    r.foreground = style.foreground.resolve(s).value_or(Qt::black);
    // Falls back to the foreground already resolved for the same states, so a disabled button's
    // icon dims with its label. It has to come after the foreground.
    r.iconColor = style.iconColor.resolve(s).value_or(r.foreground);
    r.overlay = style.overlay.resolve(s).value_or(Qt::transparent);
    r.side = style.side.resolve(s).value_or(ui::BorderSide::none());
    r.shape = style.shape.resolve(s).value_or(ui::BorderRadius{});
    r.corners = style.corners.resolve(s).value_or(ButtonCorners::smooth);
    r.padding = style.padding.resolve(s).value_or(QMarginsF());
    r.minimumSize = style.minimumSize.resolve(s).value_or(QSizeF());
    // Stays optional, as no size could stand for "not fixed"; the caller has to test it.
    r.fixedSize = style.fixedSize.resolve(s);
    r.iconSize = style.iconSize.resolve(s).value_or(24);
    r.tapTarget = style.tapTarget.resolve(s).value_or(TapTarget::padded);
    r.textStyle = style.textStyle.resolve(s).value_or(ui::TextStyle{});
    return r;
}

ButtonThemeData::Slot ButtonThemeData::slotOf(ButtonKind kind)
{
    switch (kind) {
    case ButtonKind::icon:
        return iconSlot;
    case ButtonKind::filled:
    case ButtonKind::tonal:
        return filledSlot;
    case ButtonKind::outlined:
        return outlinedSlot;
    case ButtonKind::text:
        return textSlot;
    case ButtonKind::fab:
    case ButtonKind::fabExtended:
        return fabSlot;
    }
    // Reached only with a value outside the enumeration, since the switch covers each kind.
    return iconSlot;
}

ButtonThemeData ButtonThemeData::over(const ButtonThemeData &under) const
{
    ButtonThemeData merged;
    // Merges slot by slot, so a scope that styles only filled buttons leaves the other families of
    // the data under it in place.
    for (int i = 0; i < slotCount; ++i)
        merged.styles[i] = styles[i].over(under.styles[i]);
    return merged;
}

ButtonThemeData ButtonThemeScope::of(QWidget *reader)
{
    const ButtonThemeScope *scope = dependOn(reader);
    // Without a scope the empty data answers nothing, so merging it leaves the button's defaults
    // in effect.
    return scope ? scope->value() : ButtonThemeData{};
}

// Meant to lie over another overlay. Focus is tested before press, so a focused button shows the
// tint at 0.1 even while pressed.
ui::WidgetStateProperty<QColor> tonalPressFeedback(const std::optional<QColor> &c)
{
    return ui::WidgetStateProperty<QColor>([c](WidgetStates s) -> std::optional<QColor> {
        if (c && s.focused())
            return ColorExtension::opacity10(*c);
        // Transparent is an answer, while an empty optional is not: it stops the lookup here and
        // keeps the default pressed overlay of 0.1 from showing. This holds without a colour too,
        // whereas focus and hover then fall through to the layer below.
        if (s.pressed())
            return QColor(Qt::transparent);
        if (c && s.hovered())
            return ColorExtension::withAlpha(*c, 0.08);
        return std::nullopt;
    });
}
