#pragma once

// The row of a rule that can be switched off: its line form in monospace,
// up to two lines (a tooltip when cut), and a switch at the end. A tap on
// the row flips it. Plain content in, the new value out.

#include "app/models/clash_config/rule.h"

#include "platform/ui/controls/view.h"

#include <functional>

class CommonSwitch;
class DecorationListItem;
class TooltipText;

struct RuleStatusContent
{
    Rule rule;
    bool enabled = true;

    bool operator==(const RuleStatusContent &) const = default;
};

class RuleStatusItem : public ui::View
{
public:
    explicit RuleStatusItem(std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    void setContent(const RuleStatusContent &content);

    [[nodiscard]] TooltipText *text() const { return _text; }
    [[nodiscard]] CommonSwitch *toggle() const { return _switch; }
    [[nodiscard]] DecorationListItem *item() const { return _item; }

protected:
    void lookChanged() override;

private:
    void showText();
    void changed(bool on);

    std::function<void(bool)> _onChanged;
    RuleStatusContent _content;
    TooltipText *_text;
    CommonSwitch *_switch;
    DecorationListItem *_item;
};
