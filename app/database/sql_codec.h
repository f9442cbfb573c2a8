#pragma once

// How each field type of a row record becomes a bound value and is read
// back. Only the database's .cpp files include this header.

#include "app/database/companions.h"
#include "app/database/converters.h"
#include "app/database/schema.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace dbschema {

[[noreturn]] void failStoredType(const SqlValue &value, const char *expected);

template <class T>
struct SqlCodec;

template <>
struct SqlCodec<qint64>
{
    static constexpr SqlType type = SqlType::integer;
    static constexpr bool converted = false;
    static SqlValue write(qint64 v) { return v; }
    static qint64 read(const SqlValue &v)
    {
        if (const qint64 *i = v.integer())
            return *i;
        failStoredType(v, "an integer");
    }
};

template <>
struct SqlCodec<QString>
{
    static constexpr SqlType type = SqlType::text;
    static constexpr bool converted = false;
    static SqlValue write(const QString &v) { return v; }
    static QString read(const SqlValue &v)
    {
        if (const QString *t = v.text())
            return *t;
        failStoredType(v, "a text");
    }
};

// Any stored integer other than 0 reads as true.
template <>
struct SqlCodec<bool>
{
    static constexpr SqlType type = SqlType::integer;
    static constexpr bool converted = false;
    static constexpr bool boolean = true;
    static SqlValue write(bool v) { return v; }
    static bool read(const SqlValue &v) { return SqlCodec<qint64>::read(v) != 0; }
};

template <>
struct SqlCodec<QDateTime>
{
    static constexpr SqlType type = SqlType::integer;
    static constexpr bool converted = false;
    static SqlValue write(const QDateTime &v) { return DateTimeConverter::toSql(v); }
    static QDateTime read(const SqlValue &v) { return DateTimeConverter::fromSql(SqlCodec<qint64>::read(v)); }
};

template <TabledEnum E>
struct SqlCodec<E>
{
    static constexpr SqlType type = SqlType::text;
    static constexpr bool converted = true;
    static SqlValue write(E v) { return EnumNameConverter<E>::toSql(v); }
    static E read(const SqlValue &v) { return EnumNameConverter<E>::fromSql(SqlCodec<QString>::read(v)); }
};

// A JSON text column read and written by `Converter`.
template <class T, class Converter>
struct JsonTextCodec
{
    static constexpr SqlType type = SqlType::text;
    static constexpr bool converted = true;
    static SqlValue write(const Shared<T> &v) { return Converter::toSql(*v); }
    static Shared<T> read(const SqlValue &v) { return Converter::fromSql(SqlCodec<QString>::read(v)); }
};

template <>
struct SqlCodec<Shared<OrderedMap<QString, QString>>> : JsonTextCodec<OrderedMap<QString, QString>, StringMapConverter>
{
};
template <>
struct SqlCodec<Shared<QStringList>> : JsonTextCodec<QStringList, StringListConverter>
{
};
template <>
struct SqlCodec<Shared<OrderedSet<QString>>> : JsonTextCodec<OrderedSet<QString>, StringSetConverter>
{
};
template <>
struct SqlCodec<Shared<OrderedMap<QString, Json>>> : JsonTextCodec<OrderedMap<QString, Json>, JsonMapConverter>
{
};
template <>
struct SqlCodec<Shared<QList<IconSetIcon>>> : JsonTextCodec<QList<IconSetIcon>, IconSetIconsConverter>
{
};

// A nullable column: NULL and none map to each other, every other value
// goes through the inner codec.
template <class T>
struct SqlCodec<std::optional<T>>
{
    static constexpr SqlType type = SqlCodec<T>::type;
    static constexpr bool converted = SqlCodec<T>::converted;
    static constexpr bool nullable = true;
    static SqlValue write(const std::optional<T> &v) { return v ? SqlCodec<T>::write(*v) : SqlValue(); }
    static std::optional<T> read(const SqlValue &v)
    {
        if (v.isNull())
            return std::nullopt;
        return SqlCodec<T>::read(v);
    }
};

// Converters that take NULL themselves.
template <class Converter, class T>
struct NullTakingCodec
{
    static constexpr SqlType type = SqlType::text;
    static constexpr bool converted = true;
    static constexpr bool nullable = true;
    static SqlValue write(const std::optional<T> &v) { return Converter::toSql(v); }
    static std::optional<T> read(const SqlValue &v) { return Converter::fromSql(v); }
};

template <>
struct SqlCodec<std::optional<SubscriptionInfo>> : NullTakingCodec<SubscriptionInfoConverter, SubscriptionInfo>
{
};
template <>
struct SqlCodec<std::optional<ProfileOverrides>> : NullTakingCodec<ProfileOverridesConverter, ProfileOverrides>
{
};

template <class T>
constexpr bool isNullableColumn()
{
    if constexpr (requires { SqlCodec<T>::nullable; })
        return SqlCodec<T>::nullable;
    else
        return false;
}

template <class T>
constexpr bool isBooleanColumn()
{
    if constexpr (requires { SqlCodec<T>::boolean; })
        return SqlCodec<T>::boolean;
    else
        return false;
}

template <class T>
bool isNullField(const T &value)
{
    if constexpr (requires { value.has_value(); })
        return !value.has_value();
    else
        return false;
}

// Reads one column; a missing column, or NULL where the column is NOT NULL,
// raises.
template <class T>
T readColumn(const SqlValue *value)
{
    if (!value) {
        if constexpr (isNullableColumn<T>())
            return SqlCodec<T>::read(SqlValue());
        throw ColumnReadError(QStringLiteral("missing"));
    }
    if constexpr (!isNullableColumn<T>()) {
        if (value->isNull())
            throw ColumnReadError(QStringLiteral("NULL in a NOT NULL column"));
    }
    return SqlCodec<T>::read(*value);
}

[[noreturn]] void failColumn(const char *table, const char *column, const std::exception &error);

// The column `name` of a result row read as T, for statements written by
// hand; a missing column or a value T cannot hold raises ColumnReadError.
template <class T>
T readNamed(const SqlRow &row, const QString &name)
{
    try {
        return readColumn<T>(row.find(name));
    } catch (const std::exception &e) {
        throw ColumnReadError(name + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

// The bound values of every field whose value is not null (a converter may
// still give an explicit NULL).
template <class Row>
SqlColumns rowColumns(const Row &row)
{
    SqlColumns out;
    out.reserve(qsizetype(rec::fieldCount<Row>));
    rec::forEachField<Row>([&](const auto &f) {
        const auto &value = row.*(f.member);
        using T = std::decay_t<decltype(value)>;
        if (!isNullField(value))
            out.append(SqlColumn{f.sqlName, SqlCodec<T>::write(value)});
    });
    return out;
}

// Where each field of a companion goes: the SQL name of the row record's
// field of the same name and type, and that field's position, which orders
// the bound values as the row's columns. The `rowid` field a companion may
// end with comes after every column. Found once per companion type.
struct CompanionSlot
{
    const char *sqlName = nullptr;
    std::size_t position = 0;
};

[[noreturn]] void failCompanionField(const char *companion, const char *field);

template <class Companion>
const auto &companionLayout()
{
    using Row = typename Companion::Row;
    constexpr std::size_t count = rec::fieldCount<Companion>;
    constexpr std::size_t rowCount = rec::fieldCount<Row>;
    static_assert(count == rowCount || count == rowCount + 1, "a companion has its row's fields and maybe a rowid");
    static const std::array<CompanionSlot, count> layout = [] {
        std::array<CompanionSlot, count> out{};
        std::size_t i = 0;
        rec::forEachField<Companion>([&](const auto &companionField) {
            using V = typename std::decay_t<decltype(companionField)>::Type;
            std::size_t position = 0;
            rec::forEachField<Row>([&](const auto &rowField) {
                using T = typename std::decay_t<decltype(rowField)>::Type;
                if constexpr (std::is_same_v<V, Value<T>>) {
                    if (!out[i].sqlName && std::strcmp(companionField.name, rowField.name) == 0)
                        out[i] = CompanionSlot{rowField.sqlName, position};
                }
                ++position;
            });
            if (!out[i].sqlName && std::strcmp(companionField.name, "rowid") == 0)
                out[i] = CompanionSlot{"rowid", rowCount};
            if (!out[i].sqlName)
                failCompanionField(Companion::typeName.data(), companionField.name);
            ++i;
        });
        return out;
    }();
    return layout;
}

// The bound values of the present fields of a companion, in the order of
// the row's columns (so that they pair up with the schema in one pass).
template <class Companion>
SqlColumns companionColumns(const Companion &companion)
{
    using Row = typename Companion::Row;
    constexpr std::size_t rowCount = rec::fieldCount<Row>;
    const auto &layout = companionLayout<Companion>();
    // Companions list their fields in the row's order, so the columns go
    // straight into the list; any other order is sorted on the way.
    static const bool inRowOrder = std::is_sorted(layout.begin(), layout.end(), [](const auto &a, const auto &b) {
        return a.position < b.position;
    });
    SqlColumns out;
    out.reserve(qsizetype(rowCount + 1));
    if (inRowOrder) {
        std::size_t i = 0;
        rec::forEachField<Companion>([&](const auto &f) {
            const auto &value = companion.*(f.member);
            if (value.present()) {
                using T = std::decay_t<decltype(*value)>;
                out.append(SqlColumn{layout[i].sqlName, SqlCodec<T>::write(*value)});
            }
            ++i;
        });
        return out;
    }
    std::array<std::optional<SqlColumn>, rowCount + 1> byPosition;
    std::size_t i = 0;
    rec::forEachField<Companion>([&](const auto &f) {
        const auto &value = companion.*(f.member);
        if (value.present()) {
            using T = std::decay_t<decltype(*value)>;
            byPosition[layout[i].position] = SqlColumn{layout[i].sqlName, SqlCodec<T>::write(*value)};
        }
        ++i;
    });
    for (std::optional<SqlColumn> &column : byPosition) {
        if (column)
            out.append(std::move(*column));
    }
    return out;
}

// Builds a row from the values that `valueAt(index, sqlName)` finds.
template <class Row, class ValueAt>
Row decodeWith(ValueAt &&valueAt)
{
    Row row{};
    std::size_t index = 0;
    rec::forEachField<Row>([&](const auto &f) {
        using T = typename std::decay_t<decltype(f)>::Type;
        try {
            row.*(f.member) = readColumn<T>(valueAt(index, f.sqlName));
        } catch (const std::exception &e) {
            failColumn(Row::tableName.data(), f.sqlName, e);
        }
        ++index;
    });
    return row;
}

// Columns are found by name: `prefix`, "." and SQL name, or the SQL name
// alone without a prefix. The rows of one result share their column names,
// so the names are resolved to positions once per result (per thread, for
// the last result of this row type that it read), not once per row.
template <class Row>
Row decodeRow(const SqlRow &row, const QString &prefix)
{
    constexpr std::size_t count = rec::fieldCount<Row>;
    struct Layout
    {
        // Kept alive, so that a later result cannot reuse its address.
        std::shared_ptr<const SqlColumnNames> names;
        QString prefix;
        std::array<qsizetype, count> positions{};
    };
    thread_local Layout layout;
    if (!row.names() || row.names() != layout.names || prefix != layout.prefix) {
        layout.names = row.names();
        layout.prefix = prefix;
        std::size_t i = 0;
        rec::forEachField<Row>([&](const auto &f) {
            const QString name = QString::fromLatin1(f.sqlName);
            layout.positions[i++] = row.position(prefix.isEmpty() ? name : prefix + u'.' + name);
        });
    }
    return decodeWith<Row>([&](std::size_t index, const char *) -> const SqlValue * {
        const qsizetype position = layout.positions[index];
        return position >= 0 && position < row.size() ? &row.at(position) : nullptr;
    });
}

template <class Row>
Row decodeRowAt(const SqlRow &row, qsizetype offset)
{
    return decodeWith<Row>([&](std::size_t index, const char *) -> const SqlValue * {
        const qsizetype position = offset + qsizetype(index);
        return position < row.size() ? &row.at(position) : nullptr;
    });
}

template <class Row>
TableSchema buildSchema()
{
    TableSchema schema;
    schema.name = QString::fromLatin1(Row::tableName.data(), qsizetype(Row::tableName.size()));
    for (const auto &key : Row::primaryKey)
        schema.primaryKey.append(QString::fromLatin1(key.data(), qsizetype(key.size())));
    rec::forEachField<Row>([&](const auto &f) {
        using T = typename std::decay_t<decltype(f)>::Type;
        ColumnSchema column;
        column.name = QString::fromLatin1(f.sqlName);
        column.field = QString::fromLatin1(f.name);
        column.type = SqlCodec<T>::type;
        column.nullable = isNullableColumn<T>();
        column.boolean = isBooleanColumn<T>();
        column.converted = SqlCodec<T>::converted;
        column.defaultSql = f.defaultSql ? QString::fromLatin1(f.defaultSql) : QString();
        column.reference = f.reference ? QString::fromLatin1(f.reference) : QString();
        const bool rowIdAlias = schema.primaryKey == QStringList{column.name} && column.type == SqlType::integer;
        column.requiredOnInsert = !column.nullable && column.defaultSql.isEmpty() && !rowIdAlias;
        schema.columns.append(column);
    });
    return schema;
}

} // namespace dbschema
