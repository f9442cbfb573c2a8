// The selection sheet's content: matching sections, the current value's
// place, the search field and the body.

#include "app/views/shared/form/selection_content.h"

#include <gtest/gtest.h>

namespace selectioncontenttest {

using namespace form;

// Checks how the selection sheet's sections, query and taken values become the content to show.
// The helpers build sections from short labels; selectionContent then filters them, picks the
// body, decides on the search field and locates the current value. In these sections only the
// label b has a subtitle, beta, which lets a test match text that is not in a label. A value is
// current when its label equals the third argument.
SelectionSectionContent section(std::optional<QString> title, const QStringList &labels, const QString &current = {})
{
    SelectionSectionContent out{.title = std::move(title), .items = {}};
    for (const QString &label : labels)
        out.items.append({label, label == "b" ? std::optional<QString>("beta") : std::nullopt, label == current});
    return out;
}

QStringList numbered(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(QStringLiteral("v%1").arg(i));
    return out;
}

TEST(SelectionContent, SearchFieldFromTenValuesAndWhileTheQueryHasTerms)
{
    // Values are counted over all sections: 4 and 5 make 9, which is too few, while 4 and 6 on the
    // next line make 10.
    EXPECT_FALSE(selectionContent({.sections = {section("A", numbered(4)), section("B", numbered(5))}}).offerSearch);
    EXPECT_TRUE(selectionContent({.sections = {section("A", numbered(4)), section("B", numbered(6))}}).offerSearch);
    // Two values alone would not bring up the field, but a query in use keeps it, so the query can
    // still be changed.
    EXPECT_TRUE(selectionContent({.sections = {section("A", numbered(2))}, .query = SearchQuery(QStringLiteral("zz"))}).offerSearch);
}

TEST(SelectionContent, BodyStates)
{
    const SelectionSectionContent ab = section(std::nullopt, {"a", "b"});
    EXPECT_EQ(selectionContent({.sections = {ab}}).body, SelectionBody::list);
    // There are values but none match, which is told apart from a list that had none to begin
    // with.
    EXPECT_EQ(selectionContent({.sections = {ab}, .query = SearchQuery(QStringLiteral("zz"))}).body, SelectionBody::noResults);
    EXPECT_EQ(selectionContent({.sections = {}}).body, SelectionBody::emptyList);
    EXPECT_EQ(selectionContent({.sections = {}, .hasEmptyText = true}).body, SelectionBody::emptyText);
    EXPECT_EQ(selectionContent({.sections = {ab}, .hasStatus = true}).body, SelectionBody::status);
    // A status wins over the empty text when both are present.
    EXPECT_EQ(selectionContent({.sections = {}, .hasStatus = true, .hasEmptyText = true}).body,
              SelectionBody::status);
}

TEST(SelectionContent, MatchesLabelsAndSubtitlesAndDropsEmptySections)
{
    const SelectionContent found = selectionContent(
        {.sections = {section("A", {"a", "b"}), section("B", {"c"}), section(std::nullopt, {"bb"})},
         .query = SearchQuery(QStringLiteral("BETA"))});
    ASSERT_EQ(found.sections.size(), 1);
    // Holds the section's index, its title and the indexes of the matching items. BETA finds the
    // subtitle of b, item 1, whatever the case; bb has no subtitle and drops out.
    EXPECT_EQ(found.sections.at(0), (SelectionMatch{0, "A", {1}}));
    EXPECT_EQ(found.count, 1);

    // Taken values leave; a section whose values are all taken goes with its
    // header.
    const SelectionContent taken =
        selectionContent({.sections = {section("A", {"a"}), section("B", {"b", "c"})}, .taken = {"a", "c"}});
    ASSERT_EQ(taken.sections.size(), 1);
    // The indexes refer to the sections as passed in: B keeps index 1 although it is the only one
    // left.
    EXPECT_EQ(taken.sections.at(0), (SelectionMatch{1, "B", {0}}));
}

TEST(SelectionContent, LocatesTheFirstCurrentValueWithItsListRow)
{
    const SelectionContent content = selectionContent(
        {.sections = {section("A", {"x", "y"}), section(std::nullopt, {"p", "q"}, "q"), section("C", {"q"}, "q")}});
    // Rows: header A, x, y, p, q, header C, q.
    EXPECT_EQ(content.current, (SelectionLocation{1, 1, 4}));

    std::optional<SelectionLocation> none =
        selectionContent({.sections = {section("A", {"x", "y"}, "absent")}}).current;
    EXPECT_EQ(none, std::nullopt);

    QList<SelectionSectionContent> big = {section(std::nullopt, numbered(200), "v180")};
    // Without a header the row equals the item's index, 180.
    EXPECT_EQ(selectionContent({.sections = big}).current, (SelectionLocation{0, 180, 180}));
}

TEST(SelectionContent, ExhaustedWhenEveryOtherValueIsTakenOrLeaving)
{
    const QList<SelectionSectionContent> sections = {section("A", {"a", "b"}), section("B", {"c"})};
    EXPECT_FALSE(selectionExhausted(sections, {}, {}, "a"));
    EXPECT_FALSE(selectionExhausted(sections, {"b"}, {}, "a"));
    // With b taken and c leaving, only a remains, and a is the value asked for, so there is
    // nothing else to choose.
    EXPECT_TRUE(selectionExhausted(sections, {"b"}, {"c"}, "a"));
}

} // namespace selectioncontenttest
