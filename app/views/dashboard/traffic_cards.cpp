/*
 * Builds the network speed card and the traffic usage card, and binds each to its content. Content
 * arrives through a binding's update function, which calls the card's setContent. NetworkSpeed
 * passes it on to a header label and a line chart, while TrafficUsage leaves everything to
 * UsageBody, which feeds a donut child and paints the legend and totals around it. Colours, text
 * sizes and the legend width come from the current look, so a look change sends the stored content
 * through the same path again.
 */
#include "app/views/dashboard/traffic_cards.h"
#include "app/views/dashboard/dashboard_style.h"

#include "app/views/dashboard/dashboard_registry.h"

#include "app/foundation/text/number_helpers.h"
#include "app/icons/glyph_painter.h"
#include "app/l10n/l10n.h"
#include "app/icons/dashboard_glyphs.h"
#include "app/widgets/charts/chart.h"
#include "app/widgets/text/text.h"

#include "platform/ui/look/common_theme.h"
#include "platform/ui/look/figures.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/look/measure.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace trafficcards {

// Sets a colour explicitly, which the painting code relies on when it dereferences style.color.
[[nodiscard]] ui::TextStyle smallStyle(const ui::Look &look)
{
    return look.textTheme().bodySmall.withColor(look.color(&colour::ColorScheme::onSurface));
}

// The chart row, the two totals and the legend, painted; the donut is the
// one child.
class UsageBody final : public ui::View
{
public:
    explicit UsageBody(QWidget *parent)
        : View(parent)
        , donut(new DonutChart(this))
    {
    }

    // Also run on a look change, since the slice colours come from the look.
    void setContent(TrafficUsageContent next)
    {
        content = next;
        // The painted totals, as a reader hears them.
        const AppLocalizations &texts = currentAppLocalizations();
        const TrafficShow up = NumExt::traffic(content.up);
        const TrafficShow down = NumExt::traffic(content.down);
        // The multi-argument arg() fills all places in one pass, so a percent sign in a translated
        // text is not taken for a placeholder. Value and unit are joined without a space: 12 and
        // "KB" read "12KB".
        setAccessibleName(QStringLiteral("%1 %2%3, %4 %5%6")
                              .arg(texts.upload(), up.value, up.unit, texts.download(), down.value, down.unit));
        const auto colors = colorsOf(look());
        donut->setData({{.value = content.up, .color = colors.first}, {.value = content.down, .color = colors.second}});
        // Only the two rows of totals depend on the content here. The legend depends on the look
        // and the size, and layOut() repaints the whole body for those.
        update(itemsRect().toAlignedRect());
    }

    [[nodiscard]] static std::pair<QColor, QColor> colorsOf(const ui::Look &look)
    {
        return {look.common().darken3PrimaryContainer(), look.common().darken2SecondaryContainer()};
    }

    [[nodiscard]] double lineHeight() const { return look().measure().bodySmallHeight(); }

    // The rows are anchored to the bottom edge. With a height of 120, lines of 16 and a gap of 8,
    // they take 40 and start at 80; the chart gets what is above.
    [[nodiscard]] QRectF itemsRect() const
    {
        const double h = lineHeight();
        return {0, height() - 2 * h - defaultTrafficCard.itemGap, double(width()), 2 * h + defaultTrafficCard.itemGap};
    }

    void layOut()
    {
        const double legendWidth = trafficLegendWidthOf(look());
        layout = trafficChartLayoutOf(width(), legendWidth, look().textScale());
        const double chartHeight = std::max(0.0, itemsRect().top() - 2 * defaultTrafficCard.chartPadding);
        // The donut stays square and takes the smaller of the width rule's side and the free
        // height. With rows starting at 80 and a padding of 8, the height is 64, so a side of 70
        // becomes 64. A body too short for both gives 0, not a negative size.
        const double side = std::max(0.0, std::min(layout.side, chartHeight));
        donut->setGeometry(QRectF(0, defaultTrafficCard.chartPadding, side, side).toRect());
        update();
    }

    TrafficUsageContent content;
    TrafficChartLayout layout;
    DonutChart *donut;

protected:
    void lookChanged() override
    {
        setContent(content);
        // Needed even at an unchanged size: line height, legend width and text scale all come from
        // the look.
        layOut();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        layOut();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto [up, down] = colorsOf(look());
        const ui::TextStyle style = smallStyle(look());
        const QFont font = style.font(look().textScale());
        // paintItem measures with the painter's font, so it must be set before the rows are drawn.
        p.setFont(font);
        if (layout.legend)
            paintLegend(p, up, down, style);
        const QRectF items = itemsRect();
        const double h = lineHeight();
        paintItem(p, QRectF(0, items.top(), width(), h), dashboardglyphs::arrowUp(), up, content.up, style);
        paintItem(p, QRectF(0, items.top() + h + defaultTrafficCard.itemGap, width(), h), dashboardglyphs::arrowDown(),
                  down, content.down, style);
    }

private:
    void paintLegend(QPainter &p, const QColor &up, const QColor &down, const ui::TextStyle &style)
    {
        const AppLocalizations &texts = currentAppLocalizations();
        const double h = lineHeight();
        // QRect::right() is the last pixel inside, hence the 1: a donut at 0 with width 64 has
        // right() 63 and ends at 64.
        const double left = donut->QWidget::geometry().right() + 1 + defaultTrafficCard.legendGap;
        const double legendWidth = trafficLegendWidthOf(look());
        // Right-aligned while there is room, but never over the donut. With left at 80 and a
        // legend of 74, a width of 200 gives 126, while a width of 140 would give 66 and so uses
        // 80.
        const double x = std::max(left, width() - legendWidth);
        const std::pair<QColor, QString> entries[] = {{up, texts.upload()}, {down, texts.download()}};
        double y = defaultTrafficCard.chartPadding;
        for (const auto &[colour, label] : entries) {
            QPainterPath bar;
            // A bar 20 wide and 8 high, centred on the line: in a line of 16 it starts 4 down. The
            // label begins 4 after it, at 24, the same 24 that trafficLegendWidthOf adds.
            bar.addRoundedRect(QRectF(x, y + (h - 8) / 2, 20, 8), 4, 4);
            p.fillPath(bar, colour);
            p.setPen(*style.color);
            const QRectF textRect(x + 24, y, std::max(0.0, width() - x - 24), h);
            // The measured width may round below what the painter needs.
            p.drawText(textRect.adjusted(0, 0, 2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(label, Qt::ElideRight, int(std::ceil(textRect.width())) + 2));
            y += h + 4;
        }
    }

    void paintItem(QPainter &p, const QRectF &row, const Glyph &glyph, const QColor &colour, double bytes,
                   const ui::TextStyle &style)
    {
        const TrafficShow show = NumExt::traffic(bytes);
        paintGlyph(p, QRectF(row.left(), row.center().y() - defaultTrafficCard.arrowSize / 2, defaultTrafficCard.arrowSize, defaultTrafficCard.arrowSize), glyph, 0,
                   colour);
        // The unit follows its number ("0 B"): across a wide card a unit at
        // the far end reads as a separate figure.
        p.setPen(*style.color);
        const QFontMetricsF metrics(p.font());
        const double unitWidth = metrics.horizontalAdvance(show.unit);
        const double start = row.left() + defaultTrafficCard.arrowSize + 8;
        // The unit's width is set aside first, so a tight row shortens the number and keeps the
        // unit whole. In a row of 120 with an arrow of 16, a unit of 20 and a unit gap of 4, the
        // number gets 72.
        const double room = std::max(0.0, row.width() - defaultTrafficCard.arrowSize - 8 - unitWidth - defaultTrafficCard.unitGap);
        // The number in tabular figures: its unit keeps its place as the
        // total grows.
        const double valueWidth = std::min(std::ceil(ui::figuresAdvance(p.font(), show.value)), room);
        ui::drawFigures(p, QRectF(start, row.top(), valueWidth + 1, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        ui::elidedFigures(p.font(), show.value, valueWidth + 1));
        p.setPen(*style.toLight().color);
        p.drawText(QRectF(start + valueWidth + defaultTrafficCard.unitGap, row.top(), unitWidth + 1, row.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, show.unit);
    }
};

} // namespace trafficcards

// Used both to choose the layout and to place the legend, so the two agree. Labels of 40 and 52
// give 76.
double trafficLegendWidthOf(const ui::Look &look)
{
    const AppLocalizations &texts = currentAppLocalizations();
    const ui::TextStyle style = look.textTheme().bodySmall;
    const double up = look.measure().computeTextSize({.text = texts.upload(), .style = style}).width();
    const double down = look.measure().computeTextSize({.text = texts.download(), .style = style}).width();
    return std::max(up, down) + 24;
}

NetworkSpeed::NetworkSpeed(QWidget *parent)
    : DashboardCard([] { return currentAppLocalizations().networkSpeed(); }, dashboardglyphs::speedometer(), 2, parent)
    , _speed(new TooltipText)
    , _chart(new LineChart)
{
    // The chart reaches the card's bottom corners, and Qt clips children
    // only to rectangles: it is clipped to the card's shape.
    _chart->installEventFilter(this);
    frame()->setOnPressed([] {});
    frame()->setHeaderTrailing(_speed);
    frame()->setContent(_chart, DashboardCardFrame::Placement::fill);
    frame()->setFill(16, true);
}

// Mapping the frame's origin into the chart puts the card's outline in chart coordinates. For a
// chart 60 below the frame's top the outline starts at -60, so the upper corners fall outside the
// chart and only the lower ones cut it. The event is passed on to the base class, not swallowed
// here.
bool NetworkSpeed::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _chart && event->type() == QEvent::Resize) {
        const double r = frame()->metrics().radius();
        const QRectF card(_chart->mapFrom(frame(), QPoint(0, 0)), QSizeF(frame()->size()));
        _chart->setClipShape(ui::superellipsePath(card, ui::BorderRadius{r, r, r, r}));
    }
    return DashboardCard::eventFilter(watched, event);
}

void NetworkSpeed::setContent(NetworkSpeedContent content)
{
    // Compared before the move below overwrites the old text. The second test covers a label that
    // has not been given a text yet.
    const bool textChanged = content.speedText != _content.speedText || _speed->content().text.isEmpty();
    _content = std::move(content);
    if (textChanged)
        refreshSpeedText();
    _chart->setContent({.values = _content.values,
                        .version = _content.version,
                        .capacity = _content.capacity,
                        .minPeak = 8192,
                        .color = look().color(&colour::ColorScheme::primary)});
}

void NetworkSpeed::refreshSpeedText()
{
    // Tabular figures give every digit the same width, so the label does not jitter as the speed
    // changes.
    const ui::TextStyle style =
        look().textTheme().bodySmall.withColor(look().color(&colour::ColorScheme::onSurfaceVariant)).toLight()
            .withTabularFigures();
    _speed->setContent(
        {.text = _content.speedText, .style = style, .maxLines = 1, .overflow = TextOverflow::ellipsis});
    frame()->setHeaderTrailing(_speed);
}

void NetworkSpeed::lookChanged()
{
    // Called directly because setContent skips the label when the text is unchanged, and here only
    // its style may differ. setContent then hands the chart the new colour; it takes its argument
    // by value, so passing _content is fine.
    refreshSpeedText();
    setContent(_content);
}

TrafficUsage::TrafficUsage(QWidget *parent)
    : DashboardCard([] { return currentAppLocalizations().trafficUsage(); }, dashboardglyphs::trafficPie(), 2, parent)
    , _body(new trafficcards::UsageBody(nullptr))
{
    frame()->setOnPressed([] {});
    frame()->setContent(_body, DashboardCardFrame::Placement::fill);
}

void TrafficUsage::setContent(TrafficUsageContent content)
{
    _body->setContent(content);
}

// Refers to the body's own copy, so the next setContent changes what a held reference shows.
const TrafficUsageContent &TrafficUsage::content() const
{
    return _body->content;
}

DonutChart *TrafficUsage::donut() const
{
    return _body->donut;
}

TrafficChartLayout TrafficUsage::chartLayout() const
{
    return _body->layout;
}

DashboardCardBinding networkSpeedCard(Screen &, QWidget *parent)
{
    auto *card = new NetworkSpeed(parent);
    // The lambda holds a plain pointer to the card, so the update function must not run once the
    // card is destroyed.
    return {card, [card](cells::Ref &ref) { card->setContent(networkSpeedContent(ref)); }};
}

DashboardCardBinding trafficUsageCard(Screen &, QWidget *parent)
{
    auto *card = new TrafficUsage(parent);
    // The same lifetime rule holds for this card.
    return {card, [card](cells::Ref &ref) { card->setContent(trafficUsageContent(ref)); }};
}
