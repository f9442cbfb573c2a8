#pragma once

// The rounded superellipse every surface is drawn with: cards, sheets,
// dialogs, menus, buttons and fields. Its corners meet the straight edges
// with continuous curvature, unlike circular arcs.
//
//   const QPainterPath card = AppShape::all(16).path(rect);
//   painter.fillPath(card, surface);
//   AppShape::all(12).withSide({.color = outline}).paint(painter, rect);
//
// Radii larger than half the shorter side shrink to fit: radius 1000 makes a
// pill.

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <algorithm>

class QPainter;

namespace ui {

// Four circular corner radii.
struct BorderRadius
{
    double topLeft = 0;
    double topRight = 0;
    double bottomLeft = 0;
    double bottomRight = 0;

    friend bool operator==(const BorderRadius &, const BorderRadius &) = default;

    [[nodiscard]] BorderRadius scaled(double t) const;
    [[nodiscard]] double maxTop() const { return std::max(topLeft, topRight); }
};

[[nodiscard]] BorderRadius lerp(const BorderRadius &a, const BorderRadius &b, double t);

// A stroke along an outline.
struct BorderSide
{
    enum class Style { none, solid };

    QColor color = Qt::black;
    double width = 1;
    Style style = Style::solid;

    friend bool operator==(const BorderSide &, const BorderSide &) = default;

    [[nodiscard]] static BorderSide none() { return {.color = Qt::black, .width = 0, .style = Style::none}; }
    [[nodiscard]] bool paints() const { return style == Style::solid && width > 0; }
    [[nodiscard]] BorderSide scaled(double t) const;
};

[[nodiscard]] BorderSide lerp(const BorderSide &a, const BorderSide &b, double t);

// The closed superellipse outline of `rect` with these corners.
[[nodiscard]] QPainterPath superellipsePath(const QRectF &rect, const BorderRadius &radius);

// A superellipse with a side (none unless given).
class AppShape
{
public:
    explicit AppShape(BorderRadius radius, BorderSide side = BorderSide::none())
        : _radius(radius)
        , _side(side)
    {
    }

    [[nodiscard]] static AppShape all(double r);
    // 28 on the top corners: bottom sheets.
    [[nodiscard]] static AppShape top();
    [[nodiscard]] static AppShape of(const BorderRadius &radius) { return AppShape(radius); }

    [[nodiscard]] AppShape withSide(const BorderSide &side) const { return AppShape(_radius, side); }
    [[nodiscard]] const BorderRadius &radius() const { return _radius; }
    [[nodiscard]] const BorderSide &side() const { return _side; }

    // The outline of `rect`, for fills and clips.
    [[nodiscard]] QPainterPath path(const QRectF &rect) const { return superellipsePath(rect, _radius); }
    // Strokes the side inside `rect`; nothing without a side.
    void paint(QPainter &painter, const QRectF &rect) const;
    void fill(QPainter &painter, const QRectF &rect, const QBrush &brush) const;

    friend bool operator==(const AppShape &, const AppShape &) = default;

private:
    BorderRadius _radius;
    BorderSide _side;
};

} // namespace ui

namespace AppRadius {

[[nodiscard]] inline ui::BorderRadius all(double r) { return {r, r, r, r}; }
// 28 on the two top corners, 0 below.
[[nodiscard]] inline ui::BorderRadius top() { return {28, 28, 0, 0}; }
[[nodiscard]] inline ui::BorderRadius vertical(double top, double bottom) { return {top, top, bottom, bottom}; }

} // namespace AppRadius

using AppShape = ui::AppShape;
