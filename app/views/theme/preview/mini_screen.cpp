/*
 * Paints the miniature application and, as a widget, makes its bar tappable. paintMiniScreen()
 * takes the layout from MiniGeometry, draws the page, or both pages of a running change, clipped
 * to the screen, and then adds the bar, its destinations and the button. MiniScreen keeps the
 * content and hands it to that function at each paint, while placeTapAreas() works out the same
 * bar rectangle so that the tap areas lie over the painted destinations. The areas exist only
 * while a callback is set and have to be placed again whenever the size or the bar changes.
 */
#include "app/views/theme/preview/mini_screen.h"

#include "app/enum/enum_labels.h"
#include "app/views/theme/preview/mini_geometry.h"
#include "app/views/theme/preview/mini_tap_area.h"

#include "platform/ui/look/colors.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/shapes/box_shadow.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kPill = 1000;

QColor role(const colour::ColorScheme &scheme, colour::Argb colour::ColorScheme::*field, double alpha = 1)
{
    QColor color = ui::toQColor(scheme.*field);
    // Multiplies instead of replacing, so a scheme colour that is already translucent becomes
    // fainter still.
    if (alpha < 1)
        color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

void fillRounded(QPainter &painter, const QRectF &rect, double radius, const QColor &color)
{
    // miniBlockRadius() answers 0 for blocks less than 12 high, which are then filled as plain
    // rectangles.
    if (radius <= 0) {
        painter.fillRect(rect, color);
        return;
    }
    painter.fillPath(ui::superellipsePath(rect, ui::BorderRadius{radius, radius, radius, radius}), color);
}

void fillBlock(QPainter &painter, const QRectF &rect, const QColor &color)
{
    fillRounded(painter, rect, miniBlockRadius(rect.height()), color);
}

void fillPill(QPainter &painter, const QRectF &rect, const QColor &color)
{
    fillRounded(painter, rect, kPill, color);
}

void fillCircle(QPainter &painter, QPointF centre, double diameter, const QColor &color)
{
    // The pen and brush stay changed on the painter; the save and restore in paintPageDirect() and
    // paintMiniScreen() undo that for their callers.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
}

void paintCards(QPainter &painter, const colour::ColorScheme &s, const QRectF &area, double top, double u)
{
    const double left = area.left();
    const double width = area.width();
    const QRectF hero(left, top, width, 5 * u);
    fillBlock(painter, hero, role(s, &colour::ColorScheme::surfaceContainer));
    fillCircle(painter, QPointF(left + u + 1.1 * u, hero.center().y()), 2.2 * u,
               role(s, &colour::ColorScheme::primary));
    // Two lines 0.6u apart, the pair centred in the card.
    const double linesTop = hero.center().y() - (u + 0.6 * u + 0.8 * u) / 2;
    const QColor line = role(s, &colour::ColorScheme::onSurfaceVariant, 0.4);
    fillPill(painter, QRectF(left + 4.2 * u, linesTop, 6 * u, u), line);
    fillPill(painter, QRectF(left + 4.2 * u, linesTop + 1.6 * u, 3.5 * u, 0.8 * u), line);

    const double halfTop = hero.bottom() + u;
    const double half = (width - u) / 2;
    fillBlock(painter, QRectF(left, halfTop, half, 4 * u), role(s, &colour::ColorScheme::surfaceContainer));
    fillBlock(painter, QRectF(left + half + u, halfTop, half, 4 * u),
              role(s, &colour::ColorScheme::secondaryContainer));

    // Blocks 4.5u high with a gap of u start 5.5u apart. Three are drawn whatever the height; what
    // runs past the page area is cut by the clip set in paintPageDirect().
    double y = halfTop + 4 * u + u;
    for (int i = 0; i < 3; ++i, y += 4.5 * u + u)
        fillBlock(painter, QRectF(left, y, width, 4.5 * u), role(s, &colour::ColorScheme::surfaceContainer));
}

void paintList(QPainter &painter, const colour::ColorScheme &s, const QRectF &area, double top, double u, int page)
{
    const double left = area.left();
    const QColor title = role(s, &colour::ColorScheme::onSurfaceVariant, 0.4);
    const QColor subtitle = role(s, &colour::ColorScheme::onSurfaceVariant, 0.2);
    for (int i = 0; i < 7; ++i) {
        const double rowTop = top + 3.6 * u * i;
        const QColor dot = i == 0 ? role(s, &colour::ColorScheme::tertiaryContainer)
                                  : role(s, &colour::ColorScheme::secondaryContainer);
        fillCircle(painter, QPointF(left + 1.1 * u, rowTop + 1.3 * u), 2.2 * u, dot);
        // Title widths cycle through 8u, 6.5u and 5u. Adding the page shifts the cycle, so the two
        // list pages differ: the first row is 6.5u wide on page 1 and 8u on page 3.
        const double titleWidth = (8 - 1.5 * ((page + i) % 3)) * u;
        const double titleTop = rowTop + 0.35 * u;
        fillPill(painter, QRectF(left + 3.2 * u, titleTop, titleWidth, 0.8 * u), title);
        fillPill(painter, QRectF(left + 3.2 * u, titleTop + 0.8 * u + 0.5 * u, 4 * u, 0.6 * u), subtitle);
    }
}

void paintPageDirect(QPainter &painter, QSizeF size, const colour::ColorScheme &s, const MiniGeometry &g, int page,
                     double x)
{
    const double u = g.u;
    const QRectF area(QPointF(x + g.margin, g.margin), QPointF(x + size.width() - g.margin, size.height() - g.pageBottom));
    // At very small sizes the margins and the bar can use up the whole screen, leaving no area to
    // draw in.
    if (area.width() <= 0 || area.height() <= 0)
        return;
    painter.save();
    // Intersecting keeps a clip that is already set, such as the screen's edge or the diagonal of
    // a split picture; replacing it would let the page paint outside.
    painter.setClipRect(area, Qt::IntersectClip);
    fillPill(painter, QRectF(area.left(), area.top(), 7 * u, 1.1 * u), role(s, &colour::ColorScheme::onSurface, 0.72));
    const double contentTop = area.top() + 2.6 * u;
    if (page % 2 == 0)
        paintCards(painter, s, area, contentTop, u);
    else
        paintList(painter, s, area, contentTop, u, page);
    painter.restore();
}

void paintPage(QPainter &painter, QSizeF size, const colour::ColorScheme &s, const MiniGeometry &g, int page, double x,
               double opacity)
{
    // Rounding to 255 steps lets both ends of a fade skip the layer: an opacity of 0.001 becomes 0
    // and draws nothing, 0.999 becomes 255 and is painted directly.
    const int alpha = int(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    if (alpha == 0)
        return;
    if (alpha == 255) {
        paintPageDirect(painter, size, s, g, page, x);
        return;
    }
    // A page at part opacity is drawn whole into a layer first, so that its
    // overlapping pills do not show through one another.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    // The layer is sized in device pixels, so at a ratio of 2 a 168 × 317 screen gets a 336 × 634
    // image and stays sharp when drawn back in logical units.
    QImage layer((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // The enclosing scope ends this painter before the layer is drawn below.
        QPainter inner(&layer);
        inner.setRenderHint(QPainter::Antialiasing);
        paintPageDirect(inner, size, s, g, page, x);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * alpha / 255.0);
    painter.drawImage(QPointF(0, 0), layer);
    painter.restore();
}

} // namespace

void paintMiniScreen(QPainter &painter, QSizeF size, const MiniScreenContent &content)
{
    const colour::ColorScheme &s = content.scheme;
    const double w = size.width();
    // Settled before the geometry, because the button shortens a floating bar. Going from page 0
    // to page 1, the button still shows at progress 0.5 and is gone at 0.51, where the bar takes
    // its full width.
    const bool fab = miniDominantPage(content.page, content.previousPage, content.progress) == 0;
    const MiniGeometry g = MiniGeometry::of(w, size.height(), content.floating, fab);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), size), role(s, &colour::ColorScheme::surface));

    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    if (!content.previousPage) {
        paintPage(painter, size, s, g, content.page, 0, 1);
    } else if (content.animation == TabAnimation::fade) {
        paintPage(painter, size, s, g, *content.previousPage, 0, 1 - content.progress);
        paintPage(painter, size, s, g, content.page, 0, content.progress);
    } else {
        // A higher page comes in from the right, a lower one from the left. From page 0 to 2 at
        // progress 0.25 on a width of 100, the old page lies at -25 and the new one at 75, so they
        // stay exactly one width apart.
        const double d = content.page > *content.previousPage ? 1 : -1;
        paintPage(painter, size, s, g, *content.previousPage, -d * w * content.progress, 1);
        paintPage(painter, size, s, g, content.page, d * w * (1 - content.progress), 1);
    }
    painter.restore();

    const QColor barColor = role(s, &colour::ColorScheme::surfaceContainer);
    const QColor fabColor = role(s, &colour::ColorScheme::primaryContainer);
    if (!content.floating && fab)
        fillBlock(painter, g.fab, fabColor);
    if (content.floating) {
        ui::paintBoxShadow(painter, g.bar, g.bar.height() / 2,
                           ui::BoxShadow{.color = role(s, &colour::ColorScheme::shadow, 0.12),
                                         .offset = QPointF(0, 0.3 * g.u),
                                         .blurRadius = g.u});
        fillPill(painter, g.bar, barColor);
    } else {
        painter.fillRect(g.bar, barColor);
    }

    const double slot = g.bar.width() / 4;
    for (int i = 0; i < 4; ++i) {
        const QPointF centre(g.bar.left() + slot * (i + 0.5), g.bar.center().y());
        // The highlight jumps to the new page as soon as a change starts, while the button waits
        // until it is past halfway.
        const bool current = i == content.page;
        if (current)
            fillPill(painter, QRectF(centre.x() - 1.4 * g.u, centre.y() - 0.8 * g.u, 2.8 * g.u, 1.6 * g.u),
                     role(s, &colour::ColorScheme::secondaryContainer));
        fillCircle(painter, centre, 0.9 * g.u,
                   current ? role(s, &colour::ColorScheme::onSecondaryContainer)
                           : role(s, &colour::ColorScheme::onSurfaceVariant));
    }
    if (content.floating && fab)
        fillPill(painter, g.fab, fabColor);
    painter.restore();
}

MiniScreen::MiniScreen(QWidget *parent)
    : View(parent)
{
}

void MiniScreen::setContent(const MiniScreenContent &content)
{
    if (content == _content)
        return;
    // Compared before _content is overwritten. At an unchanged size only the floating flag and the
    // button's presence can move the bar: going from page 1 to 2 at rest leaves the tap areas
    // alone, from 0 to 1 it lengthens a floating bar.
    const bool barMoves = content.floating != _content.floating
                          || (miniDominantPage(content.page, content.previousPage, content.progress) == 0)
                                 != (miniDominantPage(_content.page, _content.previousPage, _content.progress) == 0);
    _content = content;
    if (barMoves)
        placeTapAreas();
    update();
}

void MiniScreen::setOnSelect(std::function<void(int)> onSelect)
{
    _onSelect = std::move(onSelect);
    // The four areas are created and deleted together, so the first stands for all of them here
    // and in placeTapAreas(). Exchanging one callback for another keeps the widgets, since their
    // handlers read _onSelect at the time of the tap.
    if (_onSelect && !_tapAreas[0]) {
        static constexpr PageLabel destinations[] = {PageLabel::dashboard, PageLabel::proxies, PageLabel::profiles,
                                                     PageLabel::tools};
        for (int i = 0; i < 4; ++i) {
            _tapAreas[i] = new MiniTapArea(label(destinations[i]), this);
            _tapAreas[i]->setObjectName(QStringLiteral("miniDestination%1").arg(i));
            _tapAreas[i]->setOnTap([this, i] {
                if (_onSelect)
                    _onSelect(i);
            });
            // A child created under a parent that is already visible stays hidden until it is
            // shown explicitly.
            _tapAreas[i]->show();
        }
        placeTapAreas();
    } else if (!_onSelect && _tapAreas[0]) {
        // Taken by reference, so that the array entries themselves become null; tapArea() and the
        // next setOnSelect() rely on that.
        for (MiniTapArea *&area : _tapAreas) {
            delete area;
            area = nullptr;
        }
    }
}

MiniTapArea *MiniScreen::tapArea(int index) const
{
    return index >= 0 && index < 4 ? _tapAreas[size_t(index)] : nullptr;
}

void MiniScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintMiniScreen(painter, size(), _content);
}

void MiniScreen::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    placeTapAreas();
}

void MiniScreen::placeTapAreas()
{
    // Resizes and content changes also arrive while no callback is set, when there is nothing to
    // place.
    if (!_tapAreas[0])
        return;
    // These must be the same inputs paintMiniScreen() uses, or the areas would drift away from the
    // painted destinations.
    const bool fab = miniDominantPage(_content.page, _content.previousPage, _content.progress) == 0;
    const QRectF bar = MiniGeometry::of(width(), height(), _content.floating, fab).bar;
    const double slot = bar.width() / 4;
    for (int i = 0; i < 4; ++i) {
        // A QRect made from two points includes the second one, hence the - 1 below. With a bar
        // starting at 0 and slots of 10.4, the first area covers 0 to 9 and the second 10 to 20.
        const QRectF area(bar.left() + slot * i, bar.top(), slot, bar.height());
        // Rounded edges, so that neighbouring areas neither overlap nor leave a gap.
        _tapAreas[size_t(i)]->setGeometry(QRect(QPoint(int(std::lround(area.left())), int(std::lround(area.top()))),
                                                QPoint(int(std::lround(area.right())) - 1,
                                                       int(std::lround(area.bottom())) - 1)));
    }
}
