#pragma once

// Column converters: structured values to column text and back.
//
// Writing is exact: compact JSON, keys in the value's order. Reading is
// defensive: a damaged value either falls back to a default, with a logged
// warning, or raises, which makes the whole row unreadable. Which of the
// two is fixed per converter.

#include "app/database/shared_value.h"
#include "app/database/sql_value.h"
#include "app/models/clash_config/profile_overrides.h"
#include "app/models/icon_set.h"
#include "app/models/subscription_info.h"

#include <QStringList>

#include <optional>

// Falls back to an empty map ("string map").
struct StringMapConverter
{
    [[nodiscard]] static QString toSql(const OrderedMap<QString, QString> &value);
    [[nodiscard]] static OrderedMap<QString, QString> fromSql(const QString &text);
};

// Falls back to an empty list ("string list").
struct StringListConverter
{
    [[nodiscard]] static QString toSql(const QStringList &value);
    [[nodiscard]] static QStringList fromSql(const QString &text);
};

// Repeated texts keep their first place; falls back to an empty set ("string set").
struct StringSetConverter
{
    [[nodiscard]] static QString toSql(const OrderedSet<QString> &value);
    [[nodiscard]] static OrderedSet<QString> fromSql(const QString &text);
};

// No fallback: text that is not a JSON object raises.
struct JsonMapConverter
{
    [[nodiscard]] static QString toSql(const OrderedMap<QString, Json> &value);
    [[nodiscard]] static OrderedMap<QString, Json> fromSql(const QString &text);
};

// No fallback: anything but an array of {"name", "url"} objects raises.
struct IconSetIconsConverter
{
    [[nodiscard]] static QString toSql(const QList<IconSetIcon> &value);
    [[nodiscard]] static QList<IconSetIcon> fromSql(const QString &text);
};

// NULL for none and for overrides equal to the defaults; damage is salvaged
// value by value, and what cannot be read at all gives none ("profile overrides").
struct ProfileOverridesConverter
{
    [[nodiscard]] static SqlValue toSql(const std::optional<ProfileOverrides> &value);
    [[nodiscard]] static std::optional<ProfileOverrides> fromSql(const SqlValue &value);
};

// NULL for none; damage gives none ("subscription info").
struct SubscriptionInfoConverter
{
    [[nodiscard]] static SqlValue toSql(const std::optional<SubscriptionInfo> &value);
    [[nodiscard]] static std::optional<SubscriptionInfo> fromSql(const SqlValue &value);
};

// Date-times as whole seconds since 1970 UTC, truncated toward zero; read
// back as the local date-time of that second.
struct DateTimeConverter
{
    [[nodiscard]] static qint64 toSql(const QDateTime &value);
    [[nodiscard]] static QDateTime fromSql(qint64 seconds);
};

// An enumeration by value name; reading matches the name exactly.
struct EnumNameConverterBase
{
    [[noreturn]] static void failUnknown(const QString &enumeration, const QString &text);
};

template <TabledEnum E>
struct EnumNameConverter : EnumNameConverterBase
{
    [[nodiscard]] static QString toSql(E value) { return enumName(value); }
    [[nodiscard]] static E fromSql(const QString &text)
    {
        if (auto value = enumFromName<E>(text))
            return *value;
        failUnknown(enumTypeName<E>(), text);
    }
};
