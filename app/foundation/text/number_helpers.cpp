/*
 * Turns byte counts and plain numbers into short display texts. Both traffic forms share the
 * scaling in scaled and differ only in rounding and in the space before the unit, while compact
 * leaves the wording to ICU.
 */
#include "app/foundation/text/number_helpers.h"

#include <QLocale>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <algorithm>
#include <cmath>

REC_INSTANTIATE(TrafficShow);

namespace number_helpers_detail {

// Divides by 1024 while at least 1024, at most four times.
std::pair<double, TrafficUnit> scaled(double bytes)
{
    int unit = 0;
    // The cap at 4 keeps the index inside TrafficUnit, so huge counts stay in TB. 1536 becomes 1.5
    // with unit 1, KB.
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    return {bytes, TrafficUnit(unit)};
}

} // namespace number_helpers_detail

using namespace number_helpers_detail;

namespace NumExt {

TrafficShow traffic(double bytes)
{
    const auto [value, unit] = scaled(bytes);
    return {.value = fixed(value), .unit = enumName(unit)};
}

TrafficShow shortTraffic(double bytes)
{
    const auto [value, unit] = scaled(bytes);
    return {.value = QString::number(qint64(std::round(value))), .unit = u' ' + enumName(unit)};
}

QString fixed(double value)
{
    QString text = QString::number(value, 'f', 1);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

QString compact(double value)
{
    const icu::Locale locale(QLocale().name().toLatin1().constData());
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(locale)
                                        .notation(icu::number::Notation::compactShort())
                                        .formatDouble(value, status)
                                        .toString(status);
    // ICU calls do nothing once status holds a failure, so one check after the chain covers both
    // steps.
    if (U_FAILURE(status))
        return QLocale().toString(value);
    // The length is passed because ICU's buffer need not end in a null character.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace NumExt
