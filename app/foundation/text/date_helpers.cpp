/*
 * Formats moments and durations for display. The absolute forms are slices of one fixed-width
 * local text, the relative form picks a localised message by elapsed time, and durations are split
 * into clock parts.
 */
#include "app/foundation/text/date_helpers.h"

#include "app/foundation/text/message_lookup.h"

#include <cmath>

namespace date_helpers_detail {

QString standardForm(const QDateTime &moment)
{
    // The slices count on these positions: in "2024-03-05 14:07:09.123" the date takes 10
    // characters, date and time 19, and the time with its leading space 9 from position 10.
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString ago(const char *key, bool isShort, qint64 count)
{
    QString name = QLatin1String(key);
    if (isShort)
        name += QLatin1String("Short");
    return lookupMessage(name, {count});
}

} // namespace date_helpers_detail

using namespace date_helpers_detail;

namespace DateTimeExtension {

bool isBeforeNow(const QDateTime &moment)
{
    return moment < QDateTime::currentDateTime();
}

QString show(const QDateTime &moment)
{
    return standardForm(moment).left(10);
}

QString showFull(const QDateTime &moment)
{
    return standardForm(moment).left(19);
}

QString showTime(const QDateTime &moment)
{
    return standardForm(moment).mid(10, 9);
}

QString getLastUpdateTimeDesc(const QDateTime &moment, bool isShort, const QDateTime &now)
{
    // An invalid moment has year 0 and so ends up here too.
    if (moment.toLocalTime().date().year() <= 1970)
        return lookupMessage(QStringLiteral("unknown"));
    // Units are tried from largest to smallest with whole divisions: 400 days give 1 year, 364
    // days give 12 months, 29 days stay days. A moment after `now` makes every quotient zero or
    // negative and falls through to `justNow`.
    const qint64 elapsedMs = moment.msecsTo(now);
    const qint64 days = elapsedMs / (24 * 3600 * 1000);
    if (days > 364)
        return ago("yearsAgo", isShort, days / 365);
    if (days > 29)
        return ago("monthsAgo", isShort, days / 30);
    if (days >= 1)
        return ago("daysAgo", isShort, days);
    const qint64 hours = elapsedMs / (3600 * 1000);
    if (hours >= 1)
        return ago("hoursAgo", isShort, hours);
    const qint64 minutes = elapsedMs / (60 * 1000);
    if (minutes >= 1)
        return ago("minutesAgo", isShort, minutes);
    return lookupMessage(QStringLiteral("justNow"));
}

} // namespace DateTimeExtension

QString getTimeText(std::optional<qint64> milliseconds)
{
    if (!milliseconds)
        return QStringLiteral("00:00:00");
    const double seconds = double(std::max<qint64>(*milliseconds, 0)) / 1000;
    const auto hours = qint64(std::floor(seconds / 3600));
    // 3725000 ms is 3725 s and shows as "01:02:05"; from 1000 hours on the text stays at its cap.
    if (hours > 999)
        return QStringLiteral("999:59:59");
    const auto minutes = qint64(std::floor(std::fmod(seconds / 60, 60)));
    const auto wholeSeconds = qint64(std::floor(std::fmod(seconds, 60)));
    // Hours are padded but not cut, so 123 hours keep three digits, where getDateStringLast2 would
    // leave "23".
    return QString::number(hours).rightJustified(2, u'0') + u':' + getDateStringLast2(minutes) + u':' +
        getDateStringLast2(wholeSeconds);
}

QString getDateStringLast2(qint64 n)
{
    // 7 becomes "07", while 45 becomes "045" and is cut back to "45".
    return (u'0' + QString::number(n)).right(2);
}
