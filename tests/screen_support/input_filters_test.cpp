/*
 * Runs sample text through the input filter lists and compares what is kept, with rows that pin
 * down the filters' order and how length is counted.
 */
#include "app/screen_support/input_filters.h"

#include <gtest/gtest.h>

namespace {

TEST(InputFilters, TextInputLimits)
{
    struct Case
    {
        const char *name;
        QList<TextInputFilter> filters;
        QString input;
        QString kept;
    };
    // Stripping comes before cutting: "7a8-90 12" becomes 789012 and then 7890, while cutting
    // first would leave only 78. An emoji with its skin tone counts as one character, though it
    // takes four UTF-16 units.
    const Case cases[] = {
        {"limit", TextInputLimits::limit(3), QStringLiteral("abcdef"), QStringLiteral("abc")},
        {"limit, short", TextInputLimits::limit(3), QStringLiteral("ab"), QStringLiteral("ab")},
        {"limit keeps an emoji whole", TextInputLimits::limit(2), QStringLiteral("a\U0001F44D\U0001F3FDb"),
         QStringLiteral("a\U0001F44D\U0001F3FD")},
        {"digits", TextInputLimits::digitsOnly(4), QStringLiteral("7a8-90 12"), QStringLiteral("7890")},
        {"policy name", TextInputLimits::policyName(10), QStringLiteral("a,b"), QStringLiteral("ab")},
        {"policy name, commas first", TextInputLimits::policyName(3), QStringLiteral(",,,abcd"), QStringLiteral("abc")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(applyInputFilters(c.filters, c.input), c.kept) << c.name;
    EXPECT_EQ(TextInputLimits::digitsOnly(2).size(), 2);
}

} // namespace
