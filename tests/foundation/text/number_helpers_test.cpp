/*
 * Checks the number texts: byte counts split into value and unit, plain numbers with at most one
 * decimal, and compact counts that depend on the default locale.
 */
#include "app/foundation/text/number_helpers.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>

namespace {

TEST(NumberHelpers, Traffic)
{
    struct Case
    {
        double bytes;
        const char *value;
        const char *unit;
        const char *shortText;
    };
    // Units step by 1024, so 1536 bytes are 1.5 KB, which the short form rounds to 2. TB is the
    // last unit: 1024^6 / 1024^4 = 1048576 stays in TB.
    const Case cases[] = {
        {0, "0", "B", "0 B"},
        {1023, "1023", "B", "1023 B"},
        {1024, "1", "KB", "1 KB"},
        {1536, "1.5", "KB", "2 KB"},
        {1024.0 * 1024 * 5.25, "5.3", "MB", "5 MB"},
        {std::pow(1024.0, 6), "1048576", "TB", "1048576 TB"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NumExt::traffic(c.bytes),
                  (TrafficShow{.value = QLatin1String(c.value), .unit = QLatin1String(c.unit)}))
            << c.bytes;
        EXPECT_EQ(NumExt::shortTraffic(c.bytes).show(), QLatin1String(c.shortText)) << c.bytes;
    }
}

TEST(NumberHelpers, Fixed)
{
    // Halves round away from zero (12.25 gives 12.3), and a zero decimal is dropped, so 10.96
    // becomes "11" and 0.04 becomes "0".
    const std::pair<double, const char *> cases[] = {{12.0, "12"},   {12.25, "12.3"}, {12.24, "12.2"}, {0.04, "0"},
                                                     {-1.5, "-1.5"}, {100, "100"},    {10.96, "11"}};
    for (const auto &[value, text] : cases)
        EXPECT_EQ(NumExt::fixed(value), QLatin1String(text)) << value;
}

TEST(NumberHelpers, CompactFollowsTheLocale)
{
    // A default-constructed QLocale is the current default. That default is shared by the whole
    // process, so it is put back at the end to keep later tests unaffected.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(NumExt::compact(1200), QStringLiteral("1.2K"));
    EXPECT_EQ(NumExt::compact(999), QStringLiteral("999"));
    EXPECT_EQ(NumExt::compact(3400000), QStringLiteral("3.4M"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_NE(NumExt::compact(3400000), QStringLiteral("3.4M"));
    QLocale::setDefault(previous);
}

} // namespace
