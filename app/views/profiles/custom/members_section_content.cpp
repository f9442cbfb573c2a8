/*
 * Turns a record's member list into what the rows show: title, chip label, validity and the reason
 * when invalid. The two `membersSectionContent` overloads watch their record's members and pass
 * them to `contentOf`, which fills one row per key with the help of the saved filters, `isValid`
 * and, for groups, the proxy types. All inputs are read through `ref.watch`, so the result follows
 * the record, the profile data and the settings. Nothing here writes back.
 */
#include "app/views/profiles/custom/members_section_content.h"

#include "app/enum/core_enums.h"
#include "app/enum/rule_enums.h"
#include "app/l10n/l10n.h"
#include "app/models/app_setting_props.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/editor_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/custom_profile_data_cells.h"
#include "platform/cells/async_value.h"
#include "platform/cells/ref.h"
#include "platform/colour/color_scheme.h"

namespace {

// A colour of 0 counts as not set by the scheme and gives way to the fallback.
QColor colorOr(colour::Argb preferred, colour::Argb fallback)
{
    return QColor::fromRgba(preferred != 0 ? preferred : fallback);
}

QList<Filter> savedFilters(cells::Ref &ref)
{
    // Selects just the filters, so a change to some other setting does not call for new content.
    return ref.watch(appSettingProvider.select([](const AppSettingProps &props) { return props.filters; }));
}

// Group name to its core type word, then custom proxy name to its type.
struct ProxyTypes
{
    QHash<QString, QString> groups;
    QHash<QString, QString> proxies;
};

ProxyTypes proxyTypesOf(cells::Ref &ref, qint64 profileId)
{
    ProxyTypes types;
    const std::optional<CustomProfileData> data = ref.watch(customProfileDataProvider(profileId));
    // Without profile data, or below without a value for the custom proxies, the maps stay empty
    // and the rows merely lack a type label.
    if (data) {
        for (const ProxyGroup &group : data->proxyGroups)
            types.groups.insert(group.name, coreValue(group.type));
    }
    const cells::AsyncValue<QList<CustomProxy>> proxies = ref.watch(customProxiesProvider);
    if (const QList<CustomProxy> *list = proxies.valueOrNull()) {
        for (const CustomProxy &proxy : *list) {
            const QString name = proxy.name();
            // The first proxy of a name wins here, whereas for groups a later one of the same name
            // overwrites the earlier.
            if (!types.proxies.contains(name))
                types.proxies.insert(name, proxy.type());
        }
    }
    return types;
}

// For a proxy the order of the lookups decides: a name that is both a group and a custom proxy
// gets the group's type, and the built-in targets come last. A null `types` leaves proxies without
// a label.
std::optional<QString> labelOf(const AppLocalizations &texts, const Member &member, const ProxyTypes *types)
{
    switch (member.kind) {
    case MemberKind::proxy:
        if (!types)
            return std::nullopt;
        if (const auto it = types->groups.constFind(member.name); it != types->groups.cend())
            return it.value();
        if (const auto it = types->proxies.constFind(member.name); it != types->proxies.cend())
            return it.value();
        if (baseTargetNames().contains(member.name))
            return texts.basicStrategy();
        return std::nullopt;
    case MemberKind::provider:
        return texts.proxyProviders();
    case MemberKind::filter:
        return texts.filters();
    case MemberKind::excludeFilter:
        return texts.excludeFilter();
    }
    return std::nullopt;
}

MembersSectionContent contentOf(cells::Ref &ref, const QList<Member> &members, qint64 profileId,
                                const ProxyTypes *types)
{
    const AppLocalizations &texts = currentAppLocalizations();
    const QList<Filter> filters = savedFilters(ref);
    MembersSectionContent content{.members = members, .rows = {}};
    for (const Member &member : members) {
        const bool valid = isValid(ref, profileId, member.kind, member.name);
        // Rows are stored by key, so members that share a key share one row content, while
        // `members` keeps the list as it came.
        content.rows.insert(keyOf(member),
                            {.member = member,
                             .title = isFilterKind(member.kind) ? filterTitleOf(filters, member.name) : member.name,
                             .label = labelOf(texts, member, types),
                             .valid = valid,
                             .invalidMessage = valid ? QString() : invalidMessage(texts, member.kind, member.name)});
    }
    return content;
}

} // namespace

bool isValid(cells::Ref &ref, qint64 profileId, MemberKind kind, const QString &name)
{
    switch (kind) {
    case MemberKind::proxy: {
        const bool known = ref.watch(customProfileDataProvider(profileId).select(
            [name](const std::optional<CustomProfileData> &data) {
                // While the profile data is absent every name counts as known, so rows are not
                // marked invalid before there is anything to check against. Selecting the
                // resulting bool keeps the watch to this one answer instead of the whole data.
                return !data || data->ruleTargets.contains(name) || data->proxies.contains(name);
            }));
        return known;
    }
    case MemberKind::provider:
        return ref.watch(customProfileProxyProviderIsValidProvider(CustomNameKey{profileId, name}));
    case MemberKind::filter:
    case MemberKind::excludeFilter:
        // Filters are patterns, not names to be found in the profile, so there is nothing to look
        // up.
        return true;
    }
    return true;
}

QString invalidMessage(const AppLocalizations &texts, MemberKind kind, const QString &name)
{
    switch (kind) {
    case MemberKind::proxy:
        return texts.invalidProxy(name);
    case MemberKind::provider:
        return texts.invalidProxyProvider(name);
    case MemberKind::filter:
    case MemberKind::excludeFilter:
        // `isValid` accepts both filter kinds, so they need no message and get an empty one.
        break;
    }
    return {};
}

// Background and foreground fall back separately, each from its container colour to the matching
// plain one.
MemberChipColors chipColorsOf(MemberKind kind, const colour::ColorScheme &scheme)
{
    switch (kind) {
    case MemberKind::proxy:
    case MemberKind::provider:
        return {colorOr(scheme.secondaryContainer, scheme.secondary),
                colorOr(scheme.onSecondaryContainer, scheme.onSecondary)};
    case MemberKind::filter:
        return {colorOr(scheme.tertiaryContainer, scheme.tertiary),
                colorOr(scheme.onTertiaryContainer, scheme.onTertiary)};
    case MemberKind::excludeFilter:
        return {colorOr(scheme.errorContainer, scheme.error), colorOr(scheme.onErrorContainer, scheme.onError)};
    }
    return {};
}

// Matches the whole pattern exactly, and the first saved filter wins. With a filter labelled
// "Asia" for `HK|JP`, the part `HK|JP` is titled "Asia", while `HK` alone is shown as it is.
QString filterTitleOf(const QList<Filter> &filters, const QString &part)
{
    for (const Filter &filter : filters) {
        if (filter.regex == part)
            return filter.label;
    }
    return part;
}

// The unnamed GroupMembers argument carries no data; its type only picks the overload.
MembersSectionContent membersSectionContent(cells::Ref &ref, GroupMembers, qint64 profileId)
{
    const QList<Member> members = ref.watch(proxyGroupProvider.select(&GroupMembers::membersOf));
    const ProxyTypes types = proxyTypesOf(ref, profileId);
    return contentOf(ref, members, profileId, &types);
}

MembersSectionContent membersSectionContent(cells::Ref &ref, ProviderFilters, qint64 profileId)
{
    const QList<Member> members = ref.watch(proxyProviderOptionsProvider.select(&ProviderFilters::membersOf));
    // Passing no types also means that the custom proxies are not watched for provider options.
    return contentOf(ref, members, profileId, nullptr);
}
