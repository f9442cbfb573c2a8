/*
 * Derives everything shown from one stored content struct and the current look. A single restyling
 * pass does this at construction, when different content is set and when the look changes, so
 * text, colour and chevron cannot drift apart.
 */
#include "app/widgets/lists/form_row_value.h"

#include "app/icons/glyph_icon.h"
#include "app/icons/kit_glyphs.h"
#include "app/widgets/text/text.h"
#include "platform/ui/look/look.h"

#include <QHBoxLayout>

FormRowValue::FormRowValue(FormRowValueContent content, QWidget *parent)
    : ui::View(parent)
    , _content(std::move(content))
    , _text(new TooltipText)
    , _chevron(new GlyphIcon(nullptr, kitglyphs::chevronForward()))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(_text, 1, Qt::AlignVCenter);
    row->addWidget(_chevron, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    restyle();
}

FormRowValue::~FormRowValue() = default;

void FormRowValue::setContent(FormRowValueContent content)
{
    if (content == _content)
        return;
    _content = std::move(content);
    restyle();
}

QSize FormRowValue::sizeHint() const
{
    return layout()->sizeHint();
}

QSize FormRowValue::minimumSizeHint() const
{
    // The width ignores the layout, so a long value does not hold its row wide and the text is cut
    // instead. The height still comes from the layout.
    return {_chevron->isVisible() ? 48 : 24, layout()->minimumSize().height()};
}

void FormRowValue::lookChanged()
{
    restyle();
}

void FormRowValue::restyle()
{
    const ui::Look &l = look();
    ui::TextStyle style = l.textTheme().bodyMedium;
    style.color = l.color(_content.error ? &colour::ColorScheme::error : &colour::ColorScheme::onSurfaceVariant);
    _text->setContent({.text = _content.text, .style = style, .maxLines = 1, .overflow = TextOverflow::ellipsis});
    _chevron->setVisible(_content.chevron);
    // Assistive technology reads the value as the row's.
    setAccessibleName(_content.text);
    // Text and chevron both feed the size hints, so the parent layout has to ask for them again.
    updateGeometry();
}
