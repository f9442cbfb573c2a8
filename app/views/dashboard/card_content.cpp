/*
 * Reads the dashboard's cells and shapes them into the values the cards compare and draw. The
 * readers watch through the caller's `ref`, so it is the caller that depends on those cells. The
 * two traffic readers also keep the traffic poll going, and the quick switches watch one selected
 * field rather than the whole setting. Only the chart layout reads no cell: it is arithmetic on
 * its arguments.
 */
#include "app/views/dashboard/card_content.h"

#include "app/actions/connections_action.h"
#include "app/actions/live_cells.h"
#include "app/foundation/text/date_helpers.h"
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/navigation_state.h"
#include "app/views/dashboard/dashboard_metrics.h"

#include <algorithm>

NetworkSpeedContent networkSpeedContent(cells::Ref &ref)
{
    keepPolling(ref, trafficPollProvider);
    const auto &traffics = ref.watch(trafficsProvider);
    NetworkSpeedContent content;
    // The version takes part in `==`, so two contents with equal samples but different versions
    // still count as different.
    content.version = traffics.version();
    content.capacity = int(traffics.maxLength());
    content.values.reserve(traffics.size());
    for (const Traffic &sample : traffics.list())
        content.values.append(sample.up.toDouble() + sample.down.toDouble());
    // last() must not be called on an empty list, so a default sample supplies the text there.
    content.speedText = traffics.isEmpty() ? Traffic{}.speedText() : traffics.list().last().speedText();
    return content;
}

TrafficUsageContent trafficUsageContent(cells::Ref &ref)
{
    keepPolling(ref, trafficPollProvider);
    const Traffic &total = ref.watch(totalTrafficProvider);
    return {.up = total.up.toDouble(), .down = total.down.toDouble()};
}

TrafficChartLayout trafficChartLayoutOf(double width, double legendWidth, double textScale)
{
    // Suppose ap() returns 56 and 96 and the legend is 80 wide. A width of 200 leaves 112: legend
    // and a side of 96. A width of 150 leaves 62: legend and a side of 62. A width of 130 leaves
    // 42: no legend, and the side is 96 again.
    const double room = width - legendWidth - 8;
    const double full = dashboardmetrics::ap(96, textScale);
    if (dashboardmetrics::ap(56, textScale) <= room)
        return {.legend = true, .side = std::min(full, room)};
    return {.legend = false, .side = full};
}

QString runTimeText(cells::Ref &ref)
{
    return getTimeText(ref.watch(runTimeProvider));
}

IntranetIpContent intranetIpContent(cells::Ref &ref)
{
    const std::optional<QString> &ip = ref.watch(localIpProvider);
    // Unset and empty mean different things: unset is still loading, while an empty string is a
    // finished lookup without a network.
    if (!ip)
        return {};
    if (ip->isEmpty())
        return {.form = IntranetIpContent::Form::noNetwork, .text = currentAppLocalizations().noNetwork()};
    return {.form = IntranetIpContent::Form::address, .text = *ip};
}

bool tunEnabled(cells::Ref &ref)
{
    return ref.watch(patchClashConfigProvider.select([](const PatchClashConfig &config) { return config.tun.enable; }));
}

bool systemProxyEnabled(cells::Ref &ref)
{
    return ref.watch(networkSettingProvider.select([](const NetworkProps &props) { return props.systemProxy; }));
}

bool vpnEnabled(cells::Ref &ref)
{
    return ref.watch(vpnSettingProvider.select([](const VpnProps &props) { return props.enable; }));
}

qint64 requestCount(cells::Ref &ref)
{
    return ref.watch(requestCountProvider);
}

qint64 dnsQueryCount(cells::Ref &ref)
{
    return ref.watch(dnsQueryCountProvider);
}

ConnectionsCardContent connectionsCardContent(cells::Ref &ref)
{
    return {.count = ref.watch(connectionCountPollProvider)};
}

DashboardContent dashboardContent(cells::Ref &ref)
{
    return {
        .stored = ref.watch(dashboardStateProvider).dashboardWidgets,
        .hasProfile =
            ref.watch(profilesProvider.select([](const QList<Profile> &profiles) { return !profiles.isEmpty(); })),
    };
}
