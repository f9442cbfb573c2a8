#pragma once

// The per-theme cache of derived colours. The theme manager builds a new
// one on every rebuild, so a cache never outlives the scheme it came from.

#include "platform/ui/look/theme_context.h"

#include <QColor>
#include <QHash>
#include <QString>

#include <functional>

class CommonTheme
{
public:
    // `textScale` is the application's text scale, already clamped.
    CommonTheme(ui::ThemeContext context, double textScale);

    [[nodiscard]] const ui::ThemeContext &context() const { return _context; }
    [[nodiscard]] double textScale() const { return _textScale; }

    // Secondary container blended 0.2 towards white (dark) or black (light).
    [[nodiscard]] QColor darken2SecondaryContainer();
    // Primary container blended 0.3 the same way.
    [[nodiscard]] QColor darken3PrimaryContainer();

private:
    QColor cached(const QString &name, const std::function<QColor()> &compute);

    ui::ThemeContext _context;
    double _textScale;
    QHash<QString, QColor> _colors;
};
