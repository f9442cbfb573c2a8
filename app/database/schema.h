#pragma once

// The database schema at version 20: ten tables and four indexes.
//
// Each table follows from its row record (rows.h): the record's field list
// names every column in declared order with its SQL name, and the field's
// type gives the SQL type and nullability (optional fields are NULL
// columns). Defaults, references and the primary key are stated next to the
// fields; booleans get their check constraint. The creation statements are
// built from that and nothing else.

#include "app/foundation/records/record.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

inline constexpr int schemaVersion = 20;

namespace dbschema {

// One column of a row record: the record kit's field (name, text form,
// JSON form) plus its SQL name and constraints.
template <class R, class T>
struct ColumnField : rec::Field<R, T>
{
    const char *sqlName = nullptr;
    // SQL literal, e.g. "0" or "'{}'".
    const char *defaultSql = nullptr;
    // e.g. "REFERENCES profiles (id) ON DELETE CASCADE".
    const char *reference = nullptr;

    ColumnField withDefault(const char *literal) const { auto f = *this; f.defaultSql = literal; return f; }
    ColumnField references(const char *clause) const { auto f = *this; f.reference = clause; return f; }
    // The text form shows "***" in place of the value.
    ColumnField masked() const { auto f = *this; f.secret = true; return f; }
};

// Date-times in the JSON form of rows: whole milliseconds since 1970 UTC.
Json dateTimeMillisJson(const QDateTime &value);
Json optionalDateTimeMillisJson(const std::optional<QDateTime> &value);

template <class R, class T>
ColumnField<R, T> column(T R::*member, const char *name, const char *sqlName)
{
    ColumnField<R, T> f;
    f.member = member;
    f.name = name;
    f.key = name;
    f.sqlName = sqlName;
    if constexpr (std::is_same_v<T, QDateTime>)
        f.writer = &dateTimeMillisJson;
    else if constexpr (std::is_same_v<T, std::optional<QDateTime>>)
        f.writer = &optionalDateTimeMillisJson;
    return f;
}

enum class SqlType { integer, text };

struct ColumnSchema
{
    QString name;  // SQL name
    QString field; // the row record's field name
    SqlType type = SqlType::integer;
    bool nullable = false;
    bool boolean = false;
    // Enumerations and JSON values pass through a converter.
    bool converted = false;
    QString defaultSql;
    QString reference;
    // NOT NULL without a default, and not the row-id alias.
    bool requiredOnInsert = false;

    // `"name" TYPE NULL|NOT NULL[ DEFAULT x][ constraint]`
    [[nodiscard]] QString definition() const;
};

struct TableSchema
{
    QString name;
    QList<ColumnSchema> columns;
    QStringList primaryKey;

    [[nodiscard]] const ColumnSchema *column(const QString &sqlName) const;
    [[nodiscard]] QString createStatement() const;
    // The same table under another name, failing when that name is taken.
    [[nodiscard]] QString createStatementAs(const QString &tableName) const;

private:
    [[nodiscard]] QString definitionsSql() const;
};

struct IndexSchema
{
    QString name;
    QString table;
    QString statement;
};

// The schema of the table of row record `Row` (one of the ten of rows.h).
template <class Row>
const TableSchema &schemaOf();

// The four indexes, in creation order.
[[nodiscard]] const QList<IndexSchema> &allIndexes();
// The index of that name; raises std::logic_error for a name that is none.
[[nodiscard]] const IndexSchema &indexNamed(const QString &name);

enum class EntityKind { table, index };

struct SchemaEntity
{
    EntityKind kind;
    QString name;
    QString createStatement;
};

// The ten tables, then the four indexes, in creation order.
[[nodiscard]] const QList<SchemaEntity> &allSchemaEntities();

} // namespace dbschema
