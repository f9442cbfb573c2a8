/*
 * Turns provider state and the account record into plain values for the simple home and its line
 * sheet. The functions that take a Ref watch what they read, so the caller's rebuild follows
 * exactly the cells touched on that run. The plan and links parts are computed from their
 * arguments alone. simpleHomeContent watches the account once and hands it to both, along with a
 * time chosen by its caller.
 */
#include "app/views/simple_home/simple_home_content.h"

#include "app/foundation/text/date_helpers.h"
#include "app/models/account_portal.h"
#include "app/models/group.h"
#include "app/models/proxies_view_state.h"
#include "app/models/traffic.h"
#include "app/actions/live_cells.h"
#include "app/actions/lm_account.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/runtime.h"
#include "app/providers/state/groups_view.h"
#include "app/providers/state/proxy_selection.h"
#include "app/providers/state/run_state.h"
#include "app/widgets/account_portal/lm_format.h"
#include "app/widgets/account_portal/lm_texts.h"

#include "platform/cells/cells.h"

#include <algorithm>

namespace {

using lmtext::text;

// What the line card needs of the first current group.
struct LineGroup
{
    QString name;
    GroupType type = GroupType::Selector;
    std::optional<QString> testUrl;

    // Compared by value, so a new groups state that leaves these three fields of the first group
    // alone counts as no change for the line card.
    friend bool operator==(const LineGroup &, const LineGroup &) = default;
};

} // namespace

LmConnectContent simpleConnectContent(cells::Ref &ref)
{
    const bool running = ref.watch(isStartProvider);
    // The suspend flag counts only during a run: when stopped, the && leaves it unwatched and the
    // state is stopped whatever the flag says.
    const bool suspended = running && ref.watch(suspendProvider);
    LmConnectContent content;
    content.state = suspended ? LmConnectState::suspended
                              : (running ? LmConnectState::running : LmConnectState::stopped);
    content.hasProfiles =
        ref.watch(profilesProvider.select([](const QList<Profile> &profiles) { return !profiles.isEmpty(); }));
    // When stopped, the run time and the traffic are neither watched nor polled, and both texts
    // keep their defaults.
    if (running) {
        content.runTimeText = getTimeText(ref.watch(runTimeProvider));
        keepPolling(ref, trafficPollProvider);
        // Before the first sample arrives, a default Traffic stands in, so the speed text is
        // filled from the start of a run.
        const Traffic newest = ref.watch(trafficsProvider.select([](const FixedList<Traffic> &samples) {
            const QList<Traffic> &list = samples.list();
            return list.isEmpty() ? Traffic{} : list.last();
        }));
        content.speedText = newest.speedText();
    }
    return content;
}

std::optional<LmLineContent> simpleLineContent(cells::Ref &ref)
{
    // Just the name, type and test URL of the first group are picked out. With no groups the
    // result is none, which hides the line card.
    const std::optional<LineGroup> group =
        ref.watch(currentGroupsStateProvider.select([](const GroupsState &state) -> std::optional<LineGroup> {
            if (state.value.isEmpty())
                return std::nullopt;
            const Group &first = state.value.first();
            return LineGroup{.name = first.name, .type = first.type, .testUrl = first.testUrl};
        }));
    if (!group)
        return std::nullopt;
    LmLineContent content{.groupName = group->name, .groupType = group->type};
    // No value and an empty name are treated alike: the card shows the automatic choice, with no
    // delay and no reached line.
    const QString selected = ref.watch(selectedProxyNameProvider(group->name)).value_or(QString());
    content.name = selected.isEmpty() ? text(lmtext::kAutoChoice) : selected;
    if (!selected.isEmpty()) {
        // The extra text appears only when the selection leads to another proxy. If "Auto"
        // resolves to "Tokyo 1", the card adds "Tokyo 1" after the prefix; a proxy that resolves
        // to itself adds nothing.
        const QString reached = ref.watch(realSelectedProxyStateProvider(selected)).proxyName;
        if (!reached.isEmpty() && reached != selected)
            content.reachedText = text(lmtext::kGoingThrough) + reached;
        const std::optional<qint64> delay =
            ref.watch(delayProvider(DelayKey{.proxyName = selected, .testUrl = group->testUrl}));
        // Zero and negative delays are left out here, whereas lineRowContent passes the watched
        // value on unchanged.
        if (delay && *delay > 0)
            content.delay = delay;
    }
    return content;
}

LmPlanCardContent simplePlanContent(const LmAccountState &account, const QDateTime &now)
{
    LmPlanCardContent content;
    // The header, the busy flag and the renew link are set before the early return below, so the
    // card without a plan has them too.
    content.header = account.email && !account.email->isEmpty() ? *account.email : text(lmtext::kMyPlan);
    content.busy = account.busy;
    content.renewUrl = account.links.renew;
    const std::optional<LmSubscription> plan = currentSubscription(account);
    if (!plan) {
        // The last error shows only here, in the empty state.
        content.emptyText = account.busy ? text(lmtext::kFetching) : account.lastError.value_or(text(lmtext::kNoPlan));
        return content;
    }
    LmPlanContent shown;
    shown.name = plan->planName;
    shown.statusText = lmStatusText(plan->status);
    shown.active = plan->isActive();
    shown.remainingText = lmFormatBytes(plan->remainingBytes);
    // A quota of 0 or less means unlimited: usedFraction stays unset, which also avoids dividing
    // by zero, and the text names no limit.
    if (plan->quotaBytes > 0) {
        // The casts keep the fraction, since 3 / 10 in integers would be 0 and not 0.3. Usage over
        // the quota, such as 12 of 10, is clamped to 1.0.
        shown.usedFraction =
            std::clamp(static_cast<double>(plan->usedBytes) / static_cast<double>(plan->quotaBytes), 0.0, 1.0);
    }
    const QString quota = plan->quotaBytes > 0 ? lmFormatBytes(plan->quotaBytes) : text(lmtext::kUnlimited);
    shown.usedText = text(lmtext::kUsed) + lmFormatBytes(plan->usedBytes) + QStringLiteral(" / ") + quota;
    if (plan->expiresAt) {
        shown.expiryText = text(lmtext::kExpires) + lmFormatDate(*plan->expiresAt) + text(lmtext::kDaysLeftOpen)
                           + QString::number(lmDaysLeft(*plan->expiresAt, now)) + text(lmtext::kDaysLeftClose);
    }
    // Only usable subscriptions count: with two subscriptions of which one is usable, there is
    // nothing to switch to.
    shown.canSwitch = usableSubscriptions(account.subscriptions).size() > 1;
    content.plan = shown;
    return content;
}

LmLinksContent simpleLinksContent(const LmLinks &links)
{
    QString official = links.official;
    // Removes every trailing slash, so a site ending in "//" still gets a single slash before
    // "help".
    while (official.endsWith(QLatin1Char('/')))
        official.chop(1);
    return {.guideUrl = official + QStringLiteral("/help"), .supportUrl = links.support};
}

SimpleHomeContent simpleHomeContent(cells::Ref &ref, const QDateTime &now)
{
    const LmAccountState account = ref.watch(lmAccountStateProvider);
    return SimpleHomeContent{
        .connect = simpleConnectContent(ref),
        .line = simpleLineContent(ref),
        .plan = simplePlanContent(account, now),
        .links = simpleLinksContent(account.links),
    };
}

LineSheetContent lineSheetContent(cells::Ref &ref, const QString &groupName)
{
    LineSheetContent content;
    // The name is copied into the selector, which may run again after this call has returned and
    // its reference argument is gone.
    const std::optional<Group> group = ref.watch(currentGroupsStateProvider.select(
        [groupName](const GroupsState &state) { return getGroup(state.value, groupName); }));
    // The default content has found false and no names, and the selection isn't watched for a
    // group that is gone.
    if (!group)
        return content;
    content.found = true;
    content.groupType = group->type;
    content.testUrl = group->testUrl;
    for (const Proxy &proxy : group->all)
        content.names.append(proxy.name);
    content.selected = ref.watch(selectedProxyNameProvider(groupName)).value_or(QString());
    return content;
}

LmLineRowContent lineRowContent(cells::Ref &ref, const QString &name, const std::optional<QString> &testUrl,
                                bool selected)
{
    // One key serves both lookups, so the phase and the delay belong to the same proxy at the same
    // test URL. A phase that is present, whatever its value, means a test is under way.
    const DelayKey key{.proxyName = name, .testUrl = testUrl};
    return LmLineRowContent{
        .name = name,
        .selected = selected,
        .testing = ref.watch(delayTestPhaseProvider(key)).has_value(),
        .delay = ref.watch(delayProvider(key)),
    };
}
