/*
 * Maps the probe entry stored under the empty key to what the card draws. The two functions given
 * a Ref watch only that selected entry, so a change under another key leaves their result alone;
 * networkDetectionOf turns an entry and the hold into a form.
 */
#include "app/views/dashboard/network_detection_content.h"

#include "app/providers/outbound_ip_cells.h"
#include "app/providers/route_tracker.h"
#include "app/views/dashboard/probe_start_hold.h"

NetworkDetectionContent networkDetectionOf(const ProbeEntry<IpInfo> &entry, bool held)
{
    NetworkDetectionContent content;
    if (entry.value) {
        content.form = NetworkDetectionContent::Form::address;
        content.ip = entry.value;
        content.flag = flagTextOf(entry.value->countryCode);
        return content;
    }
    // A held failure reads as probing here, so the form stays at its default, loading, and
    // canRetry() stays false.
    if (shownPhase(entry.phase, held) == ProbePhase::failed)
        content.form = NetworkDetectionContent::Form::timeout;
    return content;
}

NetworkDetectionContent networkDetectionContent(cells::Ref &ref, bool held)
{
    const auto entry = ref.watch(outboundIpProbeProvider.select(
        [](const RoutedProbeState<QString, IpInfo> &state) { return state.entryOf(QString()); }));
    return networkDetectionOf(entry, held);
}

NetworkDetectionSource networkDetectionSource(cells::Ref &ref)
{
    NetworkDetectionSource source;
    source.entry = ref.watch(outboundIpProbeProvider.select(
        [](const RoutedProbeState<QString, IpInfo> &state) { return state.entryOf(QString()); }));
    source.proxied = ref.watch(routeTrackerProvider.select([](const RouteState &route) { return route.proxied; }));
    // Without an address the text keeps its default value.
    if (source.entry.value)
        source.address = ipQualityTextContent(ref, source.entry.value->ip);
    return source;
}
