/*
 * Paints the delay in milliseconds, right-aligned, with a row of page dots below it, and shows a
 * skeleton child in place of the delay while loading. setContent stores the state that the
 * painting, the placeholder's place and the reserved width are worked out from. The dots are read
 * from the pager at paint time and nothing here listens to it, so they follow a moving pager only
 * when the widget is repainted.
 */
#include "app/views/dashboard/service_aside.h"

#include "app/views/dashboard/service_pager.h"
#include "app/widgets/feedback/skeleton_text.h"

#include "platform/ui/look/figures.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

ServiceAside::ServiceAside(const ServicePager *pager, QWidget *parent)
    : View(parent)
    , _pager(pager)
    , _placeholder(new SkeletonText({.width = 36}, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _placeholder->hide();
}

ServiceAside::~ServiceAside() = default;

void ServiceAside::setContent(ServiceAsideContent content, int count)
{
    // Only the count feeds sizeHint, through the dots' width, so new delays or loading states
    // don't disturb the parent layout.
    const bool sized = count != _count;
    _content = content;
    _count = count;
    _placeholder->setVisible(_content.loading);
    if (sized)
        updateGeometry();
    // The placeholder's top depends on whether there are dots, which can change without a resize.
    // The null event asks for the placement alone.
    resizeEvent(nullptr);
    update();
}

QFont ServiceAside::numberFont() const
{
    return look().textTheme().titleMedium.font(look().textScale());
}

QFont ServiceAside::unitFont() const
{
    return look().textTheme().labelSmall.font(look().textScale());
}

double ServiceAside::reservedWidth() const
{
    // Measuring four figures instead of the current delay keeps the width steady as values change.
    const double sample = ui::figuresAdvance(numberFont(), QStringLiteral("0000"))
                          + QFontMetricsF(unitFont()).horizontalAdvance(QStringLiteral(" ms"));
    return std::ceil(std::max(sample, pageDotsWidth(_count)));
}

QList<PageDot> ServiceAside::dots() const
{
    if (_count <= 1)
        return {};
    // A missing or empty pager counts as standing on page 0, so the dots can be drawn before its
    // pages exist.
    return pageDotsOf(_count, _pager && !_pager->targets().isEmpty() ? _pager->page() : 0);
}

QSize ServiceAside::sizeHint() const
{
    return {int(reservedWidth()), 40};
}

void ServiceAside::lookChanged()
{
    updateGeometry();
    update();
}

void ServiceAside::resizeEvent(QResizeEvent *event)
{
    if (event)
        View::resizeEvent(event);
    const QSize hint = _placeholder->sizeHint();
    // Dot row of 4 plus a gap of 8, the same figures as in paintEvent; they must change together.
    // At height 40 with a 16 high placeholder and two services, top is (40 - 16 - 12) / 2 = 6.
    const int dots = _count > 1 ? 4 + 8 : 0;
    const int top = (height() - hint.height() - dots) / 2;
    _placeholder->setGeometry(width() - hint.width(), top, hint.width(), hint.height());
}

void ServiceAside::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ui::Look &l = look();
    const QFontMetricsF number(numberFont());
    const double lineHeight = number.height();
    const double dotsHeight = _count > 1 ? 4 + 8 : 0;
    const double top = (height() - lineHeight - dotsHeight) / 2;
    if (!_content.loading && _content.delay) {
        const QString unit = QStringLiteral(" ms");
        const double unitWidth = QFontMetricsF(unitFont()).horizontalAdvance(unit);
        p.setFont(unitFont());
        p.setPen(l.color(&colour::ColorScheme::onSurfaceVariant));
        const QRectF line(0, top, width(), lineHeight);
        // Puts the unit on the number's baseline: with descents of 5 and 3 the bottom edge moves
        // up by 2, which makes up for the smaller font's shorter descent.
        p.drawText(line.adjusted(0, 0, 0, -number.descent() + QFontMetricsF(unitFont()).descent()),
                   Qt::AlignRight | Qt::AlignBottom, unit);
        p.setFont(numberFont());
        p.setPen(l.color(&colour::ColorScheme::onSurface));
        ui::drawFigures(p, line.adjusted(0, 0, -unitWidth, 0), Qt::AlignRight | Qt::AlignVCenter,
                        QString::number(*_content.delay));
    }
    const QList<PageDot> dots = this->dots();
    if (dots.isEmpty())
        return;
    // Starting at -3 cancels the gap added after the last dot: widths 4, 4 and 16 give 30, that is
    // 24 plus two gaps.
    double total = -3;
    for (const PageDot &dot : dots)
        total += dot.width + 3;
    double x = width() - total;
    const double rowTop = top + lineHeight + 8;
    const QColor off = l.color(&colour::ColorScheme::outlineVariant);
    const QColor on = l.color(&colour::ColorScheme::primary);
    for (const PageDot &dot : dots) {
        QColor colour;
        // Blends each channel by the dot's t: 0 gives the outline colour, 1 the primary.
        colour.setRgbF(off.redF() + (on.redF() - off.redF()) * dot.t, off.greenF() + (on.greenF() - off.greenF()) * dot.t,
                       off.blueF() + (on.blueF() - off.blueF()) * dot.t);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        const QRectF pill(x, rowTop + (4 - dot.height) / 2, dot.width, dot.height);
        p.drawRoundedRect(pill, dot.height / 2, dot.height / 2);
        x += dot.width + 3;
    }
}
