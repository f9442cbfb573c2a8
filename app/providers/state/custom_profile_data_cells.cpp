/*
 * Joins a profile's groups and dialer links with the custom proxies and provider names into one
 * value, and answers name checks from it. The data cell watches its sources and passes them to the
 * profile's build memory once they have loaded. The checks come from one template that selects a
 * bool out of that cell, so their watchers follow the answer rather than the whole data.
 */
#include "app/providers/state/custom_profile_data_cells.h"

#include "app/providers/custom_proxies.h"
#include "app/providers/proxy_dialers.h"
#include "app/providers/proxy_groups.h"
#include "app/providers/state/derived_sources.h"
#include "app/providers/state/profile_check.h"
#include "app/providers/state/profile_state.h"

namespace custom_profile_data_cells_detail {

// A check of the named name against the data; true while there is none.
template <class Check>
auto nameCheck(const char *name, Check check)
{
    return cells::ProviderFamily<bool, CustomNameKey>{
        name, [check](cells::Ref &ref, const CustomNameKey &key) {
            const auto &[id, text] = key;
            return ref.watch(customProfileDataProvider(id).select([check, text = text](const std::optional<CustomProfileData> &data) {
                if (!data)
                    return true;
                // Reached only with data. A missing name fails here first, so `check` never
                // receives an empty optional's content.
                return text.has_value() && check(*data, *text);
            }));
        }};
}

} // namespace custom_profile_data_cells_detail

using namespace custom_profile_data_cells_detail;

bool _isRuleLineTarget(const CustomProfileData &data, const std::optional<QString> &name)
{
    // A group named "a,b" fails even when the data lists it as a target; a missing name fails
    // before it is dereferenced.
    return name && data.isRuleTarget(*name) && !name->contains(u',');
}

const cells::ProviderFamily<std::optional<CustomProfileData>, qint64> customProfileDataProvider{
    "customProfileDataProvider", [](cells::Ref &ref, const qint64 &id) -> std::optional<CustomProfileData> {
        // The sources are all watched ahead of the early return, so whichever loads last reruns
        // the build.
        const cells::AsyncValue<QList<ProxyGroup>> groups = ref.watch(proxyGroupsProvider(id));
        const cells::AsyncValue<QList<CustomProxy>> proxies = ref.watch(customProxiesProvider);
        const cells::AsyncValue<DialerMap> dialers = ref.watch(proxyDialersProvider(id));
        // Only the loaded flag is selected. The names come from the name cells below, so an edit
        // to the list does not rerun this cell through this watch.
        const bool ruleProvidersLoaded = ref.watch(ruleProviderListProvider.select(
            [](const cells::AsyncValue<QList<ClashProvider>> &list) { return list.hasValue(); }));
        const OrderedSet<QString> proxyProviders = ref.watch(appProviderNamesProvider(ProviderKind::proxy));
        const OrderedSet<QString> ruleProviders = ref.watch(appProviderNamesProvider(ProviderKind::rule));
        const std::shared_ptr<CustomProfileMemory> memory = ref.watch(customProfileMemoryProvider(id));
        if (!groups.hasValue() || !proxies.hasValue() || !dialers.hasValue() || !ruleProvidersLoaded)
            return std::nullopt;
        // These dereferences rely on the `hasValue` tests above; a new list source needs its test
        // there too.
        return memory->data.build(*groups.valueOrNull(), proxyProviders, ruleProviders, *proxies.valueOrNull(),
                                  *dialers.valueOrNull());
    }};

const cells::ProviderFamily<bool, CustomNameKey> customProfileTargetIsValidProvider = nameCheck(
    "customProfileTargetIsValidProvider",
    [](const CustomProfileData &data, const QString &name) { return _isRuleLineTarget(data, name); });

const cells::ProviderFamily<bool, CustomNameKey> customProfileProxyProviderIsValidProvider = nameCheck(
    "customProfileProxyProviderIsValidProvider",
    [](const CustomProfileData &data, const QString &name) { return data.proxyProviders.contains(name); });

const cells::ProviderFamily<bool, CustomNameKey> customProfileRuleProviderIsValidProvider = nameCheck(
    "customProfileRuleProviderIsValidProvider",
    [](const CustomProfileData &data, const QString &name) { return data.ruleProviders.contains(name); });
