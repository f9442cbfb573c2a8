#pragma once

// The MATCH-target row of the extend view: the target (or "Follow
// profile"), in the error colour when the configuration lacks it. Plain
// content in, a press out.

#include "app/views/profiles/extend/extend_content.h"

#include "platform/ui/controls/view.h"

#include <functional>

class MoreActionButton;
class RowText;

namespace extendview {

class MatchTargetItem final : public ui::View
{
public:
    MatchTargetItem(std::function<void()> onSelect, QWidget *parent);

    void setContent(const MatchTargetContent &content);
    [[nodiscard]] const MatchTargetContent &content() const { return _content; }
    [[nodiscard]] MoreActionButton *button() const { return _button; }
    // As a press of the row: asks for the target sheet.
    void select();

private:
    std::function<void()> _onSelect;
    MatchTargetContent _content;
    RowText *_text;
    MoreActionButton *_button;
};

} // namespace extendview
