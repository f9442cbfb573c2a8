/*
 * Derives the contents of the group form from a ProxyGroup: which option rows exist, which can
 * still be added, what each row shows, and which issues appear. shownIn starts the set of shown
 * options, groupOptionRows splits the applicable ones by that set, and addOptionSections groups
 * the rest for the add sheet. Edits come back through withOptionText and withOptionToggled, which
 * return a changed copy and leave storing it to the caller. The functions taking a cells::Ref
 * watch proxyGroupProvider or the profile's data and pass what they find to the pure functions, so
 * the rules themselves need no cells.
 */
#include "app/views/profiles/custom/group_form_content.h"

#include "app/l10n/l10n.h"
#include "app/actions/proxy_group_form_action.h"
#include "app/providers/editor_cells.h"
#include "app/providers/state/custom_issues.h"
#include "app/providers/state/custom_profile_data_cells.h"

#include "platform/cells/cells.h"

namespace {

// The one hash key the switch row knows: optionValueOf reads it as on and withOptionToggled writes
// it.
const QString inUser = QStringLiteral("in-user");

// Text that is no whole 64-bit number gives no value instead of 0, so "300" becomes 300 while ""
// or "12a" unsets the field.
std::optional<qint64> numberOf(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString numberText(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QString();
}

} // namespace

// Tests presence, not content: an option set to "" still counts as shown, which keeps a row in
// place after reset or a switch turned off.
GroupOptionSet shownIn(const ProxyGroup &group)
{
    GroupOptionSet out;
    for (const GroupOption option : allGroupOptions()) {
        if (holdsValue(option, group))
            out.insert(option);
    }
    return out;
}

QStringList filtersOf(const ProxyGroup &group)
{
    return proxyGroupFilters(group);
}

// Errors are matched to labels by position, so they must come in the order of filtersOf: `filter`
// first, `exclude-filter` second.
CustomIssues filterIssues(const AppLocalizations &texts, const QStringList &errors)
{
    return proxyGroupFilterIssues({texts.filter(), texts.excludeFilter()}, errors);
}

bool blocksSave(const CustomIssue &issue)
{
    return blocksProxyGroupSave(issue);
}

CustomIssues blockingIssues(const CustomIssues &issues)
{
    CustomIssues out;
    for (const CustomIssue &issue : issues) {
        if (blocksSave(issue))
            out.append(issue);
    }
    return out;
}

CustomIssues visibleIssues(const CustomIssues &groupIssues, const CustomIssues &filterIssues, bool isNew,
                           bool saveAttempted)
{
    CustomIssues out;
    // One save attempt lifts the hiding for good as long as the caller keeps the flag set; an
    // existing group never hides anything.
    const bool hideUnsaved = isNew && !saveAttempted;
    for (const CustomIssue &issue : groupIssues + filterIssues) {
        if (hideUnsaved &&
            (issue.is<NoProxySourceIssue>() || issue.is<CoreRejectedIssue>() || issue.is<EmptyNameIssue>()))
            continue;
        out.append(issue);
    }
    return out;
}

// Looks only at the list it is given. Fed from visibleIssues, a new group's empty name stays
// unmarked until the first save; fed from the raw issues, it would be marked at once.
bool marksName(const CustomIssues &issues)
{
    return std::any_of(issues.cbegin(), issues.cend(), [](const CustomIssue &issue) {
        return issue.is<DuplicateNameIssue>() || issue.is<ReservedNameIssue>() || issue.is<EmptyNameIssue>();
    });
}

CustomIssues emptyFallbackIssues(const CustomIssues &issues)
{
    CustomIssues out;
    for (const CustomIssue &issue : issues) {
        if (issue.is<InvalidEmptyFallbackIssue>())
            out.append(issue);
    }
    return out;
}

GroupOptionRows groupOptionRows(GroupType type, std::optional<LoadBalanceStrategy> strategy,
                                const GroupOptionSet &shown)
{
    GroupOptionRows out;
    for (const GroupOption option : allGroupOptions()) {
        // An option that does not apply lands in neither list, even if shown. Its field and its
        // place in `shown` are untouched, so the row returns when the type changes back.
        if (!appliesTo(option, type, strategy))
            continue;
        if (shown.contains(option))
            out.rows.append(option);
        else
            out.addable.append(option);
    }
    return out;
}

// Built from the enum's number rather than the row's index, so adding or removing a row above does
// not change the key.
QString keyOf(GroupOption option)
{
    return QStringLiteral("option-%1").arg(int(option));
}

QList<ChoiceSection<GroupOption>> addOptionSections(const AppLocalizations &texts, const QList<GroupOption> &addable)
{
    // The first pass only fixes the section order. With every option addable, emptyFallback comes
    // first and puts "other" on top; once emptyFallback has its row, url leads and the health
    // check section comes first.
    QList<GroupOptionSection> order;
    for (const GroupOption option : addable) {
        if (!order.contains(sectionOf(option)))
            order.append(sectionOf(option));
    }
    QList<ChoiceSection<GroupOption>> out;
    for (const GroupOptionSection section : order) {
        ChoiceSection<GroupOption> choices{.title = sectionText(texts, section), .items = {}};
        // Walks the full option list instead of `addable`, so items stand in option order whatever
        // order the caller passed.
        for (const GroupOption option : allGroupOptions()) {
            if (sectionOf(option) == section && addable.contains(option))
                choices.items.append(option);
        }
        out.append(std::move(choices));
    }
    return out;
}

QList<ChoiceSection<GroupType>> typeSections()
{
    return {{.title = std::nullopt, .items = selectableGroupTypes()}};
}

QList<ChoiceSection<LoadBalanceStrategy>> strategySections()
{
    return {{.title = std::nullopt,
             .items = {LoadBalanceStrategy::consistentHashing, LoadBalanceStrategy::roundRobin,
                       LoadBalanceStrategy::stickySessions}}};
}

QList<ChoiceSection<QString>> defaultSelectionSections(const AppLocalizations &texts, const ProxyGroup &group)
{
    // The empty string is a real choice and equals what defaultSelectedOf returns for an unset
    // field, so the sheet can mark it. The proxies section is there even when the group lists
    // none.
    return {{.title = std::nullopt, .items = {QString()}},
            {.title = texts.proxies(), .items = group.proxies.value_or(QList<QString>())}};
}

const QStringList &basicStrategyNames()
{
    static const QStringList names{QStringLiteral("DIRECT"),     QStringLiteral("REJECT"),
                                   QStringLiteral("REJECT-DROP"), QStringLiteral("COMPATIBLE"),
                                   QStringLiteral("PASS"),       QStringLiteral("PASS-RULE")};
    return names;
}

QList<ChoiceSection<QString>> emptyFallbackSections(const AppLocalizations &texts)
{
    return {{.title = texts.basicStrategy(), .items = basicStrategyNames()}};
}

// An unset strategy reads as consistent hashing, the same value reset writes, so the row and the
// sheet's mark agree before the user has chosen.
LoadBalanceStrategy strategyOf(const ProxyGroup &group)
{
    return group.strategy.value_or(LoadBalanceStrategy::consistentHashing);
}

QString defaultSelectedOf(const ProxyGroup &group)
{
    return group.defaultSelected.value_or(QString());
}

OptionValue optionValueOf(const AppLocalizations &texts, GroupOption option, const ProxyGroup &group)
{
    // No default label here, so a compiler can warn when a new option lacks a case; the return
    // after the switch covers values outside the enum.
    switch (option) {
    case GroupOption::emptyFallback:
        return {.text = emptyFallbackOf(group)};
    case GroupOption::url:
        return {.text = group.url.value_or(QString())};
    case GroupOption::interval:
        return {.text = numberText(group.interval)};
    case GroupOption::timeout:
        return {.text = numberText(group.timeout)};
    case GroupOption::maxFailedTimes:
        return {.text = numberText(group.maxFailedTimes)};
    case GroupOption::lazy:
        // Unset means on here, unlike `hidden` and `disableUDP`, where unset means off.
        return {.on = group.lazy.value_or(true)};
    case GroupOption::expectedStatus:
        return {.text = group.expectedStatus.value_or(QString())};
    case GroupOption::tolerance:
        return {.text = numberText(group.tolerance)};
    case GroupOption::defaultSelected: {
        const QString selected = defaultSelectedOf(group);
        return {.text = selected.isEmpty() ? texts.defaultText() : selected};
    }
    case GroupOption::strategy:
        return {.text = coreValue(strategyOf(group))};
    case GroupOption::hashKey:
        // Compares the optional itself: an unset key, an empty one and any other text all show as
        // off.
        return {.on = group.hashKey == inUser};
    case GroupOption::hidden:
        return {.on = group.hidden.value_or(false)};
    case GroupOption::disableUDP:
        return {.on = group.disableUDP.value_or(false)};
    }
    return {};
}

ProxyGroup withOptionText(GroupOption option, const ProxyGroup &group, const QString &text)
{
    ProxyGroup out = group;
    // Text fields store no value instead of "", so an emptied field no longer counts in shownIn.
    // Number fields get the same result from numberOf.
    const std::optional<QString> value = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    switch (option) {
    case GroupOption::url:
        out.url = value;
        break;
    case GroupOption::expectedStatus:
        out.expectedStatus = value;
        break;
    case GroupOption::interval:
        out.interval = numberOf(text);
        break;
    case GroupOption::timeout:
        out.timeout = numberOf(text);
        break;
    case GroupOption::maxFailedTimes:
        out.maxFailedTimes = numberOf(text);
        break;
    case GroupOption::tolerance:
        out.tolerance = numberOf(text);
        break;
    // Pickers and switches are not edited as text; the group comes back unchanged.
    default:
        break;
    }
    return out;
}

// Flips the state the row showed, not the stored field, because the field may be unset. An unset
// `lazy` shows as on, so a tap stores false.
ProxyGroup withOptionToggled(GroupOption option, const ProxyGroup &group, bool shownOn)
{
    ProxyGroup out = group;
    switch (option) {
    case GroupOption::lazy:
        out.lazy = !shownOn;
        break;
    case GroupOption::hashKey:
        // Off is stored as an empty string rather than no value, so holdsValue stays true and the
        // row does not vanish on a tap.
        out.hashKey = shownOn ? QString() : inUser;
        break;
    case GroupOption::hidden:
        out.hidden = !shownOn;
        break;
    case GroupOption::disableUDP:
        out.disableUDP = !shownOn;
        break;
    default:
        break;
    }
    return out;
}

OptionControl controlOf(GroupOption option)
{
    switch (option) {
    case GroupOption::emptyFallback:
    case GroupOption::defaultSelected:
    case GroupOption::strategy:
        return OptionControl::picker;
    case GroupOption::url:
    case GroupOption::expectedStatus:
        return OptionControl::text;
    case GroupOption::interval:
    case GroupOption::timeout:
    case GroupOption::maxFailedTimes:
    case GroupOption::tolerance:
        return OptionControl::number;
    case GroupOption::lazy:
    case GroupOption::hashKey:
    case GroupOption::hidden:
    case GroupOption::disableUDP:
        return OptionControl::toggle;
    }
    // Reached only for a value outside the enum.
    return OptionControl::toggle;
}

QString unitOf(GroupOption option)
{
    switch (option) {
    case GroupOption::interval:
        return QStringLiteral("s");
    case GroupOption::timeout:
    case GroupOption::tolerance:
        return QStringLiteral("ms");
    default:
        return {};
    }
}

int maxLengthOf(GroupOption option)
{
    switch (option) {
    case GroupOption::url:
        return 2048;
    case GroupOption::expectedStatus:
        return 128;
    default:
        // Ten digits go up to 9999999999, beyond 32 bits, which is why numberOf reads 64-bit
        // values. Pickers and switches also land here, though they take no typed text.
        return 10;
    }
}

QString quickEditTitle(const AppLocalizations &texts, const ProxyGroup &group)
{
    return group.name.isEmpty() ? texts.quickEdit() : group.name;
}

// Returns before the group is read when the data is absent, so an empty list can mean either no
// issues or nothing checked yet; hasProfileData tells the two apart.
CustomIssues groupIssuesOf(cells::Ref &ref, qint64 profileId)
{
    const std::optional<CustomProfileData> data = ref.watch(customProfileDataProvider(profileId));
    if (!data)
        return {};
    return proxyGroupIssues(ref.watch(proxyGroupProvider), *data);
}

bool hasProfileData(cells::Ref &ref, qint64 profileId)
{
    return ref.watch(customProfileDataProvider(profileId).select(
        [](const std::optional<CustomProfileData> &data) { return data.has_value(); }));
}

QString groupNameOf(cells::Ref &ref)
{
    return ref.watch(proxyGroupProvider.select([](const ProxyGroup &group) { return group.name; }));
}

GroupType groupTypeOf(cells::Ref &ref)
{
    return ref.watch(proxyGroupProvider.select([](const ProxyGroup &group) { return group.type; }));
}

std::optional<QString> groupIconOf(cells::Ref &ref)
{
    // An empty icon is turned into no value, so callers have one case to test for a missing icon.
    return ref.watch(proxyGroupProvider.select([](const ProxyGroup &group) {
        return group.icon && !group.icon->isEmpty() ? group.icon : std::nullopt;
    }));
}

OptionValue optionValueOf(cells::Ref &ref, GroupOption option)
{
    // The whole OptionValue is computed inside the selector, so an edit to another field yields an
    // equal value. The texts are fetched there too, not captured from an earlier call.
    return ref.watch(proxyGroupProvider.select(
        [option](const ProxyGroup &group) { return optionValueOf(currentAppLocalizations(), option, group); }));
}

// Gives the strategy as stored, unset included, which is the form groupOptionRows and appliesTo
// expect; strategyOf would fill in a value.
std::pair<GroupType, std::optional<LoadBalanceStrategy>> groupKindOf(cells::Ref &ref)
{
    return ref.watch(proxyGroupProvider.select([](const ProxyGroup &group) {
        return std::pair<GroupType, std::optional<LoadBalanceStrategy>>(group.type, group.strategy);
    }));
}

QStringList groupFiltersOf(cells::Ref &ref)
{
    return ref.watch(proxyGroupProvider.select([](const ProxyGroup &group) { return filtersOf(group); }));
}

ProxyGroup editedGroupOf(cells::Ref &ref)
{
    return ref.watch(proxyGroupProvider);
}
