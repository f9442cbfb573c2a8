/*
 * Computes derived colours on first request and answers later requests from a hash keyed by name.
 */
#include "platform/ui/look/common_theme.h"

#include "platform/ui/look/colors.h"

CommonTheme::CommonTheme(ui::ThemeContext context, double textScale)
    : _context(std::move(context))
    , _textScale(textScale)
{
}

// The name alone is the key, so each name must stand for one fixed computation and amount.
QColor CommonTheme::cached(const QString &name, const std::function<QColor()> &compute)
{
    const auto found = _colors.constFind(name);
    if (found != _colors.constEnd())
        return *found;
    // Nothing found earlier is used after this call, so `compute` may itself call `cached` for
    // another name.
    const QColor value = compute();
    _colors.insert(name, value);
    return value;
}

QColor CommonTheme::darken2SecondaryContainer()
{
    return cached(QStringLiteral("darken2SecondaryContainer"), [this] {
        return ColorExtension::blendDarken(ui::toQColor(_context.colorScheme.secondaryContainer),
                                           _context.brightness(), 0.2);
    });
}

QColor CommonTheme::darken3PrimaryContainer()
{
    return cached(QStringLiteral("darken3PrimaryContainer"), [this] {
        return ColorExtension::blendDarken(ui::toQColor(_context.colorScheme.primaryContainer), _context.brightness(),
                                           0.3);
    });
}
