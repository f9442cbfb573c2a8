/*
 * Turns the watched account state into picker rows, keeping the order of the usable subscriptions
 * and marking the one whose id matches the current subscription.
 */
#include "app/views/shared/account/plan_picker_content.h"

#include "app/models/account_portal.h"
#include "app/actions/lm_account.h"
#include "app/widgets/account_portal/lm_format.h"
#include "app/widgets/account_portal/lm_texts.h"

#include "platform/cells/cells.h"

PlanPickerContent planPickerContent(cells::Ref &ref)
{
    const LmAccountState account = ref.watch(lmAccountStateProvider);
    const std::optional<LmSubscription> current = currentSubscription(account);
    PlanPickerContent content;
    for (const LmSubscription &plan : usableSubscriptions(account.subscriptions)) {
        // Without a current subscription the test for the mark stops before reading its id, and no
        // row is marked.
        content.rows.push_back(PlanPickerRow{
            .id = plan.id,
            .title = plan.planName,
            .subtitle = lmtext::text(lmtext::kRemaining) + lmFormatBytes(plan.remainingBytes),
            .current = current && current->id == plan.id,
        });
    }
    return content;
}
