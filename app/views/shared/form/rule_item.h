#pragma once

// The row of a rule in a list with a selection: the type and payload on
// the left, the target on the right in the colour of where it sends
// traffic, a tip button and the error border when the target names
// nothing. Plain content in, intents out.

#include "app/models/clash_config/rule.h"

#include "platform/ui/controls/view.h"

#include <QString>

#include <functional>
#include <optional>

class SelectedDecorationListItem;

namespace ruleitemdetail {
class RuleLine;
} // namespace ruleitemdetail

struct RuleItemContent
{
    Rule rule;
    bool isSelected = false;
    bool isSelecting = false;
    bool allowMatchTarget = false;
    // Whether the list can check its rules' targets, and what it found.
    bool checked = false;
    std::optional<QString> problem;

    bool operator==(const RuleItemContent &) const = default;
};

struct RuleItemActions
{
    std::function<void()> onSelected;
    std::function<void(const Rule &)> onPressed;
};

class RuleItem : public ui::View
{
public:
    explicit RuleItem(RuleItemActions actions, QWidget *parent = nullptr);

    void setContent(const RuleItemContent &content);

    [[nodiscard]] SelectedDecorationListItem *item() const { return _item; }
    [[nodiscard]] ruleitemdetail::RuleLine *line() const { return _line; }

protected:
    void lookChanged() override;

private:
    RuleItemActions _actions;
    RuleItemContent _content;
    ruleitemdetail::RuleLine *_line;
    SelectedDecorationListItem *_item;
};
