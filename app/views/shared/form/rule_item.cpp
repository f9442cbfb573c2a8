/*
 * Shows one rule as a selectable list row. setContent() keeps the content, works out a single
 * RuleMarking from it and hands that to the text line, the error state and the accessible texts,
 * so they agree with each other. Presses go the other way and report the rule stored last.
 */
#include "app/views/shared/form/rule_item.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/views/shared/form/rule_item_line.h"
#include "app/views/shared/form/rule_rows.h"
#include "app/l10n/l10n.h"
#include "app/widgets/lists/list_selected.h"

#include "platform/ui/look/look.h"

#include <QVBoxLayout>

// _line is passed to _item as its title, so it has to be declared, and thereby made, before _item.
// Both callbacks are tested first because calling an empty std::function throws.
RuleItem::RuleItem(RuleItemActions actions, QWidget *parent)
    : ui::View(parent)
    , _actions(std::move(actions))
    , _line(new ruleitemdetail::RuleLine)
    , _item(new SelectedDecorationListItem({.title = _line,
                                            .onSelected = [this] {
                                                if (_actions.onSelected)
                                                    _actions.onSelected();
                                            },
                                            .onPressed =
                                                [this] {
                                                    if (_actions.onPressed)
                                                        _actions.onPressed(_content.rule);
                                                },
                                            // The row height leaves 7 above and below the two lines.
                                            .minTextPadding = 7},
                                           this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_item);
}

void RuleItem::setContent(const RuleItemContent &content)
{
    _content = content;
    const std::optional<QString> problem = content.problem;
    // The problem was found beforehand, so the checker ignores its argument and returns that
    // result. An empty checker is not the same as one that finds no problem: it says that targets
    // could not be checked at all.
    const RuleChecker checker = content.checked ? RuleChecker([problem](const Rule &) { return problem; })
                                                : RuleChecker();
    const RuleMarking marking =
        ruleMarking(content.rule, content.allowMatchTarget, checker, currentAppLocalizations());
    _line->setMarking(marking);
    _item->item()->setInvalid(marking.invalid);
    _item->setSelection(content.isSelected, content.isSelecting);
    // Missing parts are left out before joining, so a type "A" with no payload and a target "C" is
    // spoken as "A C" with a single space.
    QStringList spoken{marking.typeName};
    if (marking.payload)
        spoken.append(*marking.payload);
    if (marking.target)
        spoken.append(*marking.target);
    _item->setAccessibleName(spoken.join(u' '));
    _item->setAccessibleDescription(marking.tip);
}

void RuleItem::lookChanged()
{
    // The height depends on the look, so it is set again on each change, rounded to whole pixels.
    setFixedHeight(qRound(ruleItemHeight(look())));
}
