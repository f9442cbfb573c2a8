/*
 * Turns the sign-in state into the plain values the account card draws, or into nothing when there
 * is no card to show. One watch on the state cell feeds the header, the busy flag and either the
 * current subscription's texts or a single line in place of a plan. The time is passed in, so the
 * days left follow the caller's clock.
 */
#include "app/views/dashboard/account_card_content.h"

#include "app/models/account_portal.h"
#include "app/actions/lm_account.h"
#include "app/widgets/account_portal/lm_format.h"
#include "app/widgets/account_portal/lm_texts.h"

#include "platform/cells/cells.h"

#include <algorithm>

namespace {

using lmtext::text;

LmAccountPlanContent planContent(const LmSubscription &plan, const LmAccountState &account, const QDateTime &now)
{
    LmAccountPlanContent content;
    content.name = plan.planName;
    content.statusText = lmStatusText(plan.status);
    content.active = plan.isActive();
    // A quota of zero or less counts as unlimited, so the division is skipped and the fraction
    // keeps its default. Otherwise it is clamped: 12 GB used of 10 gives 1.0, not 1.2.
    if (plan.quotaBytes > 0) {
        content.usedFraction =
            std::clamp(static_cast<double>(plan.usedBytes) / static_cast<double>(plan.quotaBytes), 0.0, 1.0);
    }
    const QString quota = plan.quotaBytes > 0 ? lmFormatBytes(plan.quotaBytes) : text(lmtext::kUnlimited);
    content.usedText = text(lmtext::kUsed) + lmFormatBytes(plan.usedBytes) + QStringLiteral(" / ") + quota;
    content.remainingText = text(lmtext::kRemaining) + lmFormatBytes(plan.remainingBytes);
    if (plan.expiresAt) {
        content.expiryText = text(lmtext::kExpires) + lmFormatDate(*plan.expiresAt) + text(lmtext::kDaysLeftOpen)
                             + QString::number(lmDaysLeft(*plan.expiresAt, now)) + text(lmtext::kDaysLeftClose);
    }
    content.canSwitch = usableSubscriptions(account.subscriptions).size() >= 2;
    return content;
}

} // namespace

std::optional<LmAccountCardContent> accountCardContent(cells::Ref &ref, const QDateTime &now)
{
    const LmAccountState account = ref.watch(lmAccountStateProvider);
    if (!account.setUp || account.stage != LmAuthStage::loggedIn)
        return std::nullopt;
    LmAccountCardContent content;
    content.header = account.email && !account.email->isEmpty() ? *account.email : text(lmtext::kMyPlan);
    content.busy = account.busy;
    // A known plan stays on the card during a refresh; the fetching text appears only while busy
    // without one. When idle, the last error takes precedence over the general no-plan text.
    if (const std::optional<LmSubscription> plan = currentSubscription(account)) {
        content.plan = planContent(*plan, account, now);
    } else if (account.busy) {
        content.noPlanText = text(lmtext::kFetching);
    } else {
        content.noPlanText = account.lastError.value_or(text(lmtext::kNoPlan));
    }
    return content;
}
