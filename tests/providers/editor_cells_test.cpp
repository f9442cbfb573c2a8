/*
 * Checks that the cells behind the editor sheets have no value of their own and must be overridden
 * by the scope that opens the sheet. Reading one from the root container throws an error that
 * names the provider. A child container overrides the rule cell with a starting rule, edits it
 * there, and the root stays without a value.
 */
#include "app/providers/editor_cells.h"
#include "tests/platform/cells/cells_test_support.h"

#include <gtest/gtest.h>

namespace {

// Gives the message of a StateError, or an empty string when the read succeeds. Any other
// exception passes through and fails the test.
template <class P>
QString failureOfReading(cells::ProviderContainer &container, const P &provider)
{
    try {
        (void)container.read(provider);
    } catch (const cells::StateError &e) {
        return e.message();
    }
    return {};
}

TEST(EditorCells, EachMustBeGivenItsItemByTheSheetsScope)
{
    cells::ProviderContainer root;
    EXPECT_EQ(failureOfReading(root, proxyGroupProvider), "proxyGroupProvider must be overridden before it is read");
    EXPECT_EQ(failureOfReading(root, customProxyProvider), "customProxyProvider must be overridden before it is read");
    EXPECT_EQ(failureOfReading(root, proxyProviderOptionsProvider),
              "proxyProviderOptionsProvider must be overridden before it is read");
    EXPECT_EQ(failureOfReading(root, ruleProvider), "ruleProvider must be overridden before it is read");

    const Rule start = Rule::parse(u"DOMAIN,a.com,DIRECT", 1);
    cells::ProviderContainer sheet(root, {ruleProvider.overrideWithValue(start)});
    // Held to the end of the test so the cell stays watched between the edit and the read that
    // checks it.
    auto watching = sheet.listen(ruleProvider, [](const Rule &) {});
    AutoDisposeNotifierMixin<Rule> &edited = sheet.notifier(ruleProvider);
    edited.update([](const Rule &r) { return r.copyWith([](Rule &c) { c.ruleTarget = QStringLiteral("REJECT"); }); });
    EXPECT_EQ(sheet.read(ruleProvider).ruleTarget, QStringLiteral("REJECT"));
    EXPECT_FALSE(failureOfReading(root, ruleProvider).isEmpty()) << "the edit stays in the sheet";
}

} // namespace
