/*
 * Gathers, as plain values, what the proxy-groups card and its sheet show. The two gathering
 * functions read state through the caller's ref, so it is the caller that follows the watched
 * cells. The other two take no ref and only convert their arguments.
 */
#include "app/views/dashboard/setup/proxy_groups_card_content.h"
#include "app/widgets/style/proxy_style.h"

#include "app/common/proxies/delay_text.h"
#include "app/models/proxies_view_state.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/runtime.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/groups_view.h"
#include "app/providers/state/proxy_selection.h"
#include "app/widgets/proxy/proxy_geometry.h"

QList<GroupSummary> proxyGroupsContent(cells::Ref &ref)
{
    QList<GroupSummary> summaries;
    for (const Group &group : ref.watch(visibleGroupsStateProvider).value) {
        const std::optional<QString> chosen = ref.watch(selectedProxyNameProvider(group.name));
        summaries.append({
            .name = group.name,
            .delay = ref.watch(delayProvider(DelayKey{.proxyName = group.name, .testUrl = group.testUrl})),
            .chosen = chosen ? chosen->trimmed() : QString(),
        });
    }
    return summaries;
}

std::optional<QString> proxyDelayText(std::optional<qint64> delay)
{
    if (!delay)
        return std::nullopt;
    // Zero and negatives stand for failures: 0 goes to delayFailureText, while 1 gives "1".
    if (*delay < 1)
        return delayFailureText(int(*delay));
    return QString::number(*delay);
}

int groupSheetColumns(double width, ProxiesLayout layout)
{
    return proxyColumnCount(width, defaultProxyGrid.tabMargin, layout);
}

GroupSheetContent groupSheetContent(cells::Ref &ref, const QString &groupName)
{
    GroupSheetContent content;
    for (const Group &group : ref.watch(visibleGroupsStateProvider).value) {
        if (group.name == groupName) {
            content.group = group;
            break;
        }
    }
    // Reduces the set of testing groups to one bool for this group. The name is captured by value,
    // so the selector does not depend on the caller's string staying alive.
    content.testing = ref.watch(delayTestingGroupsProvider.select(
        [groupName](const QSet<QString> &testing) { return testing.contains(groupName); }));
    const ProxiesStyleProps &style = ref.watch(proxiesStyleSettingProvider);
    content.cardType = style.cardType;
    content.layout = style.layout;
    // Read by name even when the loop found nothing, so only content.group tells whether the group
    // exists.
    content.selected = ref.watch(selectedProxyNameProvider(groupName));
    return content;
}
