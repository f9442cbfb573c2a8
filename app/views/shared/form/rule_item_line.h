#pragma once

// The content line of a rule row: type and payload on the left, 16 apart
// from the tip button and the target on the right, which take at most
// clamp(W - 16 - type width, 0.3 W, 0.5 W).

#include "app/views/shared/form/rule_rows.h"

#include "platform/ui/controls/view.h"

class InfoMessageButton;
class TooltipText;

namespace ruleitemdetail {

class RuleLine final : public ui::View
{
public:
    explicit RuleLine(QWidget *parent = nullptr);

    void setMarking(const RuleMarking &marking);

    [[nodiscard]] TooltipText *typeText() const { return _type; }
    [[nodiscard]] TooltipText *payloadText() const { return _payload; }
    [[nodiscard]] TooltipText *targetText() const { return _target; }
    [[nodiscard]] InfoMessageButton *tipButton() const { return _tip; }
    [[nodiscard]] QWidget *trailing() const { return _trailing; }

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void show();
    void placeTrailing();

    RuleMarking _marking;
    TooltipText *_type;
    TooltipText *_payload;
    TooltipText *_target;
    InfoMessageButton *_tip;
    QWidget *_trailing;
};

} // namespace ruleitemdetail
