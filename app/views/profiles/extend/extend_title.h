#pragma once

// The mode header of the extend view: "Extend mode", the two mode cards and
// the description. Plain content in, the picked mode out. The cards sit in
// a row that scrolls sideways when the view is narrower than they are.

#include "app/views/profiles/extend/extend_content.h"

#include "platform/ui/controls/view.h"

#include <functional>

class CommonCard;
class RowText;
class SidewaysScrollView;

namespace extendview {

class ExtendTitle final : public ui::View
{
public:
    ExtendTitle(std::function<void(ExtendType)> onPick, QWidget *parent);

    void setContent(const TitleContent &content);
    [[nodiscard]] const TitleContent &content() const { return _content; }
    [[nodiscard]] CommonCard *card(ExtendType type) const;
    // The row of mode cards, which scrolls sideways when narrow.
    [[nodiscard]] SidewaysScrollView *cards() const { return _cards; }

private:
    std::function<void(ExtendType)> _onPick;
    TitleContent _content;
    CommonCard *_standard;
    CommonCard *_script;
    RowText *_description;
    SidewaysScrollView *_cards;
};

} // namespace extendview
