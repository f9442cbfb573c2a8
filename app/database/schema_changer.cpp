/*
 * Runs the schema statements of upgrade steps on one borrowed connection, so each change joins the
 * transaction open there. Creating, adding, renaming and indexing take a single statement each,
 * while a rebuild fills a copy under a temporary name, drops the old table and gives the copy its
 * name.
 */
#include "app/database/schema_changer.h"

#include "app/foundation/base/message_exception.h"
#include "app/database/sql_connection.h"

#include <QStringList>

namespace schema_changer_detail {

const QString rebuildPrefix = QStringLiteral("tmp_rebuild_");

} // namespace schema_changer_detail

QSet<QString> SchemaChanger::columnsOf(const QString &table) const
{
    QSet<QString> names;
    // table_info takes no bound values; the name is quoted as an identifier.
    for (const SqlRow &row : run(QStringLiteral("PRAGMA table_info(") + quotedName(table) + u')').rows) {
        if (const SqlValue *name = row.find(QStringLiteral("name")); name && name->text())
            names.insert(*name->text());
    }
    return names;
}

void SchemaChanger::createTable(const dbschema::TableSchema &table) const
{
    exec(table.createStatement());
}

void SchemaChanger::addColumn(const dbschema::TableSchema &table, const QString &column) const
{
    // The definition comes from the schema, not the caller. SQLite refuses to add a NOT NULL
    // column without a non-null default; such a column needs a rebuild.
    const dbschema::ColumnSchema *schema = table.column(column);
    if (!schema)
        throw MessageException(QStringLiteral("The table %1 has no column %2").arg(table.name, column));
    exec(QStringLiteral("ALTER TABLE ") + quotedName(table.name) + QStringLiteral(" ADD COLUMN ")
         + schema->definition());
}

void SchemaChanger::renameColumn(const QString &table, const QString &from, const QString &to) const
{
    exec(QStringLiteral("ALTER TABLE ") + quotedName(table) + QStringLiteral(" RENAME COLUMN ") + quotedName(from)
         + QStringLiteral(" TO ") + quotedName(to));
}

void SchemaChanger::createIndex(const dbschema::IndexSchema &index) const
{
    exec(index.statement);
}

void SchemaChanger::rebuild(const dbschema::TableSchema &table, const Rebuild &how) const
{
    using namespace schema_changer_detail;
    // Dropping a referenced table with enforcement on would delete the rows
    // that refer to it; the switch cannot change inside a transaction.
    const SqlResult enforced = run(QStringLiteral("PRAGMA foreign_keys"));
    // An SQLite built without foreign key support returns no row here, and the rebuild goes ahead.
    if (!enforced.rows.isEmpty() && enforced.rows.first().at(0) == SqlValue(1))
        throw MessageException(
            QStringLiteral("The table %1 cannot be rebuilt while foreign keys are enforced").arg(table.name));
    // The table's own indexes and triggers, to be made again on the copy;
    // automatic indexes (primary keys) have no statement.
    QStringList companions;
    // Read before the drop, because DROP TABLE also removes the table's indexes and triggers from
    // sqlite_master.
    const SqlResult stored = run(QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ? AND type IN "
                                                "('index', 'trigger') AND sql IS NOT NULL ORDER BY rowid"),
                                 {table.name});
    for (const SqlRow &row : stored.rows) {
        if (const QString *sql = row.at(0).text())
            companions.append(*sql);
    }

    const QString copy = rebuildPrefix + table.name;
    exec(table.createStatementAs(copy));

    QStringList targets;
    QStringList sources;
    // With columns a, b, c, the expression "a + 1" for b and c listed as new, the targets are a, b
    // and the sources a, a + 1; c is left out, so its default applies. Expressions enter the
    // statement verbatim, so they must be SQL text.
    for (const dbschema::ColumnSchema &column : table.columns) {
        if (how.newColumns.contains(column.name))
            continue;
        targets.append(quotedName(column.name));
        sources.append(how.expressions.value(column.name, quotedName(column.name)));
    }
    exec(QStringLiteral("INSERT INTO ") + quotedName(copy) + QStringLiteral(" (") + targets.join(QStringLiteral(", "))
         + QStringLiteral(") SELECT ") + sources.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
         + quotedName(table.name));
    // The copy must be filled by now, and the old name must be free before the rename. Renaming
    // the old table away instead can make other tables' references follow it.
    exec(QStringLiteral("DROP TABLE ") + quotedName(table.name));
    exec(QStringLiteral("ALTER TABLE ") + quotedName(copy) + QStringLiteral(" RENAME TO ") + quotedName(table.name));
    // Index and trigger names are unique in the whole database, so these statements can run only
    // after the drop has freed the names.
    for (const QString &sql : companions)
        exec(sql);
}

void SchemaChanger::exec(const QString &sql) const
{
    _connection->exec(sql);
}

SqlResult SchemaChanger::run(const QString &sql, QList<SqlValue> args) const
{
    return _connection->run(SqlStatement{sql, std::move(args), {}});
}
