#pragma once

// Changes to the live schema of a database file, made by the upgrade steps
// on the connection of the upgrade's transaction. Every table and column is
// made in its version-20 form (schema.h); statements take their values as
// bound parameters.

#include "app/database/schema.h"
#include "app/database/sql_value.h"

#include <QHash>
#include <QSet>

class SqlConnection;

class SchemaChanger
{
public:
    explicit SchemaChanger(SqlConnection &connection)
        : _connection(&connection)
    {
    }

    // The column names of `table`; none when the table does not exist.
    [[nodiscard]] QSet<QString> columnsOf(const QString &table) const;

    // Creates the table unless a table of that name exists.
    void createTable(const dbschema::TableSchema &table) const;
    // Adds `column` (an SQL name of the table's schema) at the end.
    void addColumn(const dbschema::TableSchema &table, const QString &column) const;
    void renameColumn(const QString &table, const QString &from, const QString &to) const;
    void createIndex(const dbschema::IndexSchema &index) const;

    struct Rebuild
    {
        // Column to the SQL expression over the old row that fills it.
        QHash<QString, QString> expressions;
        // Columns the old table lacks: they take their defaults.
        QSet<QString> newColumns;
    };
    // Replaces the table by its version-20 form, copying every row: a column
    // from its expression, a new column from its default, any other from
    // the old column of the same name. Old columns that the version-20 form
    // lacks are dropped; the table's indexes and triggers are made again.
    void rebuild(const dbschema::TableSchema &table, const Rebuild &how = {}) const;

    // Schema statements without values.
    void exec(const QString &sql) const;
    SqlResult run(const QString &sql, QList<SqlValue> args = {}) const;

private:
    SqlConnection *_connection;
};
