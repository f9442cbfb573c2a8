/*
 * Turns a subscription header into four integer figures and derives the expiry date and used share
 * from them. The header is split into key and value parts, and each value is tried first as an
 * exact integer, then as a real number. Parsing does not check that figures make sense; the two
 * derived getters do, and give nothing when theirs is out of range.
 */
#include "app/models/subscription_info.h"

#include "app/foundation/records/record_json.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

REC_INSTANTIATE(SubscriptionInfo);

namespace subscription_info_detail {

constexpr qint64 maxExpireSeconds = 8'640'000'000'000;

// An optional sign and decimal digits, or hexadecimal digits after "0x",
// within the 64-bit range.
std::optional<qint64> integerValue(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^([+-]?)(?:0[xX]([0-9a-fA-F]+)|([0-9]+))$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const bool negative = match.capturedView(1) == u"-";
    const bool hex = match.capturedLength(2) > 0;
    // The sign goes back in front before parsing, so the lowest 64-bit value is still readable.
    // The "0x" is dropped: "-0x1F" becomes "-1F" and gives -31.
    const QString digits = (negative ? QStringLiteral("-") : QString()) + match.captured(hex ? 2 : 3);
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, hex ? 16 : 10);
    return ok ? std::optional(value) : std::nullopt;
}

// A finite decimal real number, cut towards zero; values past the 64-bit
// range stay at its ends.
std::optional<qint64> realValue(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = std::trunc(text.toDouble(&ok));
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    constexpr double limit = 9223372036854775808.0; // 2^63
    // The largest qint64 has no exact double, so the test is against 2^63 itself; casting a double
    // outside the range is undefined. -2^63 is exact and may be cast.
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

} // namespace subscription_info_detail

REC_JSON_WRITERS(SubscriptionInfo)

SubscriptionInfo SubscriptionInfo::fromJson(const Json &json)
{
    return rec::readJson<SubscriptionInfo>(json);
}

SubscriptionInfo SubscriptionInfo::formHString(const std::optional<QString> &header)
{
    using namespace subscription_info_detail;
    if (!header)
        return {};
    // A later readable part replaces an earlier one of the same key: "total=1; Total=2" gives 2.
    QHash<QString, qint64> values;
    for (const QString &part : header->split(u';')) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = part.left(eq).trimmed().toLower();
        const QString text = part.mid(eq + 1).trimmed();
        std::optional<qint64> value = integerValue(text);
        // Decimal integers too big for 64 bits also land here and are capped; oversized
        // hexadecimal ones match neither form and are skipped.
        if (!value)
            value = realValue(text);
        if (value)
            values.insert(key, *value);
    }
    return SubscriptionInfo{
        .upload = values.value(QStringLiteral("upload")),
        .download = values.value(QStringLiteral("download")),
        .total = values.value(QStringLiteral("total")),
        .expire = values.value(QStringLiteral("expire")),
    };
}

std::optional<QDateTime> SubscriptionInfo::expireDate() const
{
    // The upper bound also keeps the multiplication by 1000 from overflowing.
    if (expire < 1 || expire > subscription_info_detail::maxExpireSeconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(expire * 1000).toLocalTime();
}

std::optional<double> SubscriptionInfo::usage() const
{
    if (total < 1)
        return std::nullopt;
    // Adding as doubles avoids integer overflow. With 60 up, 60 down and a total of 100, 1.2 is
    // cut to 1.0.
    return std::clamp((double(upload) + double(download)) / double(total), 0.0, 1.0);
}
