/*
 * Wraps, centres and paints a plain text. The height query and the painting both run layOut on a
 * fresh QTextLayout, so at the same width the reported height matches the drawn lines. Nothing is
 * kept between calls but the content, so a changed look is picked up by the next one.
 */
#include "app/widgets/text/centred_text.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

CentredText::CentredText(CentredTextContent content, QWidget *parent)
    : View(parent)
    , _content(std::move(content))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets a parent layout ask heightForWidth; otherwise the height would not follow the wrapping.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(_content.text);
}

CentredText::~CentredText() = default;

void CentredText::setContent(CentredTextContent content)
{
    if (content == _content)
        return;
    _content = std::move(content);
    setAccessibleName(_content.text);
    updateGeometry();
    update();
}

double CentredText::lineWidth(double width) const
{
    return _content.maxWidth ? std::min(width, *_content.maxWidth) : width;
}

double CentredText::layOut(QTextLayout &layout, double width) const
{
    ui::TextStyle style = look().textTheme().*_content.style;
    if (_content.weight)
        style = style.withWeight(*_content.weight);
    layout.setText(_content.text);
    layout.setFont(style.font(look().textScale()));
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // At least 1, so that a zero width still leaves a line to fill.
    const double inner = std::max(1.0, lineWidth(width));
    // Centres the capped column in the widget: width 500 with a maxWidth of 420 gives inner 420
    // and left 40.
    const double left = (width - inner) / 2;
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(inner);
        line.setPosition(QPointF(left, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

int CentredText::heightForWidth(int width) const
{
    QTextLayout layout;
    return int(std::ceil(layOut(layout, width)));
}

QSize CentredText::sizeHint() const
{
    // Without a cap the hint wraps at 320, since the text has no width of its own to offer.
    const int width = int(std::ceil(_content.maxWidth.value_or(320)));
    return {width, heightForWidth(width)};
}

void CentredText::lookChanged()
{
    updateGeometry();
}

void CentredText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QTextLayout layout;
    layOut(layout, width());
    painter.setPen(look().color(_content.color));
    layout.draw(&painter, QPointF(0, 0));
}
