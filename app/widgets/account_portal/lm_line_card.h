#pragma once

// The simple home's line card: an LmCard holding the globe in a round tile,
// "当前线路" over the line's name (with its delay when above 0, coloured by
// `lmDelayColor`) and, when the reached proxy differs, "正在走 <proxy>";
// "更换" and a chevron at the end. A tap reports `onTap`.

#include "app/widgets/account_portal/lm_simple_home_content.h"

#include "app/widgets/account_portal/lm_laid_view.h"

#include <functional>

class LmCard;
class LmText;

class LmLineCard final : public LmLaidView
{
public:
    explicit LmLineCard(QWidget *parent = nullptr);

    void setContent(const LmLineContent &content);
    [[nodiscard]] const LmLineContent &content() const { return _content; }

    std::function<void()> onTap;

    [[nodiscard]] LmCard *card() const { return _card; }
    [[nodiscard]] LmText *name() const { return _name; }
    // Hidden while the delay is not above 0.
    [[nodiscard]] LmText *delay() const { return _delay; }
    // Hidden while there is no reached proxy to name.
    [[nodiscard]] LmText *reached() const { return _reached; }

private:
    LmLineContent _content;
    bool _applied = false;
    LmCard *_card;
    LmText *_name;
    LmText *_delay;
    LmText *_reached;
};
