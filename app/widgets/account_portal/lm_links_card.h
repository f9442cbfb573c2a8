#pragma once

// The simple home's links card: an LmCard with 4 above and below holding
// two rows, "使用教程" (a book) and "联系客服" (a headset), with a 0.7 divider
// from 54 on the left in `lmBorder`. A row: the glyph in a round tile 32 in
// the accent, 10 further on the label in the title style 15, a chevron at
// the end; 14 at the sides and 12 above and below, in an LmPressable at
// 0.97. A press reports `onOpen` with the row's target.

#include "app/widgets/account_portal/lm_laid_view.h"
#include "app/widgets/account_portal/lm_simple_home_content.h"

#include <functional>

class LmPressable;

class LmLinksCard final : public LmLaidView
{
public:
    explicit LmLinksCard(QWidget *parent = nullptr);

    void setContent(const LmLinksContent &content);
    [[nodiscard]] const LmLinksContent &content() const { return _content; }

    std::function<void(const QString &url)> onOpen;

    [[nodiscard]] LmPressable *guideRow() const { return _guide; }
    [[nodiscard]] LmPressable *supportRow() const { return _support; }

private:
    LmLinksContent _content;
    LmPressable *_guide;
    LmPressable *_support;
};
