/*
 * Computes the geometry of row cards and paints their parts. Free functions derive line counts and
 * insets from the look and the dashboard metrics, and RowCardPane and RowCardPill share the same
 * pill inset so that their edges agree. RowCardFrame draws the card around one child, and
 * RowCardEmpty centres an illustration over a label, dropping the illustration when there is too
 * little room.
 */
#include "app/views/dashboard/row_card.h"
#include "app/views/dashboard/dashboard_style.h"

#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/look/measure.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

RowCardSlots rowCardSlotsOf(double height, double lineExtent, double gap)
{
    const double h = std::max(0.0, height);
    const int count = std::max(1, int(std::floor((h + gap) / (lineExtent + gap))));
    return {.count = count, .extent = std::max(0.0, (h - gap * (count - 1)) / count), .gap = gap};
}

double rowCardLineExtentOf(const ui::Look &look)
{
    return look.measure().bodyMediumHeight() + 2 * look.mAp(8);
}

// Capped at the card's inset so that the padding left for the pill's child never falls below zero.
double rowCardPillInsetOf(const ui::Look &look, const DashboardMetrics &metrics)
{
    return std::min(look.mAp(8), metrics.inset());
}

// With a size of 300 by 200, a header of 40, and both mAp(8) and the pill inset at 8, the body
// starts at (8, 48) and measures 284 by 144. Sizes too small for that end at zero, not below.
RowCardPane RowCardPane::of(const ui::Look &look, const DashboardMetrics &metrics, QSize size, int headerHeight)
{
    const double p = rowCardPillInsetOf(look, metrics);
    const double top = headerHeight + look.mAp(8);
    return {.header = QRect(0, 0, size.width(), headerHeight),
            .body = QRectF(p, top, std::max(0.0, size.width() - 2 * p), std::max(0.0, size.height() - top - p))};
}

RowCardPill::RowCardPill(QWidget *child, std::function<void()> onTap, QWidget *parent)
    : Control(parent)
    , _child(child)
{
    child->setParent(this);
    // Lets the mouse pass through the child, so that hover and clicks reach the pill itself.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &ui::Control::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void RowCardPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const DashboardMetrics metrics = DashboardMetrics::of(this);
    const double r = metrics.innerRadiusOf(height(), rowCardPillInsetOf(look(), metrics));
    const QPainterPath shape = ui::superellipsePath(QRectF(rect()), ui::BorderRadius{r, r, r, r});
    p.fillPath(shape, look().color(&colour::ColorScheme::surfaceContainer));
    if (state().pressed || state().hovered) {
        QColor ink = look().color(&colour::ColorScheme::onSurface);
        // Pressed is tested first, as a pressed pill is usually hovered too.
        ink.setAlphaF(state().pressed ? 0.1f : 0.08f);
        p.fillPath(shape, ink);
    }
}

void RowCardPill::resizeEvent(QResizeEvent *event)
{
    Control::resizeEvent(event);
    const DashboardMetrics metrics = DashboardMetrics::of(this);
    // Pill inset plus padding equals the card's inset: with 16 and 8 the padding is 8, so the
    // child's content lines up 16 from the card's edge.
    const int pad = int(std::lround(std::max(0.0, metrics.inset() - rowCardPillInsetOf(look(), metrics))));
    _child->setGeometry(pad, 0, std::max(0, width() - 2 * pad), height());
}

RowCardFrame::RowCardFrame(QWidget *child, QWidget *parent)
    : View(parent)
    , _child(child)
{
    child->setParent(this);
    // The number passed in is ignored and the metrics are read again as a whole. They set both the
    // height and the corner radius, hence a new layout as well as a repaint.
    onScope<DashboardWidgetMetrics>(
        [this](double) {
            _metrics = DashboardMetrics::of(this);
            updateGeometry();
            update();
        },
        0.0);
    _metrics = DashboardMetrics::of(this);
}

// The height is that of two card units whatever the width, so sizeHint may pass any width.
int RowCardFrame::heightForWidth(int) const
{
    return int(std::lround(_metrics.heightOf(2)));
}

QSize RowCardFrame::sizeHint() const
{
    return {200, heightForWidth(200)};
}

void RowCardFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = _metrics.radius();
    const QPainterPath shape = ui::superellipsePath(QRectF(rect()), ui::BorderRadius{r, r, r, r});
    p.fillPath(shape, look().color(&colour::ColorScheme::surfaceContainerLow));
    // Moved in by half a pixel because a pen is centred on its path: the 1 wide line then lies
    // wholly inside the widget instead of losing its outer half.
    p.strokePath(ui::superellipsePath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ui::BorderRadius{r, r, r, r}),
                 QPen(look().color(&colour::ColorScheme::surfaceContainerHighest), 1));
}

void RowCardFrame::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    _child->setGeometry(rect());
}

RowCardEmpty::RowCardEmpty(NullStatusIllustration illustration, QString text, QWidget *parent)
    : View(parent)
    , _illustration(new EmptyIllustration(illustration, defaultRowCard.maxIllustration, this))
    , _text(new TooltipText(this))
    , _label(std::move(text))
{
    lookChanged();
}

// Returns the largest square that fits above the label, or 0 for no illustration. At 200 by 150
// with a label of 20 and a gap of 8, 122 is left, subject to the maximum.
double RowCardEmpty::illustrationSide() const
{
    const double gap = look().mAp(8);
    const double textHeight = _text->heightForWidth(width());
    const double side = std::min({double(width()), height() - textHeight - gap, defaultRowCard.maxIllustration});
    return side < defaultRowCard.minIllustration ? 0 : side;
}

void RowCardEmpty::lookChanged()
{
    _text->setContent({.text = _label,
                       .style = look().textTheme().bodyMedium.withColor(look().color(&colour::ColorScheme::onSurface))
                                    .toLight(),
                       .maxLines = 1,
                       .overflow = TextOverflow::ellipsis});
}

void RowCardEmpty::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    const double side = illustrationSide();
    // A hidden illustration takes its gap with it, so the label alone is centred: at height 60, a
    // label of 20 starts at 20.
    const double gap = side > 0 ? look().mAp(8) : 0;
    const int textHeight = _text->heightForWidth(width());
    const double total = side + gap + textHeight;
    // A label taller than the widget starts at 0, so it is cut at the bottom and not at the top.
    const double top = std::max(0.0, (height() - total) / 2);
    _illustration->setVisible(side > 0);
    if (side > 0) {
        _illustration->setSide(side);
        _illustration->setGeometry(QRectF((width() - side) / 2, top, side, side).toRect());
    }
    _text->setGeometry(0, int(top + side + gap), width(), textHeight);
}

OverflowTooltipText::OverflowTooltipText(QString text, ui::TextStyle style, QWidget *parent)
    : TooltipText({.text = std::move(text), .style = std::move(style), .maxLines = 1, .overflow = TextOverflow::ellipsis},
                  parent)
{
}
