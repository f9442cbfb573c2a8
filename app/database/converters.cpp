/*
 * Turns column values into compact JSON text, whole seconds or NULL, and turns them back. JSON is
 * written by compactText and read through parsed, so one set of limits covers every JSON column.
 * Readers that fall back hand decodeOrRestoreDefault a decoding callable and one that makes the
 * default; the JSON map and icon list readers call readStrictly directly, so their exceptions
 * reach the caller.
 */
#include "app/database/converters.h"

#include "app/foundation/codec/bounded_json.h"
#include "app/foundation/codec/salvage.h"
#include "app/foundation/records/record_json.h"

namespace converters_detail {

// Stored JSON may come from a backup archive, so it is parsed with limits.
Json parsed(const QString &text)
{
    return parseBoundedJson(text.toUtf8());
}

// The compact JSON text of `value`, written straight from it.
template <class T>
QString compactText(const T &value)
{
    return QString::fromStdString(rec::writeText(value));
}

// `T` appears only in the result, so each caller must name it.
template <class T>
T readStrictly(const QString &text)
{
    return rec::readValue<T>(parsed(text));
}

// Gives a reference instead of a copy: the result must not outlive what `value.text()` points to.
const QString &storedText(const SqlValue &value)
{
    if (const QString *text = value.text())
        return *text;
    throw ColumnReadError(QStringLiteral("Expected JSON text"));
}

Json storedObject(const SqlValue &value)
{
    Json json = parsed(storedText(value));
    // Checked before any fromJson runs, so well-formed text of another shape, such as `[1]` or
    // `3`, fails here.
    if (!json.is_object())
        rec::failType(json, "map");
    return json;
}

} // namespace converters_detail

using namespace converters_detail;

QString StringMapConverter::toSql(const OrderedMap<QString, QString> &value)
{
    return compactText(value);
}

OrderedMap<QString, QString> StringMapConverter::fromSql(const QString &text)
{
    return decodeOrRestoreDefault(
        QStringLiteral("string map"), [&] { return readStrictly<OrderedMap<QString, QString>>(text); },
        [] { return OrderedMap<QString, QString>(); });
}

QString StringListConverter::toSql(const QStringList &value)
{
    return compactText(value);
}

QStringList StringListConverter::fromSql(const QString &text)
{
    return decodeOrRestoreDefault(
        QStringLiteral("string list"), [&] { return readStrictly<QStringList>(text); }, [] { return QStringList(); });
}

QString StringSetConverter::toSql(const OrderedSet<QString> &value)
{
    return compactText(value);
}

OrderedSet<QString> StringSetConverter::fromSql(const QString &text)
{
    return decodeOrRestoreDefault(
        QStringLiteral("string set"), [&] { return readStrictly<OrderedSet<QString>>(text); },
        [] { return OrderedSet<QString>(); });
}

QString JsonMapConverter::toSql(const OrderedMap<QString, Json> &value)
{
    return compactText(value);
}

OrderedMap<QString, Json> JsonMapConverter::fromSql(const QString &text)
{
    return readStrictly<OrderedMap<QString, Json>>(text);
}

QString IconSetIconsConverter::toSql(const QList<IconSetIcon> &value)
{
    return compactText(value);
}

QList<IconSetIcon> IconSetIconsConverter::fromSql(const QString &text)
{
    return readStrictly<QList<IconSetIcon>>(text);
}

SqlValue ProfileOverridesConverter::toSql(const std::optional<ProfileOverrides> &value)
{
    // Overrides equal to the defaults come back as nullopt, so a round trip does not tell the two
    // apart.
    if (!value || *value == ProfileOverrides{})
        return {};
    return compactText(*value);
}

std::optional<ProfileOverrides> ProfileOverridesConverter::fromSql(const SqlValue &value)
{
    // NULL is an ordinary stored value, so it is answered before the decoding whose failure counts
    // as damage.
    if (value.isNull())
        return std::nullopt;
    const QString label = QStringLiteral("profile overrides");
    return decodeOrRestoreDefault(
        label,
        [&] {
            // Two levels of recovery: storedObject runs first, as an argument, so text that is no
            // JSON object skips the salvage and ends in the outer fallback; damage inside the
            // object is left to decodeSalvaging.
            return std::optional<ProfileOverrides>(
                decodeSalvaging(label, storedObject(value), &ProfileOverrides::fromJson));
        },
        [] { return std::optional<ProfileOverrides>(); });
}

SqlValue SubscriptionInfoConverter::toSql(const std::optional<SubscriptionInfo> &value)
{
    // Only nullopt becomes NULL here; an info that holds nothing but defaults is still written as
    // JSON.
    if (!value)
        return {};
    return compactText(*value);
}

std::optional<SubscriptionInfo> SubscriptionInfoConverter::fromSql(const SqlValue &value)
{
    if (value.isNull())
        return std::nullopt;
    return decodeOrRestoreDefault(
        QStringLiteral("subscription info"),
        [&] { return std::optional<SubscriptionInfo>(SubscriptionInfo::fromJson(storedObject(value))); },
        [] { return std::optional<SubscriptionInfo>(); });
}

// The milliseconds are lost: 1999 ms is stored as 1 and read back as 1000 ms, and -1500 ms is
// stored as -1. Do not expect a value read back to equal the one written.
qint64 DateTimeConverter::toSql(const QDateTime &value)
{
    // Integer division truncates toward zero, also before 1970.
    return value.toMSecsSinceEpoch() / 1000;
}

QDateTime DateTimeConverter::fromSql(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds);
}

void EnumNameConverterBase::failUnknown(const QString &enumeration, const QString &text)
{
    // The two-argument arg() replaces both places in one pass, so a `%1` inside the stored text
    // stays as it is.
    throw ColumnReadError(QStringLiteral("Unknown %1 name \"%2\"").arg(enumeration, text));
}
