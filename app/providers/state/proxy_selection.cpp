/*
 * Answers what one row shows by narrowing shared cells: the current profile, the core's groups,
 * the recorded delays and the pending tests. A saved selection flows from the profile's map, and
 * the groups then decide where a name finally leads. Delay and test phase both start from that
 * resolved name and its test URL, through one shared lookup, so the two describe the same test.
 * The cells select the smallest value they need from their sources where they can, which keeps
 * unrelated changes away from their watchers.
 */
#include "app/providers/state/proxy_selection.h"

#include "app/foundation/text/text_helpers.h"
#include "app/common/proxies/proxy_delay.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/profile_state.h"

#include <algorithm>

REC_INSTANTIATE(DelayKey);

namespace proxy_selection_detail {

struct Lookup
{
    QString url;
    QString proxyName;
};

// The proxy the key's name leads to and the URL its delay is kept under:
// the innermost group's test URL, else the key's own, else the default.
Lookup lookUp(cells::Ref &ref, const DelayKey &key)
{
    // Watched even when the innermost group has its own URL, so the default is at hand should that
    // group lose it.
    const QString fallback = ref.watch(realTestUrlProvider(key.testUrl));
    const SelectedProxyState state = ref.watch(realSelectedProxyStateProvider(key.proxyName));
    // An absent group URL becomes an empty string, which gives way to the fallback. With group A
    // leading to B and no URL on the group or in the key, the result is the application's test URL
    // and B.
    return {StringNullExt::takeFirstValid(state.testUrl.value_or(QString()), {fallback}), state.proxyName};
}

} // namespace proxy_selection_detail

using namespace proxy_selection_detail;

const cells::Provider<OrderedMap<QString, QString>> selectedMapProvider{
    "selectedMapProvider", [](cells::Ref &ref) {
        return ref.watch(currentProfileProvider.select([](const std::optional<Profile> &profile) {
            return profile ? profile->selectedMap : OrderedMap<QString, QString>();
        }));
    }};

const cells::Provider<OrderedSet<QString>> unfoldSetProvider{"unfoldSetProvider", [](cells::Ref &ref) {
    return ref.watch(currentProfileProvider.select([](const std::optional<Profile> &profile) {
        return profile ? profile->unfoldSet : OrderedSet<QString>();
    }));
}};

const cells::ProviderFamily<std::optional<QString>, QString> proxyNameProvider{
    "proxyNameProvider", [](cells::Ref &ref, const QString &group) {
        return ref.watch(selectedMapProvider.select([group](const OrderedMap<QString, QString> &map) {
            // A missing entry gives null, while an entry saved as an empty string still gives a
            // value.
            const QString *name = map.find(group);
            return name ? std::optional<QString>(*name) : std::nullopt;
        }));
    }};

const cells::ProviderFamily<std::optional<QString>, QString> selectedProxyNameProvider{
    "selectedProxyNameProvider", [](cells::Ref &ref, const QString &name) -> std::optional<QString> {
        const std::optional<QString> saved = ref.watch(proxyNameProvider(name));
        // The selector captures the name by value, so it does not depend on how long the parameter
        // lives.
        const std::optional<Group> group =
            ref.watch(groupsProvider.select([name](const QList<Group> &groups) { return getGroup(groups, name); }));
        if (!group)
            return std::nullopt;
        // With nothing saved the group is asked with an empty name, so what comes back then is the
        // group's own choice.
        return group->getCurrentSelectedName(saved.value_or(QString()));
    }};

const cells::ProviderFamily<SelectedProxyState, QString> realSelectedProxyStateProvider{
    "realSelectedProxyStateProvider", [](cells::Ref &ref, const QString &name) {
        // Both sources are watched whole because the path may run through any group, so no single
        // entry can be selected beforehand.
        return computeRealSelectedProxyState(name, ref.watch(groupsProvider), ref.watch(selectedMapProvider));
    }};

const cells::ProviderFamily<QString, std::optional<QString>> realTestUrlProvider{
    "realTestUrlProvider", [](cells::Ref &ref, const std::optional<QString> &url) {
        const QString fallback = ref.watch(appSettingProvider.select(&AppSettingProps::testUrl));
        return StringNullExt::takeFirstValid(url.value_or(QString()), {fallback});
    }};

const cells::ProviderFamily<std::optional<qint64>, DelayKey> delayProvider{
    "delayProvider", [](cells::Ref &ref, const DelayKey &key) {
        const Lookup at = lookUp(ref, key);
        return ref.watch(delayDataSourceProvider.select([at](const DelayMap &delays) -> std::optional<qint64> {
            // Two steps, URL first and proxy name second: a delay measured at another URL is not
            // found here. If A leads to B and the map holds 120 for B under this URL, a key naming
            // A gives 120.
            const auto *byProxy = delays.find(at.url);
            const std::optional<qint64> *delay = byProxy ? byProxy->find(at.proxyName) : nullptr;
            return delay ? *delay : std::nullopt;
        }));
    }};

const cells::ProviderFamily<std::optional<DelayTestPhase>, DelayKey> delayTestPhaseProvider{
    "delayTestPhaseProvider", [](cells::Ref &ref, const DelayKey &key) {
        const Lookup at = lookUp(ref, key);
        // The phase is found only if the pending entry was stored under the same string, so both
        // sides have to build it with delayTestKey from the resolved URL and name.
        const QString testKey = delayTestKey(at.url, at.proxyName);
        return ref.watch(pendingDelayTestsProvider.select(
            [testKey](const QHash<QString, DelayTestPhase> &pending) -> std::optional<DelayTestPhase> {
                const auto it = pending.constFind(testKey);
                return it == pending.cend() ? std::nullopt : std::optional<DelayTestPhase>(*it);
            }));
    }};

const cells::ProviderFamily<QString, Proxy> proxyDescProvider{
    "proxyDescProvider", [](cells::Ref &ref, const Proxy &proxy) {
        // Leaving here before any watch keeps rows of ordinary proxies independent of the group
        // list.
        if (!groupTypeValueList().contains(proxy.type))
            return proxy.type;
        // A group type alone is not enough: the name must also be among the reported groups,
        // otherwise the plain type is shown.
        const bool isGroup = ref.watch(groupsProvider.select([name = proxy.name](const QList<Group> &groups) {
            return std::any_of(groups.cbegin(), groups.cend(), [&](const Group &group) { return group.name == name; });
        }));
        if (!isGroup)
            return proxy.type;
        const QString leadsTo = ref.watch(realSelectedProxyStateProvider(proxy.name)).proxyName;
        // When the selection leads nowhere, a star stands in for the name, as in "URLTest(*)".
        return proxy.type + u'(' + (leadsTo.isEmpty() ? QStringLiteral("*") : leadsTo) + u')';
    }};
