#include "app/widgets/text/text.h"
#include "app/widgets/style/text_widgets_style.h"

#include "app/widgets/accessibility/accessibility.h"
#include "app/foundation/text/date_helpers.h"
#include "app/widgets/text/emoji_runs.h"
#include "app/widgets/clock/polling.h"
#include "app/widgets/popups/tooltip.h"
#include "app/widgets/clock/wall_clock.h"
#include "platform/ui/look/measure.h"

#include <QFont>
#include <QPainter>
#include <QTextCharFormat>

#include <cmath>
#include <mutex>

namespace {

QColor colorOf(const ui::TextStyle &style, const ui::Look &look)
{
    return style.color.value_or(look.color(&colour::ColorScheme::onSurface));
}

QSize ceilSize(QSizeF size)
{
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

// Whether two requests lay out alike (a layout depends on nothing else but
// the width).
bool sameRequest(const TextBlock::Request &a, const TextBlock::Request &b)
{
    return a.text == b.text && a.style == b.style && a.textScale == b.textScale && a.formats == b.formats
           && a.maxLines == b.maxLines && a.ellipsis == b.ellipsis && a.direction == b.direction;
}

} // namespace

void TextBlockView::refresh()
{
    KitAccessibility::installKitInterfaces();
    // Texts of pages and cards built before they show would be laid out at
    // a width they never show at, and again at every content set before
    // they show: they wait for the show.
    if (!isVisible()) {
        _stale = true;
        return;
    }
    layOutNow();
    update();
}

void TextBlockView::layOutNow()
{
    _stale = false;
    _block.layOut(request(), width());
    laidOut();
}

void TextBlockView::settle() const
{
    if (_stale)
        const_cast<TextBlockView *>(this)->layOutNow();
}

const TextBlock &TextBlockView::block() const
{
    settle();
    return _block;
}

QSize TextBlockView::sizeHint() const
{
    TextBlock::Request now = request();
    if (!_natural || !sameRequest(_natural->request, now)) {
        TextBlock block;
        block.layOut(now, 1e6);
        _natural = Measured{std::move(now), 0, ceilSize(block.size())};
    }
    return _natural->size;
}

int TextBlockView::heightForWidth(int width) const
{
    TextBlock::Request now = request();
    // One line high at every width: nothing to lay out (rows measured as
    // they scroll in ask this of every one-line text).
    if (now.maxLines == 1)
        return int(std::ceil(lineHeightOf(now.style, now.textScale)));
    if (!_height || _height->width != width || !sameRequest(_height->request, now)) {
        TextBlock block;
        block.layOut(now, width);
        _height = Measured{std::move(now), width, QSize(width, int(std::ceil(block.size().height())))};
    }
    return _height->size.height();
}

void TextBlockView::lookChanged()
{
    refresh();
    updateGeometry();
}

void TextBlockView::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    refresh();
}

void TextBlockView::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    settle();
}

void TextBlockView::paintEvent(QPaintEvent *)
{
    // A hidden text painted into a picture (a snapshot of a page that is
    // about to show) has not been laid out yet.
    settle();
    QPainter painter(this);
    _block.paint(painter, QPointF(0, 0), colorOf(request().style, look()));
}

TooltipText::TooltipText(QWidget *parent)
    : TooltipText(TooltipTextContent{}, parent)
{
}

TooltipText::TooltipText(TooltipTextContent content, QWidget *parent)
    : TextBlockView(parent)
    , _content(std::move(content))
    , _tooltip(new Tooltip(this))
{
    _tooltip->setPlacement(Tooltip::Placement::above);
    setAccessibleName(_content.text);
    refresh();
    // A text that is a message follows the language.
    onTexts([this] {
        TooltipTextContent now = _content;
        now.text = relabel(now.text);
        setContent(std::move(now));
    });
}

TooltipText::~TooltipText() = default;

void TooltipText::setContent(TooltipTextContent content)
{
    if (content == _content)
        return;
    _content = std::move(content);
    setAccessibleName(_content.text);
    refresh();
    updateGeometry();
}

bool TooltipText::hasTooltip() const
{
    return !tooltip().message().isEmpty();
}

Tooltip &TooltipText::tooltip() const
{
    // Whether the text is cut is known once it is laid out.
    settle();
    return *_tooltip;
}

TextBlock::Request TooltipText::request() const
{
    return TextBlock::Request{.text = _content.text,
                           .style = mergeStyle(look().textTheme().bodyMedium, _content.style),
                           .textScale = look().textScale(),
                           .maxLines = _content.maxLines,
                           .ellipsis = _content.overflow == TextOverflow::ellipsis,
                           .direction = _content.direction};
}

void TooltipText::laidOut()
{
    // Whether the text is cut is the look's measurer's answer, so that it
    // agrees with every other place that asks about this text.
    const TextBlock::Request block = request();
    const TextRequest measured{
        .text = block.text, .style = block.style, .maxLines = block.maxLines, .direction = block.direction};
    const bool cut = width() > 0 && look().measure().computeTextIsOverflow(measured, width());
    _tooltip->setMessage(cut ? _content.text : QString());
}

QSize TooltipText::sizeHint() const
{
    const TextBlock::Request block = request();
    return ceilSize(look().measure().computeTextSize(
        TextRequest{.text = block.text, .style = block.style, .maxLines = block.maxLines, .direction = block.direction}));
}

QSize TooltipText::minimumSizeHint() const
{
    return QSize(0, int(std::ceil(lineHeightOf(request().style, look().textScale()))));
}

TooltipLabel::TooltipLabel(QString label, std::optional<ui::TextStyle> style, int maxLines, QWidget *parent)
    : TooltipText(TooltipTextContent{.text = std::move(label),
                                      .style = std::move(style),
                                      .maxLines = maxLines,
                                      .overflow = TextOverflow::ellipsis},
                  parent)
{
}

void TooltipLabel::setLabel(QString label)
{
    TooltipTextContent next = content();
    next.text = std::move(label);
    setContent(std::move(next));
}

EmojiText::EmojiText(QWidget *parent)
    : EmojiText(EmojiTextContent{}, parent)
{
}

EmojiText::EmojiText(EmojiTextContent content, QWidget *parent)
    : TextBlockView(parent)
    , _content(std::move(content))
{
    installFontAlias();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(_content.text);
    refresh();
}

void EmojiText::installFontAlias()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitution(QString::fromLatin1(kEmojiFamily), QString::fromLatin1(kInstalledFamily));
    });
}

QList<QTextLayout::FormatRange> EmojiText::spansOf(const QString &text, const std::optional<ui::TextStyle> &style)
{
    QTextCharFormat plain;
    if (style) {
        plain.setFont(style->font());
        if (style->color)
            plain.setForeground(*style->color);
    }
    QTextCharFormat emoji = plain;
    emoji.setFontFamilies(QStringList{QString::fromLatin1(kEmojiFamily)});
    // The whole sequence from the colour font, so that its ligatures (keycaps,
    // joined families) form instead of parts coming from text fonts.
    emoji.setFontStyleStrategy(QFont::NoFontMerging);
    QList<QTextLayout::FormatRange> spans;
    for (const EmojiRun &run : emojiRuns(text))
        spans.append({int(run.start), int(run.length), run.emoji ? emoji : plain});
    return spans;
}

TextBlock::Request EmojiText::request() const
{
    // The layout's font carries the style at the look's text scale, so the
    // spans name only the family.
    QList<QTextLayout::FormatRange> spans = spansOf(_content.text, std::nullopt);
    return TextBlock::Request{.text = _content.text,
                           .style = mergeStyle(look().textTheme().bodyMedium, _content.style),
                           .textScale = look().textScale(),
                           .formats = std::move(spans),
                           .maxLines = _content.maxLines,
                           .ellipsis = _content.overflow == TextOverflow::ellipsis};
}

void EmojiText::setContent(EmojiTextContent content)
{
    if (content == _content)
        return;
    _content = std::move(content);
    setAccessibleName(_content.text);
    refresh();
    updateGeometry();
}

LastUpdateTimeText::LastUpdateTimeText(QWidget *parent)
    : TextBlockView(parent)
{
    // "5 minutes ago" in the language of the look, again after a switch.
    onTexts([this] { tick(); });
}

void LastUpdateTimeText::setContent(LastUpdateTimeContent content)
{
    if (content == _content)
        return;
    _content = std::move(content);
    if (_content.lastUpdate && !_ticks) {
        _ticks = new TickBuilder(defaultLastUpdateTime.tick, [this](int) { tick(); }, this);
        _ticks->setAttribute(Qt::WA_TransparentForMouseEvents);
        _ticks->setGeometry(rect());
        _ticks->show();
    } else if (!_content.lastUpdate) {
        delete _ticks.data();
    }
    tick();
    updateGeometry();
}

TickBuilder *LastUpdateTimeText::tickBuilder() const
{
    return _ticks;
}

void LastUpdateTimeText::tick()
{
    _text = _content.lastUpdate
                ? DateTimeExtension::getLastUpdateTimeDesc(*_content.lastUpdate, _content.isShort, WallClock::now())
                : QString();
    setAccessibleName(_text);
    refresh();
}

TextBlock::Request LastUpdateTimeText::request() const
{
    // Without a date the empty text still takes one line of the style.
    return TextBlock::Request{.text = _text,
                           .style = mergeStyle(look().textTheme().bodyMedium, _content.style),
                           .textScale = look().textScale(),
                           .maxLines = 1,
                           .ellipsis = true};
}

void LastUpdateTimeText::resizeEvent(QResizeEvent *event)
{
    TextBlockView::resizeEvent(event);
    if (_ticks)
        _ticks->setGeometry(rect());
}
