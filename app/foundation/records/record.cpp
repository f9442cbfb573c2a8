/*
 * Turns values into JSON text, display text, hashes and equality results, and reads integers and
 * date-times back from JSON. The append functions add to the end of the caller's string and leave
 * what it already holds, so larger JSON can be built piece by piece. jsonEquals and jsonHash walk
 * a tree by matching rules, so a change to what counts as equal in one needs the same change in
 * the other. The readers report bad input by throwing DecodeError, never by returning a default.
 * Nothing here keeps state between calls.
 */
#include "app/foundation/records/record.h"
#include "app/foundation/records/record_json.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace record_detail {

// A character that goes into a JSON string as it is: no quote, reverse
// solidus or control character.
constexpr bool isPlain(unsigned value)
{
    // Values from 0x80 up count as plain, so the bytes of a multi-byte UTF-8 sequence are copied
    // unchanged.
    return value >= 0x20 && value != '"' && value != '\\';
}

// One character that is not plain, escaped as the library's dump() does:
// the short escapes, other control characters as \u00xx.
void appendEscaped(std::string &out, char c)
{
    static constexpr char hex[] = "0123456789abcdef";
    switch (c) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default: {
        const char escape[] = {'\\', 'u', '0', '0', hex[(c >> 4) & 0xf], hex[c & 0xf]};
        out.append(escape, sizeof escape);
    }
    }
}

// Appends `chars`, each an ASCII character or a byte of valid UTF-8, with
// the plain runs copied in one go.
template <class Char>
void appendEscapedChars(std::string &out, const Char *chars, qsizetype size)
{
    using Unit = std::make_unsigned_t<Char>;
    qsizetype i = 0;
    // Each round copies one plain run, which may be empty, and then escapes at most one character.
    // For a"b that is a and \" in the first round, b in the second.
    while (i < size) {
        qsizetype end = i;
        while (end < size && isPlain(Unit(chars[end])))
            ++end;
        if (end > i) {
            const size_t at = out.size();
            out.resize(at + size_t(end - i));
            // Copied one by one because Char may be char16_t; narrowing keeps the value, as such
            // units are ASCII here.
            for (qsizetype k = i; k < end; ++k)
                out[at + size_t(k - i)] = static_cast<char>(chars[k]);
            i = end;
        }
        if (i < size)
            appendEscaped(out, static_cast<char>(chars[i++]));
    }
}

template <class Int>
void appendInteger(std::string &out, Int value)
{
    // The longest 64-bit values, such as -9223372036854775808, take 20 characters, so to_chars has
    // room for every one.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

} // namespace record_detail

namespace rec {

void appendJsonString(std::string &out, QStringView text)
{
    const char16_t *chars = text.utf16();
    // Counts the leading ASCII units, which need no conversion and no temporary buffer. Text that
    // is ASCII throughout never reaches toUtf8().
    qsizetype ascii = 0;
    while (ascii < text.size() && chars[ascii] < 0x80)
        ++ascii;
    out += '"';
    record_detail::appendEscapedChars(out, chars, ascii);
    if (ascii < text.size()) {
        // The rest goes through Qt's UTF-8, as utf8Text does; it starts
        // after an ASCII character, so it never splits a surrogate pair.
        const QByteArray rest = text.sliced(ascii).toUtf8();
        record_detail::appendEscapedChars(out, rest.constData(), rest.size());
    }
    out += '"';
}

void appendJsonInteger(std::string &out, qint64 value)
{
    record_detail::appendInteger(out, value);
}

void appendJsonInteger(std::string &out, quint64 value)
{
    record_detail::appendInteger(out, value);
}

void appendDump(std::string &out, const Json &json)
{
    // The serializer writes through the adapter straight into out, where json.dump() would build a
    // separate string first. The two false arguments ask for compact output and for non-ASCII
    // characters to stay as UTF-8. Strings in the tree must be valid UTF-8, or the library throws.
    nlohmann::detail::serializer<Json> serializer(nlohmann::detail::output_adapter<char>(out), ' ');
    serializer.dump(json, false, false, 0);
}

std::string utf8Text(QStringView text)
{
    const qsizetype size = text.size();
    std::string out(size_t(size), '\0');
    const char16_t *from = text.utf16();
    // Collects the bits of every unit, so one test after the loop tells whether all were ASCII. A
    // single é (0xE9) lifts it to 0x80 or more; the narrowed copy is then dropped and Qt converts
    // the whole text.
    char16_t seen = 0;
    for (qsizetype i = 0; i < size; ++i) {
        seen |= from[i];
        out[size_t(i)] = char(from[i]);
    }
    if (seen < 0x80)
        return out;
    return text.toUtf8().toStdString();
}

bool jsonEquals(const Json &a, const Json &b)
{
    if (a.is_object() && b.is_object()) {
        // Keys are unique within an object, so equal sizes plus every key of a found in b means
        // both have the same keys.
        if (a.size() != b.size())
            return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !jsonEquals(it.value(), *other))
                return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!jsonEquals(a[i], b[i]))
                return false;
        }
        return true;
    }
    // Numbers compare by value whatever their stored kind (3 == 3.0).
    if (a.is_number() && b.is_number()) {
        // With a float on either side both are compared as doubles; two integers stay integers,
        // since doubles cannot tell 2^53 from 2^53 + 1.
        if (a.is_number_float() || b.is_number_float())
            return a.get<double>() == b.get<double>();
        return a.get<qint64>() == b.get<qint64>();
    }
    return a == b;
}

size_t jsonHash(const Json &value, size_t seed)
{
    switch (value.type()) {
    case Json::value_t::object: {
        // Adding the member hashes gives the same sum in any key order, as jsonEquals requires.
        // Key and value are combined first, so a value stays tied to its key.
        size_t sum = 0;
        for (auto it = value.begin(); it != value.end(); ++it)
            sum += combineHash(qHash(QString::fromStdString(it.key())), jsonHash(it.value(), 0));
        return combineHash(combineHash(seed, 7), sum);
    }
    case Json::value_t::array: {
        // Each item is mixed into the running hash, so unlike object members, array items count by
        // position. The constant differs from the one for objects, which sets [] apart from {}.
        size_t h = combineHash(seed, 11);
        for (const Json &item : value)
            h = combineHash(h, jsonHash(item, 0));
        return h;
    }
    case Json::value_t::string:
        return qHash(fromJsonText(value), seed);
    case Json::value_t::boolean:
        return qHash(value.get<bool>(), seed);
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        // Every kind of number is hashed as a double, so 3 and 3.0, which jsonEquals takes as
        // equal, hash alike. Large integers that round to the same double merely collide.
        return qHash(value.get<double>(), seed);
    default:
        return combineHash(seed, 0);
    }
}

QString textOf(const QString &value)
{
    return value;
}

QString textOf(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString textOf(qint64 value)
{
    return QString::number(value);
}

QString textOf(int value)
{
    return QString::number(value);
}

QString textOf(quint32 value)
{
    return QString::number(value);
}

QString textOf(const QByteArray &value)
{
    return QStringLiteral("<%1 bytes>").arg(value.size());
}

QString textOf(double value)
{
    // NaN and the infinities are handled first, because Qt's text for them has neither a point nor
    // an exponent and would gain a ".0" below.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The shortest digits that read back as the same double: 0.1 stays 0.1. Large values come with
    // an exponent, such as 1e+20, and get no ".0".
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // A whole double still reads as a double: 3.0, not 3.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QLatin1String(".0");
    return text;
}

QString textOf(const QDateTime &value)
{
    if (!value.isValid())
        return QStringLiteral("null");
    QString text = value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // Only UTC is marked; a time of another kind shows its own clock reading without an offset.
    if (value.timeSpec() == Qt::UTC)
        text += u'Z';
    return text;
}

QString textOf(std::chrono::microseconds value)
{
    // h:mm:ss.ffffff, the usual form of a duration.
    qint64 us = value.count();
    // The sign is taken off first, as division and remainder of a negative count would put a minus
    // in each part. So -1'500'000 gives -0:00:01.500000.
    const bool negative = us < 0;
    if (negative)
        us = -us;
    // Hours are not wrapped into days, so 25 hours show as 25:00:00.000000. A count of
    // 3'661'000'005 gives 1:01:01.000005.
    const qint64 hours = us / 3'600'000'000LL;
    const qint64 minutes = (us / 60'000'000LL) % 60;
    const qint64 seconds = (us / 1'000'000LL) % 60;
    const qint64 micros = us % 1'000'000LL;
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(hours)
        .arg(minutes, 2, 10, QChar(u'0'))
        .arg(seconds, 2, 10, QChar(u'0'))
        .arg(micros, 6, 10, QChar(u'0'));
}

// Strings and keys appear without quotes or escapes, so {"a": "b"} reads {a: b}. This is text for
// people and cannot be parsed back as JSON.
QString textOf(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::string:
        return fromJsonText(value);
    case Json::value_t::boolean:
        return textOf(value.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return textOf(value.get<qint64>());
    case Json::value_t::number_float:
        return textOf(value.get<double>());
    case Json::value_t::array: {
        QString out(u'[');
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i)
                out += QLatin1String(", ");
            out += textOf(value[i]);
        }
        return out + u']';
    }
    case Json::value_t::object: {
        QString out(u'{');
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            out += QString::fromStdString(it.key()) + QLatin1String(": ") + textOf(it.value());
        }
        return out + u'}';
    }
    default:
        return QString::fromStdString(value.dump());
    }
}

DecodeError::DecodeError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString jsonTypeName(const Json &json)
{
    return QString::fromUtf8(json.type_name());
}

void failType(const Json &json, const char *expected)
{
    // Throws on every call; readInteger relies on this, as it ends with a call to this function
    // and no return.
    throw DecodeError(QStringLiteral("Expected %1 but found %2").arg(QLatin1String(expected), jsonTypeName(json)));
}

qint64 readInteger(const Json &json, qint64 min, qint64 max)
{
    const auto outOfRange = [&] {
        return DecodeError(QStringLiteral("Number %1 is out of range for an integer from %2 to %3")
                               .arg(QString::fromStdString(json.dump()), QString::number(min), QString::number(max)));
    };
    // Tested before is_number_integer(), which is also true for unsigned numbers. Without this
    // order a value above the signed 64-bit maximum would be read as a negative one.
    if (json.is_number_unsigned()) {
        const auto value = json.get<quint64>();
        if (value > quint64(max))
            throw outOfRange();
        return qint64(value);
    }
    if (json.is_number_integer()) {
        const auto value = json.get<qint64>();
        if (value < min || value > max)
            throw outOfRange();
        return value;
    }
    if (json.is_number_float()) {
        // Compared as doubles before the cast: a cast of a value out of range
        // is undefined. double(max) may round up to max + 1, which stays out.
        const double value = std::trunc(json.get<double>());
        // The fraction is already cut off towards zero, so 2.9 reads as 2 and -0.5 passes a min of
        // 0. The bound is max + 1 because double(max) can be inexact: for the largest qint64 both
        // round to 2^63, which is refused.
        if (!std::isfinite(value) || value < double(min) || value >= double(max) + 1.0)
            throw outOfRange();
        return qint64(value);
    }
    failType(json, "integer");
}

Json Codec<QDateTime>::write(const QDateTime &v)
{
    return toJsonText(v.toString(Qt::ISODateWithMs));
}

void Codec<QDateTime>::append(std::string &out, const QDateTime &v)
{
    // Must use the same format as write(), so that the appended text and the dump of the tree
    // agree.
    appendJsonString(out, v.toString(Qt::ISODateWithMs));
}

QDateTime Codec<QDateTime>::read(const Json &j)
{
    if (!j.is_string())
        failType(j, "date-time text");
    const QString text = fromJsonText(j);
    // The form with milliseconds is tried first and the plain ISO form only when that fails; text
    // that fits neither throws with the text quoted.
    QDateTime value = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!value.isValid())
        value = QDateTime::fromString(text, Qt::ISODate);
    if (!value.isValid())
        throw DecodeError(QStringLiteral("Invalid date-time \"%1\"").arg(text));
    return value;
}

} // namespace rec
