/*
 * Paints a message on a diagonal band inside a square widget pinned to a window's top corner. The
 * text width sets inset, the distance from the corner to the band's centre line, and the square's
 * side, the band centre and the painted rectangle all derive from it, so they stay in step. place
 * redoes the geometry when the message, the look, the window's size or its direction changes. The
 * ribbon is mounted hidden and appears once setMessage gets some text.
 */
#include "app/widgets/scaffold/corner_ribbon.h"
#include "app/widgets/style/scaffold_style.h"

#include "platform/ui/route/window_overlay.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace corner_ribbon_detail {

const double kSqrt2 = std::sqrt(2.0);

} // namespace corner_ribbon_detail

using namespace corner_ribbon_detail;

CornerRibbon::CornerRibbon(QWidget *window)
    : View(window)
{
    setObjectName(QStringLiteral("CornerRibbon"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    window->installEventFilter(this);
    hide();
}

CornerRibbon *mountCornerRibbon(QWidget *window)
{
    auto *ribbon = new CornerRibbon(window);
    // On the window's overlay, above every page, sheet, dialog and later
    // entry; the overlay shows what it takes.
    ui::WindowOverlay::of(window).insert(ribbon, nullptr, {.stayOnTop = true, .takesPointer = false});
    ribbon->hide();
    ribbon->place();
    return ribbon;
}

void CornerRibbon::setMessage(const QString &message)
{
    // An equal message is skipped only when the visibility already fits it.
    if (message == _message && isVisible() == !message.isEmpty())
        return;
    _message = message;
    // Placed before it is shown, so the ribbon first appears at the size the new text needs.
    place();
    setVisible(!message.isEmpty());
    update();
}

QFont CornerRibbon::font() const
{
    QFont font = look().textTheme().labelSmall.font(1);
    // Point sizes keep the fractional pixel size.
    font.setPointSizeF(defaultCornerRibbon.fontSize * 72.0 / std::max(1, logicalDpiY()));
    font.setWeight(QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return font;
}

double CornerRibbon::inset() const
{
    const double textWidth = QFontMetricsF(font()).horizontalAdvance(_message);
    // Along the centre line the window's edges lie `inset` to each side.
    return std::max(defaultCornerRibbon.edgeOffset / kSqrt2 + defaultCornerRibbon.bandHeight / 2,
                    textWidth / 2 + defaultCornerRibbon.textPadding);
}

QPointF CornerRibbon::bandCentre() const
{
    // Splits the diagonal distance into equal x and y parts, so an inset of 60 gives about 42.4
    // each.
    const double d = inset() / kSqrt2;
    return layoutDirection() == Qt::RightToLeft ? QPointF(d, d) : QPointF(width() - d, d);
}

void CornerRibbon::place()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    // The band's far edge meets the window's edges at its diagonal distance times the root of two.
    // With inset 60 and band height 20 that is 70 * 1.414, rounded up to 99, plus 1 for a side of
    // 100.
    const int side = int(std::ceil((inset() + defaultCornerRibbon.bandHeight / 2) * kSqrt2)) + 1;
    // Setting a direction explicitly ends Qt's inheritance from the parent, so it is copied again
    // on each placement.
    setLayoutDirection(window->layoutDirection());
    const int x = window->layoutDirection() == Qt::RightToLeft ? 0 : window->width() - side;
    setGeometry(x, 0, side, side);
}

bool CornerRibbon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::LayoutDirectionChange:
            place();
            break;
        default:
            break;
        }
    }
    return View::eventFilter(watched, event);
}

void CornerRibbon::lookChanged()
{
    place();
}

void CornerRibbon::paintEvent(QPaintEvent *)
{
    if (_message.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Local x runs along the band, local y into the window along the
    // diagonal from the corner.
    p.translate(rtl ? 0.0 : double(width()), 0.0);
    p.rotate(rtl ? -45 : 45);
    const double centre = inset();
    // Half the band's length equals the distance of its far edge, where the corner is widest.
    // Nearer the corner the ends overshoot and the widget clips them.
    const double half = centre + defaultCornerRibbon.bandHeight / 2;
    const QRectF band(-half, centre - defaultCornerRibbon.bandHeight / 2, 2 * half, defaultCornerRibbon.bandHeight);
    p.fillRect(band, QColor::fromRgba(defaultCornerRibbon.color));
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(band, Qt::AlignCenter | Qt::TextSingleLine, _message);
}
