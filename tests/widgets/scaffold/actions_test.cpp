/*
 * Covers the planning behind the app bar's actions without creating a widget. foldBarActions
 * splits actions into shown ones and overflow menu rows, genActions turns entry widths into
 * positions, and planActionRow combines folding with search, sort, selection and sheet state into
 * an ordered list of entries. The helpers reduce the results to names, so each expectation reads
 * as the row a user would see.
 */
#include "app/l10n/l10n.h"
#include "app/icons/kit_glyphs.h"
#include "app/widgets/scaffold/actions.h"

#include <gtest/gtest.h>

#include <optional>

namespace scaffoldactionstest {

// The name becomes the tooltip, which namesOf reads back and which folding turns into the label of
// a menu row. The default handler is empty but present, so the action counts as pressable.
IconButtonData action(
    const QString &name, std::function<void()> pressed = [] {})
{
    IconButtonData data;
    data.glyph = kitglyphs::more();
    data.tooltip = name;
    data.onPressed = Callback<void()>(std::move(pressed));
    return data;
}

QList<IconButtonData> actions(const QStringList &names)
{
    QList<IconButtonData> list;
    for (const QString &name : names) {
        list.append(action(name));
    }
    return list;
}

QStringList namesOf(const QList<IconButtonData> &list)
{
    QStringList names;
    for (const IconButtonData &data : list) {
        names.append(data.tooltip);
    }
    return names;
}

QStringList labelsOf(const QList<CommonPopupMenuItem> &items)
{
    QStringList labels;
    for (const CommonPopupMenuItem &item : items) {
        labels.append(item.label);
    }
    return labels;
}

const QList<CommonPopupMenuItem> menu{{.label = QStringLiteral("m1")}, {.label = QStringLiteral("m2")}};

// One row of the folding table: the inputs of foldBarActions, then the names expected in the bar
// and in the menu. The strings m1 and m2 stand for the two entries of the menu list above, and P
// for the primary action.
struct FoldCase
{
    const char *name;
    bool reserveOne;
    QStringList bar;
    int reserved;
    bool withPrimary;
    bool foldPrimary;
    bool withMenu;
    QStringList shown;
    QStringList overflow;
};

// The bar has three slots. The search button and reserved widgets use some of them, and the more
// button takes one as soon as anything goes to the menu. Three actions fit, but a fourth leaves 3
// - 1 = 2 shown and two folded.
TEST(BarActionFold, FollowsTheFoldingTable)
{
    // With the search button and three actions, four are wanted, so 3 - 1 - 1 = 1 action stays.
    // With three slots reserved the remainder would be 3 - 3 - 1 = -1, which must count as zero
    // shown. A folded primary heads the menu, ahead of folded bar actions and the given menu
    // items.
    const QList<FoldCase> cases{
        {"three stay", false, {"a", "b", "c"}, 0, false, false, false, {"a", "b", "c"}, {}},
        {"a fourth folds two", false, {"a", "b", "c", "d"}, 0, false, false, false, {"a", "b"}, {"c", "d"}},
        {"menu items take the third slot", false, {"a", "b"}, 0, false, false, true, {"a", "b"}, {"m1", "m2"}},
        {"folded before menu items", false, {"a", "b", "c"}, 0, false, false, true, {"a", "b"}, {"c", "m1", "m2"}},
        {"search button reserves one", true, {"a", "b", "c"}, 0, false, false, false, {"a"}, {"b", "c"}},
        {"search button and a widget", true, {"a", "b"}, 1, false, false, false, {}, {"a", "b"}},
        {"primary kept first", false, {"a", "b", "c"}, 0, true, false, false, {"P", "a"}, {"b", "c"}},
        {"primary folded first", false, {"a", "b", "c"}, 0, true, true, false, {"a", "b"}, {"P", "c"}},
        {"only menu items", false, {}, 0, false, false, true, {}, {"m1", "m2"}},
        {"reserved beyond the bar", false, {"a"}, 3, false, false, false, {}, {"a"}},
    };
    for (const FoldCase &c : cases) {
        SCOPED_TRACE(c.name);
        BarActionFoldOptions options;
        if (c.withPrimary) {
            options.primary = action(QStringLiteral("P"));
        }
        options.foldPrimary = c.foldPrimary;
        if (c.withMenu) {
            options.menuItems = menu;
        }
        const BarActionFold fold = foldBarActions(c.reserveOne, actions(c.bar), c.reserved, options);
        EXPECT_EQ(namesOf(fold.shown), c.shown);
        EXPECT_EQ(labelsOf(fold.overflow), c.overflow);
        // Positions run parallel to the shown actions, so both lists must have the same length in
        // each case.
        EXPECT_EQ(fold.shownPositions.size(), fold.shown.size());
    }
}

// Equal actions can only be told apart by index. Looking them up by value would treat all four
// alike, while two must be shown and two folded.
TEST(BarActionFold, KeepsOrFoldsEqualActionsEachOnItsOwn)
{
    const IconButtonData same = action(QStringLiteral("same"));
    // The test proves something only if copies compare equal, so that is asserted first.
    ASSERT_EQ(same, IconButtonData(same));
    const BarActionFold fold = foldBarActions(false, {same, same, same, same}, 0);
    EXPECT_EQ(fold.shownPositions, (QList<int>{0, 1}));
    EXPECT_EQ(fold.shown.size(), 2);
    EXPECT_EQ(fold.overflow.size(), 2);
}

// Folding must carry the state of a button over to its menu row: loading disables the row,
// selection becomes a check mark, and the callback stays the same.
TEST(BarActionFold, MenuRowsOfFoldedActionsCarryLoadingAndSelection)
{
    int pressed = 0;
    IconButtonData loading = action(QStringLiteral("loading"), [&] { ++pressed; });
    loading.isLoading = true;
    IconButtonData selected = action(QStringLiteral("selected"), [&] { ++pressed; });
    selected.isSelected = true;
    IconButtonData unselected = action(QStringLiteral("unselected"), [&] { ++pressed; });
    unselected.isSelected = false;

    // Five actions exceed the three slots, so a and b stay and the three with state are folded in
    // their given order.
    const BarActionFold fold = foldBarActions(false, {action("a"), action("b"), loading, selected, unselected}, 0);
    ASSERT_EQ(labelsOf(fold.overflow), (QStringList{"loading", "selected", "unselected"}));
    // The row is disabled although the action has a callback; loading alone is enough.
    EXPECT_FALSE(fold.overflow[0].enabled());
    EXPECT_EQ(fold.overflow[0].icon, loading.glyph);
    EXPECT_EQ(fold.overflow[1].checked, std::optional<bool>(true));
    // An isSelected of false yields no checked value at all rather than an unchecked one.
    EXPECT_EQ(fold.overflow[2].checked, std::nullopt);
    for (const CommonPopupMenuItem &item : fold.overflow) {
        EXPECT_FALSE(item.isDanger);
        EXPECT_FALSE(item.hasChildren());
    }
    // Both folded callbacks share the counter, so a single call must raise it from 0 to exactly 1.
    fold.overflow[1].onPressed();
    EXPECT_EQ(pressed, 1);
}

// Positions are left edges measured from the start of the row. The edge gap is added once after
// the last entry, 16 when compact and 20 otherwise.
TEST(ActionRowGeometry, SpacesEntriesByEightAndEndsWithTheEdgeGap)
{
    EXPECT_EQ(spaceOf(AppBarActionEdge::container, true), 16);
    EXPECT_EQ(spaceOf(AppBarActionEdge::container, false), 20);

    const ActionRowGeometry wide = genActions({88, 40, 40}, AppBarActionEdge::container, false);
    // Each left edge is the previous one plus its width and 8: 0, then 0 + 88 + 8 = 96, then 96 +
    // 40 + 8 = 144. The last entry ends at 184, before the edge gap.
    EXPECT_EQ(wide.lefts, (QList<double>{0, 96, 144}));
    EXPECT_EQ(wide.width, 184 + 20);
    const ActionRowGeometry compact = genActions({40}, AppBarActionEdge::container, true);
    EXPECT_EQ(compact.lefts, (QList<double>{0}));
    EXPECT_EQ(compact.width, 40 + 16);
    // Without entries there is no spacing to add, but the edge gap remains.
    EXPECT_EQ(genActions({}, AppBarActionEdge::container, true).width, 16);

    // The part added to 40 is twice the edge gap of the same mode: 2 * 16 = 32 and 2 * 20 = 40.
    EXPECT_EQ(appBarLeadingWidth(true), 40 + 32);
    EXPECT_EQ(appBarLeadingWidth(false), 40 + 40);
}

// The part of an ActionEntry that most plan tests compare. It leaves out the enabled flag, so
// tests that depend on it read the entry directly.
struct EntryView
{
    ActionEntryKind kind;
    QStringList names;
    friend bool operator==(const EntryView &, const EntryView &) = default;
};

QList<EntryView> viewOf(const ActionRowPlan &plan)
{
    QList<EntryView> view;
    for (const ActionEntry &entry : plan.entries) {
        view.append({entry.kind, namesOf(entry.actions)});
    }
    return view;
}

void PrintTo(const EntryView &entry, std::ostream *os)
{
    *os << int(entry.kind) << ":" << entry.names.join(',').toStdString();
}

// Search, clear and sort buttons get their tooltips from the localizations, so the tests compare
// with the same strings instead of fixed English words.
class ActionRowPlanTest : public ::testing::Test
{
protected:
    const AppLocalizations &texts = currentAppLocalizations();
    QString search() const { return texts.search(); }
    QString clear() const { return texts.clearSearch(); }
    QString sort() const { return texts.sort(); }
};

// Visible actions are grouped in twos from the front, and a leftover one becomes a single. Widgets
// follow the bar actions, then comes the more button, and the sheet's own button ends the row.
TEST_F(ActionRowPlanTest, GroupsTheFirstTwoAndAddsMoreAfterWidgets)
{
    const ActionRowPlan plan = planActionRow({.barActions = actions({"a", "b", "c", "d"})}, texts);
    EXPECT_EQ(viewOf(plan), (QList<EntryView>{{ActionEntryKind::group, {"a", "b"}}, {ActionEntryKind::more, {}}}));
    EXPECT_EQ(labelsOf(plan.overflow), (QStringList{"c", "d"}));

    const ActionRowPlan three = planActionRow({.barActions = actions({"a", "b", "c"}), .widgetCount = 0}, texts);
    EXPECT_EQ(viewOf(three),
              (QList<EntryView>{{ActionEntryKind::group, {"a", "b"}}, {ActionEntryKind::single, {"c"}}}));
    EXPECT_TRUE(three.overflow.isEmpty());

    // One action and two widgets fill the three slots without folding. The sheet button takes no
    // slot, or the action would have moved to the menu, and both widgets share one entry that
    // lists no actions.
    const ActionRowPlan withWidget =
        planActionRow({.barActions = actions({"a"}), .widgetCount = 2, .trailingSheetPop = true}, texts);
    EXPECT_EQ(viewOf(withWidget),
              (QList<EntryView>{
                  {ActionEntryKind::single, {"a"}}, {ActionEntryKind::widgets, {}}, {ActionEntryKind::sheetPop, {}}}));
}

// Selection actions never fold here: three of them show as a pair and a single, which count as two
// slots. One bar action still fits beside them (1 + 2 = 3), but two do not, and since the more
// button needs the last slot both of them fold.
TEST_F(ActionRowPlanTest, ThreeSelectionActionsReserveTwoSlots)
{
    const QList<IconButtonData> selection = actions({"s1", "s2", "s3"});
    const ActionRowPlan one = planActionRow({.barActions = actions({"a"}), .selectionActions = selection}, texts);
    EXPECT_EQ(viewOf(one), (QList<EntryView>{{ActionEntryKind::single, {"a"}},
                                             {ActionEntryKind::group, {"s1", "s2"}},
                                             {ActionEntryKind::single, {"s3"}}}));

    const ActionRowPlan two = planActionRow({.barActions = actions({"a", "b"}), .selectionActions = selection}, texts);
    EXPECT_EQ(viewOf(two), (QList<EntryView>{{ActionEntryKind::group, {"s1", "s2"}},
                                             {ActionEntryKind::single, {"s3"}},
                                             {ActionEntryKind::more, {}}}));
    EXPECT_EQ(labelsOf(two.overflow), (QStringList{"a", "b"}));
}

// Outside search the search button and three widgets leave no slot, so the only bar action folds.
// While searching, the search actions replace the bar actions, and the widgets and the sheet
// button disappear.
TEST_F(ActionRowPlanTest, SearchModeHidesWidgetsAndTheClearButtonReservesOne)
{
    ActionRowInput in{.barActions = actions({"a"}),
                      .searchActions = actions({"x", "y", "z"}),
                      .widgetCount = 3,
                      .hasSearch = true,
                      .trailingSheetPop = true};
    const ActionRowPlan idle = planActionRow(in, texts);
    EXPECT_EQ(viewOf(idle), (QList<EntryView>{{ActionEntryKind::single, {search()}},
                                              {ActionEntryKind::widgets, {}},
                                              {ActionEntryKind::more, {}},
                                              {ActionEntryKind::sheetPop, {}}}));
    EXPECT_EQ(labelsOf(idle.overflow), (QStringList{"a"}));

    in.searching = true;
    const ActionRowPlan searching = planActionRow(in, texts);
    // The clear button takes one slot and the more button another, so of x, y and z only x stays,
    // grouped with the clear button.
    EXPECT_EQ(viewOf(searching),
              (QList<EntryView>{{ActionEntryKind::group, {clear(), "x"}}, {ActionEntryKind::more, {}}}));
    EXPECT_EQ(labelsOf(searching.overflow), (QStringList{"y", "z"}));
}

// The search button, the selection action and the widget use up the three slots, so everything
// else folds, with the sort toggle at the head of the menu. Once sorting starts, the toggle is the
// only entry and even the menu is empty.
TEST_F(ActionRowPlanTest, SortModeShowsOnlyTheSelectedToggle)
{
    int toggled = 0;
    ActionRowInput in{.barActions = actions({"a", "b"}),
                      .menuItems = menu,
                      .selectionActions = actions({"s"}),
                      .widgetCount = 1,
                      .sortable = true,
                      .hasSearch = true,
                      .onToggleSort = [&] { ++toggled; }};
    const ActionRowPlan idle = planActionRow(in, texts);
    EXPECT_EQ(idle.entries.first().actions.first().tooltip, search());
    EXPECT_EQ(labelsOf(idle.overflow), (QStringList{sort(), "a", "b", "m1", "m2"}));

    in.sorting = true;
    const ActionRowPlan sorting = planActionRow(in, texts);
    ASSERT_EQ(viewOf(sorting), (QList<EntryView>{{ActionEntryKind::single, {sort()}}}));
    EXPECT_EQ(sorting.entries[0].actions[0].isSelected, std::optional<bool>(true));
    EXPECT_TRUE(sorting.entries[0].enabled);
    EXPECT_TRUE(sorting.overflow.isEmpty());
    // The toggle shown while sorting must call the given handler, as it is the one button left in
    // the row for ending the mode.
    sorting.entries[0].actions[0].onPressed();
    EXPECT_EQ(toggled, 1);

    // A sorting flag on a page that is not sortable leaves the row empty, since there is no toggle
    // to show.
    in.sortable = false;
    EXPECT_TRUE(planActionRow(in, texts).entries.isEmpty());
}

// In a bottom sheet hasSearch adds no button to the row, so the primary action and the bar action
// have room and form one group, primary first.
TEST_F(ActionRowPlanTest, BottomSheetHasNoSearchButtonButHostsThePrimary)
{
    const ActionRowPlan plan = planActionRow(
        {.barActions = actions({"a"}), .primary = action("P"), .hasSearch = true, .bottomSheet = true}, texts);
    EXPECT_EQ(viewOf(plan), (QList<EntryView>{{ActionEntryKind::group, {"P", "a"}}}));
}

// The first two selection actions go into a group, so the loading and the inert one become singles
// at indexes 1 and 2, where the entry itself carries the enabled flag.
TEST_F(ActionRowPlanTest, SinglesArePressableOnlyWhenIdleWithAnAction)
{
    IconButtonData loading = action("loading");
    loading.isLoading = true;
    IconButtonData inert = action("inert");
    // An empty callback means there is nothing to press, which disables the single just as loading
    // does.
    inert.onPressed = {};
    const ActionRowPlan plan = planActionRow({.selectionActions = {action("s1"), action("s2"), loading, inert}}, texts);
    ASSERT_EQ(plan.entries.size(), 3);
    EXPECT_FALSE(plan.entries[1].enabled);
    EXPECT_FALSE(plan.entries[2].enabled);

    const ActionRowPlan alone = planActionRow({.barActions = {action("a")}}, texts);
    EXPECT_TRUE(alone.entries[0].enabled);
}

} // namespace scaffoldactionstest
