/*
 * Derives what the custom-profile editor shows from the profile, its rules, groups, dialers and
 * issues. Functions taking a cells::Ref watch the providers and mostly pass plain values on to
 * functions without one, which hold the decisions and can be called with made-up input. Optional
 * values run through the whole chain: nullopt means not available, which is kept apart from an
 * empty list. Issue and reference counts end up as tile subtitles, error flags and the banner
 * text.
 */
#include "app/views/profiles/custom/custom_profile_content.h"

#include "app/foundation/text/number_helpers.h"
#include "app/l10n/l10n.h"
#include "app/models/clash_config/name_references.h"
#include "app/models/clash_config/profile_overrides.h"
#include "app/providers/proxy_dialers.h"
#include "app/providers/proxy_groups.h"
#include "app/providers/rules.h"
#include "app/providers/state/custom_issues.h"
#include "app/providers/state/custom_profile_data_cells.h"
#include "app/providers/state/profile_state.h"

#include "platform/cells/cells.h"

#include <algorithm>

namespace customprofile {

namespace {

// Copies the held value out, so the result doesn't depend on the AsyncValue staying alive.
template <class T>
std::optional<T> valueOf(const cells::AsyncValue<T> &value)
{
    if (const T *held = value.valueOrNull())
        return *held;
    return std::nullopt;
}

// Compares with a freshly made ProfileOverrides, so an override set back to its default no longer
// counts as a change.
bool hasDefaultOverrides(const Profile &profile)
{
    return profile.overrides == ProfileOverrides{};
}

// A list that isn't available gives false, so missing data is never taken for an empty profile.
template <class List>
bool heldAndEmpty(const std::optional<List> &list)
{
    return list && list->isEmpty();
}

} // namespace

std::optional<Profile> profileOf(cells::Ref &ref, qint64 profileId)
{
    return ref.watch(profileProvider(profileId));
}

// While the rules load, inputs.rules is nullopt even if the AsyncValue still holds a list, so the
// page doesn't work from rules about to be replaced.
PageState pageState(cells::Ref &ref, qint64 profileId)
{
    const cells::AsyncValue<QList<Rule>> rules = ref.watch(profileRulesProvider(profileId));
    return {.inputs = {.profile = profileOf(ref, profileId),
                       .data = ref.watch(customProfileDataProvider(profileId)),
                       .rules = rules.isLoading() ? std::nullopt : valueOf(rules)},
            .rulesLoading = rules.isLoading()};
}

// Only loading holds the page back on the rules' side: a load that ended without a value still
// counts as ready, with inputs.rules left nullopt.
bool isReady(bool settled, const PageState &state)
{
    return settled && state.inputs.data.has_value() && !state.rulesLoading;
}

// Falls back to the initial profile so the title stays when the current one is gone; with neither
// it is empty.
QString title(const std::optional<Profile> &profile, const std::optional<Profile> &initial)
{
    if (profile)
        return profile->realLabel();
    if (initial)
        return initial->realLabel();
    return {};
}

// Watches all three lists, so the reader follows a change in any of them. Unlike pageState it
// takes a list as held, without asking whether a load is running.
ProfileLists profileLists(cells::Ref &ref, qint64 profileId)
{
    return {.groups = valueOf(ref.watch(proxyGroupsProvider(profileId))),
            .rules = valueOf(ref.watch(profileRulesProvider(profileId))),
            .dialers = valueOf(ref.watch(proxyDialersProvider(profileId)))};
}

// Tells whether the profile is still as it was when the editor opened. The order of the tests
// matters: before the page has settled the answer is true whatever the data says, and after that a
// missing profile or a list not yet held gives false.
bool isUntouched(bool settled, const std::optional<Profile> &profile, const std::optional<Profile> &initial,
                 const ProfileLists &lists)
{
    if (!settled)
        return true;
    if (!profile)
        return false;
    // Without an initial profile the label is compared with an empty string, so a name typed into
    // a new profile counts as a change.
    if (profile->label != (initial ? initial->label : QString()))
        return false;
    if (!hasDefaultOverrides(*profile))
        return false;
    if (!heldAndEmpty(lists.groups))
        return false;
    return heldAndEmpty(lists.rules);
}

// Asks whether the profile holds anything at all, so the label plays no part. A missing profile or
// an unavailable list gives false.
bool isEmpty(const std::optional<Profile> &profile, const ProfileLists &lists)
{
    return profile && hasDefaultOverrides(*profile) && heldAndEmpty(lists.groups) && heldAndEmpty(lists.rules)
           && lists.dialers && lists.dialers->isEmpty();
}

// Collects names in sets, so a provider used in several places counts once: groups using a, b and
// b, c give three names. Lists that are nullopt add nothing.
ReferencedProviders referencedProviders(const std::optional<QList<ProxyGroup>> &groups,
                                        const std::optional<QList<Rule>> &rules, const std::optional<Profile> &profile)
{
    OrderedSet<QString> proxyNames;
    if (groups)
        for (const ProxyGroup &group : *groups)
            for (const QString &name : group.use.value_or(QList<QString>()))
                proxyNames.insert(name);
    OrderedSet<QString> ruleNames;
    if (rules)
        for (const Rule &rule : *rules)
            for (const QString &name : RuleReferences::ruleSets(rule))
                ruleNames.insert(name);
    // Rule sets can also be named in the profile's overrides, so these join the names found in the
    // rules.
    if (profile)
        for (const QString &name : ProfileOverridesReferences::ruleSets(profile->overrides))
            ruleNames.insert(name);
    return {.proxyProviders = proxyNames.items(), .ruleProviders = ruleNames.items()};
}

ReferencedProviders referencedProviders(cells::Ref &ref, qint64 profileId)
{
    return referencedProviders(valueOf(ref.watch(proxyGroupsProvider(profileId))),
                               valueOf(ref.watch(profileRulesProvider(profileId))), profileOf(ref, profileId));
}

// Counts the names that no provider in the data answers to. Without data the result is 0, so
// nothing is marked missing before there is something to compare with. The two kinds are looked up
// separately, so a name missing as both counts twice.
int missingProviders(const ReferencedProviders &providers, const std::optional<CustomProfileData> &data)
{
    if (!data)
        return 0;
    const auto missingFrom = [](const QList<QString> &names, const OrderedSet<QString> &known) {
        return int(std::count_if(names.begin(), names.end(), [&](const QString &name) { return !known.contains(name); }));
    };
    return missingFrom(providers.proxyProviders, data->proxyProviders)
           + missingFrom(providers.ruleProviders, data->ruleProviders);
}

// With 2 problems among 5 entries the text is "2 / 5" in the error tone; with none it is a plain
// "5". An unknown count adds no digits, which keeps it distinct from 0.
TileSubtitle countText(std::optional<int> count, int problems)
{
    const QString counted = count ? QString::number(*count) : QString();
    if (problems != 0)
        return {.text = QString::number(problems) + QStringLiteral(" / ") + counted, .tone = Tone::error};
    return {.text = counted, .tone = Tone::plain};
}

TileSubtitle statusText(const QString &text, bool active)
{
    return {.text = text, .tone = active ? Tone::tertiary : Tone::muted};
}

// A missing profile reads as one with default overrides, so callers need no case of their own for
// it.
SectionStatus sectionStatus(const std::optional<Profile> &profile)
{
    const ProfileOverrides overrides = profile ? profile->overrides : ProfileOverrides{};
    return {.dns = overrides.customDnsEnabled(),
            .ntp = overrides.customNtpEnabled(),
            .sniffer = overrides.customSnifferEnabled(),
            .tunSettings = int(overrides.tunOverrideKeys.size())};
}

// Counts only dialer entries whose proxy is among the named ones: entries for a, b and c with just
// a and b named give 2.
int dialerCount(const std::optional<CustomProfileData> &data)
{
    if (!data)
        return 0;
    const OrderedSet<QString> &named = data->namedProxies();
    const QList<QString> &dialing = data->dialers.keys();
    return int(std::count_if(dialing.begin(), dialing.end(), [&](const QString &name) { return named.contains(name); }));
}

namespace {

QString enabledText(const AppLocalizations &texts, bool on)
{
    return on ? texts.enabled() : texts.disabled();
}

ProblemCounts problemCounts(const CustomProfileIssues &issues)
{
    return {.dialers = int(issues.dialers.size()),
            .dns = int(issues.dns.size()),
            .ntp = int(issues.ntp.size()),
            .proxyGroups = int(issues.proxyGroups.size()),
            .rules = int(issues.rules.size())};
}

// Counts sections, not settings: 3 dialers, NTP on, sniffer off and 2 TUN keys give 1 + 1 + 0 + 1
// = 3. DNS is left out because it has a tile of its own.
int sectionsInEffect(const SectionStatus &status, int dialers)
{
    return int(dialers > 0) + int(status.ntp) + int(status.sniffer) + int(status.tunSettings > 0);
}

} // namespace

// The order of the tiles here is the order in which the grid fills its rows. The banner stays
// unset at a total of 0, which hides it in the view.
OverviewContent overviewContent(const AppLocalizations &texts, const OverviewInputs &in)
{
    OverviewContent content;
    const int total = in.problems.total();
    if (total > 0)
        content.banner = texts.customIssuesSummary(total);
    // Counts providers that are referenced, not those that exist, so the missing ones are part of
    // this number.
    const int providerCount = int(in.providers.proxyProviders.size() + in.providers.ruleProviders.size());
    const int inEffect = sectionsInEffect(in.status, in.dialers);
    // Dialers and NTP are reached through the last tile, so their problems mark it. Proxy-group
    // problems have no tile here and enter only through the total.
    const int moreProblems = in.problems.dialers + in.problems.ntp;
    content.tiles = {
        {.tile = Tile::rules,
         .title = texts.rule(),
         .subtitle = countText(in.ruleCount, in.problems.rules),
         .hasProblems = in.problems.rules > 0},
        {.tile = Tile::providers,
         .title = texts.providers(),
         .subtitle = countText(providerCount, in.missingProviders),
         .hasProblems = in.missingProviders > 0},
        {.tile = Tile::dns,
         .title = QStringLiteral("DNS"),
         .subtitle = statusText(enabledText(texts, in.status.dns), in.status.dns),
         .hasProblems = in.problems.dns > 0},
        {.tile = Tile::more,
         .title = texts.more(),
         .subtitle = statusText(inEffect == 0 ? texts.defaultText() : texts.sectionsInEffect(inEffect), inEffect > 0),
         .hasProblems = moreProblems > 0},
    };
    return content;
}

// A rules value that isn't there becomes a nullopt count, so the tile shows no number rather than
// 0.
OverviewContent overviewContent(cells::Ref &ref, qint64 profileId)
{
    const cells::AsyncValue<QList<Rule>> rules = ref.watch(profileRulesProvider(profileId));
    const std::optional<CustomProfileData> data = ref.watch(customProfileDataProvider(profileId));
    const ReferencedProviders providers = referencedProviders(ref, profileId);
    const OverviewInputs inputs{
        .ruleCount = rules.valueOrNull() ? std::optional<int>(int(rules.valueOrNull()->size())) : std::nullopt,
        .providers = providers,
        .missingProviders = missingProviders(providers, data),
        .status = sectionStatus(profileOf(ref, profileId)),
        .dialers = dialerCount(data),
        .problems = problemCounts(ref.watch(customProfileIssuesProvider(profileId))),
    };
    return overviewContent(currentAppLocalizations(), inputs);
}

// Each column needs 150 plus a gap of 8, and the last needs no gap, hence width + 8 over 158. Four
// tiles at width 320 give 328 / 158 = 2 columns and 2 rows.
GridShape tileGrid(int width, int n)
{
    // Keeps the clamp's upper bound at 1 or more; perRow stays 1 so that callers can divide by it.
    if (n <= 0)
        return {.columns = 1, .rows = 0, .perRow = 1};
    const int columns = std::clamp((width + 8) / 158, 1, n);
    const int rows = (n + columns - 1) / columns;
    // Spreads the tiles evenly over the rows: at width 500 three columns fit, but four tiles in 2
    // rows make 2 per row, not 3 and 1.
    const int perRow = (n + rows - 1) / rows;
    return {.columns = columns, .rows = rows, .perRow = perRow};
}

// Sniffer and TUN rows set no error flag, as only dialer and NTP issues are passed in.
MoreContent moreContent(const AppLocalizations &texts, const SectionStatus &status, int dialers, bool hasDialerIssues,
                        bool hasNtpIssues)
{
    const QString dialerText = dialers < 1 ? texts.none() : texts.proxiesCount(dialers, NumExt::compact(dialers));
    const QString tunText = status.tunSettings < 1 ? texts.defaultText() : texts.settingsCount(status.tunSettings);
    return {.rows = {
                {.row = MoreRow::dialers, .title = texts.dialerProxy(), .subtitle = dialerText, .error = hasDialerIssues},
                {.row = MoreRow::ntp, .title = QStringLiteral("NTP"), .subtitle = enabledText(texts, status.ntp),
                 .error = hasNtpIssues},
                {.row = MoreRow::sniffer, .title = texts.sniffer(), .subtitle = enabledText(texts, status.sniffer)},
                {.row = MoreRow::tun, .title = texts.tun(), .subtitle = tunText},
            }};
}

// Each watch selects just the derived value the page needs, such as the dialer count, instead of
// the whole profile, data or issue lists.
MoreContent moreContent(cells::Ref &ref, qint64 profileId)
{
    const SectionStatus status =
        ref.watch(profileProvider(profileId).select([](const std::optional<Profile> &p) { return sectionStatus(p); }));
    const int dialers = ref.watch(customProfileDataProvider(profileId).select(
        [](const std::optional<CustomProfileData> &data) { return dialerCount(data); }));
    const auto flags = ref.watch(customProfileIssuesProvider(profileId).select([](const CustomProfileIssues &issues) {
        return std::pair<bool, bool>(!issues.dialers.isEmpty(), !issues.ntp.isEmpty());
    }));
    return moreContent(currentAppLocalizations(), status, dialers, flags.first, flags.second);
}

// Nullopt means the name is accepted; a returned text is the error to show.
std::optional<QString> validateProfileName(const AppLocalizations &texts, const QString &value)
{
    if (value.isEmpty())
        return texts.profileNameNullValidationDesc();
    return std::nullopt;
}

} // namespace customprofile
