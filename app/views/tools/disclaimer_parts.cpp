/*
 * Paints and lays out the pieces of the disclaimer page. The column, the intro card and the terms
 * answer heightForWidth from their inner layouts, because wrapped text grows taller as it gets
 * narrower. Colours and fonts come from the look. The consent bar works apart from these: its
 * owner calls setState whenever the layout or the reached end changes, and the user's answer comes
 * back through the callback given at construction.
 */
#include "app/views/tools/disclaimer_parts.h"
#include "app/views/tools/tools_style.h"

#include "app/icons/glyph_icon.h"
#include "app/icons/tools_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/buttons/buttons.h"

#include "platform/ui/shapes/app_shape.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

using colour::ColorScheme;

namespace disclaimerparts {

namespace {

// The round badge with a term's number.
class NumberBadge final : public ui::View
{
public:
    NumberBadge(QWidget *parent, int number)
        : View(parent)
        , _number(QString::number(number))
    {
        setFixedSize(defaultDisclaimer.badgeSize, defaultDisclaimer.badgeSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Read before the term's title, so the terms read as numbered.
        KitAccessibility::setRole(this, QAccessible::StaticText);
        setAccessibleName(_number);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look().color(&ColorScheme::primaryContainer));
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(look().color(&ColorScheme::onPrimaryContainer));
        // The badge has a fixed size, so its digits stop growing at a text scale of 1.2: a scale
        // of 1.0 is used as it is, one of 2.0 paints at 1.2.
        painter.setFont(look().textTheme().labelLarge.withWeight(600).font(std::min(look().textScale(), 1.2)));
        painter.drawText(rect(), Qt::AlignCenter, _number);
    }

private:
    QString _number;
};

} // namespace

ui::TextStyle bodyMedium(const ui::TextTheme &theme)
{
    return theme.bodyMedium;
}
ui::TextStyle titleMedium(const ui::TextTheme &theme)
{
    return theme.titleMedium;
}
ui::TextStyle headlineSmall(const ui::TextTheme &theme)
{
    return theme.headlineSmall;
}

// Keeps the style as a function and the colour as a role instead of resolved values, so that
// request() can read both from the look in force.
PlainText::PlainText(QWidget *parent, QString text, TextStyleOf style, ui::ColorRole color, std::optional<int> weight)
    : TextBlockView(parent)
    , _text(std::move(text))
    , _style(style)
    , _color(color)
    , _weight(weight)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The number of wrapped lines depends on the width, so a parent layout has to ask for the
    // height that belongs to it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    refresh();
    // A text that is a message follows the language.
    onTexts([this] {
        // An unchanged text costs no new layout. A changed one may wrap into another number of
        // lines, so the parent layout is told as well.
        if (QString now = relabel(_text); now != _text) {
            _text = std::move(now);
            refresh();
            updateGeometry();
        }
    });
}

TextBlock::Request PlainText::request() const
{
    ui::TextStyle style = _style(look().textTheme()).withColor(look().color(_color));
    // Applied last, so a given weight replaces that of the type scale; without one the style keeps
    // its own.
    if (_weight)
        style = style.withWeight(*_weight);
    return TextBlock::Request{.text = _text, .style = style, .textScale = look().textScale()};
}

// The inner column is a plain child that no outer layout manages: place() sets its geometry by
// hand, and has to run after each change of size, padding or content.
CentredColumn::CentredColumn(QWidget *parent)
    : View(parent)
    , _column(new QWidget(this))
    , _layout(new QVBoxLayout(_column))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _layout->setContentsMargins(0, 0, 0, 0);
}

void CentredColumn::setPadding(int horizontal, int top, int bottom)
{
    // Unchanged values end here, so the page can call this on every resize without causing another
    // layout pass.
    if (horizontal == _horizontal && top == _top && bottom == _bottom)
        return;
    _horizontal = horizontal;
    _top = top;
    _bottom = bottom;
    place();
    updateGeometry();
}

int CentredColumn::heightForWidth(int width) const
{
    // The content is measured at the inner width, the one place() gives it, not at the full width;
    // otherwise the height would be too small for the wrapped text.
    return _top + _layout->totalHeightForWidth(innerWidth(width)) + _bottom;
}

QSize CentredColumn::sizeHint() const
{
    // The width at which the content just reaches its maximum with both margins beside it.
    const int width = defaultDisclaimer.maxContentWidth + 2 * _horizontal;
    return {width, heightForWidth(width)};
}

void CentredColumn::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    place();
}

bool CentredColumn::event(QEvent *event)
{
    // The column's content changed its height: place it again (the scroll
    // view above watches the same request and lays out anew).
    if (event->type() == QEvent::LayoutRequest)
        place();
    return View::event(event);
}

int CentredColumn::innerWidth(int width) const
{
    // The margins come off first, then the maximum applies. With a maximum of 720 and margins of
    // 24, a width of 800 gives 720 and one of 400 gives 352. The lower bound of 1 keeps a width
    // smaller than both margins from turning negative.
    return std::max(1, std::min(defaultDisclaimer.maxContentWidth, width - 2 * _horizontal));
}

void CentredColumn::place()
{
    const int inner = innerWidth(width());
    // The space left over is split between both sides: a width of 800 with an inner width of 720
    // starts the column at x = 40.
    _column->setGeometry((width() - inner) / 2, _top, inner, _layout->totalHeightForWidth(inner));
}

Intro::Intro(QWidget *parent)
    : View(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    _icon = new GlyphIcon(this, toolsglyphs::gavel(), {.size = 28});
    // The gavel only decorates the text beside it.
    KitAccessibility::setHidden(_icon, true);
    row->addWidget(_icon, 0, Qt::AlignTop);
    row->addWidget(
        new PlainText(this, currentAppLocalizations().disclaimerDesc(), &bodyMedium, &ColorScheme::onPrimary), 1);
    // Without this policy a parent layout would use the size hint and not ask heightForWidth, and
    // the wrapped text could be cut off.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int Intro::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

// The icon holds its own colour, so it is handed the new one here, while the card's background is
// read from the look at each paint.
void Intro::lookChanged()
{
    _icon->setColor(look().color(&ColorScheme::onPrimary));
}

void Intro::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::AppShape::all(20).fill(painter, QRectF(rect()), look().color(&ColorScheme::primary));
}

TermView::TermView(QWidget *parent, const disclaimer::Term &term)
    : View(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new NumberBadge(this, term.number), 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    text->setSpacing(8);
    // The title's first line sits level with the badge.
    text->setContentsMargins(0, 3, 0, 0);
    text->addWidget(new PlainText(this, term.title, &titleMedium, &ColorScheme::onSurface, 600));
    // Each paragraph becomes a text block of its own, so the gap between paragraphs is the
    // layout's spacing and not a blank line in the text.
    for (const QString &paragraph : disclaimer::termParagraphs(term.content))
        text->addWidget(new PlainText(this, paragraph, &bodyMedium, &ColorScheme::onSurfaceVariant));
    row->addLayout(text, 1);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int TermView::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

SurfaceBox::SurfaceBox(QWidget *parent)
    : View(parent)
{
}

void SurfaceBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), look().color(&ColorScheme::surface));
}

// Creates both buttons once and leaves their state open: Agree has no press handler until setState
// is called with the end reached, so the owner must call setState before the bar is of use.
ConsentBar::ConsentBar(QWidget *parent, std::function<void(bool agreed)> onAnswer)
    : View(parent)
    , _onAnswer(std::move(onAnswer))
{
    const AppLocalizations &texts = currentAppLocalizations();
    _row = new QWidget(this);
    auto *row = new QHBoxLayout(_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    _hint = new PlainText(_row, texts.disclaimerReadToEnd(), &bodyMedium, &ColorScheme::onSurfaceVariant);
    _hint->setObjectName(QStringLiteral("disclaimerHint"));
    row->addWidget(_hint, 1, Qt::AlignVCenter);
    // Takes over the hint's stretch once the hint is hidden, so that the buttons keep their place
    // at the end of the row.
    _gap = new QWidget(_row);
    row->addWidget(_gap, 1);

    exit = new Button(ButtonKind::outlined);
    exit->setObjectName(QStringLiteral("disclaimerExit"));
    exit->setLabel(texts.exit());
    exit->setOnPressed([this] { _onAnswer(false); });
    _exitBox = new ElasticButton(true, exit, _row);
    row->addWidget(_exitBox);

    agree = new Button(ButtonKind::filled);
    agree->setObjectName(QStringLiteral("disclaimerAgree"));
    agree->setLabel(texts.agree());
    _agreeBox = new ElasticButton(false, agree, _row);
    row->addWidget(_agreeBox);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QWidget *ConsentBar::hint() const
{
    // Goes by the layout last set. In the regular bar the hint is returned even after it has been
    // hidden at the end of the list.
    return _compact ? nullptr : _hint;
}

// Brings the whole bar in line with the two inputs, whatever it showed before, so it can be called
// again at any time and in any order.
void ConsentBar::setState(const disclaimer::ConsentLayout &layout, bool reachedEnd)
{
    const AppLocalizations &texts = currentAppLocalizations();
    _compact = layout.compact;
    _margin = layout.margin;
    // At most one of the two is visible: the hint before the end and the gap after it in the
    // regular bar, neither in the compact one, where the buttons take the full width.
    _hint->setVisible(!layout.compact && !reachedEnd);
    _gap->setVisible(!layout.compact && reachedEnd);
    // Equal stretch and an expanding policy make the halves of the compact bar; in the regular one
    // a stretch of 0 leaves each button at its own width.
    const QSizePolicy::Policy horizontal = layout.compact ? QSizePolicy::Expanding : QSizePolicy::Fixed;
    auto *row = static_cast<QHBoxLayout *>(_row->layout());
    for (QWidget *box : {static_cast<QWidget *>(_exitBox), static_cast<QWidget *>(_agreeBox)}) {
        box->setSizePolicy(horizontal, QSizePolicy::Fixed);
        row->setStretchFactor(box, layout.compact ? 1 : 0);
    }
    // The compact bar shows no hint, so the button itself carries that text until the end is
    // reached.
    agree->setLabel(layout.compact && !reachedEnd ? texts.disclaimerReadToEnd() : texts.agree());
    agree->setOnPressed(reachedEnd ? std::function<void()>([this] { _onAnswer(true); }) : std::function<void()>());
    // Disabled for the pointer and the keyboard too until the end.
    agree->setEnabled(reachedEnd);
    _agreeBox->setPressEnabled(reachedEnd);
    _agreeBox->updateGeometry();
    _exitBox->updateGeometry();
    updateGeometry();
    place();
}

QSize ConsentBar::sizeHint() const
{
    // One padding above the row and one below, plus 1 for the border line that paintEvent draws at
    // the top.
    return {defaultDisclaimer.maxContentWidth,
            _row->layout()->sizeHint().height() + 2 * defaultDisclaimer.introVertical + 1};
}

void ConsentBar::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    place();
}

void ConsentBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), look().color(&ColorScheme::surface));
    painter.fillRect(QRect(0, 0, width(), 1), look().color(&ColorScheme::outlineVariant));
}

void ConsentBar::place()
{
    // The same measure as the inner width of CentredColumn, so the bar follows the same maximum
    // and margins as the terms above it.
    const int inner = std::max(1, std::min(defaultDisclaimer.maxContentWidth, width() - 2 * _margin));
    const int height = _row->layout()->sizeHint().height();
    // Starts below the border line and the upper padding; at the height from sizeHint() the lower
    // padding is what remains.
    _row->setGeometry((width() - inner) / 2, 1 + defaultDisclaimer.introVertical, inner, height);
}

} // namespace disclaimerparts
