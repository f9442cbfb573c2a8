/*
 * Paints one miniature whole and a second over it inside a clip, and offers the pair as a widget.
 * The clip is an argument of the painting function, so the widget can keep its path between paints
 * and rebuild it only for a new size.
 */
#include "app/views/theme/preview/mini_split_screen.h"

#include <QPainter>
#include <QPolygonF>

QPainterPath miniSplitClip(QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    // In a picture of 100 × 200 the corners are (70, 0), (100, 0), (100, 200) and (30, 200).
    path.addPolygon(QPolygonF{QPointF(0.7 * w, 0), QPointF(w, 0), QPointF(w, h), QPointF(0.3 * w, h)});
    path.closeSubpath();
    return path;
}

void paintMiniSplitScreen(QPainter &painter, QSizeF size, const MiniScreenContent &first,
                          const MiniScreenContent &second, const QPainterPath &clip)
{
    paintMiniScreen(painter, size, first);
    painter.save();
    // Set after the first screen is painted and intersected with the caller's own clip, so the
    // second screen's background covers the first only right of the diagonal.
    painter.setClipPath(clip, Qt::IntersectClip);
    paintMiniScreen(painter, size, second);
    painter.restore();
}

MiniSplitScreen::MiniSplitScreen(QWidget *parent)
    : View(parent)
{
}

void MiniSplitScreen::setContent(const MiniScreenContent &first, const MiniScreenContent &second)
{
    if (first == _first && second == _second)
        return;
    _first = first;
    _second = second;
    update();
}

const QPainterPath &MiniSplitScreen::clip()
{
    // A default QSize is invalid, so the first paint builds the path.
    if (_clipSize != size()) {
        _clipSize = size();
        _clip = miniSplitClip(QSizeF(_clipSize));
    }
    return _clip;
}

void MiniSplitScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintMiniSplitScreen(painter, size(), _first, _second, clip());
}
