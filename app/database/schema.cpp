/*
 * Turns the column descriptions of the row records into SQL creation statements and gathers them,
 * with the handwritten index statements, into one ordered list. Table schemas, indexes and the
 * entity list are each built on first use and then shared for the life of the program, so
 * references and pointers into them stay valid. The functions at the end raise the errors for
 * stored values that don't fit their column and for companion fields that don't match a row.
 */
#include "app/database/schema.h"

#include "app/database/rows.h"
#include "app/database/sql_codec.h"

#include <stdexcept>
#include <string>

namespace dbschema {

// Counts from the epoch in UTC whatever the value's time zone: half a second past 00:00:01 UTC on
// 1 January 1970 gives 1500.
Json dateTimeMillisJson(const QDateTime &value)
{
    return value.toMSecsSinceEpoch();
}

Json optionalDateTimeMillisJson(const std::optional<QDateTime> &value)
{
    return value ? dateTimeMillisJson(*value) : Json(nullptr);
}

// A required boolean column named on with default "0" comes out as "on" INTEGER NOT NULL DEFAULT 0
// CHECK ("on" IN (0, 1)). The default and reference are inserted as raw SQL, so a text default
// must bring its own quotes.
QString ColumnSchema::definition() const
{
    QString out = quotedName(name) + u' ' + (type == SqlType::integer ? QLatin1String("INTEGER") : QLatin1String("TEXT"))
        + (nullable ? QLatin1String(" NULL") : QLatin1String(" NOT NULL"));
    if (!defaultSql.isEmpty())
        out += QLatin1String(" DEFAULT ") + defaultSql;
    // A nullable boolean still accepts NULL, because a CHECK fails only when its condition is
    // false, and NULL IN (0, 1) is NULL.
    if (boolean)
        out += QLatin1String(" CHECK (") + quotedName(name) + QLatin1String(" IN (0, 1))");
    if (!reference.isEmpty())
        out += u' ' + reference;
    return out;
}

// Gives nullptr for an unknown name; the match is case-sensitive. The pointer leads into
// `columns`, so it holds only while that list is unchanged.
const ColumnSchema *TableSchema::column(const QString &sqlName) const
{
    for (const ColumnSchema &c : columns) {
        if (c.name == sqlName)
            return &c;
    }
    return nullptr;
}

// The key is written as a table constraint, which lets it span several columns. The clause is
// always present, so `primaryKey` must name at least one column.
QString TableSchema::definitionsSql() const
{
    QStringList definitions;
    for (const ColumnSchema &c : columns)
        definitions.append(c.definition());
    QStringList keys;
    for (const QString &key : primaryKey)
        keys.append(quotedName(key));
    return QLatin1String(" (") + definitions.join(QLatin1String(", ")) + QLatin1String(", PRIMARY KEY (")
        + keys.join(QLatin1String(", ")) + QLatin1String("));");
}

// A table that already exists is left as it is, even if its columns differ, so this can be run
// again but never alters a table.
QString TableSchema::createStatement() const
{
    return QLatin1String("CREATE TABLE IF NOT EXISTS ") + quotedName(name) + definitionsSql();
}

QString TableSchema::createStatementAs(const QString &tableName) const
{
    return QLatin1String("CREATE TABLE ") + quotedName(tableName) + definitionsSql();
}

template <class Row>
const TableSchema &schemaOf()
{
    // The schema is built on the first call for each row type; initialisation of a local static is
    // thread-safe.
    static const TableSchema schema = buildSchema<Row>();
    return schema;
}

// The template's body is visible only here, so every row type used elsewhere needs its line in
// this list, or linking fails.
template const TableSchema &schemaOf<RawProfile>();
template const TableSchema &schemaOf<RawScript>();
template const TableSchema &schemaOf<RawRule>();
template const TableSchema &schemaOf<RawDisabledRule>();
template const TableSchema &schemaOf<RawProxyGroup>();
template const TableSchema &schemaOf<IconRecord>();
template const TableSchema &schemaOf<RawIconSet>();
template const TableSchema &schemaOf<RawClashProvider>();
template const TableSchema &schemaOf<RawCustomProxy>();
template const TableSchema &schemaOf<RawProxyDialer>();

const QList<IndexSchema> &allIndexes()
{
    // These statements lack IF NOT EXISTS, so creating an index twice fails. The first field must
    // repeat the name in the SQL, as lookups go by the field. "order" is quoted because it's an
    // SQL keyword.
    static const QList<IndexSchema> indexes{
        {QStringLiteral("idx_rule_target"), QStringLiteral("rules"),
         QStringLiteral("CREATE INDEX idx_rule_target ON rules (rule_target)")},
        {QStringLiteral("idx_rules_profile_order"), QStringLiteral("rules"),
         QStringLiteral("CREATE INDEX idx_rules_profile_order ON rules (profile_id, \"order\")")},
        {QStringLiteral("idx_proxy_groups_profile_order"), QStringLiteral("proxy_groups"),
         QStringLiteral("CREATE INDEX idx_proxy_groups_profile_order ON proxy_groups (profile_id, \"order\")")},
        {QStringLiteral("last_accessed_url"), QStringLiteral("icon_records"),
         QStringLiteral("CREATE INDEX last_accessed_url ON icon_records (last_accessed, url)")},
    };
    return indexes;
}

const IndexSchema &indexNamed(const QString &name)
{
    for (const IndexSchema &index : allIndexes()) {
        if (index.name == name)
            return index;
    }
    throw std::logic_error("No index named " + name.toStdString());
}

namespace schema_detail {

SchemaEntity tableEntity(const TableSchema &table)
{
    return SchemaEntity{EntityKind::table, table.name, table.createStatement()};
}

} // namespace schema_detail

const QList<SchemaEntity> &allSchemaEntities()
{
    static const QList<SchemaEntity> entities = [] {
        using schema_detail::tableEntity;
        // A new table has to be added here as well as to the instantiations above. Tables come
        // before the indexes because CREATE INDEX needs its table to exist.
        QList<SchemaEntity> out{
            tableEntity(schemaOf<RawProfile>()),      tableEntity(schemaOf<RawScript>()),
            tableEntity(schemaOf<RawRule>()),         tableEntity(schemaOf<RawDisabledRule>()),
            tableEntity(schemaOf<RawProxyGroup>()),   tableEntity(schemaOf<IconRecord>()),
            tableEntity(schemaOf<RawIconSet>()),      tableEntity(schemaOf<RawClashProvider>()),
            tableEntity(schemaOf<RawCustomProxy>()),  tableEntity(schemaOf<RawProxyDialer>()),
        };
        for (const IndexSchema &index : allIndexes())
            out.append(SchemaEntity{EntityKind::index, index.name, index.statement});
        return out;
    }();
    return entities;
}

void failStoredType(const SqlValue &value, const char *expected)
{
    // Each branch returns a string literal, which gives the visitor the single return type
    // std::visit requires and a pointer that stays valid. The last branch takes whatever type
    // remains.
    const char *found = std::visit(
        [](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return "NULL";
            else if constexpr (std::is_same_v<T, qint64>)
                return "an integer";
            else if constexpr (std::is_same_v<T, double>)
                return "a real number";
            else if constexpr (std::is_same_v<T, QString>)
                return "a text";
            else
                return "a blob";
        },
        value.storage());
    throw ColumnReadError(QStringLiteral("Expected %1 but found %2").arg(QLatin1String(expected), QLatin1String(found)));
}

// Raises a logic error, not a ColumnReadError, because the mismatch lies in the program's own
// types and not in stored data.
void failCompanionField(const char *companion, const char *field)
{
    throw std::logic_error(std::string(companion) + "." + field + " has no row field of the same name and type");
}

// Puts the column in front of the inner error, as in "rules.order: Expected a text but found
// NULL". All three parts are filled in by one arg call, so a %1 inside the error text isn't
// replaced.
void failColumn(const char *table, const char *column, const std::exception &error)
{
    throw ColumnReadError(
        QStringLiteral("%1.%2: %3").arg(QLatin1String(table), QLatin1String(column), QString::fromUtf8(error.what())));
}

} // namespace dbschema
