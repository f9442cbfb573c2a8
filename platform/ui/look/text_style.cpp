/*
 * Derives text styles from one another and turns them into Qt fonts. The modifiers work on a copy
 * and return it, so calls can be chained and a shared theme style is not altered. A font carries
 * family, size, weight and letter spacing; line height, colour and tabular figures stay behind in
 * the style, and code that measures or paints must read them there. The standard scale fills in
 * every style through one helper.
 */
#include "platform/ui/look/text_style.h"

#include <QHash>

#include <algorithm>

#include <cmath>

namespace ui {

namespace {

// Replaces the alpha instead of multiplying it, so a colour already at 0.5 comes out at the given
// value.
TextStyle colourAt(TextStyle style, double alpha)
{
    if (style.color)
        style.color->setAlphaF(float(alpha));
    return style;
}

QFont::Weight qtWeight(int weight)
{
    // QFont's weights are the CSS ones.
    return QFont::Weight(std::clamp(weight, 1, 1000));
}

} // namespace

TextStyle TextStyle::toLight() const
{
    return colourAt(*this, 0.8);
}

TextStyle TextStyle::toLighter() const
{
    return colourAt(*this, 0.6);
}

TextStyle TextStyle::toSoftBold() const
{
    return withWeight(500);
}

// The line height is a multiple of the size, so it grows or shrinks along with it.
TextStyle TextStyle::adjustSize(double delta) const
{
    TextStyle out = *this;
    if (out.fontSize)
        *out.fontSize += delta;
    return out;
}

TextStyle TextStyle::withColor(const QColor &c) const
{
    TextStyle out = *this;
    out.color = c;
    return out;
}

TextStyle TextStyle::withHeight(double h) const
{
    TextStyle out = *this;
    out.height = h;
    return out;
}

TextStyle TextStyle::withWeight(int w) const
{
    TextStyle out = *this;
    out.weight = w;
    return out;
}

TextStyle TextStyle::withTabularFigures(bool on) const
{
    TextStyle out = *this;
    out.tabularFigures = on;
    return out;
}

QFont TextStyle::font(double scale) const
{
    QFont f;
    QStringList families;
    if (family)
        families << *family;
    families << fallback;
    if (!families.isEmpty())
        f.setFamilies(families);
    // Qt takes whole pixels above zero, hence the rounding and the floor of 1: 14 at scale 1.1 is
    // 15.4 and becomes 15. Without a size the default font is scaled in the unit it was set in,
    // since a font set in pixels reports a point size of -1.
    if (fontSize)
        f.setPixelSize(std::max(1, int(std::lround(*fontSize * scale))));
    else if (scale != 1 && f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * scale);
    else if (scale != 1 && f.pixelSize() > 0)
        f.setPixelSize(std::max(1, int(std::lround(f.pixelSize() * scale))));
    if (weight)
        f.setWeight(qtWeight(*weight));
    // Spacing is absolute, so it has to be scaled with the size to keep its proportion.
    if (letterSpacing)
        f.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing * scale);
    return f;
}

size_t qHash(const TextStyle &s, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, s.family.value_or(QString()));
    // The separator keeps the fallbacks "a", "b" apart from a single "ab".
    seed = combine(seed, s.fallback.join(QLatin1Char('\n')));
    seed = combine(seed, s.fontSize.value_or(-1));
    seed = combine(seed, s.weight.value_or(-1));
    seed = combine(seed, s.height.value_or(-1));
    seed = combine(seed, s.letterSpacing.value_or(-1e9));
    seed = combine(seed, s.color ? s.color->rgba64().toArgb32() + 1u : 0u);
    seed = combine(seed, s.tabularFigures);
    return seed;
}

TextTheme TextTheme::standard(const QStringList &families, const QColor &color)
{
    // Takes the line height in pixels and stores it as a multiple: 24 at size 16 becomes 1.5. With
    // no families given, both family fields stay empty and the default font applies.
    const auto style = [&](double size, double lineHeight, int weight, double tracking) {
        TextStyle s;
        if (!families.isEmpty()) {
            s.family = families.first();
            s.fallback = families.mid(1);
        }
        s.fontSize = size;
        s.height = lineHeight / size;
        s.weight = weight;
        s.letterSpacing = tracking;
        s.color = color;
        return s;
    };
    TextTheme t;
    t.displayLarge = style(57, 64, 400, -0.25);
    t.displayMedium = style(45, 52, 400, 0);
    t.displaySmall = style(36, 44, 400, 0);
    t.headlineLarge = style(32, 40, 400, 0);
    t.headlineMedium = style(28, 36, 400, 0);
    t.headlineSmall = style(24, 32, 400, 0);
    t.titleLarge = style(22, 28, 400, 0);
    t.titleMedium = style(16, 24, 500, 0.15);
    t.titleSmall = style(14, 20, 500, 0.1);
    t.labelLarge = style(14, 20, 500, 0.1);
    t.labelMedium = style(12, 16, 500, 0.5);
    t.labelSmall = style(11, 16, 500, 0.5);
    t.bodyLarge = style(16, 24, 400, 0.5);
    t.bodyMedium = style(14, 20, 400, 0.25);
    t.bodySmall = style(12, 16, 400, 0.4);
    return t;
}

} // namespace ui
