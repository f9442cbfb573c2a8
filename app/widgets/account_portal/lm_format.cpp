/*
 * Formats byte counts and dates, and counts days, with plain arithmetic and no locale rules.
 */
#include "app/widgets/account_portal/lm_format.h"

#include <array>

namespace {

// The date parts padded to two digits below 10.
QString two(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString lmFormatBytes(qint64 bytes)
{
    // Catches negative counts as well as zero.
    if (bytes < 1)
        return QStringLiteral("0 B");
    static constexpr std::array<const char *, 5> units{"B", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    size_t unit = 0;
    // 1536 is divided once and reads "1.50 KB". The second test stops at TB, so larger values keep
    // growing in that unit.
    while (value >= 1024 && unit + 1 < units.size()) {
        value /= 1024;
        ++unit;
    }
    const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString lmFormatDate(const QDateTime &date)
{
    // Converted before the date is taken, since the day can differ between time zones.
    const QDate local = date.toLocalTime().date();
    return QString::number(local.year()) + QLatin1Char('-') + two(local.month()) + QLatin1Char('-') + two(local.day());
}

// 47 hours give 1 and 23 hours give 0. An invalid date on either side also gives 0.
qint64 lmDaysLeft(const QDateTime &expiry, const QDateTime &now)
{
    // Integer division of the milliseconds cuts toward zero.
    return now.msecsTo(expiry) / (24LL * 60 * 60 * 1000);
}
