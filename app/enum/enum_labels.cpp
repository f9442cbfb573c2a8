/*
 * Turns enum values into localised text. Each overload of label pairs its enum with an array of
 * message keys and hands both to labelFrom, which uses the value's declared position to pick the
 * key and looks up its text. The arrays hold no enum values, so their order alone ties a key to
 * its value.
 */
#include "app/enum/enum_labels.h"

#include <array>

namespace enum_labels_detail {

// The message key of each value, in declared order.
template <TabledEnum E, std::size_t N>
QString labelFrom(const std::array<const char *, N> &keys, E value)
{
    // Adding an enumerator without resizing its key array stops the build here. The check covers
    // the count only: the order of the strings must be kept by hand.
    static_assert(enumValues<E>().size() == N);
    static_assert(enumTableInDeclaredOrder<E>());
    return lookupMessage(QLatin1String(keys[std::size_t(enumIndex(value))]));
}

// HotAction::copyEnv has index 10 and so reads "copyEnvVar"; the keys need not match the
// enumerator names.
constexpr std::array<const char *, 12> hotActionKeys{
    "actionStart",     "actionView",           "actionMode",       "actionProxy",
    "actionTun",       "actionRuleMode",       "actionGlobalMode", "actionDirectMode",
    "actionDelayTest", "actionUpdateProfiles", "copyEnvVar",       "exit",
};

constexpr std::array<const char *, 9> pageKeys{
    "dashboard", "proxies", "profiles", "tools", "logs", "recentRequests", "resources", "liveConnections", "dnsQueries",
};

constexpr std::array<const char *, 2> restoreStrategyKeys{"restoreStrategyCompatible", "restoreStrategyOverride"};

constexpr std::array<const char *, 9> schemeVariantKeys{
    "tonalSpotScheme",  "fidelityScheme", "monochromeScheme", "neutralScheme",   "vibrantScheme",
    "expressiveScheme", "contentScheme",  "rainbowScheme",    "fruitSaladScheme",
};

} // namespace enum_labels_detail

using namespace enum_labels_detail;

QString label(HotAction action)
{
    return labelFrom(hotActionKeys, action);
}

QString label(PageLabel page)
{
    return labelFrom(pageKeys, page);
}

QString label(RestoreStrategy strategy)
{
    return labelFrom(restoreStrategyKeys, strategy);
}

QString label(DynamicSchemeVariant variant)
{
    return labelFrom(schemeVariantKeys, variant);
}
