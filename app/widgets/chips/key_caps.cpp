/*
 * Shows key names as a row of bordered caps and reports the combination to screen readers. New
 * content goes through setContent(), which refreshes the accessible name, the size and the
 * picture. capRects() holds the geometry for both sizeHint() and paintEvent(), built from the list
 * of shownParts(), so rectangles and texts share their indexes.
 */
#include "app/widgets/chips/key_caps.h"

#include "app/widgets/accessibility/accessibility.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/shapes/app_shape.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPaintEvent>

#include <cmath>

using colour::ColorScheme;

namespace {

const QString kGhost = QStringLiteral("…");

} // namespace

KeyCaps::KeyCaps(KeyCapsContent content, const KeyCapsStyle &st, QWidget *parent)
    : View(parent)
    , _st(st)
{
    KitAccessibility::setRole(this, QAccessible::StaticText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setContent(content);
}

void KeyCaps::setContent(const KeyCapsContent &content)
{
    // Equal content is skipped only once a name exists. The constructor's first call can pass
    // content equal to the default, and the empty name lets it through.
    if (content == _content && !accessibleName().isEmpty())
        return;
    _content = content;
    // Parts "Ctrl" and "H" read as "Ctrl+H"; the ghost cap is left out of the name.
    setAccessibleName(_content.accessibleText.isEmpty() ? _content.parts.join(u'+') : _content.accessibleText);
    updateGeometry();
    update();
}

// Label large with its size replaced by the style's. Measuring and painting must both use this
// font.
QFont KeyCaps::font() const
{
    ui::TextStyle style = look().textTheme().labelLarge;
    style.fontSize = _st.fontSize;
    return style.font(look().textScale());
}

QStringList KeyCaps::shownParts() const
{
    QStringList parts = _content.parts;
    if (_content.ghost)
        parts.append(kGhost);
    return parts;
}

// Each cap is at least the style's size in both directions and grows with its text. With size 20
// and padding 6, a text of 25.3 gives ceil(37.3) = 38, while one of 8 stays at 20.
QList<QRectF> KeyCaps::capRects() const
{
    const QFontMetricsF metrics(font());
    const double height = std::max(_st.size, std::ceil(metrics.height() + 4));
    QList<QRectF> rects;
    double x = 0;
    for (const QString &part : shownParts()) {
        const double width = std::max(_st.size, std::ceil(metrics.horizontalAdvance(part) + 2 * _st.horizontalPadding));
        rects.append(QRectF(x, 0, width, height));
        x += width + _st.gap;
    }
    // Mirrors the finished row about its total width, which excludes the gap after the last cap.
    // Caps at 0–38 and 42–62 move to 24–62 and 0–20; their order in the list stays, so the indexes
    // still match the parts.
    if (layoutDirection() == Qt::RightToLeft) {
        const double total = rects.isEmpty() ? 0 : rects.last().right();
        for (QRectF &rect : rects)
            rect.moveLeft(total - rect.right());
    }
    return rects;
}

QSize KeyCaps::sizeHint() const
{
    const QList<QRectF> rects = capRects();
    if (rects.isEmpty())
        return {0, 0};
    // United rather than read off the last cap, which is the leftmost one in right-to-left
    // layouts.
    QRectF all;
    for (const QRectF &rect : rects)
        all |= rect;
    return {int(std::ceil(all.width())), int(std::ceil(all.height()))};
}

void KeyCaps::lookChanged()
{
    updateGeometry();
}

void KeyCaps::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ui::Look &theme = look();
    const QColor text = theme.color(_content.error ? &ColorScheme::error : &ColorScheme::onSurface);
    const QColor border = theme.color(_content.error ? &ColorScheme::error : &ColorScheme::outlineVariant);
    const QColor fill = theme.color(&ColorScheme::surfaceContainerHighest);
    const QColor muted = theme.color(&ColorScheme::onSurfaceVariant);
    painter.setFont(font());
    const QStringList parts = shownParts();
    const QList<QRectF> rects = capRects();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        // Caps outside the exposed area are skipped; the rectangle is rounded outwards so a partly
        // exposed cap is still drawn.
        if (!event->rect().intersects(rects.at(i).toAlignedRect()))
            continue;
        const bool ghost = _content.ghost && i == rects.size() - 1;
        // Half the border on each side keeps the stroke within the cap's rectangle.
        const QRectF cap = rects.at(i).adjusted(_st.border / 2, _st.border / 2, -_st.border / 2, -_st.border / 2);
        const ui::AppShape shape = ui::AppShape::all(_st.radius);
        if (!ghost)
            shape.fill(painter, cap, fill);
        // The ghost cap stays muted even in the error look.
        painter.strokePath(shape.path(cap), QPen(ghost ? muted : border, _st.border));
        painter.setPen(ghost ? muted : text);
        painter.drawText(rects.at(i), Qt::AlignCenter, parts.at(i));
    }
}
