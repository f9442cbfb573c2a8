/*
 * Decides which app bar actions stay visible as buttons and which move to an overflow menu, then
 * lists the row's entries in display order. planActionRow picks the inputs for the current mode
 * (sorting, searching or normal), reserves slots for what it adds itself, and lets foldBarActions
 * share out the rest. The result is plain data: entries plus overflow rows, with genActions
 * separately turning entry widths into positions.
 */
#include "app/widgets/scaffold/actions.h"
#include "app/icons/kit_glyphs.h"

#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/lists/sortable.h"

#include <algorithm>

namespace scaffoldactions_detail {

constexpr int barSlots = 3;
// One less than barSlots, since a fold always produces a menu and its button takes the third slot.
constexpr int keptSlots = 2;

CommonPopupMenuItem menuRowOf(const IconButtonData &action)
{
    CommonPopupMenuItem item;
    item.label = action.tooltip;
    item.icon = action.glyph;
    // A loading action, or one without a handler, still gets its menu row but no press callback,
    // matching what pressable says for buttons.
    if (!action.isLoading && action.onPressed) {
        item.onPressed = [pressed = action.onPressed] { pressed(); };
    }
    if (action.isSelected.value_or(false)) {
        item.checked = true;
    }
    return item;
}

IconButtonData buttonOf(const Glyph &glyph, const QString &tooltip, const std::function<void()> &onPressed)
{
    IconButtonData data;
    data.glyph = glyph;
    data.tooltip = tooltip;
    // An empty function leaves onPressed unset, so pressable reports the button as disabled.
    if (onPressed) {
        data.onPressed = Callback<void()>(onPressed);
    }
    return data;
}

bool pressable(const IconButtonData &action)
{
    return !action.isLoading && bool(action.onPressed);
}

// The first two in one group, every further one on its own.
void appendGrouped(QList<ActionEntry> &entries, const QList<IconButtonData> &actions)
{
    if (actions.size() >= 2) {
        entries.append({.kind = ActionEntryKind::group, .actions = actions.mid(0, 2)});
    }
    // One action becomes a single entry, two become a group, and four become a group followed by
    // two singles.
    for (qsizetype i = actions.size() >= 2 ? 2 : 0; i < actions.size(); ++i) {
        entries.append({.kind = ActionEntryKind::single, .actions = {actions[i]}, .enabled = pressable(actions[i])});
    }
}

} // namespace scaffoldactions_detail

double spaceOf(AppBarActionEdge edge, bool compact)
{
    switch (edge) {
    case AppBarActionEdge::container:
        return compact ? 16 : 20;
    }
    return 0;
}

double appBarLeadingWidth(bool compact)
{
    // The edge space is counted on both sides of the button, adding 32 when compact and 40
    // otherwise.
    return metricsOf(TonalButtonSize::bar).size + 2 * spaceOf(AppBarActionEdge::container, compact);
}

BarActionFold foldBarActions(bool reserveOne, const QList<IconButtonData> &actions, int reserved,
                             const BarActionFoldOptions &options)
{
    using namespace scaffoldactions_detail;
    QList<IconButtonData> all;
    if (options.primary) {
        all.append(*options.primary);
    }
    all.append(actions);
    const int taken = std::max(0, reserved) + (reserveOne ? 1 : 0);
    // Menu items count as one slot however many there are, because they share one button. Two
    // actions plus menu items make 3 and fit; three actions plus menu items make 4 and fold.
    const qsizetype total = taken + all.size() + (options.menuItems.isEmpty() ? 0 : 1);

    BarActionFold fold;
    if (total <= barSlots) {
        fold.shown = all;
        for (int i = 0; i < all.size(); ++i) {
            fold.shownPositions.append(i);
        }
        fold.overflow = options.menuItems;
        return fold;
    }

    // `order` ranks the indices by who keeps a slot. The primary action, when present, is index 0
    // and goes first, or last with foldPrimary.
    QList<int> order;
    const int first = options.primary ? 1 : 0;
    if (options.primary && !options.foldPrimary) {
        order.append(0);
    }
    for (int i = first; i < all.size(); ++i) {
        order.append(i);
    }
    if (options.primary && options.foldPrimary) {
        order.append(0);
    }
    // Reserved slots come out of the two kept ones: with one taken, a single action stays, and
    // with two or more taken, every action goes to the menu.
    const QList<int> keep = order.mid(0, std::max(0, keptSlots - taken));

    // Walking `all` rather than `order` keeps the original sequence on the bar and in the menu.
    // With a foldable primary P and A, B, C, the bar shows A and B and the menu gets P, then C.
    for (int i = 0; i < all.size(); ++i) {
        if (keep.contains(i)) {
            fold.shown.append(all[i]);
            fold.shownPositions.append(i);
        } else {
            fold.overflow.append(menuRowOf(all[i]));
        }
    }
    fold.overflow.append(options.menuItems);
    return fold;
}

ActionRowGeometry genActions(const QList<double> &entryWidths, AppBarActionEdge edge, bool compact)
{
    ActionRowGeometry geometry;
    double x = 0;
    for (qsizetype i = 0; i < entryWidths.size(); ++i) {
        if (i > 0) {
            x += appBarActionGap;
        }
        geometry.lefts.append(x);
        x += entryWidths[i];
    }
    // The edge space is added even when there are no entries, so an empty row is as wide as that
    // space.
    geometry.width = x + spaceOf(edge, compact);
    return geometry;
}

ActionRowPlan planActionRow(const ActionRowInput &input, const AppLocalizations &texts)
{
    using namespace scaffoldactions_detail;
    ActionRowPlan plan;
    // Sort mode replaces the whole row: at most the sort toggle remains, and the overflow stays
    // empty.
    if (input.sorting) {
        if (input.sortable) {
            const IconButtonData toggle = sortModeAction(input.onToggleSort, true);
            plan.entries.append({.kind = ActionEntryKind::single, .actions = {toggle}, .enabled = pressable(toggle)});
        }
        return plan;
    }

    std::optional<IconButtonData> searchButton;
    if (input.searching) {
        searchButton = buttonOf(kitglyphs::close(), texts.clearSearch(), input.onClear);
    } else if (input.hasSearch && !input.bottomSheet) {
        searchButton = buttonOf(kitglyphs::search(), texts.search(), input.onSearch);
    }
    const int widgets = input.searching ? 0 : std::max(0, input.widgetCount);
    const qsizetype selections = input.selectionActions.size();
    // Mirrors appendGrouped, where the first two selection actions share one entry: 1 or 2 actions
    // reserve one slot, 4 reserve three.
    const int reservedSelection = selections > 0 ? int(std::max<qsizetype>(0, selections - 2)) + 1 : 0;

    BarActionFold fold;
    if (input.searching) {
        // The clear button always holds a slot here. The primary action, bar actions, menu items
        // and widgets are left out while searching.
        fold = foldBarActions(true, input.searchActions, reservedSelection);
    } else {
        QList<IconButtonData> list;
        if (input.sortable) {
            list.append(sortModeAction(input.onToggleSort, false));
        }
        list.append(input.barActions);
        fold =
            foldBarActions(searchButton.has_value(), list, widgets + reservedSelection,
                           {.primary = input.primary, .foldPrimary = input.foldPrimary, .menuItems = input.menuItems});
    }

    QList<IconButtonData> head;
    if (searchButton) {
        head.append(*searchButton);
    }
    head.append(fold.shown);
    appendGrouped(plan.entries, head);
    // Grouped apart from the head, so a selection action never shares a group with a bar action.
    appendGrouped(plan.entries, input.selectionActions);
    if (widgets > 0) {
        plan.entries.append({.kind = ActionEntryKind::widgets});
    }
    if (!fold.overflow.isEmpty()) {
        // This entry carries no actions; its menu rows travel in plan.overflow.
        plan.entries.append({.kind = ActionEntryKind::more});
    }
    if (!input.searching && input.trailingSheetPop) {
        plan.entries.append({.kind = ActionEntryKind::sheetPop});
    }
    plan.overflow = std::move(fold.overflow);
    return plan;
}
