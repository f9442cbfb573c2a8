#pragma once

// The SQLite connection of one database, used only on its worker thread.
// Statements are prepared once and kept; values are always bound.

#include "app/database/sql_value.h"

#include <QHash>
#include <QSet>

#include <SQLiteCpp/Database.h>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3_stmt;

class SqlConnection
{
public:
    // `flags` are SQLite's open flags (SQLite::OPEN_READWRITE, ...).
    SqlConnection(const QString &path, int flags);
    ~SqlConnection();
    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    // Runs the statement to its end and gives its rows.
    SqlResult run(const SqlStatement &statement);
    // Runs the statement, handing each row to `onRow` as it comes.
    void forEachRow(const SqlStatement &statement, const std::function<void(const SqlRow &)> &onRow);
    // For statements without values: transaction control and pragmas with
    // constant arguments.
    void exec(const QString &sql);

    [[nodiscard]] int userVersion();
    // Inside BEGIN ... COMMIT.
    [[nodiscard]] bool inTransaction() const;

    // The tables written since the last commit, for change notifications:
    // statements note what they wrote, the worker takes the set once the
    // writes are committed, and a rollback discards it.
    void noteWrites(const QStringList &tables);
    [[nodiscard]] QStringList takeWrites();
    void discardWrites();

    [[nodiscard]] SQLite::Database &handle() { return _db; }

private:
    struct Finalize
    {
        void operator()(sqlite3_stmt *statement) const;
    };
    struct Prepared
    {
        std::shared_ptr<sqlite3_stmt> statement;
        std::shared_ptr<const SqlColumnNames> names;
        // The UTF-8 of the texts bound to the statement, one per value,
        // kept from run to run.
        std::shared_ptr<std::vector<QByteArray>> texts;
    };

    Prepared &prepared(const QString &sql);
    Prepared &lookUp(const QString &sql);
    // Binds, steps through every row and resets the statement, also on failure.
    void step(const SqlStatement &statement, const std::function<void(const SqlRow &)> &onRow);

    SQLite::Database _db;
    QHash<QString, Prepared> _statements;
    // The statement used last and its text, which a batch of rows passes
    // again and again: the very same text (shared, not only equal) finds it
    // without hashing it.
    QString _lastSql;
    Prepared _last;
    QSet<QString> _written;
};
