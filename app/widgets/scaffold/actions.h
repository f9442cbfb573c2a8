#pragma once

// The trailing actions row of the app bar, as plain content. The bar keeps
// at most three action slots and folds the rest behind a More button; the
// search or clear-search button, the selection actions and the page's own
// widgets take slots of their own. Everything here is pure: the frame turns
// the plan into tonal buttons, groups and the overflow menu.
//
//   ActionRowInput in{.barActions = {refresh, add, importFile, exportFile}};
//   ActionRowPlan plan = planActionRow(in, currentAppLocalizations());
//   // plan.entries: one group of refresh and add, then More;
//   // plan.overflow: import and export as menu rows.

#include "app/widgets/scaffold/icon_button_content.h"
#include "app/widgets/popups/popup_menu.h"

#include <QList>

#include <functional>
#include <optional>

class AppLocalizations;

// The kinds of edge an action row ends at; the app bar's row is a container.
enum class AppBarActionEdge { container };

// The gap after the last entry of a row ending at `edge`.
[[nodiscard]] double spaceOf(AppBarActionEdge edge, bool compact);

// The gap between two neighbouring entries of a row.
inline constexpr double appBarActionGap = 8;

// Width of the bar's leading slot: the bar button plus its side gaps.
[[nodiscard]] double appBarLeadingWidth(bool compact);

// The bar's share of a set of actions. Positions index the list the fold
// saw (the primary action first when there is one): two equal records are
// two actions.
struct BarActionFold
{
    QList<IconButtonData> shown;
    QList<int> shownPositions;
    QList<CommonPopupMenuItem> overflow;
};

struct BarActionFoldOptions
{
    std::optional<IconButtonData> primary;
    // Fold the primary action first instead of keeping it first.
    bool foldPrimary = false;
    // Rows that always sit in the menu, after the folded actions.
    QList<CommonPopupMenuItem> menuItems;
};

// Keeps at most three slots on the bar, `reserved` (plus one with
// `reserveOne`) of them taken by other buttons; beyond that keeps two minus
// the reserved ones and lists the rest as menu rows, a loading one disabled
// and a selected one checked.
[[nodiscard]] BarActionFold foldBarActions(bool reserveOne, const QList<IconButtonData> &actions, int reserved,
                                           const BarActionFoldOptions &options = {});

// Left edges of the entries of a row of the given widths, 8 apart, and the
// row's full width including the edge gap after the last entry.
struct ActionRowGeometry
{
    QList<double> lefts;
    double width = 0;
};
[[nodiscard]] ActionRowGeometry genActions(const QList<double> &entryWidths, AppBarActionEdge edge, bool compact);

// What the frame knows when it builds its actions row.
struct ActionRowInput
{
    QList<IconButtonData> barActions;
    // Handed over only on pages whose bar hosts the primary action.
    std::optional<IconButtonData> primary;
    bool foldPrimary = false;
    QList<CommonPopupMenuItem> menuItems;
    QList<IconButtonData> searchActions;
    QList<IconButtonData> selectionActions;
    // The page's own action widgets, never folded.
    int widgetCount = 0;
    bool sortable = false;
    bool sorting = false;
    bool searching = false;
    // The page offers search.
    bool hasSearch = false;
    bool bottomSheet = false;
    // The sheet's close or back button ends the row.
    bool trailingSheetPop = false;
    std::function<void()> onToggleSort;
    std::function<void()> onSearch;
    std::function<void()> onClear;
};

enum class ActionEntryKind {
    // One or two actions in one tonal group.
    group,
    // One action on its own, pressable while enabled.
    single,
    // The page's widgets, in their order.
    widgets,
    more,
    sheetPop,
};

struct ActionEntry
{
    ActionEntryKind kind = ActionEntryKind::single;
    QList<IconButtonData> actions;
    bool enabled = true;
};

struct ActionRowPlan
{
    QList<ActionEntry> entries;
    // The More button's menu; More shows when it is not empty.
    QList<CommonPopupMenuItem> overflow;
};

// The entries of the row in their order (sort mode: only the selected sort
// toggle; search mode: the clear button and the search actions).
[[nodiscard]] ActionRowPlan planActionRow(const ActionRowInput &input, const AppLocalizations &texts);

