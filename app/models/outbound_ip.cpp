/*
 * Turns the answers of IP lookup services into IpInfo records and grades an IpQuality. The JSON
 * readers pass their service's key names to shared helpers, which check each text before a record
 * is built; one reader also steps into a nested object. The trace reader gathers key=value pairs
 * from plain text first. Missing data ends in a FormatException, so a caller never gets a
 * half-filled IpInfo.
 */
#include "app/models/outbound_ip.h"

#include "app/foundation/records/format_exception.h"
#include "app/foundation/records/record_json.h"

#include <QHash>

REC_INSTANTIATE(IpInfo);
REC_INSTANTIATE(IpQuality);

namespace outbound_ip_detail {

// Must not return: textAt relies on it to stop before using an iterator that failed its check.
[[noreturn]] void failJson()
{
    throw FormatException(QStringLiteral("invalid json"));
}

QString textAt(const Json &object, const char *key)
{
    // Also guards the nested value from fromIpQueryJson, which may be null or a plain text.
    if (!object.is_object())
        failJson();
    const auto it = object.find(key);
    // The end test comes first because an end iterator must not be dereferenced. An empty text
    // passes; null or a number fails.
    if (it == object.end() || !it->is_string())
        failJson();
    return rec::fromJsonText(*it);
}

IpInfo infoAt(const Json &json, const char *ipKey, const char *countryKey)
{
    return IpInfo{.ip = textAt(json, ipKey), .countryCode = textAt(json, countryKey)};
}

} // namespace outbound_ip_detail

IpInfo IpInfo::fromIdentMeJson(const Json &json)
{
    return outbound_ip_detail::infoAt(json, "ip", "cc");
}

IpInfo IpInfo::fromIpQueryJson(const Json &json)
{
    using namespace outbound_ip_detail;
    // Reading the ip first also proves that json is an object before the lookup below.
    const QString ip = textAt(json, "ip");
    const auto location = json.find("location");
    if (location == json.end())
        failJson();
    return IpInfo{.ip = ip, .countryCode = textAt(*location, "country_code")};
}

IpInfo IpInfo::fromCountryIsJson(const Json &json)
{
    return outbound_ip_detail::infoAt(json, "ip", "country");
}

IpInfo IpInfo::fromIpInfoIoJson(const Json &json)
{
    return outbound_ip_detail::infoAt(json, "ip", "country");
}

IpInfo IpInfo::fromGeoJsJson(const Json &json)
{
    return outbound_ip_detail::infoAt(json, "ip", "country_code");
}

IpInfo IpInfo::fromIpWhoIsJson(const Json &json)
{
    return outbound_ip_detail::infoAt(json, "ip", "country_code");
}

IpInfo IpInfo::fromIpSbJson(const Json &json)
{
    return outbound_ip_detail::infoAt(json, "ip", "country_code");
}

IpInfo IpInfo::fromIpAPIJson(const Json &json)
{
    return outbound_ip_detail::infoAt(json, "query", "countryCode");
}

IpInfo IpInfo::fromCloudflareTrace(const QString &text)
{
    QHash<QString, QString> values;
    // Line feeds, carriage returns and CR LF pairs all end a line; the empty
    // pieces between a CR and its LF have no "=" and are skipped.
    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        for (const QStringView piece : line.tokenize(u'\r')) {
            // Only the first "=" splits, so "a=b=c" gives key "a" and value "b=c".
            const qsizetype eq = piece.indexOf(u'=');
            // Index 0 means an empty key, so "=x" is dropped too.
            if (eq > 0)
                values.insert(piece.left(eq).toString(), piece.mid(eq + 1).toString());
        }
    }
    const auto ip = values.constFind(QStringLiteral("ip"));
    const auto loc = values.constFind(QStringLiteral("loc"));
    if (ip == values.constEnd() || loc == values.constEnd())
        throw FormatException(QStringLiteral("invalid trace"));
    return IpInfo{.ip = *ip, .countryCode = *loc};
}

IpQualityLevel IpQuality::level() const
{
    // Tested before the type, so a Tor exit on a residential network is still risky.
    if (isTor || isAbuser)
        return IpQualityLevel::risky;
    switch (type) {
    case IpType::hosting:
        return IpQualityLevel::normal;
    case IpType::residential:
    case IpType::business:
    case IpType::mobile:
        break;
    }
    return IpQualityLevel::good;
}
