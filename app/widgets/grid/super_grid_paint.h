#pragma once

// The look of a lifted card of the edit grid: its snapshot clipped to a
// superellipse of radius 16 over the three shadows of elevation 8, all
// scaled by the lift t and grown by 3 % × t about the card's centre. The
// dragged card is painted at t = 1; a flying card fades its lift as it
// lands (t = 1 − progress). A card the snapshot does not cover shows the
// surface colour.

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace supergrid {

void paintLiftedSurface(QPainter &painter, const QRectF &rect, const QPixmap &card, double t,
                        const QColor &surface);

// How far the lifted card may paint past `rect` on any side at lift t.
[[nodiscard]] double liftedOverhang(const QRectF &rect, double t);

// A lifted card on the window overlay (a child of the window that the
// pointer passes through): covers the card and the reach of its lift.
class LiftedView final : public QWidget
{
public:
    LiftedView(QPixmap card, QColor surface);

    void setCard(QPixmap card);
    // Draws the card at `cardGlobal` (global coordinates) at lift `lift`.
    void place(const QRectF &cardGlobal, double lift);
    [[nodiscard]] double lift() const { return _lift; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap _snapshot;
    QColor _surface;
    QRectF _card;
    double _lift = 1;
};

} // namespace supergrid
