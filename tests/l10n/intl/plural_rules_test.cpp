/*
 * Checks the choice of plural category for a count and the conversion of arguments to text. The
 * category comes either from a locale named in the call or from the process-wide current locale
 * name, and both ways are covered.
 */
#include "app/l10n/intl/intl.h"

#include <gtest/gtest.h>

namespace {

using intl::PluralCategory;

struct PluralCase {
    const char *locale;
    // A double, so that fractions and NaN can stand in the same table as whole counts.
    double count;
    PluralCategory category;
};

TEST(PluralRules, CategoriesByLocale)
{
    // Russian goes by the last digits: 21 ends in 1 and is one, 22 is few, but 11 to 14 are many,
    // and so are 111 and 112. The sign is ignored, so -21 counts like 21. A fraction is other,
    // while 2.0 is treated as the whole number 2.
    const PluralCase cases[] = {
        {"ru", 0, PluralCategory::many},      {"ru", 1, PluralCategory::one},     {"ru", 2, PluralCategory::few},
        {"ru", 4, PluralCategory::few},       {"ru", 5, PluralCategory::many},    {"ru", 11, PluralCategory::many},
        {"ru", 12, PluralCategory::many},     {"ru", 14, PluralCategory::many},   {"ru", 21, PluralCategory::one},
        {"ru", 22, PluralCategory::few},      {"ru", 25, PluralCategory::many},   {"ru", 101, PluralCategory::one},
        {"ru", 111, PluralCategory::many},    {"ru", 112, PluralCategory::many},  {"ru", 1.5, PluralCategory::other},
        {"ru", 2.0, PluralCategory::few},     {"ru_RU", 21, PluralCategory::one}, {"ru-ua", 3, PluralCategory::few},
        {"ru", -21, PluralCategory::one},     {"ru", 1.001, PluralCategory::other},
        {"en", 0, PluralCategory::other},     {"en", 1, PluralCategory::one},     {"en", 1.0, PluralCategory::one},
        {"en", 1.5, PluralCategory::other},   {"en", 2, PluralCategory::other},   {"en_US", 1, PluralCategory::one},
        {"en", 1.0001, PluralCategory::other},
        {"ja", 1, PluralCategory::other},     {"ja_JP", 2, PluralCategory::other}, {"zh", 1, PluralCategory::other},
        {"zh_CN", 1, PluralCategory::other},  {"zh_TW", 1, PluralCategory::other}, {"zh_HK", 1, PluralCategory::other},
        {"zh_Hans_CN", 1, PluralCategory::other},
        // No rule of its own: every count is other.
        {"fr", 1, PluralCategory::other},     {"en", qQNaN(), PluralCategory::other}};
    for (const PluralCase &c : cases)
        EXPECT_EQ(intl::pluralCategory(c.count, QString::fromLatin1(c.locale)), c.category)
            << c.locale << " " << c.count;
}

// The same count, 22, is few under ru_RU and other under en_GB, so the rule must be chosen anew
// when the name changes and not kept from the first call.
TEST(PluralRules, TheCurrentRuleFollowsTheCurrentLocaleName)
{
    intl::setCurrentLocaleName(QStringLiteral("ru_RU"));
    EXPECT_EQ(intl::pluralCategory(22), PluralCategory::few);
    intl::setCurrentLocaleName(QStringLiteral("en_GB"));
    EXPECT_EQ(intl::pluralCategory(22), PluralCategory::other);
}

TEST(ArgumentText, WholeNumbersAsDigitsTextsUnchanged)
{
    // The unsigned value is the largest that 64 bits hold, so it would come out wrong if it passed
    // through a signed integer or a double. Text that looks like a placeholder stays as it is and
    // is not expanded again.
    const std::pair<QVariant, const char *> cases[] = {
        {QVariant(503), "503"},          {QVariant(qint64(1234567)), "1234567"}, {QVariant(2.0), "2"},
        {QVariant(1.5), "1.5"},          {QVariant(-3), "-3"},                   {QVariant(quint64(18446744073709551615ull)), "18446744073709551615"},
        {QVariant(QStringLiteral("%2 {name}")), "%2 {name}"}, {QVariant(QString()), ""}, {QVariant(true), "true"}};
    for (const auto &[value, text] : cases)
        EXPECT_EQ(intl::argumentText(value), QString::fromLatin1(text)) << text;
}

} // namespace
