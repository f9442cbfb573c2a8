/*
 * Turns the grid's width and the text scale into a unit height, from which the paddings, radii,
 * heights and card text scale all follow. The box publishes that unit to the widgets below it and
 * gives them a look with scaled font sizes. A card reads the unit back through its scope and works
 * out the rest itself, so box and card agree as long as both use the same text scale.
 */
#include "app/views/dashboard/dashboard_metrics.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

DashboardGridBand dashboardGridBandOf(double width)
{
    // Not a number fails both comparisons and so ends up as wide.
    if (width < 480)
        return DashboardGridBand::compact;
    if (width <= 840)
        return DashboardGridBand::medium;
    return DashboardGridBand::wide;
}

int columnsOf(DashboardGridBand band)
{
    switch (band) {
    case DashboardGridBand::compact:
        return 8;
    case DashboardGridBand::medium:
        return 12;
    case DashboardGridBand::wide:
        break;
    }
    return 16;
}

namespace dashboardmetrics {

// Follows the text scale by half: at 1.5 a value grows by 1.25, at 0.8 it shrinks to 0.9.
double ap(double value, double textScale)
{
    return value * ((textScale - 1) * 0.5 + 1);
}

// Shrinks like `ap` but never grows, so large text does not widen gaps and insets.
double mAp(double value, double textScale)
{
    return value * std::min(1.0, (textScale - 1) * 0.5 + 1);
}

} // namespace dashboardmetrics

using dashboardmetrics::ap;
using dashboardmetrics::mAp;

double dashboardUnitHeight(double width, double textScale)
{
    // A clamp would let not a number through, so that case is given the largest unit. A width of
    // 860 gives t = 260 / 520 = 0.5 and a unit of 100 at text scale 1.
    const double t = std::isnan(width) ? 1.0 : std::clamp((width - 600) / (dashboardMaxGridWidth - 600), 0.0, 1.0);
    return ap(80 + 40 * t, textScale);
}

double DashboardMetrics::progress() const
{
    const double low = ap(80, textScale);
    const double high = ap(120, textScale);
    // Avoids dividing by zero or a negative range when the text scale makes `ap` zero or less.
    if (!(high > low))
        return 0;
    // The text scale cancels out if the unit was made with the same one.
    return std::clamp((unitHeight - low) / (high - low), 0.0, 1.0);
}

double DashboardMetrics::inset() const
{
    return mAp(16 + progress() * (22 - 16), textScale);
}

double DashboardMetrics::verticalInset() const
{
    return mAp(14 + progress() * (22 - 14), textScale);
}

QMarginsF DashboardMetrics::padding() const
{
    const double h = inset();
    const double v = verticalInset();
    return {h, v, h, v};
}

double DashboardMetrics::radius() const
{
    // The radius keeps its ratio to the unit: 20 at the smallest, 30 at the largest.
    return unitHeight * 20 / ap(80, textScale);
}

double DashboardMetrics::spacing() const
{
    return mAp(12, textScale);
}

double DashboardMetrics::heightOf(int units) const
{
    // Three units of 80 with gaps of 12 give 3 * 92 - 12 = 264. Zero units would give -12, hence
    // the limit.
    return std::max(0.0, units * (unitHeight + spacing()) - spacing());
}

double DashboardMetrics::cardTextScale() const
{
    return 1 + 0.15 * progress();
}

double DashboardMetrics::innerRadiusOf(double height, double inset) const
{
    // With a card radius of 20, an inset of 8 and a height of 30, the choice is between 12 and 10,
    // so 10.
    return std::max(0.0, std::min(radius() - inset, height / 3));
}

DashboardMetrics DashboardMetrics::forWidth(double width, double textScale)
{
    return {.unitHeight = dashboardUnitHeight(width, textScale), .textScale = textScale};
}

DashboardMetrics DashboardMetrics::of(QWidget *reader)
{
    const double textScale = ui::LookScope::of(reader)->textScale();
    if (const auto *scope = DashboardWidgetMetrics::dependOn(reader))
        return {.unitHeight = scope->value(), .textScale = textScale};
    return {.unitHeight = ap(80, textScale), .textScale = textScale};
}

ui::TextTheme scaledTextTheme(const ui::TextTheme &theme, double scale)
{
    ui::TextTheme scaled = theme;
    for (ui::TextStyle *style :
         {&scaled.displayLarge, &scaled.displayMedium, &scaled.displaySmall, &scaled.headlineLarge,
          &scaled.headlineMedium, &scaled.headlineSmall, &scaled.titleLarge, &scaled.titleMedium, &scaled.titleSmall,
          &scaled.labelLarge, &scaled.labelMedium, &scaled.labelSmall, &scaled.bodyLarge, &scaled.bodyMedium,
          &scaled.bodySmall}) {
        // A style without a size of its own stays without one.
        if (style->fontSize)
            style->fontSize = *style->fontSize * scale;
    }
    return scaled;
}

DashboardMetricsBox::DashboardMetricsBox(double unitHeight, QWidget *parent)
    : View(parent)
    , _metrics(new DashboardWidgetMetrics(this, unitHeight))
    , _look(new ui::LookScope(this, ui::LookScope::of(this)))
{
    onScope<ui::LookScope>([this](const ui::LookPtr &) { refreshLook(); });
    refreshLook();
}

void DashboardMetricsBox::setUnitHeight(double unitHeight)
{
    // The unit is stored first, because refreshLook reads it from there.
    _metrics->setValue(unitHeight);
    refreshLook();
}

double DashboardMetricsBox::unitHeight() const
{
    return _metrics->value();
}

void DashboardMetricsBox::refreshLook()
{
    const ui::LookPtr outer = ui::LookScope::of(this);
    const DashboardMetrics metrics{.unitHeight = _metrics->value(), .textScale = outer->textScale()};
    const double scale = metrics.cardTextScale();
    // A new look only when the outer one or the scale changed: a new look
    // repaints and re-measures everything below.
    if (_outer == outer && _scale == scale)
        return;
    _outer = outer;
    _scale = scale;
    if (scale == 1) {
        _look->setValue(outer);
        return;
    }
    // Scaling starts from a copy of the outer theme each time, so repeated refreshes do not
    // multiply up.
    ui::ThemeContext theme = outer->theme();
    theme.textTheme = scaledTextTheme(theme.textTheme, scale);
    _look->setValue(std::make_shared<const ui::Look>(std::move(theme), outer->textScale()));
}

void DashboardMetricsBox::setChild(QWidget *child)
{
    // Returning here keeps the current child from being deleted and then used again. A different
    // child replaces the old one, which is deleted.
    if (_child == child)
        return;
    delete _child;
    _child = child;
    if (child) {
        child->setParent(this);
        child->setGeometry(rect());
        child->show();
    }
    updateGeometry();
}

int DashboardMetricsBox::heightForWidth(int width) const
{
    return _child ? _child->heightForWidth(width) : 0;
}

QSize DashboardMetricsBox::sizeHint() const
{
    return _child ? _child->sizeHint() : QSize();
}

void DashboardMetricsBox::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_child)
        _child->setGeometry(rect());
}

bool DashboardMetricsBox::event(QEvent *event)
{
    // A child whose size changed asks through this event, and the box passes the request on to its
    // own parent's layout.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return View::event(event);
}
