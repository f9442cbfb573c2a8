#pragma once

// How a database file is brought to schema version 20 when it opens.
//
// Opening reads the stored version: 0 (a new file) creates every schema
// entity; 1 to 19 runs the upgrade from that version; 20 runs neither;
// anything newer is refused before the file is opened for writing. Creation
// or upgrade and the new version are one transaction, so a failure leaves
// the file as it was. The before-open step runs on every opening, after the
// version is settled.

#include <QString>

#include <functional>
#include <memory>

class SqlConnection;

struct MigrationStrategy
{
    std::function<void(SqlConnection &)> onCreate;
    std::function<void(SqlConnection &, int fromVersion)> onUpgrade;
    std::function<void(SqlConnection &)> beforeOpen;
    // When set, runs on every connection to the file right after it opens,
    // before anything is read from it.
    std::function<void(SqlConnection &)> onConnect;
};

// Creation of every entity in the order of `allSchemaEntities`, the upgrade
// ladder (upgrade_ladder.h), and "PRAGMA foreign_keys = ON" before use.
[[nodiscard]] MigrationStrategy defaultMigration();

// The same for a file that came from outside (the database copy of a
// backup): each connection is defensive (no writes to the schema table or
// other ways to corrupt the file) and trusts no function its schema names.
[[nodiscard]] MigrationStrategy untrustedFileMigration();

// Opens (creating when missing, owner-only) and migrates the file at `path`.
// Raises for a file of a newer schema version, leaving it untouched.
[[nodiscard]] std::unique_ptr<SqlConnection> openDatabaseFile(const QString &path, const MigrationStrategy &migration);
