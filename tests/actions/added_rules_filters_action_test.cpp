// The writes of the added-rules and filters pages: the global rules over a
// real database file, the filters through the settings document.

#include "app/actions/added_rules_action.h"
#include "app/actions/filters_action.h"

#include "app/models/app_setting_props.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/rules.h"
#include "app/providers/settings_cells.h"
#include "tests/providers/list_cells_test_support.h"

namespace addedrulesactiontest {

using namespace listtest;

// Starts every test with three global rules, 1, 2 and 3, and compares the order the cell shows
// with the order the database keeps.
class AddedRulesActionTest : public ListCellsTest
{
protected:
    void SetUp() override
    {
        ListCellsTest::SetUp();
        // The keys a1, a2 and a3 sort as text in the order of the ids, and std::nullopt in place
        // of a profile makes the rules global.
        for (const qint64 id : {1, 2, 3})
            storeRule(ruleTo(id, QStringLiteral("DIRECT"), QStringLiteral("a%1").arg(id)), std::nullopt);
        (void)loaded(globalRulesProvider);
    }
    AddedRulesAction &action() { return *cells().read(addedRulesActionProvider); }
    [[nodiscard]] QList<qint64> shown() { return idsOf(held(globalRulesProvider)); }
    // Reads the rows instead of the cell, and drains first, so that it sees what the action's
    // writes left in the database.
    [[nodiscard]] QList<qint64> stored()
    {
        drain();
        return idsOf(storedRules(std::nullopt));
    }
};

TEST_F(AddedRulesActionTest, PutPutAllMoveAndDeleteReachTheStoredOrder)
{
    action().put(ruleTo(9, QStringLiteral("REJECT")));
    EXPECT_EQ(shown(), (QList<qint64>{9, 1, 2, 3})) << "a new rule comes first";
    // Id 2 is already in the list, so this replaces the rule at index 2 and adds none.
    action().put(ruleTo(2, QStringLiteral("PASS"), QStringLiteral("a2")));
    EXPECT_EQ(shown(), (QList<qint64>{9, 1, 2, 3})) << "an edited rule keeps its place";
    EXPECT_EQ(held(globalRulesProvider).at(2).ruleTarget, QStringLiteral("PASS"));

    action().putAll({ruleTo(20, QStringLiteral("DIRECT")), ruleTo(21, QStringLiteral("DIRECT"))});
    EXPECT_EQ(shown(), (QList<qint64>{20, 21, 9, 1, 2, 3})) << "presets go before every rule, in their order";

    // Index 4 of {20, 21, 9, 1, 2, 3} is rule 2.
    action().move(4, 0);
    EXPECT_EQ(shown(), (QList<qint64>{2, 20, 21, 9, 1, 3})) << "the fifth dragged to the top";
    // Taking rule 2 out leaves {20, 21, 9, 1, 3}; putting it in at 3 lands it between 9 and 1. An
    // index counted before the removal would put it ahead of 9.
    action().move(0, 3);
    EXPECT_EQ(shown(), (QList<qint64>{20, 21, 9, 2, 1, 3})) << "the new index is its place afterwards";
    // These are ids, not indexes, and need not be neighbours.
    action().deleteRules({21, 3});
    EXPECT_EQ(shown(), (QList<qint64>{20, 9, 2, 1}));
    EXPECT_EQ(stored(), (QList<qint64>{20, 9, 2, 1})) << "the order survives a restart";
}

TEST_F(AddedRulesActionTest, SelectReplacesTheSelectionUnderItsKey)
{
    // The ids go in as numbers and come back as text, because the selection cell holds a set of
    // strings.
    action().select(QStringLiteral("k"), {1, 3});
    EXPECT_EQ(cells().read(itemsProvider(QStringLiteral("k"))), (QSet<QString>{"1", "3"}));
    action().select(QStringLiteral("k"), {});
    EXPECT_TRUE(cells().read(itemsProvider(QStringLiteral("k"))).isEmpty());
    EXPECT_TRUE(cells().read(itemsProvider(QStringLiteral("other"))).isEmpty());
}

TEST_F(AddedRulesActionTest, SetFiltersReplacesOnlyTheFilters)
{
    const AppSettingProps before = cells().read(appSettingProvider);
    const QList<Filter> filters{Filter{.label = QStringLiteral("Japan"), .regex = QStringLiteral("(?i)jp")}};
    cells().read(filtersActionProvider)->setFilters(filters);
    const AppSettingProps after = cells().read(appSettingProvider);
    EXPECT_EQ(after.filters, filters);
    // Comparing with a copy of the old settings that differs in the filters alone catches a change
    // to any other setting.
    EXPECT_EQ(after, before.copyWith([&](AppSettingProps &s) { s.filters = filters; }));
}

} // namespace addedrulesactiontest
