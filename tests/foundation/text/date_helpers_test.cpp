/*
 * Checks how moments and durations become text: fixed local date forms, relative "ago"
 * descriptions and a clock-style duration. The relative cases pass in their own current time, so
 * their results do not depend on the day the tests run. Only the isBeforeNow checks read the real
 * clock.
 */
#include "app/foundation/text/date_helpers.h"

#include <gtest/gtest.h>

namespace {

using namespace DateTimeExtension;

TEST(DateHelpers, LocalForms)
{
    const QDateTime moment(QDate(2024, 3, 9), QTime(7, 5, 4, 321), Qt::LocalTime);
    EXPECT_EQ(show(moment), QStringLiteral("2024-03-09"));
    EXPECT_EQ(showFull(moment), QStringLiteral("2024-03-09 07:05:04"));
    // The leading space belongs to the result: show() followed by showTime() gives the same text
    // as showFull(). The 321 milliseconds appear in none of them.
    EXPECT_EQ(showTime(moment), QStringLiteral(" 07:05:04"));
    EXPECT_TRUE(isBeforeNow(moment));
    EXPECT_FALSE(isBeforeNow(QDateTime::currentDateTime().addSecs(60)));
}

TEST(DateHelpers, LastUpdateTimeDesc)
{
    const QDateTime now(QDate(2025, 6, 1), QTime(12, 0), Qt::LocalTime);
    struct Case
    {
        QDateTime moment;
        bool isShort;
        const char *text; // the key with its count, as read without a catalogue
    };
    // The rows sit near the unit limits: 29 days are still days and 30 become one month. 364 days
    // give 12, as whole 30-day months would (364 / 30 = 12), and 400 days give one year. A moment
    // in 1970 yields "unknown" instead of a count of years.
    const Case cases[] = {
        {now.addSecs(-30), false, "justNow"},
        {now.addSecs(-59 * 60), false, "minutesAgo(59)"},
        {now.addSecs(-2 * 3600), true, "hoursAgoShort(2)"},
        {now.addDays(-1), false, "daysAgo(1)"},
        {now.addDays(-29), false, "daysAgo(29)"},
        {now.addDays(-30), false, "monthsAgo(1)"},
        {now.addDays(-364), false, "monthsAgo(12)"},
        {now.addDays(-400), false, "yearsAgo(1)"},
        {now.addDays(-400), true, "yearsAgoShort(1)"},
        {QDateTime(QDate(1970, 6, 1), QTime(0, 0), Qt::LocalTime), false, "unknown"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getLastUpdateTimeDesc(c.moment, c.isShort, now), QLatin1String(c.text)) << c.text;
}

TEST(DateHelpers, TimeText)
{
    // Input is in milliseconds: 3723000 is 3723 s, or 1 h 2 min 3 s. Part seconds are cut off,
    // hours may take three digits, and from 1000 hours on the text stays at its maximum. Null and
    // negative values show as zero.
    const std::pair<std::optional<qint64>, const char *> cases[] = {
        {std::nullopt, "00:00:00"},
        {0, "00:00:00"},
        {3723000, "01:02:03"},
        {59999, "00:00:59"},
        {qint64(100) * 3600 * 1000 + 5000, "100:00:05"},
        {qint64(999) * 3600 * 1000 + 3599999, "999:59:59"},
        {qint64(1000) * 3600 * 1000, "999:59:59"},
        {-5000, "00:00:00"},
    };
    for (const auto &[ms, text] : cases)
        EXPECT_EQ(getTimeText(ms), QLatin1String(text)) << text;
    EXPECT_EQ(getDateStringLast2(7), QStringLiteral("07"));
    EXPECT_EQ(getDateStringLast2(42), QStringLiteral("42"));
}

} // namespace
