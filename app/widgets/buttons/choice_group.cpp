/*
 * Shows a header above selectable cards that wrap onto further lines. A tap on a card only reports
 * its index to the owner's callback; the selection changes when the owner calls setContent, which
 * hands labels and selected state down to the cards. Measuring and placing share layoutAt, so the
 * height reported for a width is the height the cards then take.
 */
#include "app/widgets/buttons/choice_group.h"

#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/text/text.h"

#include <QHBoxLayout>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

// The style is kept by reference, so it must outlive the button. A null thumb is allowed and
// leaves the label alone in the row.
ChoiceButton::ChoiceButton(QWidget *thumb, std::function<void()> onTap, QWidget *parent, const ChoiceGroupStyle &st)
    : View(parent)
    , _st(st)
    , _thumb(thumb)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(_st.thumbGap);
    if (_thumb) {
        KitAccessibility::setHidden(_thumb, true);
        layout->addWidget(_thumb, 0, Qt::AlignVCenter);
    }
    _label = new TooltipText(TooltipTextContent{.maxLines = 1, .overflow = TextOverflow::ellipsis});
    layout->addWidget(_label, 1, Qt::AlignVCenter);
    const double p = _st.buttonPadding;
    _card = new CommonCard({.type = CommonCardType::plain, .onPressed = std::move(onTap), .padding = QMarginsF(p, p, p, p)},
                           row, this);
    // setSelected returns early for an unchanged value, so the initial unselected state and label
    // weight are applied here.
    KitAccessibility::setSelected(_card, false);
    restyleLabel();
}

void ChoiceButton::setLabel(const QString &label)
{
    if (label == _label->content().text)
        return;
    // Changing a copy of the content keeps the line limit, the ellipsis and the current weight.
    TooltipTextContent content = _label->content();
    content.text = label;
    _label->setContent(std::move(content));
    _card->setAccessibleLabel(label);
    updateGeometry();
}

QString ChoiceButton::label() const
{
    return _label->content().text;
}

void ChoiceButton::setSelected(bool selected)
{
    if (selected == _selected)
        return;
    _selected = selected;
    _card->setSelected(selected);
    KitAccessibility::setSelected(_card, selected);
    restyleLabel();
}

void ChoiceButton::restyleLabel()
{
    TooltipTextContent content = _label->content();
    content.style = ui::TextStyle{.weight = _selected ? _st.selectedWeight : _st.weight};
    _label->setContent(std::move(content));
    updateGeometry();
}

QSize ChoiceButton::sizeHint() const
{
    // Measured from the parts, not the card's layout, whose answer lags
    // behind a new label until its next layout pass.
    const int padding = int(std::lround(2 * _st.buttonPadding));
    // Without a thumb this is the invalid QSize of -1 by -1, so the label alone decides the height
    // below.
    const QSize thumb = _thumb ? _thumb->sizeHint() : QSize();
    const QSize label = _label->sizeHint();
    const int width = padding + (_thumb ? thumb.width() + _st.thumbGap : 0) + label.width();
    const int height = padding + std::max(thumb.height(), label.height());
    return {width, std::max(height, _st.buttonMinHeight)};
}

// The label is a single elided line, so a narrower button grows no taller and the width is
// ignored.
int ChoiceButton::heightForWidth(int) const
{
    return sizeHint().height();
}

void ChoiceButton::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    _card->setGeometry(rect());
}

ChoiceGroup::ChoiceGroup(ChoiceGroupContent content, QList<QWidget *> thumbs, std::function<void(int)> onChanged,
                         QWidget *parent, const ChoiceGroupStyle &st)
    : View(parent)
    , _st(st)
    , _onChanged(std::move(onChanged))
{
    // The thumbs fix the number of buttons; setContent only fills buttons that exist, so they are
    // made first.
    for (qsizetype i = 0; i < thumbs.size(); ++i) {
        const int index = int(i);
        _buttons.append(new ChoiceButton(
            thumbs[i],
            [this, index] {
                if (_onChanged)
                    _onChanged(index);
            },
            this, _st));
    }
    setContent(content);
}

void ChoiceGroup::setContent(const ChoiceGroupContent &content)
{
    // The header is still null during construction, so the first call gets through even with
    // default content.
    if (_header && content == _content)
        return;
    if (!_header || content.info != _content.info) {
        delete _header;
        _header = new InfoHeader(content.info, {}, std::nullopt, std::nullopt, this);
        _header->show();
    }
    _content = content;
    for (qsizetype i = 0; i < _buttons.size(); ++i) {
        // A button without a label gets an empty one, and a selected index outside the buttons,
        // such as -1, leaves them all unselected.
        _buttons[i]->setLabel(i < _content.labels.size() ? _content.labels[i] : QString());
        _buttons[i]->setSelected(i == _content.selected);
    }
    updateGeometry();
    // New labels or a new header need placing even when the group's own size stays the same and no
    // resize event comes.
    layoutAt(width(), true);
}

// Fills lines from left to right. With inset 16, spacing 8 and width 300, a line runs from 16 to
// 284: two cards 130 wide take 16 to 146 and 154 to 284, and a third starts the next line.
int ChoiceGroup::layoutAt(int width, bool apply) const
{
    const int headerHeight = _header ? _header->heightForWidth(width) : 0;
    if (apply && _header)
        _header->setGeometry(0, 0, width, headerHeight);
    const int left = _st.inset;
    // Keeps the line at least 1 wide, so a card's width cannot turn negative in a very narrow
    // group.
    const int right = std::max(left + 1, width - _st.inset);
    int x = left;
    int y = headerHeight + _st.headerGap;
    int lineHeight = 0;
    for (ChoiceButton *button : _buttons) {
        const QSize hint = button->sizeHint();
        const int w = std::min(hint.width(), right - left);
        if (x > left && x + w > right) {
            x = left;
            y += lineHeight + _st.spacing;
            lineHeight = 0;
        }
        if (apply)
            button->setGeometry(x, y, w, hint.height());
        x += w + _st.spacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight;
}

QSize ChoiceGroup::sizeHint() const
{
    int width = 2 * _st.inset;
    for (const ChoiceButton *button : _buttons)
        width += button->sizeHint().width() + _st.spacing;
    return {width, heightForWidth(width)};
}

int ChoiceGroup::heightForWidth(int width) const
{
    return layoutAt(width, false);
}

void ChoiceGroup::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    layoutAt(event->size().width(), true);
}
