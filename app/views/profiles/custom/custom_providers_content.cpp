/*
 * Turns the watched state of one custom profile into plain values for its page of providers: which
 * names to list, and what each row says about its name. The functions that take a Ref watch the
 * shared state and hand what they read to the plain lookups and missing checks, which depend on
 * nothing but their arguments. The page's content and each row's content are read separately, by
 * name, so a row needs nothing from the page but its name.
 */
#include "app/views/profiles/custom/custom_providers_content.h"

#include "app/models/clash_config/custom_profile_data.h"
#include "app/providers/clash_providers.h"
#include "app/providers/profiles.h"
#include "app/providers/proxy_groups.h"
#include "app/providers/rules.h"
#include "app/providers/state/custom_profile_data_cells.h"
#include "app/providers/state/rule_provider_modified.h"
#include "app/views/profiles/custom/custom_profile_content.h"

#include "platform/cells/cells.h"

namespace customproviders {

std::optional<Profile> providingProfileOf(const QList<Profile> &profiles, const QString &name)
{
    std::optional<Profile> found;
    // The loop runs to the end because a later match replaces an earlier one; returning at the
    // first hit would pick a different profile when two share a label.
    for (const Profile &profile : profiles)
        if (profile.type != ProfileType::custom && profile.realLabel() == name)
            found = profile;
    return found;
}

std::optional<ClashProvider> ruleProviderOf(const QList<ClashProvider> &providers, const QString &name)
{
    std::optional<ClashProvider> found;
    for (const ClashProvider &provider : providers)
        if (provider.label == name)
            found = provider;
    return found;
}

bool isMissingProxyProvider(const QString &name, const std::optional<CustomProfileData> &data)
{
    return data && !data->proxyProviders.contains(name);
}

bool isMissingRuleProvider(const QString &name, const std::optional<CustomProfileData> &data)
{
    return data && !data->ruleProviders.contains(name);
}

CustomProvidersContent customProvidersContent(cells::Ref &ref, qint64 profileId)
{
    const customprofile::ReferencedProviders referenced = customprofile::referencedProviders(ref, profileId);
    // Until both lists first arrive; a reload keeps the names shown.
    const bool loading = !ref.watch(proxyGroupsProvider(profileId)).valueOrNull()
                         || !ref.watch(profileRulesProvider(profileId)).valueOrNull();
    return {.loading = loading, .proxyProviders = referenced.proxyProviders, .ruleProviders = referenced.ruleProviders};
}

ProxyProviderRowContent proxyProviderRowContent(cells::Ref &ref, qint64 profileId, const QString &name)
{
    const bool missing = isMissingProxyProvider(name, ref.watch(customProfileDataProvider(profileId)));
    ProxyProviderRowContent row{.name = name, .missing = missing, .lastUpdate = std::nullopt};
    // A missing name is not looked up, so its row has no date even if some profile carries that
    // label.
    if (!missing) {
        // The selector holds its own copy of the name, so it does not depend on how long the
        // caller's string lives.
        const std::optional<Profile> profile = ref.watch(profilesProvider.select(
            [name](const QList<Profile> &profiles) { return providingProfileOf(profiles, name); }));
        if (profile)
            row.lastUpdate = profile->lastUpdateDate;
    }
    return row;
}

std::optional<ClashProvider> ruleProviderOf(cells::Ref &ref, const QString &name)
{
    return ref.watch(clashProvidersProvider.select([name](const cells::AsyncValue<QList<ClashProvider>> &list) {
        // A reload counts as no provider here, even if an older list is still held. The loading
        // flag of the page differs: it asks only whether a value is held.
        const QList<ClashProvider> *providers = list.isLoading() ? nullptr : list.valueOrNull();
        return providers ? ruleProviderOf(*providers, name) : std::nullopt;
    }));
}

RuleProviderRowContent ruleProviderRowContent(cells::Ref &ref, qint64 profileId, const QString &name)
{
    RuleProviderRowContent row{.name = name,
                               .missing = isMissingRuleProvider(name, ref.watch(customProfileDataProvider(profileId))),
                               .lastModified = std::nullopt};
    // Independent of the missing flag: a name the profile's data does not know still gets a time
    // when a stored provider has that label.
    if (const std::optional<ClashProvider> provider = ruleProviderOf(ref, name)) {
        const cells::AsyncValue<std::optional<QDateTime>> modified = ref.watch(ruleProviderModifiedProvider(*provider));
        // Two kinds of absence meet here. A null pointer means no result is held yet, and an empty
        // optional behind it is a result without a time; both leave the row without one.
        if (const std::optional<QDateTime> *time = modified.valueOrNull())
            row.lastModified = *time;
    }
    return row;
}

} // namespace customproviders
