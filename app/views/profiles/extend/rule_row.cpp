/*
 * Wraps a selectable list item whose title is the rule's line. The two actions move into the item
 * at construction, later content only updates text, tooltip and selection, and the height follows
 * the look.
 */
#include "app/views/profiles/extend/rule_row.h"

#include "app/features/form/rule_rows.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/list_selected.h"
#include "app/widgets/text/monospace.h"

#include "platform/ui/look/look.h"
#include "platform/ui/look/look_styles.h"
#include "platform/ui/look/measure.h"

#include <QVBoxLayout>

namespace extendview {

namespace rowdetail {

// Returns a function rather than a finished style, so the font comes from whichever theme is
// passed in on each call.
RowText::StyleOf monospaceTitle()
{
    return [](const ui::ThemeContext &theme) { return toJetBrainsMono(theme.textTheme.bodyLarge); };
}

} // namespace rowdetail

RuleRow::RuleRow(RuleRowActions actions, QWidget *parent)
    : ui::View(parent)
    , _text(new RowText({}, rowdetail::monospaceTitle(), 1))
    , _item(new SelectedDecorationListItem(
          {.title = _text, .onSelected = std::move(actions.onCheck), .onPressed = std::move(actions.onTap)}, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_item);
}

void RuleRow::setContent(const RuleRowContent &content, bool selecting)
{
    _text->setText(content.text);
    _text->setToolTip(content.text);
    _item->setSelection(content.selected, selecting);
}

void RuleRow::lookChanged()
{
    // Rounded because a fixed widget height is a whole number of pixels.
    setFixedHeight(qRound(ruleItemHeight(look())));
}

} // namespace extendview
