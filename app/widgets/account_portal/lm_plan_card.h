#pragma once

// The simple home's plan card: an LmCard with 18 inside.
// - The header: the person glyph, the e-mail (or "我的套餐") and, at the
//   end, a spinner while a sync runs, else the refresh glyph (a press on
//   it reports `onRefresh`).
// - Without a plan: the empty text and "去购买套餐" (`onBuy`).
// - With one: the name and the status pill (green when active, red
//   otherwise), the remaining bytes over "可用流量", the used bar (accent on
//   `lmFill`), "已用 X / Y", the expiry line when there is one, and
//   "续费 / 加流量" (`onRenew`) with, for more than one usable plan,
//   "切换套餐" (`onSwitch`).

#include "app/widgets/account_portal/lm_laid_view.h"
#include "app/widgets/account_portal/lm_simple_home_content.h"

#include <functional>

class CommonCircleLoading;
class LmCard;
class LmButton;
class LmPressable;
class LmText;
class TonalChip;

namespace lmplancard {
class UsageBar;
} // namespace lmplancard

class LmPlanCard final : public LmLaidView
{
public:
    explicit LmPlanCard(QWidget *parent = nullptr);

    void setContent(const LmPlanCardContent &content);
    [[nodiscard]] const LmPlanCardContent &content() const { return _content; }

    std::function<void()> onRefresh;
    std::function<void()> onBuy;
    std::function<void()> onRenew;
    std::function<void()> onSwitch;

    [[nodiscard]] LmPressable *refresh() const { return _refresh; }
    [[nodiscard]] CommonCircleLoading *spinner() const { return _spinner; }
    [[nodiscard]] LmText *emptyText() const { return _emptyText; }
    [[nodiscard]] QWidget *planPart() const { return _plan; }
    [[nodiscard]] TonalChip *pill() const { return _pill; }
    // The bar's fill, 0..1 as painted.
    [[nodiscard]] double barFraction() const;
    [[nodiscard]] LmButton *switchButton() const { return _switch; }
    [[nodiscard]] LmButton *renewButton() const { return _renew; }
    [[nodiscard]] LmButton *buyButton() const { return _buy; }

protected:
    void lookChanged() override;

private:
    void call(const std::function<void()> &intent) const
    {
        if (intent)
            intent();
    }

    LmPlanCardContent _content;
    bool _applied = false;
    LmCard *_card;
    LmText *_header;
    LmPressable *_refresh;
    CommonCircleLoading *_spinner;
    QWidget *_empty;
    LmText *_emptyText;
    LmButton *_buy;
    QWidget *_plan;
    LmText *_name;
    TonalChip *_pill;
    LmText *_remaining;
    lmplancard::UsageBar *_bar;
    LmText *_used;
    LmText *_expiry;
    LmButton *_renew;
    LmButton *_switch;
};
