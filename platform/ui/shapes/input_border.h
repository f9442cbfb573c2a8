#pragma once

// The outline of text fields: the superellipse with a gap in its top edge
// where the floating label sits. The field's painter asks for the gap while
// the label floats (`gapPercentage` runs 0..1 with the label's motion).
//
//   const ui::AppInputBorder border = ui::AppInputBorder{}.copyWith(focusedSide);
//   border.paint(painter, rect, labelLeft, labelWidth, floatProgress, layoutDirection());

#include "platform/ui/shapes/app_shape.h"

#include <QMarginsF>

#include <optional>

namespace ui {

class AppInputBorder
{
public:
    // A 1-wide black side, radius 16, gap padding 4.
    AppInputBorder() = default;
    AppInputBorder(BorderSide side, BorderRadius radius, double gapPadding)
        : _side(side)
        , _radius(radius)
        , _gapPadding(gapPadding)
    {
    }

    [[nodiscard]] const BorderSide &borderSide() const { return _side; }
    [[nodiscard]] const BorderRadius &borderRadius() const { return _radius; }
    [[nodiscard]] double gapPadding() const { return _gapPadding; }

    // The gap padding stays.
    [[nodiscard]] AppInputBorder copyWith(std::optional<BorderSide> side = std::nullopt,
                                          std::optional<BorderRadius> radius = std::nullopt) const;
    // The side's width on every edge.
    [[nodiscard]] QMarginsF dimensions() const;
    [[nodiscard]] QPainterPath outerPath(const QRectF &rect) const { return superellipsePath(rect, _radius); }
    void paintInterior(QPainter &painter, const QRectF &rect, const QBrush &brush) const;

    // The part of the top edge that the label clears, in the coordinates of
    // `rect`; none when no gap is asked for (no start, zero extent or zero
    // percentage).
    [[nodiscard]] std::optional<QRectF> gapRect(const QRectF &rect, std::optional<double> gapStart, double gapExtent,
                                                double gapPercentage, Qt::LayoutDirection direction) const;
    void paint(QPainter &painter, const QRectF &rect, std::optional<double> gapStart = std::nullopt,
               double gapExtent = 0, double gapPercentage = 0,
               Qt::LayoutDirection direction = Qt::LeftToRight) const;

    // Side, radii and gap padding times `t`.
    [[nodiscard]] AppInputBorder scale(double t) const;
    // Side and radius from this to `b`, b's gap padding.
    [[nodiscard]] AppInputBorder lerpTo(const AppInputBorder &b, double t) const;
    // From `a` to this with a's gap padding; from nothing: `scale(t)`.
    [[nodiscard]] AppInputBorder lerpFrom(const std::optional<AppInputBorder> &a, double t) const;

    friend bool operator==(const AppInputBorder &, const AppInputBorder &) = default;

private:
    BorderSide _side;
    BorderRadius _radius{16, 16, 16, 16};
    double _gapPadding = 4;
};

// A field border that paints nothing and takes no space.
struct NoInputBorder
{
    [[nodiscard]] NoInputBorder copyWith() const { return {}; }
    [[nodiscard]] NoInputBorder scale(double) const { return {}; }
    [[nodiscard]] QMarginsF dimensions() const { return {}; }
    void paint(QPainter &, const QRectF &) const {}

    friend bool operator==(const NoInputBorder &, const NoInputBorder &) = default;
};

} // namespace ui
