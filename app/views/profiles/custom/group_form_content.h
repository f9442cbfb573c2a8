#pragma once

// What the proxy-group form shows, from the group under edit, the profile's
// data and the form's own state: the option rows and the options left to
// add, the sections of the add sheet and of the four pickers, the visible
// issues and the value of each row. The functions below the adapter line
// read the form sheet's cells; the rest are pure.

#include "app/models/clash_config/custom_issue.h"
#include "app/models/clash_config/custom_profile_data.h"
#include "app/models/clash_config/proxy_group.h"
#include "app/views/profiles/custom/group_options.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>

class AppLocalizations;

namespace cells {
class Ref;
} // namespace cells

// The options that have a row.
using GroupOptionSet = std::set<GroupOption>;

// The options whose field holds a value, as the form starts and after a
// quick edit.
[[nodiscard]] GroupOptionSet shownIn(const ProxyGroup &group);
// `filter` and `exclude-filter`, an unset one as "".
[[nodiscard]] QStringList filtersOf(const ProxyGroup &group);
// An invalid-filter issue for each non-empty error: the first labelled
// "Filter", the second "Exclude filter".
[[nodiscard]] CustomIssues filterIssues(const AppLocalizations &texts, const QStringList &errors);
// Whether the issue keeps the group from being saved.
[[nodiscard]] bool blocksSave(const CustomIssue &issue);
// The blocking issues among `issues`, in order.
[[nodiscard]] CustomIssues blockingIssues(const CustomIssues &issues);
// The issues the form shows: the group's (none without the data), then the
// filter issues; a new group hides the empty-name, no-source and
// core-rejected issues until its first save.
[[nodiscard]] CustomIssues visibleIssues(const CustomIssues &groupIssues, const CustomIssues &filterIssues, bool isNew,
                                         bool saveAttempted);
// Whether the name row is marked by one of the issues.
[[nodiscard]] bool marksName(const CustomIssues &issues);
// The invalid-empty-fallback issues among `issues`.
[[nodiscard]] CustomIssues emptyFallbackIssues(const CustomIssues &issues);

// The options section: the applicable shown options in order, and the
// applicable options not shown (offered by "Add setting").
struct GroupOptionRows
{
    QList<GroupOption> rows;
    QList<GroupOption> addable;
    friend bool operator==(const GroupOptionRows &, const GroupOptionRows &) = default;
};
[[nodiscard]] GroupOptionRows groupOptionRows(GroupType type, std::optional<LoadBalanceStrategy> strategy,
                                              const GroupOptionSet &shown);
// The row key of an option: stable while other rows come and go.
[[nodiscard]] QString keyOf(GroupOption option);

// A titled list of choices of one sheet.
template <class T>
struct ChoiceSection
{
    std::optional<QString> title;
    QList<T> items;
    friend bool operator==(const ChoiceSection &, const ChoiceSection &) = default;
};

// The add sheet: the addable options grouped by section, the groups in the
// order of their first option, each in option order.
[[nodiscard]] QList<ChoiceSection<GroupOption>> addOptionSections(const AppLocalizations &texts,
                                                                  const QList<GroupOption> &addable);
// The type sheet: Selector, URLTest, Fallback, LoadBalance.
[[nodiscard]] QList<ChoiceSection<GroupType>> typeSections();
[[nodiscard]] QList<ChoiceSection<LoadBalanceStrategy>> strategySections();
// "" (Default), then "Proxies" with the group's proxies.
[[nodiscard]] QList<ChoiceSection<QString>> defaultSelectionSections(const AppLocalizations &texts,
                                                                     const ProxyGroup &group);
// "Basic strategies": the six built-in policies.
[[nodiscard]] QList<ChoiceSection<QString>> emptyFallbackSections(const AppLocalizations &texts);
// The six built-in policies in the order of the empty-fallback sheet.
[[nodiscard]] const QStringList &basicStrategyNames();

// The marked value of each sheet.
[[nodiscard]] LoadBalanceStrategy strategyOf(const ProxyGroup &group);
[[nodiscard]] QString defaultSelectedOf(const ProxyGroup &group);

// What one option row shows: a text (pickers, fields), or a switch state.
struct OptionValue
{
    QString text;
    bool on = false;
    friend bool operator==(const OptionValue &, const OptionValue &) = default;
};
[[nodiscard]] OptionValue optionValueOf(const AppLocalizations &texts, GroupOption option, const ProxyGroup &group);
// The group after the user changed a text or number row to `text`: an
// empty text unsets the field; a number row reads digits as a 64-bit value.
[[nodiscard]] ProxyGroup withOptionText(GroupOption option, const ProxyGroup &group, const QString &text);
// The group after a tap on a switch row showing `shownOn`.
[[nodiscard]] ProxyGroup withOptionToggled(GroupOption option, const ProxyGroup &group, bool shownOn);

enum class OptionControl { picker, text, number, toggle };
[[nodiscard]] OptionControl controlOf(GroupOption option);
// The unit after a number field: "s", "ms" or none.
[[nodiscard]] QString unitOf(GroupOption option);
// The characters a text or number field takes at most.
[[nodiscard]] int maxLengthOf(GroupOption option);

// The quick editor's title: the name, or "Quick edit".
[[nodiscard]] QString quickEditTitle(const AppLocalizations &texts, const ProxyGroup &group);

// --- Adapter: reads of the form sheet's cells.

// The group's issues against the profile's data; none before it loads.
[[nodiscard]] CustomIssues groupIssuesOf(cells::Ref &ref, qint64 profileId);
// Whether the profile's data has loaded.
[[nodiscard]] bool hasProfileData(cells::Ref &ref, qint64 profileId);
// Watching only what each row shows.
[[nodiscard]] QString groupNameOf(cells::Ref &ref);
[[nodiscard]] GroupType groupTypeOf(cells::Ref &ref);
[[nodiscard]] std::optional<QString> groupIconOf(cells::Ref &ref);
[[nodiscard]] OptionValue optionValueOf(cells::Ref &ref, GroupOption option);
// The type and strategy, which decide the options section.
[[nodiscard]] std::pair<GroupType, std::optional<LoadBalanceStrategy>> groupKindOf(cells::Ref &ref);
// The two filter texts.
[[nodiscard]] QStringList groupFiltersOf(cells::Ref &ref);
// The whole group (the sheets' marks and entries).
[[nodiscard]] ProxyGroup editedGroupOf(cells::Ref &ref);
