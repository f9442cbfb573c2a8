#pragma once

// What the custom-profile editor shows and decides, as plain values: the
// page's inputs and its readiness, the title, whether a new profile was left
// untouched or is empty, the providers the profile names, the overview's
// banner and tiles, the tile grid and the rows of the More screen. The
// reading forms take a `cells::Ref` and only read; the rest are pure.

#include "app/models/clash_config/custom_profile_data.h"
#include "app/models/clash_config/proxy_group.h"
#include "app/models/clash_config/rule.h"
#include "app/models/profile.h"

#include <QList>
#include <QString>

#include <optional>

class AppLocalizations;

namespace cells {
class Ref;
} // namespace cells

namespace customprofile {

// The page's inputs, compared by value: a change of any of them while the
// page is open has the profile stamped and applied again on leaving.
struct Inputs
{
    std::optional<Profile> profile;
    std::optional<CustomProfileData> data;
    // None while the rules load.
    std::optional<QList<Rule>> rules;

    bool operator==(const Inputs &) const = default;
};

struct PageState
{
    Inputs inputs;
    bool rulesLoading = true;

    bool operator==(const PageState &) const = default;
};

[[nodiscard]] PageState pageState(cells::Ref &ref, qint64 profileId);
// Ready once the route has settled, the custom data is there and the rules
// have loaded.
[[nodiscard]] bool isReady(bool settled, const PageState &state);
// The watched profile's shown label, else the one it had when the page
// opened, else "".
[[nodiscard]] QString title(const std::optional<Profile> &profile, const std::optional<Profile> &initial);

// The stored lists of one profile; each none while it loads.
struct ProfileLists
{
    std::optional<QList<ProxyGroup>> groups;
    std::optional<QList<Rule>> rules;
    std::optional<OrderedMap<qint64, QString>> dialers;

    bool operator==(const ProfileLists &) const = default;
};

[[nodiscard]] ProfileLists profileLists(cells::Ref &ref, qint64 profileId);
[[nodiscard]] std::optional<Profile> profileOf(cells::Ref &ref, qint64 profileId);

// A new profile counts as untouched when the page never settled, or when it
// still exists with its first label, the default overrides, no groups and
// an empty rule list. Dialers and custom proxies do not count.
[[nodiscard]] bool isUntouched(bool settled, const std::optional<Profile> &profile,
                               const std::optional<Profile> &initial, const ProfileLists &lists);
// Nothing an import would replace: default overrides, no groups, no rules
// and no dialers (the label does not count). False while any list loads.
[[nodiscard]] bool isEmpty(const std::optional<Profile> &profile, const ProfileLists &lists);

// The proxy providers the groups use and the rule providers the rules and
// the overrides name, each once, where it first occurs.
struct ReferencedProviders
{
    QList<QString> proxyProviders;
    QList<QString> ruleProviders;

    bool operator==(const ReferencedProviders &) const = default;
};

[[nodiscard]] ReferencedProviders referencedProviders(const std::optional<QList<ProxyGroup>> &groups,
                                                      const std::optional<QList<Rule>> &rules,
                                                      const std::optional<Profile> &profile);
[[nodiscard]] ReferencedProviders referencedProviders(cells::Ref &ref, qint64 profileId);
// The referenced names the data does not hold; 0 without data.
[[nodiscard]] int missingProviders(const ReferencedProviders &providers, const std::optional<CustomProfileData> &data);

// How a tile's subtitle is coloured.
enum class Tone { plain, error, tertiary, muted };

struct TileSubtitle
{
    QString text;
    Tone tone = Tone::plain;

    bool operator==(const TileSubtitle &) const = default;
};

// "problems / count" in the error colour with problems (the count empty
// while unknown), else the count.
[[nodiscard]] TileSubtitle countText(std::optional<int> count, int problems);
// Tertiary when active, else muted.
[[nodiscard]] TileSubtitle statusText(const QString &text, bool active);

enum class Tile { rules, providers, dns, more };

struct TileContent
{
    Tile tile = Tile::rules;
    QString title;
    TileSubtitle subtitle;
    bool hasProblems = false;

    bool operator==(const TileContent &) const = default;
};

struct OverviewContent
{
    // None: no banner.
    std::optional<QString> banner;
    QList<TileContent> tiles;

    bool operator==(const OverviewContent &) const = default;
};

// The sections of the overrides that the More screen sums up.
struct SectionStatus
{
    bool dns = true;
    bool ntp = false;
    bool sniffer = false;
    int tunSettings = 0;

    bool operator==(const SectionStatus &) const = default;
};

[[nodiscard]] SectionStatus sectionStatus(const std::optional<Profile> &profile);
// The profile's custom proxies (those a group names) that dial through
// another; 0 without data.
[[nodiscard]] int dialerCount(const std::optional<CustomProfileData> &data);

// The sizes of the five collections of the profile's issues.
struct ProblemCounts
{
    int dialers = 0;
    int dns = 0;
    int ntp = 0;
    int proxyGroups = 0;
    int rules = 0;

    [[nodiscard]] int total() const { return dialers + dns + ntp + proxyGroups + rules; }
    bool operator==(const ProblemCounts &) const = default;
};

// Everything the overview is made from.
struct OverviewInputs
{
    std::optional<int> ruleCount;
    ReferencedProviders providers;
    int missingProviders = 0;
    SectionStatus status;
    int dialers = 0;
    ProblemCounts problems;
};

[[nodiscard]] OverviewContent overviewContent(const AppLocalizations &texts, const OverviewInputs &inputs);
[[nodiscard]] OverviewContent overviewContent(cells::Ref &ref, qint64 profileId);

// How `n` tiles share a width: columns floor((w + 8) / 158) within 1..n,
// rows ceil(n / columns), and every row as many cells as the fullest.
struct GridShape
{
    int columns = 1;
    int rows = 0;
    int perRow = 1;

    bool operator==(const GridShape &) const = default;
};

[[nodiscard]] GridShape tileGrid(int width, int n);

enum class MoreRow { dialers, ntp, sniffer, tun };

struct MoreRowContent
{
    MoreRow row = MoreRow::dialers;
    QString title;
    QString subtitle;
    bool error = false;

    bool operator==(const MoreRowContent &) const = default;
};

struct MoreContent
{
    QList<MoreRowContent> rows;

    bool operator==(const MoreContent &) const = default;
};

[[nodiscard]] MoreContent moreContent(const AppLocalizations &texts, const SectionStatus &status, int dialers,
                                      bool hasDialerIssues, bool hasNtpIssues);
[[nodiscard]] MoreContent moreContent(cells::Ref &ref, qint64 profileId);

// The rename dialog's check: a message for an empty name, no trimming.
[[nodiscard]] std::optional<QString> validateProfileName(const AppLocalizations &texts, const QString &value);
inline constexpr int kProfileNameMaxLength = 64;

} // namespace customprofile
