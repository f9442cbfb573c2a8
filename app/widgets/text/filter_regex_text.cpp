/*
 * Hands a pattern and a style built from the look to TooltipText, afresh for each new text or
 * look.
 */
#include "app/widgets/text/filter_regex_text.h"

#include "app/widgets/text/monospace.h"

FilterRegexText::FilterRegexText(QString text, QWidget *parent)
    : TooltipText(parent)
    , _text(std::move(text))
{
    restyle();
}

void FilterRegexText::setText(QString text)
{
    if (text == _text)
        return;
    _text = std::move(text);
    restyle();
}

void FilterRegexText::lookChanged()
{
    restyle();
    // Needed even after restyle: when only the text scale changed, the content is equal and
    // setContent returns without a new layout.
    TooltipText::lookChanged();
}

void FilterRegexText::restyle()
{
    const ui::TextStyle style = toJetBrainsMono(look().textTheme().bodySmall)
                                    .withColor(look().color(&colour::ColorScheme::tertiary));
    setAccessibleName(_text);
    setContent({.text = _text, .style = style, .maxLines = 1, .overflow = TextOverflow::ellipsis});
}
