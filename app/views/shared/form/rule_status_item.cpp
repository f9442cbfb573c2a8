/*
 * Shows one rule as monospace text with a switch, and reports taps without storing the new state.
 * The owner passes content in through setContent; a tap on the row or the switch goes out through
 * changed to the callback.
 */
#include "app/views/shared/form/rule_status_item.h"

#include "app/views/shared/form/rule_rows.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/text/monospace.h"
#include "app/widgets/text/text.h"

#include "platform/ui/look/look.h"

#include <QVBoxLayout>

// _item is given _text and _switch, and members are initialised in declaration order, so those two
// must stay declared before it.
RuleStatusItem::RuleStatusItem(std::function<void(bool)> onChanged, QWidget *parent)
    : ui::View(parent)
    , _onChanged(std::move(onChanged))
    , _text(new TooltipText)
    , _switch(new CommonSwitch(true, [this](bool on) { changed(on); }))
    // The row height leaves 7 above and below two lines.
    , _item(new DecorationListItem(
          {.title = _text, .trailing = _switch, .onTap = [this] { changed(!_content.enabled); }, .minTextPadding = 7},
          this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_item);
    showText();
}

void RuleStatusItem::setContent(const RuleStatusContent &content)
{
    if (content == _content)
        return;
    _content = content;
    _switch->setValue(content.enabled);
    _item->setAccessibleName(content.rule.rawValue());
    showText();
}

void RuleStatusItem::lookChanged()
{
    // The height depends on the text measures of the look, so it is set again with each new look.
    setFixedHeight(qRound(ruleItemHeight(look())));
    showText();
}

void RuleStatusItem::showText()
{
    _text->setContent({.text = _content.rule.rawValue(),
                       .style = toJetBrainsMono(look().textTheme().bodyMedium),
                       .maxLines = 2,
                       .overflow = TextOverflow::ellipsis});
}

// _content.enabled keeps its old value here; it changes when the owner answers with setContent.
void RuleStatusItem::changed(bool on)
{
    if (_onChanged)
        _onChanged(on);
}
