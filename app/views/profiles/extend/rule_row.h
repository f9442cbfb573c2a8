#pragma once

// The row of an added rule in the extend view: its check box and
// selection. Plain content in, intents out.

#include "app/views/profiles/extend/extend_content.h"

#include "platform/ui/controls/view.h"

#include <functional>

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

} // namespace extendview
