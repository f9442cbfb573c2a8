#pragma once

// The upgrade of a database file from schema version 1..19 to version 20,
// keeping the user's data: columns added and renamed, tables created and
// rebuilt, and data moved from old shapes into new ones (rule lines into
// rule columns, the old rule-to-profile mapping into owned rules and
// disabled marks, per-group option columns into one JSON definition).
//
// Runs on the connection inside the opening's transaction, before foreign
// keys are switched on, so a failure of any step leaves the file as it
// was. Every step checks the live schema, so a change already present is
// skipped.

class SqlConnection;

void upgradeSchema(SqlConnection &connection, int fromVersion);
