// The filters page's content and its pure list changes, without widgets.

#include "app/actions/filters_action.h"
#include "app/providers/settings_cells.h"
#include "app/views/config/filters/filters_content.h"

#include "platform/cells/cells.h"

#include <gtest/gtest.h>

namespace filterscontenttest {

using namespace filterscontent;

QStringList labelsOf(const QList<Filter> &filters)
{
    QStringList out;
    for (const Filter &filter : filters)
        out.append(filter.label);
    return out;
}

// The default pattern is a filler for the tests that look at labels and order alone.
Filter filterOf(const char *label, const char *regex = "x")
{
    return Filter{.label = QString::fromUtf8(label), .regex = QString::fromUtf8(regex)};
}

TEST(FiltersContent, AFreshDocumentShowsTheDefaultsAndFollowsTheAction)
{
    cells::ProviderContainer container;
    // The handler does nothing; the subscription is there to keep the config listened to for the
    // whole test.
    const cells::Subscription document = container.listen(configProvider, [](const Config &) {});
    // filtersContent() needs a Ref, so a provider made for the test wraps it. Reading the probe
    // again after setFilters() shows that it recomputes when the stored filters change.
    const cells::Provider<FiltersContent> probe{"filters content", [](cells::Ref &ref) { return filtersContent(ref); }};
    const QStringList defaults = labelsOf(container.read(probe).filters);
    ASSERT_EQ(defaults.size(), 11);
    EXPECT_EQ(defaults.first(), QStringLiteral("Hong Kong"));
    EXPECT_EQ(defaults.last(), QStringLiteral("Website & Notices"));

    container.read(filtersActionProvider)->setFilters({filterOf("Japan", "(?i)jp")});
    EXPECT_EQ(container.read(probe).filters, QList<Filter>{filterOf("Japan", "(?i)jp")});
}

TEST(FiltersContent, TheEditedFiltersOwnLabelIsFreeAndOthersAreTaken)
{
    const QList<Filter> filters{filterOf("A"), filterOf("B"), filterOf("C")};
    // Without an edited label, as in an add, the three labels are all taken. While B is edited, B
    // is left out, so that saving it under its own name is not refused.
    EXPECT_EQ(labelsTaken(filters, std::nullopt), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(labelsTaken(filters, QStringLiteral("B")), (QStringList{"A", "C"}));
    EXPECT_EQ(trimmed("  Japan2 ", " (?i)jp "), filterOf("Japan2", "(?i)jp"));
}

TEST(FiltersContent, AddAppendsAndEditReplacesInPlace)
{
    const QList<Filter> filters{filterOf("A"), filterOf("B"), filterOf("C")};
    EXPECT_EQ(labelsOf(afterAddOrUpdate(filters, filterOf("D"), std::nullopt)), (QStringList{"A", "B", "C", "D"}));
    // The entry is found by its old label, so it can be renamed in the same step and still keep
    // its place in the middle.
    const QList<Filter> edited = afterAddOrUpdate(filters, filterOf("B2", "y"), QStringLiteral("B"));
    EXPECT_EQ(edited, (QList<Filter>{filterOf("A"), filterOf("B2", "y"), filterOf("C")}));
    // A hand-edited document may hold a label twice: both entries follow the edit.
    const QList<Filter> twice{filterOf("A"), filterOf("B"), filterOf("A")};
    EXPECT_EQ(labelsOf(afterAddOrUpdate(twice, filterOf("Z"), QStringLiteral("A"))), (QStringList{"Z", "B", "Z"}));
}

TEST(FiltersContent, DeleteRemovesExactlyTheLabelsAndReorderMovesToTheFinalIndex)
{
    const QList<Filter> filters{filterOf("A"), filterOf("B"), filterOf("C"), filterOf("D")};
    // A label that is not in the list is ignored and does not disturb the other deletions.
    EXPECT_EQ(labelsOf(afterDelete(filters, {"B", "D", "missing"})), (QStringList{"A", "C"}));
    // The target is the index the item has after the move: A from 0 to 2 gives B, C, A, D. If 2
    // meant "before the item now at 2", the result would be B, A, C, D.
    EXPECT_EQ(labelsOf(afterReorder(filters, 0, 2)), (QStringList{"B", "C", "A", "D"}));
    EXPECT_EQ(labelsOf(afterReorder(filters, 3, 0)), (QStringList{"D", "A", "B", "C"}));
}

} // namespace filterscontenttest
