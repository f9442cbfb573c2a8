#pragma once

// What the tab layout of the proxies page shows, read from the cells in one
// place, and the plain rules the view follows: when its tab controller is
// rebuilt, which group a tab index names, where a grid keeps its offset,
// which scroll positions are dropped and where "scroll to selected" goes.
// The view's parts only set what these give; none of it needs a widget.
//
//   const ProxiesTabContent content = proxiesTabContent(ref);
//   if (const auto plan = tabControllerPlan(_names, controllerState))
//       rebuildController(plan->length, plan->index);

#include "app/enum/settings_enums.h"
#include "app/models/group.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace cells {
class Ref;
}

struct ProxiesTabContent
{
    // The search-filtered groups in tab order, and their names.
    QList<Group> groups;
    QList<QString> tabNames;
    // The current profile's stored tab; none when nothing is stored.
    std::optional<QString> currentName;
    // The selected proxy of each group, by group name; a group without one
    // has no entry.
    QHash<QString, QString> selectedNames;
    ProxyCardType cardType = ProxyCardType::expand;
    ProxiesLayout layout = ProxiesLayout::standard;
    // Only so that a new text scale shows: the sizes come from the look.
    double textScale = 1.0;
    bool hasSearchTerms = false;
    bool isMobileView = false;
    // None without a current profile.
    std::optional<qint64> profileId;

    friend bool operator==(const ProxiesTabContent &, const ProxiesTabContent &) = default;
};

[[nodiscard]] ProxiesTabContent proxiesTabContent(cells::Ref &ref);

// The selected proxy of the group named `name`; none without one.
[[nodiscard]] std::optional<QString> selectedNameOf(const ProxiesTabContent &content, const QString &name);

// What fills the page below the app bar.
enum class ProxiesTabBody {
    // No groups (or no controller yet) and no search terms.
    empty,
    // No groups left by the search.
    noResults,
    tabs,
};
[[nodiscard]] ProxiesTabBody proxiesTabBody(const ProxiesTabContent &content, bool hasController);

// A new tab controller: its length and first index.
struct TabControllerPlan
{
    int length = 0;
    int index = 0;

    friend bool operator==(const TabControllerPlan &, const TabControllerPlan &) = default;
};

// The controller is rebuilt only when the names differ element by element
// from the previous ones (none counts as different) and there are names; it
// opens on the stored tab, or the first when that name is not among them.
// A change of the current name alone keeps the controller.
[[nodiscard]] std::optional<TabControllerPlan> tabControllerPlan(const std::optional<QList<QString>> &previousNames,
                                                                 const QList<QString> &names,
                                                                 const std::optional<QString> &currentName);

// The group a tab index shows; none out of range.
[[nodiscard]] std::optional<Group> groupAtTab(const QList<Group> &groups, int index);

// The key text of a grid's stored scroll offset:
// `<profile id, or "null">_proxiesTabList_<group name>`.
[[nodiscard]] QString proxiesTabPageKey(const std::optional<qint64> &profileId, const QString &groupName);

// The names among `held` whose groups are gone, in the order held.
[[nodiscard]] QList<QString> goneGroupNames(const QList<QString> &held, const QList<Group> &groups);

// The group picker: one card per tab name, the current one selected.
struct GroupPickerItem
{
    QString name;
    bool selected = false;

    friend bool operator==(const GroupPickerItem &, const GroupPickerItem &) = default;
};
[[nodiscard]] QList<GroupPickerItem> groupPickerItems(const QList<QString> &names,
                                                      const std::optional<QString> &currentName);

// Where "scroll to selected" takes a group's grid: the offset of the row of
// the selected proxy, without the grid's top padding, so that the row comes
// to rest 16 px below the page's top. None when nothing is selected or the
// selected proxy is not in the (filtered) group.
[[nodiscard]] std::optional<double> groupSelectedScrollTarget(int columns, const Group &group,
                                                              const std::optional<QString> &selected,
                                                              double rowExtent);
