// The check of filter patterns against the stand-in core, started as a real
// child process behind the real controller.

#include "app/actions/filter_check.h"

#include "app/core/core_handler_provider.h"
#include "tests/actions/action_core_support.h"

#include <gtest/gtest.h>

namespace filterchecktest {

using namespace actioncoretest;

// The container under test hands out the controller of a running core, and the relay between them
// records what is sent. That lets a test check both the answer of checkFilters and whether the
// core was asked at all.
class FilterCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core.startAndInit());
        // Starting the core sends messages of its own; without this they would stay in the relay's
        // record.
        core.relay->sent.clear();
        cells = std::make_unique<cells::ProviderContainer>(
            QList<cells::Override>{coreHandlerProvider.overrideWithValue(core.controller.get())});
    }

    // No value means that the core gave no answer, which differs from a list of empty texts, where
    // each pattern is valid.
    [[nodiscard]] std::optional<QStringList> check(QStringList patterns)
    {
        return awaitTask(checkFilters(*cells, std::move(patterns)));
    }

    CoreUnderTest core{QStringLiteral("filters")};
    LogCapture log;
    // Declared after the core, so it is destroyed before the controller whose plain pointer it
    // holds.
    std::unique_ptr<cells::ProviderContainer> cells;
};

TEST_F(FilterCheckTest, EmptyPatternsAreValidWithoutAskingTheCore)
{
    EXPECT_EQ(check({QString(), QString()}), (QStringList{QString(), QString()}));
    EXPECT_EQ(check({}), QStringList{});
    EXPECT_EQ(core.relay->count(QStringLiteral("validateFilters")), 0);
}

TEST_F(FilterCheckTest, GivesTheCoresTextForEachInvalidPatternAndEmptyForValidOnes)
{
    const std::optional<QStringList> results = check({QStringLiteral("("), QStringLiteral("hk")});
    ASSERT_TRUE(results.has_value());
    ASSERT_EQ(results->size(), 2);
    EXPECT_FALSE(results->at(0).isEmpty());
    EXPECT_EQ(results->at(1), QString());
    // Empty patterns go to the core with the others, in their places.
    const std::optional<QStringList> mixed = check({QString(), QStringLiteral("(?i)(?<![a-z])hk(?![a-z])")});
    EXPECT_EQ(mixed, (QStringList{QString(), QString()}));
    // One request for each of the two calls, however many patterns a call carries.
    EXPECT_EQ(core.relay->count(QStringLiteral("validateFilters")), 2);
}

TEST_F(FilterCheckTest, GivesNoneWhenTheCoreIsNotThereOrStopped)
{
    // The cast gives the null pointer the type the provider's override expects.
    cells::ProviderContainer none{{coreHandlerProvider.overrideWithValue(static_cast<CoreController *>(nullptr))}};
    EXPECT_EQ(awaitTask(checkFilters(none, {QStringLiteral("hk")})), std::nullopt);

    awaitTask(core.controller->close());
    EXPECT_EQ(check({QStringLiteral("hk")}), std::nullopt);
}

} // namespace filterchecktest
