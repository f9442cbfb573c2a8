#pragma once

// The account card above the dashboard's grid, over plain
// LmAccountCardContent: a flat card in the low surface container (radius 16,
// 16 inside) with a header row (account-circle glyph, the header text, and a
// refresh icon button that becomes a 16 px spinner while busy) and one of
// two bodies:
// - without a plan: its text, then "去购买套餐" (tonal) and "刷新" (text,
//   disabled while busy);
// - with one: the plan's name and status chip (primary container when
//   active, error container otherwise), an 8 px bar of the used share, the
//   used and remaining texts, the expiry line when there is one, then
//   "续费 / 加流量" (tonal) and, when the account may switch, "切换套餐".
// It uses the theme's standard styles and buttons; the portal kit gives it
// only its formatters (in the content). Every text is plain.
//
// Intents: `onRefresh` (the refresh icon and "刷新"), `onRenew` (both
// renew buttons) and `onSwitchPlan`.

#include "app/widgets/account_portal/lm_account_card_content.h"

#include "platform/ui/controls/view.h"

#include <functional>

class Button;
class CommonCircleLoading;
class LinearProgressBar;
class TooltipLabel;
class QStackedWidget;

namespace lmaccountcard {
class StatusChip;
} // namespace lmaccountcard

class LmAccountCard final : public ui::View
{
public:
    explicit LmAccountCard(QWidget *parent = nullptr);
    ~LmAccountCard() override;

    void setContent(const LmAccountCardContent &content);
    [[nodiscard]] const LmAccountCardContent &content() const { return _content; }

    std::function<void()> onRefresh;
    std::function<void()> onRenew;
    std::function<void()> onSwitchPlan;

    // For tests and the accessibility check.
    [[nodiscard]] Button *refreshIcon() const { return _refreshIcon; }
    [[nodiscard]] CommonCircleLoading *spinner() const { return _spinner; }
    [[nodiscard]] Button *buyButton() const { return _buy; }
    [[nodiscard]] Button *refreshButton() const { return _refresh; }
    [[nodiscard]] Button *renewButton() const { return _renew; }
    [[nodiscard]] Button *switchButton() const { return _switch; }
    [[nodiscard]] LinearProgressBar *usageBar() const { return _bar; }
    // The status chip's fill now.
    [[nodiscard]] QColor statusColor() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void lookChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyStyles();

    LmAccountCardContent _content;
    TooltipLabel *_header = nullptr;
    Button *_refreshIcon = nullptr;
    CommonCircleLoading *_spinner = nullptr;
    QWidget *_noPlan = nullptr;
    TooltipLabel *_noPlanText = nullptr;
    Button *_buy = nullptr;
    Button *_refresh = nullptr;
    QWidget *_plan = nullptr;
    TooltipLabel *_planName = nullptr;
    lmaccountcard::StatusChip *_chip = nullptr;
    LinearProgressBar *_bar = nullptr;
    TooltipLabel *_used = nullptr;
    TooltipLabel *_remaining = nullptr;
    TooltipLabel *_expiry = nullptr;
    Button *_renew = nullptr;
    Button *_switch = nullptr;
};
