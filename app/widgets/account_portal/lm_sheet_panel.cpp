/*
 * Sizes, clips and paints a rounded panel around one content widget. heightForWidth() asks the
 * content for its height at the panel's inner width, caps it and adds the margins; once the widget
 * is resized, place() fits the content into panelRect(). Painting uses the same rectangle and
 * radius as the mask, so the background and the clipped content line up.
 */
#include "app/widgets/account_portal/lm_sheet_panel.h"

#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/style/simple_home_style.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const SimpleHomeStyle &P = defaultSimpleHome;

} // namespace

LmSheetPanel::LmSheetPanel(QWidget *content, std::optional<double> heightFraction, QWidget *parent)
    : View(parent)
    , _content(content)
    , _heightFraction(heightFraction)
{
    if (_content)
        _content->setParent(this);
}

double LmSheetPanel::panelWidth(double width) const
{
    // With a maximum of 640 and a margin of 10, a width of 800 gives 620 and a width of 400 gives
    // 380; tiny widths stop at 0.
    return std::max(0.0, std::min(width, P.sheetMaxWidth) - 2 * P.sheetMargin);
}

std::optional<double> LmSheetPanel::heightCap() const
{
    if (!_heightFraction)
        return std::nullopt;
    const QWidget *top = window();
    // The margins come off here because heightForWidth() adds them back: half of an 800 high
    // window caps the content at 380 and the whole widget at 400.
    return std::max(0.0, *_heightFraction * top->height() - 2 * P.sheetMargin);
}

QRectF LmSheetPanel::panelRect() const
{
    const double w = panelWidth(width());
    const double left = (width() - w) / 2;
    return {left, P.sheetMargin, w, std::max(0.0, height() - 2 * P.sheetMargin)};
}

QSize LmSheetPanel::sizeHint() const
{
    const int w = _content ? _content->sizeHint().width() + int(2 * P.sheetMargin) : 0;
    // Before the first layout there is no width yet, so the height is measured at the widest
    // panel.
    return {w, heightForWidth(width() > 0 ? width() : int(P.sheetMaxWidth))};
}

int LmSheetPanel::heightForWidth(int width) const
{
    if (!_content)
        return int(2 * P.sheetMargin);
    const int inner = int(std::floor(panelWidth(width)));
    double natural = _content->hasHeightForWidth() ? _content->heightForWidth(inner) : _content->sizeHint().height();
    if (const std::optional<double> cap = heightCap())
        natural = std::min(natural, *cap);
    return int(std::ceil(natural + 2 * P.sheetMargin));
}

bool LmSheetPanel::event(QEvent *event)
{
    // No layout manages the content, so a change in its hints is passed on to whoever lays out
    // this widget.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return View::event(event);
}

void LmSheetPanel::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    place();
}

void LmSheetPanel::place()
{
    if (!_content)
        return;
    const QRect box = panelRect().toAlignedRect();
    _content->setGeometry(box);
    QPainterPath shape;
    // The mask is in the content's own coordinates, so the shape starts at 0, 0 and not at the
    // box's position.
    shape.addRoundedRect(QRectF(0, 0, box.width(), box.height()), P.sheetRadius, P.sheetRadius);
    _content->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void LmSheetPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lmCardColor(look()));
    painter.drawRoundedRect(panelRect(), P.sheetRadius, P.sheetRadius);
}
