#pragma once

// The rows of the extend view's rule lists: an added rule with its check
// box and selection, and a global rule with the switch that keeps it in
// force. Plain content in, intents out.

#include "app/views/profiles/extend/extend_content.h"

#include "platform/ui/controls/view.h"

#include <functional>

class CommonSwitch;
class DecorationListItem;
class RowText;
class SelectedDecorationListItem;

namespace extendview {

struct RuleRowActions
{
    // A tap on the row.
    std::function<void()> onTap;
    // A tap on the check box.
    std::function<void()> onCheck;
};

// An added rule: the line in monospace on one card row with the round check
// box.
class RuleRow final : public ui::View
{
public:
    RuleRow(RuleRowActions actions, QWidget *parent);

    [[nodiscard]] SelectedDecorationListItem *item() const { return _item; }
    void setContent(const RuleRowContent &content, bool selecting);

protected:
    void lookChanged() override;

private:
    RowText *_text;
    SelectedDecorationListItem *_item;
};

// A global rule: its line, and the switch.
class RuleSwitchRow final : public ui::View
{
public:
    RuleSwitchRow(std::function<void(bool)> onChanged, QWidget *parent);

    void setContent(const GlobalRuleRowContent &content);
    [[nodiscard]] CommonSwitch *toggle() const { return _switch; }

protected:
    void lookChanged() override;

private:
    void changed(bool on);

    std::function<void(bool)> _onChanged;
    bool _on = true;
    RowText *_text;
    CommonSwitch *_switch;
    DecorationListItem *_item;
};

} // namespace extendview
