#include "app/models/traffic.h"

#include "app/foundation/text/number_helpers.h"
#include "app/foundation/records/record_json.h"

#include <cmath>
#include <limits>

REC_INSTANTIATE(Traffic);

qint64 JsonNumber::toInteger() const
{
    if (const auto *integer = std::get_if<qint64>(&_value))
        return *integer;
    const double value = std::get<double>(_value);
    constexpr double limit = 9223372036854775808.0; // 2^63
    // Casting NaN or an out-of-range double to an integer is undefined, hence these checks. 2^63
    // itself clamps to the maximum, while -2^63 fits and is cast.
    if (std::isnan(value))
        return 0;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

double JsonNumber::toDouble() const
{
    if (const auto *integer = std::get_if<qint64>(&_value))
        return double(*integer);
    return std::get<double>(_value);
}

bool operator==(const JsonNumber &a, const JsonNumber &b)
{
    // Two integers compare exactly: as doubles, 9007199254740993 and 9007199254740992 would be
    // equal.
    if (a.isInteger() && b.isInteger())
        return a.toInteger() == b.toInteger();
    return a.toDouble() == b.toDouble();
}

size_t JsonNumber::hash(size_t seed) const
{
    // A double that holds a whole number hashes as that integer, so 2 and
    // 2.0 hash alike.
    if (isInteger())
        return qHash(toInteger(), seed);
    const double value = toDouble();
    constexpr double limit = 9223372036854775808.0; // 2^63
    // The range check comes before the cast and also turns away infinities, which equal their own
    // truncation.
    if (std::trunc(value) == value && value >= -limit && value < limit)
        return qHash(qint64(value), seed);
    return qHash(value, seed);
}

QString JsonNumber::toString() const
{
    // A double gets Qt's default six significant digits, so 1234567.0 becomes 1.23457e+06.
    return isInteger() ? QString::number(toInteger()) : QString::number(toDouble());
}

namespace rec {

Json Codec<JsonNumber>::write(const JsonNumber &value)
{
    return value.isInteger() ? Json(value.toInteger()) : Json(value.toDouble());
}

JsonNumber Codec<JsonNumber>::read(const Json &json)
{
    // An unsigned count past the signed range stays a number, as a double.
    if (json.is_number_unsigned() && json.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return JsonNumber(json.get<double>());
    // Also true for unsigned values, so those too large for qint64 must be handled first.
    if (json.is_number_integer())
        return JsonNumber(json.get<qint64>());
    if (json.is_number_float())
        return JsonNumber(json.get<double>());
    failType(json, "number");
}

} // namespace rec

REC_JSON_WRITERS(Traffic)

Traffic Traffic::fromJson(const Json &json)
{
    return rec::readJson<Traffic>(json);
}

QString Traffic::speedText() const
{
    return QStringLiteral("↑ ") + NumExt::traffic(up.toDouble()).show() + QStringLiteral("/s   ↓ ")
           + NumExt::traffic(down.toDouble()).show() + QStringLiteral("/s");
}

QString Traffic::trayTitle() const
{
    return NumExt::shortTraffic(up.toDouble()).show() + QStringLiteral("/s\n")
           + NumExt::shortTraffic(down.toDouble()).show() + QStringLiteral("/s");
}
