/*
 * Turns the names in the cells into titled categories of candidates, and turns taps back into a
 * record. memberSources gathers the names, memberCategories leaves out what the origin already
 * holds, and matchingCategories narrows the result to a search. Picks travel as a list of kind and
 * name that toggled edits, and withPicked applies the whole list to the origin each time. The
 * origin therefore has to stay the same record between taps, or an undone pick would not disappear
 * again.
 */
#include "app/views/profiles/custom/member_picker_content.h"

#include "app/enum/core_enums.h"
#include "app/enum/rule_enums.h"
#include "app/l10n/l10n.h"
#include "app/models/app_setting_props.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/models/clash_config/filter_parts.h"
#include "app/models/profile.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/custom_profile_data_cells.h"
#include "platform/cells/async_value.h"
#include "platform/cells/ref.h"

#include <QSet>

namespace {

// Members of another kind in the run are dropped; otherwise picked would write their names back
// under `kind`.
template <class Host>
QStringList storedNamesOf(const typename Host::Record &record, MemberKind kind)
{
    QStringList out;
    for (const Member &member : Host::runOf(record, kind)) {
        if (member.kind == kind)
            out.append(member.name);
    }
    return out;
}

QList<MemberCandidate> named(const QStringList &names, const QSet<QString> &taken)
{
    QList<MemberCandidate> out;
    for (const QString &name : names) {
        if (!taken.contains(name))
            out.append({.name = name, .subtitle = std::nullopt, .title = name});
    }
    return out;
}

QList<MemberCandidate> typed(const QList<std::pair<QString, QString>> &items, const QSet<QString> &taken)
{
    QList<MemberCandidate> out;
    for (const auto &[name, type] : items) {
        if (!taken.contains(name))
            out.append({.name = name, .subtitle = type, .title = name});
    }
    return out;
}

// The whole regex goes into the candidate's name, and picked splits it into parts only when
// writing. A tap thus adds or takes back a preset as one unit, even when it has several parts.
QList<MemberCandidate> presets(const QList<Filter> &filters, const std::optional<QString> &stored)
{
    QList<MemberCandidate> out;
    for (const Filter &filter : presetsMissingFrom(filters, stored))
        out.append({.name = filter.regex, .subtitle = filter.regex, .title = filter.label});
    return out;
}

void addIfAny(QList<MemberCategory> &out, QString title, MemberKind kind, QList<MemberCandidate> candidates)
{
    if (!candidates.isEmpty())
        out.append({std::move(title), kind, std::move(candidates)});
}

void addFilterCategories(QList<MemberCategory> &out, const std::optional<QString> &filter,
                         const std::optional<QString> &excludeFilter, const QList<Filter> &filters)
{
    const AppLocalizations &texts = currentAppLocalizations();
    addIfAny(out, texts.filters(), MemberKind::filter, presets(filters, filter));
    addIfAny(out, texts.excludeFilter(), MemberKind::excludeFilter, presets(filters, excludeFilter));
}

// Starts from a copy of the origin and rewrites one kind at a time. Stored names come first, then
// the picks in tap order, and a repeated name keeps its first place: stored A, B with picks B, C
// gives A, B, C.
template <class Host>
typename Host::Record picked(const typename Host::Record &origin, const QList<Member> &entries)
{
    typename Host::Record out = origin;
    for (MemberKind kind : Host::kinds()) {
        QStringList added;
        for (const Member &entry : entries) {
            if (entry.kind != kind)
                continue;
            if (isFilterKind(kind))
                added.append(filterParts(entry.name));
            else
                added.append(entry.name);
        }
        // Without picks the kind is not rewritten at all, so even repeated stored names stay as
        // they were.
        if (added.isEmpty())
            continue;
        QStringList names;
        QSet<QString> seen;
        for (const QString &name : storedNamesOf<Host>(origin, kind) + added) {
            if (!seen.contains(name)) {
                seen.insert(name);
                names.append(name);
            }
        }
        out = Host::withNames(out, kind, names);
    }
    return out;
}

} // namespace

QList<std::pair<QString, QString>> nodeTypes(cells::Ref &ref)
{
    QList<std::pair<QString, QString>> out;
    const cells::AsyncValue<QList<CustomProxy>> proxies = ref.watch(customProxiesProvider);
    const QList<CustomProxy> *list = proxies.valueOrNull();
    // No value yet gives an empty list; the watch above lets the caller run again once the proxies
    // arrive.
    if (!list)
        return out;
    QSet<QString> seen;
    for (const CustomProxy &proxy : *list) {
        const QString name = proxy.name();
        if (seen.contains(name))
            continue;
        seen.insert(name);
        out.append({name, proxy.type()});
    }
    return out;
}

// The cells are watched, so a caller inside a watcher runs again when one changes. Without profile
// data the groups stay empty while the other sources are still filled.
MemberSources memberSources(cells::Ref &ref, qint64 profileId)
{
    MemberSources sources;
    if (const std::optional<CustomProfileData> data = ref.watch(customProfileDataProvider(profileId))) {
        for (const ProxyGroup &group : data->proxyGroups)
            sources.groups.append({group.name, coreValue(group.type)});
    }
    sources.proxies = nodeTypes(ref);
    QSet<QString> labels;
    for (const Profile &profile : ref.watch(profilesProvider)) {
        if (profile.type == ProfileType::custom)
            continue;
        const QString label = profile.realLabel();
        // Profiles may share a label, and the label is the name that gets picked, so the first one
        // stands for them all, including its URL or file mark.
        if (labels.contains(label))
            continue;
        labels.insert(label);
        sources.providers.append({label, profile.type == ProfileType::url});
    }
    sources.filters =
        ref.watch(appSettingProvider.select([](const AppSettingProps &props) { return props.filters; }));
    return sources;
}

QList<Filter> presetsMissingFrom(const QList<Filter> &filters, const std::optional<QString> &stored)
{
    const QStringList have = filterParts(stored);
    QList<Filter> out;
    for (const Filter &filter : filters) {
        const QStringList parts = filterParts(filter.regex);
        // all_of is true for an empty list, so the first test keeps a filter without parts on
        // offer. With A and B stored, a preset of just A is left out, while one of A and C stays
        // because it would still add C.
        const bool allThere =
            !parts.isEmpty() && std::all_of(parts.begin(), parts.end(), [&](const QString &p) { return have.contains(p); });
        if (!allThere)
            out.append(filter);
    }
    return out;
}

QList<MemberCategory> memberCategories(const ProxyGroup &origin, const MemberSources &sources)
{
    const AppLocalizations &texts = currentAppLocalizations();
    // Basic targets, proxies and groups share one set of taken names because all three are picked
    // as kind proxy. A name found in two of them is listed in both, yet is the same pick.
    const QSet<QString> takenProxies = GroupMembers::takenIn(origin, MemberKind::proxy);
    const QSet<QString> takenProviders = GroupMembers::takenIn(origin, MemberKind::provider);
    QList<MemberCategory> out;
    addIfAny(out, texts.basicStrategy(), MemberKind::proxy, named(baseTargetNames(), takenProxies));
    addIfAny(out, texts.localProxies(), MemberKind::proxy, typed(sources.proxies, takenProxies));
    addIfAny(out, texts.proxyGroup(), MemberKind::proxy, typed(sources.groups, takenProxies));
    QList<MemberCandidate> providers;
    for (const auto &[label, isUrl] : sources.providers) {
        if (!takenProviders.contains(label))
            providers.append({.name = label, .subtitle = isUrl ? texts.url() : texts.file(), .title = label});
    }
    addIfAny(out, texts.proxyProviders(), MemberKind::provider, std::move(providers));
    addFilterCategories(out, origin.filter, origin.excludeFilter, sources.filters);
    return out;
}

QList<MemberCategory> memberCategories(const ProxyProviderOptions &origin, const MemberSources &sources)
{
    QList<MemberCategory> out;
    addFilterCategories(out, origin.filter, origin.excludeFilter, sources.filters);
    return out;
}

QList<MemberCategory> matchingCategories(const QList<MemberCategory> &categories, const SearchQuery &query)
{
    if (!query.isNotEmpty())
        return categories;
    QList<MemberCategory> out;
    for (const MemberCategory &category : categories) {
        MemberCategory kept{category.title, category.kind, {}};
        for (const MemberCandidate &candidate : category.candidates) {
            // The subtitle is searched too, so a proxy is found by its type and a preset by its
            // regex.
            if (query.matches({candidate.title, candidate.subtitle}))
                kept.candidates.append(candidate);
        }
        if (!kept.candidates.isEmpty())
            out.append(std::move(kept));
    }
    return out;
}

bool offersSearch(const QList<MemberCategory> &categories, const QString &queryText)
{
    if (!queryText.isEmpty())
        return true;
    // Counts over all categories together: 4 proxies and 6 filters reach the limit, 4 and 5 do
    // not.
    qsizetype count = 0;
    for (const MemberCategory &category : categories)
        count += category.candidates.size();
    return count >= 10;
}

QList<Member> toggled(const QList<Member> &picked, const Member &entry)
{
    QList<Member> out = picked;
    // removeAll reports how many entries it dropped, so 0 means the entry was not picked yet.
    // Tapping off and on again moves it to the end, which is also the order withPicked writes.
    if (out.removeAll(entry) == 0)
        out.append(entry);
    return out;
}

ProxyGroup withPicked(const ProxyGroup &origin, const QList<Member> &entries)
{
    return picked<GroupMembers>(origin, entries);
}

ProxyProviderOptions withPicked(const ProxyProviderOptions &origin, const QList<Member> &entries)
{
    return picked<ProviderFilters>(origin, entries);
}
