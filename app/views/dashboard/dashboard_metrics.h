#pragma once

// The sizes of the dashboard: the width bands that fix the grid's columns,
// the unit height of one grid row, and what every card derives from it
// (height, corner radius, insets, its own text scale). The values are pure
// functions of the grid width and the application's text scale; the page
// hands the unit height down through `DashboardWidgetMetrics` and each card
// reads `DashboardMetrics::of(this)`.
//
//   const DashboardMetrics m = DashboardMetrics::of(card);
//   card->setFixedHeight(qRound(m.heightOf(2)));
//   painter.drawRoundedRect(rect(), m.radius(), m.radius());

#include "platform/ui/scope/scope.h"
#include "platform/ui/controls/view.h"

#include <QMarginsF>

inline constexpr double dashboardMaxGridWidth = 1120;

enum class DashboardGridBand { compact, medium, wide };

// Below 480 compact, up to 840 medium, wider (or not a number) wide.
[[nodiscard]] DashboardGridBand dashboardGridBandOf(double width);
// 8, 12 or 16.
[[nodiscard]] int columnsOf(DashboardGridBand band);

namespace dashboardmetrics {

// The text-scale functions at an explicit scale (the look's `ap`, `mAp`).
[[nodiscard]] double ap(double value, double textScale);
[[nodiscard]] double mAp(double value, double textScale);

} // namespace dashboardmetrics

// ap(80) up to 600 wide, growing linearly to ap(120) at 1120 and beyond.
[[nodiscard]] double dashboardUnitHeight(double width, double textScale = 1);

struct DashboardMetrics
{
    double unitHeight = 80;
    // The application's text scale.
    double textScale = 1;

    // 0 at the smallest unit, 1 at the largest.
    [[nodiscard]] double progress() const;
    [[nodiscard]] double inset() const;
    [[nodiscard]] double verticalInset() const;
    // Inset left and right, vertical inset top and bottom.
    [[nodiscard]] QMarginsF padding() const;
    [[nodiscard]] double radius() const;
    // The gap between grid columns and rows: mAp(12).
    [[nodiscard]] double spacing() const;
    // n units and the n - 1 gaps between them; never below 0.
    [[nodiscard]] double heightOf(int units) const;
    // The cards' extra text scale, 1 to 1.15.
    [[nodiscard]] double cardTextScale() const;
    // The radius of a shape `height` high nested `inset` inside a card: at
    // most a third of the height, never below 0.
    [[nodiscard]] double innerRadiusOf(double height, double inset) const;

    // The metrics of the page's width.
    [[nodiscard]] static DashboardMetrics forWidth(double width, double textScale);
    // The nearest metrics above `reader` (with a dependency), else the
    // smallest unit at the look's text scale.
    [[nodiscard]] static DashboardMetrics of(QWidget *reader);

    friend bool operator==(const DashboardMetrics &, const DashboardMetrics &) = default;
};

// The unit height handed down to the cards; readers hear of a change only
// when the unit differs.
class DashboardWidgetMetrics final : public ui::InheritedScope<DashboardWidgetMetrics, double>
{
public:
    using InheritedScope::InheritedScope;
};

// Carries a unit height to its one child and scales the text theme of the
// child's look by the card text scale (a nested LookScope; at exactly 1 the
// outer look is handed on as it is). The page puts the grid inside one; a
// card drawn anywhere else keeps its size and text inside another.
class DashboardMetricsBox final : public ui::View
{
public:
    DashboardMetricsBox(double unitHeight, QWidget *parent = nullptr);

    void setUnitHeight(double unitHeight);
    [[nodiscard]] double unitHeight() const;
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return _child; }

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void refreshLook();

    DashboardWidgetMetrics *_metrics;
    ui::LookScope *_look;
    ui::LookPtr _outer;
    double _scale = 0;
    QPointer<QWidget> _child;
};

// The type scale with every font size multiplied by `scale`.
[[nodiscard]] ui::TextTheme scaledTextTheme(const ui::TextTheme &theme, double scale);
