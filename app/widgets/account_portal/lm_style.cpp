/*
 * Maps a look to the portal's colours and text styles. Each function works out its result afresh
 * from the look it is given and keeps no state, so callers must ask again after a theme change.
 * The text field style at the end stores the addresses of such functions instead of finished
 * colours, which lets the fields follow the look too.
 */
#include "app/widgets/account_portal/lm_style.h"

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// A scheme role, or `fallback` when the scheme leaves it unset.
QColor roleOr(const ui::Look &look, ui::ColorRole role, ui::ColorRole fallback)
{
    // A role value of 0 means unset, so a fully transparent black in the scheme also takes the
    // fallback.
    return look.scheme().*role != 0 ? look.color(role) : look.color(fallback);
}

} // namespace

bool lmIsDark(const ui::Look &look)
{
    return look.isDark();
}

QColor lmAccent(const ui::Look &look)
{
    return lmIsDark(look) ? QColor(0x0A, 0x84, 0xFF) : QColor(0x00, 0x7A, 0xFF);
}

QColor lmGood(const ui::Look &look)
{
    return lmIsDark(look) ? QColor(0x30, 0xD1, 0x58) : QColor(0x34, 0xC7, 0x59);
}

QColor lmFill(const ui::Look &look)
{
    // Translucent in both modes, so the result depends on what is painted beneath it: the same
    // fill looks different on a card and on the page.
    return lmIsDark(look) ? withAlpha(Qt::white, 0.08) : withAlpha(QColor(0x78, 0x78, 0x80), 0.12);
}

QColor lmSecondaryLabel(const ui::Look &look)
{
    return lmIsDark(look) ? withAlpha(Qt::white, 0.56) : withAlpha(QColor(0x3C, 0x3C, 0x43), 0.60);
}

QColor lmBorder(const ui::Look &look)
{
    return lmIsDark(look) ? withAlpha(Qt::white, 0.08) : withAlpha(Qt::black, 0.06);
}

QColor lmCardColor(const ui::Look &look)
{
    // Light mode returns before the container role is tried, so a scheme that sets it changes
    // cards in dark mode only.
    if (!lmIsDark(look))
        return look.color(&colour::ColorScheme::surface);
    return roleOr(look, &colour::ColorScheme::surfaceContainerHigh, &colour::ColorScheme::surface);
}

QColor lmPageColor(const ui::Look &look)
{
    return roleOr(look, &colour::ColorScheme::surfaceContainerLow, &colour::ColorScheme::surface);
}

QColor lmDelayColor(const ui::Look &look, int milliseconds)
{
    // Zero and negative delays must be caught first, or they would pass the test below 200 and
    // show as good. The bounds are exclusive: 199 is good, 200 and 499 are orange, 500 is red.
    if (milliseconds <= 0)
        return lmSecondaryLabel(look);
    if (milliseconds < 200)
        return lmGood(look);
    if (milliseconds < 500)
        return kLmOrange;
    return kLmRed;
}

ui::TextStyle lmTitleStyle(const ui::Look &look, double size, std::optional<QColor> color, std::optional<int> weight)
{
    ui::TextStyle style;
    style.fontSize = size;
    style.weight = weight.value_or(600);
    // A multiple of the font size, not pixels: LmText turns size 20 into a line of 24 at text
    // scale 1, unless the font's own height is greater.
    style.height = 1.2;
    style.letterSpacing = size >= 26 ? -0.8 : -0.3;
    style.color = color.value_or(look.color(&colour::ColorScheme::onSurface));
    return style;
}

ui::TextStyle lmCaptionStyle(const ui::Look &look, double size, std::optional<int> weight,
                             std::optional<QColor> color)
{
    ui::TextStyle style;
    style.fontSize = size;
    style.weight = weight.value_or(500);
    style.height = 1.35;
    style.letterSpacing = -0.1;
    style.color = color.value_or(lmSecondaryLabel(look));
    return style;
}

ui::TextStyle lmDigitStyle(const ui::Look &look, double size, std::optional<QColor> color)
{
    ui::TextStyle style;
    style.fontSize = size;
    style.weight = 600;
    style.height = 1.1;
    // Equal digit widths keep a running counter from shifting as it changes; LmText also measures,
    // elides and draws through its figure helpers when this is set.
    style.tabularFigures = true;
    style.color = color.value_or(look.color(&colour::ColorScheme::onSurface));
    return style;
}

namespace {

// Wraps the constant, since the text field style takes its colours as functions of the look.
QColor lmErrorRed(const ui::Look &)
{
    return kLmRed;
}

// Fixes the size and leaves the other arguments at their defaults, giving a function of the look
// alone.
ui::TextStyle lmFieldLabel(const ui::Look &look)
{
    return lmCaptionStyle(look, 14);
}

} // namespace

// The space above the box holds the floating label's line.
const TextInputStyle lmTextInput{.lineHeight = 24,
                                 .padding = 16,
                                 .top = 24,
                                 .belowGap = 6,
                                 .helperLines = 2,
                                 .errorLines = 4,
                                 .leadingSize = 20,
                                 .leadingInset = 14,
                                 .leadingGap = 12,
                                 .fill = &lmFill,
                                 .radius = 14,
                                 .restSide = {},
                                 .focusSide = {.color = &lmAccent, .width = 1.4},
                                 .errorSide = {.color = &lmErrorRed, .width = 1.2},
                                 .errorFocusSide = {.color = &lmErrorRed, .width = 1.4},
                                 .labelStyle = &lmFieldLabel,
                                 .leadingColor = &lmSecondaryLabel,
                                 .errorColor = &lmErrorRed};
