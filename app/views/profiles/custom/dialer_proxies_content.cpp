/*
 * Works out which custom proxies of a profile get a row, what each dials through now, and which
 * dialers can be picked without closing a loop. dialerRows and dialerSheet depend only on the
 * values they are given; the functions that take a Ref watch the providers, turn missing values
 * into none or into empty lists and maps, and pass them on. Stored dialers and issues are looked
 * up by proxy id, while group membership and loops are worked out by name, so the two keys must
 * not be mixed.
 */
#include "app/views/profiles/custom/dialer_proxies_content.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/foundation/records/enum_table.h"
#include "app/l10n/l10n.h"
#include "app/models/clash_config/custom_issue.h"
#include "app/models/clash_config/custom_profile_data.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/state/custom_issues.h"
#include "app/providers/state/custom_profile_data_cells.h"
#include "app/providers/state/proxy_loops.h"

#include "platform/cells/cells.h"

namespace dialerproxies {

namespace {

template <class T>
std::optional<T> valueOf(const cells::AsyncValue<T> &value)
{
    if (const T *held = value.valueOrNull())
        return *held;
    return std::nullopt;
}

std::optional<QString> dialerOf(const DialerMap &dialers, qint64 id)
{
    if (const QString *dialer = dialers.find(id))
        return *dialer;
    return std::nullopt;
}

} // namespace

std::optional<QList<DialerRowContent>> dialerRows(const std::optional<QList<CustomProxy>> &proxies,
                                                  const std::optional<CustomProfileData> &data,
                                                  const DialerMap &dialers, const CustomProfileIssues &issues)
{
    // None and an empty list differ for the caller: the first means still loading, the second that
    // no custom proxy is listed by a group.
    if (!proxies || !data)
        return std::nullopt;
    const AppLocalizations &texts = currentAppLocalizations();
    const OrderedSet<QString> &named = data->namedProxies();
    QList<DialerRowContent> rows;
    for (const CustomProxy &proxy : *proxies) {
        const QString name = proxy.name();
        if (!named.contains(name))
            continue;
        const CustomIssues *found = issues.dialers.find(proxy.id);
        rows.append({.id = proxy.id,
                     .name = name,
                     .dialer = dialerOf(dialers, proxy.id),
                     .issues = found ? customIssuesMessage(texts, *found) : QString()});
    }
    return rows;
}

DialerSheetContent dialerSheet(const CustomProxy &proxy, const QList<CustomProxy> &proxies,
                               const std::optional<CustomProfileData> &data, const DialerMap &dialers)
{
    const AppLocalizations &texts = currentAppLocalizations();
    DialerSheetContent sheet;
    // A proxy without a dialer gets "", the same name the "None" choice carries, so that choice
    // counts as the selected one.
    sheet.selected = dialerOf(dialers, proxy.id).value_or(QString());
    sheet.sections.append({.title = std::nullopt, .choices = {{.name = {}, .label = texts.none(), .subtitle = {}}}});
    const QList<ProxyGroup> groups = data ? data->proxyGroups : QList<ProxyGroup>();
    // The loop check works on names, so it takes the profile's own map by name and not `dialers`,
    // which is keyed by id.
    const OrderedMap<QString, QString> byName = data ? data->dialers : OrderedMap<QString, QString>();
    const QString self = proxy.name();
    // Prepared once for this proxy and then asked for each candidate; an empty answer means no
    // loop. If A already dials through B, the sheet of B leaves out A, since B to A to B would be
    // a circle.
    const auto loopCheck = dialerLoopsOf(groups, byName, self);
    // The proxy itself is never a choice, also when no group lists it by
    // name (the loop check knows only listed proxies).
    const auto loops = [&](const QString &candidate) {
        return candidate == self ? OrderedSet<QString>{self} : loopCheck(candidate);
    };
    DialerSection local{.title = texts.localProxies(), .choices = {}};
    if (data) {
        const OrderedSet<QString> &named = data->namedProxies();
        for (const CustomProxy &candidate : proxies) {
            const QString name = candidate.name();
            // A local proxy has to pass both tests: a group lists it, and dialing through it does
            // not lead back here.
            if (named.contains(name) && loops(name).isEmpty())
                local.choices.append({.name = name, .label = name, .subtitle = candidate.type()});
        }
    }
    DialerSection grouped{.title = texts.proxyGroup(), .choices = {}};
    for (const ProxyGroup &group : groups) {
        if (loops(group.name).isEmpty())
            grouped.choices.append({.name = group.name, .label = group.name, .subtitle = enumName(group.type)});
    }
    // Both are added even without choices, so the sheet has its three sections in a fixed order.
    sheet.sections.append(std::move(local));
    sheet.sections.append(std::move(grouped));
    return sheet;
}

DialerProxiesContent dialerProxiesContent(cells::Ref &ref, qint64 profileId)
{
    // The four providers are watched before the return below, so the content follows the same ones
    // whether or not the rows are ready.
    const std::optional<QList<CustomProxy>> proxies = valueOf(ref.watch(customProxiesProvider));
    const std::optional<CustomProfileData> data = ref.watch(customProfileDataProvider(profileId));
    const DialerMap dialers = valueOf(ref.watch(proxyDialersProvider(profileId))).value_or(DialerMap());
    const CustomProfileIssues issues = ref.watch(customProfileIssuesProvider(profileId));
    std::optional<QList<DialerRowContent>> rows = dialerRows(proxies, data, dialers, issues);
    // A default content has `loading` set, which is what absent rows stand for.
    if (!rows)
        return {};
    return {.loading = false, .rows = std::move(*rows)};
}

std::optional<DialerRowContent> dialerRowContent(cells::Ref &ref, qint64 profileId, qint64 proxyId)
{
    // Builds the content of the whole screen to pick out one row, so it depends on everything the
    // full list depends on.
    for (const DialerRowContent &row : dialerProxiesContent(ref, profileId).rows) {
        if (row.id == proxyId)
            return row;
    }
    return std::nullopt;
}

DialerSheetContent dialerSheetContent(cells::Ref &ref, qint64 profileId, qint64 proxyId)
{
    const QList<CustomProxy> proxies = valueOf(ref.watch(customProxiesProvider)).value_or(QList<CustomProxy>());
    const std::optional<CustomProfileData> data = ref.watch(customProfileDataProvider(profileId));
    const DialerMap dialers = valueOf(ref.watch(proxyDialersProvider(profileId))).value_or(DialerMap());
    // The id alone is enough to find the stored dialer, so a proxy that is gone or not loaded yet
    // still gets a sheet.
    CustomProxy proxy;
    proxy.id = proxyId;
    for (const CustomProxy &candidate : proxies) {
        if (candidate.id == proxyId)
            proxy = candidate;
    }
    return dialerSheet(proxy, proxies, data, dialers);
}

} // namespace dialerproxies
