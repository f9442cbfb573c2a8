#pragma once

// What the profile detail sheet shows, as plain values.
//
// - ConfigCounts: the lengths of the lists "proxy-groups", "proxies" and
//   "rules" of the applied configuration (0 for a missing key or one that
//   holds no list).
// - ProfileStats: the groups, every external provider, the proxies plus the
//   proxy providers' counts, and the rules.
// - The counts cache: one process-wide entry keyed by the MD5 of the last
//   configuration applied to the core; valid while that MD5 is unchanged.
// - ProfileDetailContent: the current profile and the external providers.

#include "app/models/core_results.h"
#include "app/models/profile.h"
#include "app/foundation/records/json_map.h"

#include "platform/cells/cells.h"

#include <QList>
#include <QString>

#include <optional>

struct ConfigCounts
{
    int groups = 0;
    int proxies = 0;
    int rules = 0;

    friend bool operator==(const ConfigCounts &, const ConfigCounts &) = default;
};
[[nodiscard]] ConfigCounts configCountsOf(const JsonMap &config);

struct ProfileStats
{
    int groups = 0;
    int providers = 0;
    int proxies = 0;
    int rules = 0;

    friend bool operator==(const ProfileStats &, const ProfileStats &) = default;
};
[[nodiscard]] ProfileStats profileStatsOf(const ConfigCounts &counts, const QList<ExternalProvider> &providers);

// A tile's value: the digits; "-" for an unknown number after a failed
// read, "0" before the first answer.
[[nodiscard]] QString statValueText(std::optional<int> value, bool failed);

namespace profilecounts {

// The cached counts while `md5` is the cache's key; none otherwise and
// without an MD5.
[[nodiscard]] std::optional<ConfigCounts> cached(const std::optional<QString> &md5);
// Stored only with an MD5.
void store(const ConfigCounts &counts, const std::optional<QString> &md5);
void clear();

} // namespace profilecounts

struct ProfileDetailContent
{
    std::optional<Profile> profile;
    QList<ExternalProvider> providers;
    bool updating = false;

    friend bool operator==(const ProfileDetailContent &, const ProfileDetailContent &) = default;

    // "Sync" only for subscriptions.
    [[nodiscard]] bool showsSync() const;
    // The subscription section only for a total above 0.
    [[nodiscard]] bool showsSubscription() const;
    // The extend mode row except for custom profiles.
    [[nodiscard]] bool showsExtendMode() const;
    // "Standard" or "Script".
    [[nodiscard]] QString extendModeText() const;
};
[[nodiscard]] ProfileDetailContent profileDetailContent(cells::Ref &ref);
