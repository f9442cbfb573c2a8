#pragma once

// The mode header of the extend view: "Extend mode", the two mode cards and
// the description. Plain content in, the picked mode out.

#include "app/views/profiles/extend/extend_content.h"

#include "platform/ui/controls/view.h"

#include <functional>

class CommonCard;
class RowText;

namespace extendview {

class ExtendTitle final : public ui::View
{
public:
    ExtendTitle(std::function<void(ExtendType)> onPick, QWidget *parent);

    void setContent(const TitleContent &content);
    [[nodiscard]] const TitleContent &content() const { return _content; }
    [[nodiscard]] CommonCard *card(ExtendType type) const;

private:
    std::function<void(ExtendType)> _onPick;
    TitleContent _content;
    CommonCard *_standard;
    CommonCard *_script;
    RowText *_description;
};

} // namespace extendview
