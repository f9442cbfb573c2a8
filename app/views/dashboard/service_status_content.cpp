/*
 * Turns probe results and settings into the plain values that the card, sheet and management page
 * draw. The functions taking a cells::Ref watch the cells; the others compute from their arguments
 * and keep no state, apart from reading the current localizations. The card's content goes through
 * currentServiceOf(), and its entry then feeds servicePageOf() and serviceAsideOf(). Both show a
 * failure as probing while the hold is active, so the current page and the aside agree.
 */
#include "app/views/dashboard/service_status_content.h"

#include "app/foundation/text/date_helpers.h"
#include "app/foundation/text/text_helpers.h"
#include "app/l10n/l10n.h"
#include "app/providers/outbound_ip_cells.h"
#include "app/providers/service_status.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/lists/settings_rows.h"

#include <QSet>

#include <algorithm>
#include <cmath>

QString _statusLabel(ServiceProbeStatus status)
{
    const AppLocalizations &texts = currentAppLocalizations();
    switch (status) {
    case ServiceProbeStatus::available:
        return texts.serviceAvailable();
    case ServiceProbeStatus::unavailable:
        return texts.serviceUnavailable();
    case ServiceProbeStatus::restricted:
        return texts.serviceRestricted();
    case ServiceProbeStatus::disallowedIsp:
        return texts.serviceDisallowedIsp();
    case ServiceProbeStatus::blocked:
        return texts.serviceBlocked();
    case ServiceProbeStatus::unsupportedRegion:
        return texts.serviceUnsupportedRegion();
    case ServiceProbeStatus::originalsOnly:
        return texts.serviceOriginalsOnly();
    case ServiceProbeStatus::comingSoon:
        return texts.serviceComingSoon();
    case ServiceProbeStatus::timeout:
        return texts.timeout();
    case ServiceProbeStatus::failed:
        // Leaves the switch to share the final return, which also answers for a value without a
        // case.
        break;
    }
    return texts.serviceFailed();
}

StatusTone _statusTone(ServiceProbeStatus status)
{
    switch (status) {
    case ServiceProbeStatus::available:
        return StatusTone::success;
    case ServiceProbeStatus::unavailable:
    case ServiceProbeStatus::timeout:
    case ServiceProbeStatus::failed:
        return StatusTone::error;
    // Statuses not named above, such as blocked or comingSoon, get the warning tone, and so would
    // a newly added one.
    default:
        break;
    }
    return StatusTone::warning;
}

ServiceStatusLabel _statusOf(const std::optional<ServiceCheck> &check, ProbePhase phase)
{
    const AppLocalizations &texts = currentAppLocalizations();
    // Probing hides an earlier check. A failed phase does not: with a check at hand its own status
    // is shown, and the failure label appears only without one.
    if (phase == ProbePhase::probing)
        return {texts.loading(), StatusTone::muted};
    if (!check) {
        if (phase == ProbePhase::failed)
            return {texts.serviceFailed(), StatusTone::error};
        return {texts.servicePending(), StatusTone::muted};
    }
    return {_statusLabel(check->status), _statusTone(check->status)};
}

std::optional<ServiceTarget> currentServiceOf(const QList<ServiceTarget> &enabled,
                                              const std::optional<QString> &saved)
{
    // A saved id that is unknown or names a disabled service is passed over, and the setting
    // itself is left as it is.
    if (saved) {
        if (const auto target = serviceTargetById(*saved); target && enabled.contains(*target))
            return target;
    }
    if (enabled.isEmpty())
        return std::nullopt;
    return enabled.first();
}

int indexAfterTargetsChanged(const std::optional<QList<ServiceTarget>> &previous, const QList<ServiceTarget> &next,
                             const std::optional<QString> &saved)
{
    if (next.isEmpty())
        return 0;
    // The current service is resolved in the old list, where a service just removed can still be
    // found. Without an old list the new one stands in, and its current service is then found
    // below.
    const QList<ServiceTarget> &before = previous ? *previous : next;
    const std::optional<ServiceTarget> current = currentServiceOf(before, saved);
    if (current && next.contains(*current))
        return int(next.indexOf(*current));
    // With A, B, C and C saved, a new list of A, B gives old place 2, clamped to 1, so B is shown.
    // An empty old list gives 0.
    const int old = previous && current ? int(previous->indexOf(*current)) : 0;
    return std::clamp(old, 0, int(next.size()) - 1);
}

std::optional<FlagText> flagTextOf(const QString &code)
{
    if (code.isEmpty())
        return std::nullopt;
    // Only capitals count: "US" becomes an emoji, while "us" or a longer code stays text.
    const bool letters = code.size() == 2 && std::all_of(code.begin(), code.end(), [](QChar c) {
                             return c >= u'A' && c <= u'Z';
                         });
    if (letters)
        return FlagText{StringExtension::countryFlagEmoji(code), true};
    return FlagText{code, false};
}

OutboundIpLineContent outboundIpLineOf(const std::optional<IpInfo> &ip, const std::optional<QString> &region,
                                       bool ipLoading, const std::optional<QString> &node)
{
    OutboundIpLineContent line;
    // The country of the looked-up address wins over the region reported by the check, which fills
    // in when there is no address or its code is empty. The flag can therefore show before the
    // address does.
    QString code = ip ? ip->countryCode : QString();
    if (code.isEmpty() && region)
        code = *region;
    line.flag = flagTextOf(code);
    if (ip) {
        line.ip = ip->ip;
        return line;
    }
    line.loading = ipLoading;
    // The node name waits until the lookup is over, so it never stands beside the placeholder.
    if (!ipLoading)
        line.node = node;
    return line;
}

bool ipLoadingOf(const std::optional<QString> &node, const ProbeEntry<IpInfo> &ipEntry, bool held)
{
    // An address already known keeps showing while it is looked up again. Without one, every phase
    // but failed counts as loading, and under the hold a failure does too.
    if (!node || ipEntry.value)
        return false;
    return ipEntry.phase != ProbePhase::failed || held;
}

ServicePageContent servicePageOf(ServiceTarget target, const ProbeEntry<ServiceCheck> &entry,
                                 const ProbeEntry<IpInfo> &ipEntry, bool isCurrent, bool held, bool scrolling)
{
    const bool hold = isCurrent && held;
    // A failure under the hold is presented as still probing, on the current page only.
    const ProbePhase phase = hold && entry.phase == ProbePhase::failed ? ProbePhase::probing : entry.phase;
    ServicePageContent page;
    page.target = target;
    page.label = label(target);
    // A fresh result shows at once, even in a drag or on a neighbouring page. A result that is not
    // fresh shows only on the current page at rest, provided it is not probing.
    page.loading = phase == ProbePhase::probing || (phase != ProbePhase::fresh && (scrolling || !isCurrent));
    page.status = _statusOf(entry.value, phase);
    // The status is already filled in here, but the line stays empty.
    if (page.loading)
        return page;
    const std::optional<QString> node = entry.value ? entry.value->node() : std::nullopt;
    const std::optional<QString> region = entry.value ? entry.value->region : std::nullopt;
    page.ipLine = outboundIpLineOf(ipEntry.value, region, ipLoadingOf(node, ipEntry, hold), node);
    return page;
}

ServiceAsideContent serviceAsideOf(const ProbeEntry<ServiceCheck> &entry, bool held, bool scrolling)
{
    // No test for the current page is needed, as the card passes the current service's entry.
    const ProbePhase phase = held && entry.phase == ProbePhase::failed ? ProbePhase::probing : entry.phase;
    ServiceAsideContent aside;
    aside.loading = phase == ProbePhase::probing || (scrolling && phase != ProbePhase::fresh);
    if (!aside.loading && entry.value)
        aside.delay = entry.value->delay;
    return aside;
}

QList<PageDot> pageDotsOf(int count, double page)
{
    QList<PageDot> dots;
    if (count <= 0)
        return dots;
    const int n = std::min(count, kMaxPageDots);
    // Keeps the current dot in the middle where it can. For 10 services at page 5, n = 7 and s = 5
    // − 3 = 2, so dots 2 to 8 show, both ends small. At page 9, 6 is clamped to 3 and the window
    // ends on the last dot, at full size. Since n never exceeds count, the upper bound is never
    // negative.
    const int s = std::clamp(int(std::lround(page)) - 3, 0, count - n);
    for (int i = s; i < s + n; ++i) {
        PageDot dot;
        dot.index = i;
        // At page 2.25 dot 2 has t = 0.75 and dot 3 has 0.25, so at height 4 they are 10 and 6
        // wide. The long dot thus passes smoothly from one to the next.
        dot.t = std::clamp(1 - std::abs(page - i), 0.0, 1.0);
        dot.edge = (i == s && s > 0) || (i == s + n - 1 && i < count - 1);
        dot.height = dot.edge ? 2.5 : 4;
        dot.width = dot.height + (12 - dot.height) * dot.t;
        dots.append(dot);
    }
    return dots;
}

double pageDotsWidth(int count)
{
    // One service takes no width, although pageDotsOf() still returns a dot for it. Five take 4 ×
    // 7 + 12 = 40, and from seven on the width stays at 54.
    if (count <= 1)
        return 0;
    return (std::min(count, kMaxPageDots) - 1) * 7 + 12;
}

ServiceRowTrailing serviceRowTrailingOf(const std::optional<ServiceCheck> &check)
{
    ServiceRowTrailing trailing;
    if (!check)
        return trailing;
    // Delay and time are independent: a check may have either, both or neither. The tooltip comes
    // only with the time.
    if (check->delay)
        trailing.delay = QString::number(*check->delay) + QStringLiteral(" ms");
    if (check->checkedAt) {
        trailing.time = DateTimeExtension::showTime(*check->checkedAt).trimmed();
        trailing.tooltip = currentAppLocalizations().serviceCheckedAt(DateTimeExtension::showFull(*check->checkedAt));
    }
    return trailing;
}

ServiceManageItem serviceManageItemAt(const QList<ServiceTarget> &all, const QList<ServiceTarget> &enabled, int index)
{
    ServiceManageItem item;
    // The index must lie within `all`, since QList::at() does not allow one outside it.
    item.target = all.at(index);
    item.index = index;
    item.position = itemPositionOf(index, int(all.size()));
    item.enabled = enabled.contains(item.target);
    // With one service enabled, that row alone is locked, so the list cannot be emptied from here;
    // disabled rows stay free.
    item.locked = item.enabled && enabled.size() == 1;
    return item;
}

QList<ServiceManageItem> serviceManageItemsOf(const QList<ServiceTarget> &all, const QList<ServiceTarget> &enabled)
{
    QList<ServiceManageItem> items;
    for (int i = 0; i < all.size(); ++i)
        items.append(serviceManageItemAt(all, enabled, i));
    return items;
}

QList<ServiceTarget> enabledServices(cells::Ref &ref)
{
    return ref.watch(enabledServiceTargetsProvider);
}

std::optional<QString> savedCurrentService(cells::Ref &ref)
{
    // Watches this one field rather than the whole settings value.
    return ref.watch(appSettingProvider.select([](const AppSettingProps &s) { return s.currentService; }));
}

ServiceEntries serviceEntriesOf(cells::Ref &ref, ServiceTarget target)
{
    ServiceEntries entries;
    entries.check = ref.watch(serviceStatusProvider.select(
        [target](const RoutedProbeState<ServiceTarget, ServiceCheck> &s) { return s.entryOf(target); }));
    // The address is keyed by the node, which is known only from the check, so the check is
    // watched first. Without a node no address is watched and the entry stays at its default.
    if (const std::optional<QString> node = entries.node())
        entries.ip = ref.watch(outboundIpProbeProvider.select(
            [node = *node](const RoutedProbeState<QString, IpInfo> &s) { return s.entryOf(node); }));
    if (entries.ip.value)
        entries.ipText = ipQualityTextContent(ref, entries.ip.value->ip);
    return entries;
}

ServiceListContent serviceListContent(cells::Ref &ref)
{
    ServiceListContent content;
    content.enabled = enabledServices(ref);
    content.current = currentServiceOf(content.enabled, savedCurrentService(ref));
    const QList<ServiceTarget> &enabled = content.enabled;
    // The list is captured by value, so the selector does not depend on this function's locals. An
    // empty list gives false.
    content.checking = ref.watch(serviceStatusProvider.select(
        [enabled](const RoutedProbeState<ServiceTarget, ServiceCheck> &s) {
            return std::any_of(enabled.begin(), enabled.end(), [&s](ServiceTarget t) { return s.isLoading(t); });
        }));
    return content;
}

QList<ServiceManageItem> serviceManageContent(cells::Ref &ref)
{
    return serviceManageItemsOf(ref.watch(serviceTargetsProvider), ref.watch(enabledServiceTargetsProvider));
}

ServiceCardContent serviceCardContent(cells::Ref &ref)
{
    ServiceCardContent content;
    content.enabled = enabledServices(ref);
    // The saved id travels beside the resolved service because the card needs it after a list
    // change: once the saved service is removed, `current` is already the first one, and only the
    // id leads back to the old place.
    content.saved = savedCurrentService(ref);
    content.current = currentServiceOf(content.enabled, content.saved);
    // With nothing enabled the entry stays at its default and no check is watched.
    if (content.current)
        content.entry = ref.watch(serviceStatusProvider.select(
            [t = *content.current](const RoutedProbeState<ServiceTarget, ServiceCheck> &s) { return s.entryOf(t); }));
    return content;
}
