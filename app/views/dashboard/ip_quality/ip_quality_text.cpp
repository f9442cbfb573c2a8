/*
 * Paints one address in a text child and, if tappable, opens its IP-quality sheet on a click. New
 * content, a new look and hover changes all meet in `refresh()`, which computes the style afresh
 * and hands it to the text and its tooltip. Size questions are passed on to the text child.
 */
#include "app/views/dashboard/ip_quality/ip_quality_text.h"

#include "app/views/dashboard/ip_quality/ip_quality_sheet.h"
#include "app/widgets/text/monospace.h"
#include "app/widgets/text/text.h"
#include "app/widgets/popups/tooltip.h"

#include "platform/cells/task.h"
#include "platform/ui/look/colors.h"

#include <QMouseEvent>

IpQualityText::IpQualityText(QString address, std::optional<ui::TextStyle> style, bool tappable, QWidget *parent)
    : View(parent)
    , _address(std::move(address))
    , _style(std::move(style))
    , _tappable(tappable)
    , _text(new TooltipText(this))
    , _tooltip(new Tooltip(this))
{
    // The text's own tooltip would only show a cut text; this one always
    // names what is shown.
    _text->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (_tappable) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }
}

IpQualityText::~IpQualityText() = default;

// The order matters: the tone replaces the given colour, and the fade comes last so that it dims
// the tone as well. An opaque colour is painted at alpha 0.8 until hovered, one at 0.5 at 0.4.
ui::TextStyle IpQualityText::shownStyle() const
{
    ui::TextStyle style = _style.value_or(look().textTheme().bodyMedium);
    if (!style.color)
        style = style.withColor(look().color(&colour::ColorScheme::onSurface));
    if (_content.masked)
        style = toJetBrainsMono(style);
    switch (_content.tone) {
    case IpQualityTone::success:
        style = style.withColor(ColorSchemeExtension::success(look().scheme()));
        break;
    case IpQualityTone::error:
        style = style.withColor(look().color(&colour::ColorScheme::error));
        break;
    case IpQualityTone::none:
        break;
    }
    if (_tappable && !_hovered && style.color) {
        QColor faded = *style.color;
        faded.setAlphaF(faded.alphaF() * 0.8);
        style = style.withColor(faded);
    }
    return style;
}

// Default content equals the initial `_content`, so equality alone does not prove that the text
// child was ever filled; an empty child is refreshed regardless.
void IpQualityText::setContent(IpQualityTextContent content)
{
    if (content == _content && !_text->content().text.isEmpty())
        return;
    _content = std::move(content);
    refresh();
}

void IpQualityText::refresh()
{
    _text->setContent(
        {.text = _content.text, .style = shownStyle(), .maxLines = 1, .overflow = TextOverflow::ellipsis});
    // Takes the shown text rather than `_address`, so the tooltip does not reveal a masked
    // address.
    _tooltip->setMessage(_content.text);
    updateGeometry();
}

QSize IpQualityText::sizeHint() const
{
    return _text->sizeHint();
}

QSize IpQualityText::minimumSizeHint() const
{
    return _text->minimumSizeHint();
}

int IpQualityText::heightForWidth(int width) const
{
    return _text->heightForWidth(width);
}

void IpQualityText::lookChanged()
{
    refresh();
}

void IpQualityText::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    // Centres the text and caps it at the widget's height: a text 20 high in a height of 40 sits
    // at 10, while in a height of 16 it starts at 0 and gets 16.
    const int h = std::min(height(), _text->heightForWidth(width()));
    _text->setGeometry(0, (height() - h) / 2, width(), h);
}

void IpQualityText::enterEvent(QEnterEvent *event)
{
    View::enterEvent(event);
    if (!_tappable || _hovered)
        return;
    _hovered = true;
    refresh();
}

void IpQualityText::leaveEvent(QEvent *event)
{
    View::leaveEvent(event);
    // Also drops a pending press, so a release that follows opens nothing.
    _pressed = false;
    if (!_hovered)
        return;
    _hovered = false;
    refresh();
}

void IpQualityText::mousePressEvent(QMouseEvent *event)
{
    if (!_tappable || event->button() != Qt::LeftButton) {
        View::mousePressEvent(event);
        return;
    }
    _pressed = true;
    // Accepting keeps the press from travelling up to a clickable parent, such as a card that
    // would take it as its own tap.
    event->accept();
}

void IpQualityText::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_tappable || !_pressed) {
        View::mouseReleaseEvent(event);
        return;
    }
    _pressed = false;
    event->accept();
    // A release outside the widget cancels the click, as with a button.
    if (rect().contains(event->position().toPoint()))
        cells::spawn(showIpQualitySheet(this, _address), QStringLiteral("ip quality sheet"));
}
