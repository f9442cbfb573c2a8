// The list editor's content over a host list of text rows ("a" to "f",
// keyed by text): the body, the selection and the app bar's flags.

#include "app/views/shared/form/list_editor_content.h"

#include <gtest/gtest.h>

namespace listeditorcontenttest {

using namespace form;

// Checks, without any widget, how the list editor's state follows from its input. A test builds a
// ListEditorInput, mostly through lettersInput(), and listEditorContent() derives the rows, flags
// and selections from it. selectAllSelection() and listEditorDeletion() then take that content
// together with the raw selection and return the next one. The last test stands apart and covers
// KeyedSearchTexts, which keeps search texts by key.
const QStringList kLetters = {"a", "b", "c", "d", "e", "f"};

// Keys and search texts are the same here. Tests that must tell them apart replace searchTexts
// with another list of six, since the two lists are matched by index.
ListEditorInput lettersInput(QString query = {}, QSet<QString> selection = {}, bool menus = false)
{
    return ListEditorInput{.keys = kLetters,
                           .searchTexts = kLetters,
                           .arrived = true,
                           .searchable = true,
                           .hasItemMenu = menus,
                           .query = SearchQuery(query),
                           .selection = std::move(selection)};
}

// Reduces the content to its keys, in shown order, for comparing whole lists.
QStringList keysOf(const ListEditorContent &content)
{
    QStringList out;
    for (const ListEditorRowContent &row : content.rows)
        out.append(row.key);
    return out;
}

TEST(ListEditorContent, BodyFollowsRowsArrivalAndSearch)
{
    // No rows yet: nothing at all, not the empty state.
    ListEditorInput pending{.keys = std::nullopt, .searchable = true};
    EXPECT_EQ(listEditorContent(pending).body, ListEditorBody::nothing);
    EXPECT_FALSE(listEditorContent(pending).arrived);
    // Once rows have come, a later none is an empty list.
    pending.arrived = true;
    // The keys are still missing, but the arrived flag alone turns nothing into the empty state.
    EXPECT_EQ(listEditorContent(pending).body, ListEditorBody::empty);
    // An empty list of keys counts as arrived even though the flag is not set; only missing keys
    // mean that rows are still awaited.
    EXPECT_EQ(listEditorContent({.keys = QStringList{}}).body, ListEditorBody::empty);
    EXPECT_TRUE(listEditorContent({.keys = QStringList{}}).arrived);

    // The host list has rows but none matches, which is a different body from an empty list.
    // Dragging is off during a search.
    const ListEditorContent none = listEditorContent(lettersInput("zz"));
    EXPECT_EQ(none.body, ListEditorBody::noResults);
    EXPECT_TRUE(none.searching);
    EXPECT_FALSE(none.draggable);

    const ListEditorContent all = listEditorContent(lettersInput());
    EXPECT_EQ(all.body, ListEditorBody::list);
    EXPECT_TRUE(all.draggable);
    EXPECT_FALSE(all.searching);
    // Without search the query does nothing.
    ListEditorInput unsearchable = lettersInput("zz");
    unsearchable.searchable = false;
    EXPECT_EQ(keysOf(listEditorContent(unsearchable)), kLetters);
}

TEST(ListEditorContent, PositionsAndIndexesOfShownRows)
{
    const ListEditorContent one = listEditorContent({.keys = QStringList{"a"}, .hasItemMenu = true});
    ASSERT_EQ(one.rows.size(), 1);
    EXPECT_EQ(one.rows.at(0).position, ItemPosition::startAndEnd);
    EXPECT_FALSE(one.offerSort) << "one row offers no sort";
    EXPECT_TRUE(listEditorContent({.keys = QStringList{"a", "b"}, .hasItemMenu = true}).offerSort);
    EXPECT_FALSE(listEditorContent({.keys = QStringList{"a", "b"}}).offerSort) << "no menus, no sort mode";

    // Search texts are matched, not keys; shown rows keep their indexes.
    ListEditorInput input = lettersInput("x");
    // No key contains x, so a match on keys would find nothing. The second, fourth and sixth texts
    // match, giving host indexes 1, 3 and 5, while the positions count shown rows only.
    input.searchTexts = {"a", "bx", "c", "dx", "e", "fx"};
    const ListEditorContent found = listEditorContent(input);
    ASSERT_EQ(found.rows.size(), 3);
    EXPECT_EQ(found.rows.at(0), (ListEditorRowContent{"b", 1, ItemPosition::start, false}));
    EXPECT_EQ(found.rows.at(1), (ListEditorRowContent{"d", 3, ItemPosition::middle, false}));
    EXPECT_EQ(found.rows.at(2), (ListEditorRowContent{"f", 5, ItemPosition::end, false}));
}

TEST(ListEditorContent, SelectAllThenSearchThenDeleteHandsOverOnlyShownRows)
{
    QSet<QString> selection = selectAllSelection(listEditorContent(lettersInput()), {});
    EXPECT_EQ(selection, QSet<QString>(kLetters.cbegin(), kLetters.cend()));

    ListEditorInput input = lettersInput("x", selection);
    input.searchTexts = {"a", "bx", "cx", "d", "e", "f"};
    const ListEditorContent searched = listEditorContent(input);
    // The live selection holds the selected keys that still exist, in host order; the visible one
    // narrows that to the rows the search shows.
    EXPECT_EQ(searched.liveSelection, kLetters);
    EXPECT_EQ(searched.visibleSelection, (QStringList{"b", "c"}));
    EXPECT_TRUE(searched.deleteEnabled);

    // Of the six selected keys the two shown are deleted, and the four hidden ones stay selected.
    const ListEditorDeletion deletion = listEditorDeletion(searched, selection);
    EXPECT_EQ(deletion.deleted, (QStringList{"b", "c"}));
    EXPECT_EQ(deletion.kept, (QSet<QString>{"a", "d", "e", "f"}));
}

TEST(ListEditorContent, SelectAllReplacesOrClears)
{
    // Every shown row selected: the whole selection goes, hidden rows too.
    ListEditorInput input = lettersInput("x", {"b", "a"});
    input.searchTexts = {"a", "bx", "c", "d", "e", "f"};
    // The one shown row, b, is selected already, so this clears everything, including the hidden
    // a.
    EXPECT_EQ(selectAllSelection(listEditorContent(input), input.selection), QSet<QString>{});
    // Otherwise it becomes exactly the shown rows.
    input.selection = {"a"};
    // Now b is not selected, so the result is b alone; a is replaced, not kept beside it.
    EXPECT_EQ(selectAllSelection(listEditorContent(input), input.selection), QSet<QString>{"b"});
}

TEST(ListEditorContent, SelectionOnlyOutsideTheSearchDisablesDelete)
{
    ListEditorInput input = lettersInput("x", {"a"});
    input.searchTexts = {"a", "bx", "c", "d", "e", "f"};
    const ListEditorContent content = listEditorContent(input);
    // The hidden a still exists and keeps selection mode on, but delete looks at the visible
    // selection, which is empty.
    EXPECT_TRUE(content.selecting);
    EXPECT_FALSE(content.deleteEnabled);
    EXPECT_TRUE(content.visibleSelection.isEmpty());
}

TEST(ListEditorContent, SelectingTurnsMenusAndSortOffAndStaleKeysDropOut)
{
    // Menus are switched on in the input, so their absence below is due to the selection.
    const ListEditorContent selecting = listEditorContent(lettersInput({}, {"c", "gone"}, true));
    EXPECT_TRUE(selecting.selecting);
    EXPECT_EQ(selecting.liveSelection, QStringList{"c"});
    EXPECT_FALSE(selecting.rowMenus);
    EXPECT_FALSE(selecting.offerSort);
    EXPECT_TRUE(selecting.rows.at(2).selected);

    // A selection made up of vanished keys counts as none, so menus and sorting are back.
    const ListEditorContent stale = listEditorContent(lettersInput({}, {"gone"}, true));
    EXPECT_FALSE(stale.selecting);
    EXPECT_TRUE(stale.rowMenus);
    EXPECT_TRUE(stale.offerSort);

    EXPECT_EQ(toggledSelection({"a"}, "a"), QSet<QString>{});
    EXPECT_EQ(toggledSelection({"a"}, "b"), (QSet<QString>{"a", "b"}));
}

// The comparison covers both fields, so a renamed row with the same id is a different value.
struct Row
{
    int id;
    QString name;
    friend bool operator==(const Row &, const Row &) = default;
};

TEST(KeyedSearchTexts, MakesATextOncePerRowValue)
{
    KeyedSearchTexts<int, Row> texts;
    int made = 0;
    // Counts how often a text is really built. The missing middle field is left out, and the
    // others are lowercased and joined by a line break.
    auto fields = [&made](const Row &row) {
        ++made;
        return SearchFields{row.name, std::nullopt, QStringLiteral("Tail")};
    };
    EXPECT_EQ(texts.textOf(1, Row{1, "HK"}, fields), QStringLiteral("hk\ntail"));
    EXPECT_EQ(texts.textOf(1, Row{1, "HK"}, fields), QStringLiteral("hk\ntail"));
    EXPECT_EQ(made, 1);
    // The key is the same but the row's value differs, so the stored text is made again.
    EXPECT_EQ(texts.textOf(1, Row{1, "JP"}, fields), QStringLiteral("jp\ntail"));
    EXPECT_EQ(made, 2);
    texts.textOf(2, Row{2, "US"}, fields);
    // Keeps key 2 and drops key 1, which leaves a single entry.
    texts.retain({2});
    EXPECT_EQ(texts.size(), 1);
}

} // namespace listeditorcontenttest
