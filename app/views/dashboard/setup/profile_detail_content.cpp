/*
 * Gathers the values behind the profile detail sheet and decides which of its parts apply. List
 * lengths from the applied configuration are combined with the external providers into the four
 * tile numbers. The lengths can be kept in a process-wide cache, so a sheet opened again need not
 * read the configuration. The profile, its providers and the updating flag come from watched
 * providers instead.
 */
#include "app/views/dashboard/setup/profile_detail_content.h"

#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/runtime.h"
#include "app/providers/state/profile_state.h"

#include <nlohmann/json.hpp>

ConfigCounts configCountsOf(const JsonMap &config)
{
    const Json &json = config.json();
    const auto lengthOf = [&json](const char *key) {
        // On a value that is not an object, find returns end(), so such a configuration counts as
        // 0 throughout.
        const auto it = json.find(key);
        return it != json.end() && it->is_array() ? int(it->size()) : 0;
    };
    return {.groups = lengthOf("proxy-groups"), .proxies = lengthOf("proxies"), .rules = lengthOf("rules")};
}

ProfileStats profileStatsOf(const ConfigCounts &counts, const QList<ExternalProvider> &providers)
{
    ProfileStats stats{.groups = counts.groups, .providers = int(providers.size()), .proxies = counts.proxies,
                       .rules = counts.rules};
    for (const ExternalProvider &provider : providers) {
        // With 10 own proxies, a "Proxy" provider of 25 and another type holding 300, the result
        // is 35 proxies and 2 providers.
        if (provider.type == QLatin1String("Proxy"))
            stats.proxies += int(provider.count);
    }
    return stats;
}

QString statValueText(std::optional<int> value, bool failed)
{
    // A known number wins over the failure flag, so a failed later read does not replace it with
    // "-".
    if (value)
        return QString::number(*value);
    return failed ? QStringLiteral("-") : QStringLiteral("0");
}

namespace profilecounts {

struct Entry
{
    ConfigCounts counts;
    QString md5;
};

[[nodiscard]] std::optional<Entry> &entry()
{
    static std::optional<Entry> cache;
    return cache;
}

std::optional<ConfigCounts> cached(const std::optional<QString> &md5)
{
    if (!md5 || !entry() || entry()->md5 != *md5)
        return std::nullopt;
    return entry()->counts;
}

void store(const ConfigCounts &counts, const std::optional<QString> &md5)
{
    // Without an MD5 the earlier entry stays as it is.
    if (md5)
        entry() = Entry{counts, *md5};
}

void clear()
{
    entry().reset();
}

} // namespace profilecounts

bool ProfileDetailContent::showsSync() const
{
    return profile && profile->type == ProfileType::url;
}

bool ProfileDetailContent::showsSubscription() const
{
    // The sheet dereferences subscriptionInfo after this test alone, so the check for its presence
    // must stay part of it.
    return profile && profile->subscriptionInfo && profile->subscriptionInfo->total > 0;
}

bool ProfileDetailContent::showsExtendMode() const
{
    return profile && profile->type != ProfileType::custom;
}

QString ProfileDetailContent::extendModeText() const
{
    const AppLocalizations &texts = currentAppLocalizations();
    // Falls back to the script label without a profile too; the sheet asks only after
    // showsExtendMode has confirmed one.
    return profile && profile->extendType == ExtendType::standard ? texts.standard() : texts.script();
}

ProfileDetailContent profileDetailContent(cells::Ref &ref)
{
    ProfileDetailContent content;
    content.profile = ref.watch(currentProfileProvider);
    content.providers = ref.watch(providersProvider);
    // The key comes from the profile, so without one there is nothing to watch and updating stays
    // false.
    if (content.profile)
        content.updating = ref.watch(isUpdatingProvider(content.profile->updatingKey()));
    return content;
}
