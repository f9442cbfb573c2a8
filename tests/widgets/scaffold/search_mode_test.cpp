/*
 * Checks the plain functions behind an app bar's search mode, keyword list and search shortcut,
 * without building a widget. A state goes in and a new one comes out, so the first test can enter
 * search, pass the result back in and then leave again. The keyword helpers answer nullopt when
 * the list would not change. The shortcut test starts from a context that enters search and alters
 * one condition at a time.
 */
#include "app/widgets/scaffold/search_mode.h"

#include <gtest/gtest.h>

namespace searchmodetest {

TEST(SearchMode, EntersWithAnEmptyQueryAndLeavesWithNone)
{
    // Without a searchState there is no search to enter, so the state comes back equal to what
    // went in.
    EXPECT_EQ(enteringSearch(AppBarState{}), AppBarState{});

    AppBarState state;
    state.searchState = AppBarSearchState{};
    const AppBarState on = enteringSearch(state);
    EXPECT_TRUE(on.isSearching());
    // An empty query still counts as searching, so empty text must not be read as search being
    // off.
    EXPECT_EQ(on.searchState->query, QString());
    EXPECT_EQ(on.searchState->onSearch, state.searchState->onSearch);
    EXPECT_EQ(enteringSearch(on), on);

    const AppBarState off = leavingSearch(on);
    EXPECT_FALSE(off.isSearching());
    // Leaving keeps searchState itself. Were it dropped, the page could not enter search again, as
    // the first check shows.
    EXPECT_TRUE(off.searchState.has_value());
}

TEST(Keywords, AddsDistinctTextsInOrderAndRemovesOnlyListedOnes)
{
    const QStringList two{"a.com", "b.com"};
    EXPECT_EQ(withKeyword(two, "c.com"), (QStringList{"a.com", "b.com", "c.com"}));
    EXPECT_EQ(withKeyword(two, "a.com"), std::nullopt);
    // Empty text is accepted like any other; a blank entry is not filtered out at this level.
    EXPECT_EQ(withKeyword({}, ""), QStringList{""});
    EXPECT_EQ(withoutKeyword(two, "a.com"), QStringList{"b.com"});
    EXPECT_EQ(withoutKeyword(two, "c.com"), std::nullopt);
}

TEST(SearchShortcut, ReactsOnlyToAFirstPressOfPrimaryFOnTheFrontmostSearchablePage)
{
    const QKeyCombination ctrlF(Qt::ControlModifier, Qt::Key_F);
    const SearchShortcutContext normal{.hasSearch = true, .frontmost = true};
    EXPECT_EQ(searchShortcutResponse(ctrlF, false, normal), SearchShortcutResponse::enterSearch);
    // Qt may add the keypad modifier to a key press, so the match has to tolerate it, unlike
    // Shift, Alt and Meta below.
    EXPECT_EQ(
        searchShortcutResponse(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_F), false, normal),
        SearchShortcutResponse::enterSearch);

    SearchShortcutContext searching = normal;
    searching.searching = true;
    EXPECT_EQ(searchShortcutResponse(ctrlF, false, searching), SearchShortcutResponse::focusField);
    SearchShortcutContext sheet = normal;
    // `searching` is still false here: an open bottom sheet alone turns the answer into
    // focusField.
    sheet.bottomSheet = true;
    EXPECT_EQ(searchShortcutResponse(ctrlF, false, sheet), SearchShortcutResponse::focusField);

    struct Ignored
    {
        const char *name;
        QKeyCombination combination;
        bool repeat;
        SearchShortcutContext context;
    };
    // Flags left out of a row are false, so "no search" lacks hasSearch and "covered or inactive"
    // lacks frontmost.
    const QList<Ignored> ignored{
        {"no search", ctrlF, false, {.frontmost = true}},
        {"repeat", ctrlF, true, normal},
        {"sorting", ctrlF, false, {.hasSearch = true, .sorting = true, .frontmost = true}},
        {"covered or inactive", ctrlF, false, {.hasSearch = true}},
        {"shift", QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F), false, normal},
        {"alt", QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_F), false, normal},
        {"meta", QKeyCombination(Qt::ControlModifier | Qt::MetaModifier, Qt::Key_F), false, normal},
        {"plain F", QKeyCombination(Qt::NoModifier, Qt::Key_F), false, normal},
        {"other key", QKeyCombination(Qt::ControlModifier, Qt::Key_G), false, normal},
    };
    for (const Ignored &c : ignored) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(searchShortcutResponse(c.combination, c.repeat, c.context), SearchShortcutResponse::ignore);
    }
}

} // namespace searchmodetest
