#pragma once

// The switch of a restore from its staged files to the live data, made so
// that a kill at any moment leaves the data of before the restore or of
// after it, never a mix.
//
//   RestoreSwitch plan = co_await RestoreSwitch::prepare(home, staging, entries, settings);
//   ... the rows, with RestoreSwitch::mark(tx, plan.id) in their transaction ...
//   co_await preferences.saveConfigDocument(restoredSettings);
//   co_await RestoreSwitch::finish(home, plan, db);
//
// `prepare` copies the staged files into a folder beside the data
// ("restore-switch/files"), records the plan in a journal
// ("restore-switch.json": the entries, whether each existed, the folders the
// switch makes, the settings to write) and then moves each live file aside
// ("restore-switch/replaced") and the new one in, by renames. The database
// transaction that writes the restored rows also writes the plan's id: its
// commit is the moment the restore happens. `finish` removes the journal
// and the folder once the settings are saved.
//
// At start, `resume` reads a journal left by a kill: with the id committed
// it writes the recorded settings (the files are in place already), else it
// moves the old files back; then the journal and the folder go.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Database;
class Preferences;
class SqlExecutor;

struct RestoreSwitch
{
    struct Entry
    {
        // Relative to the data folder, as `BackupEntries` names it.
        QString entry;
        bool existed = false;
        // The folders the switch makes for it, relative, deepest first.
        QStringList createdDirs;

        bool operator==(const Entry &) const = default;
    };

    QString id;
    QList<Entry> entries;
    // The settings' JSON text (no passwords) to write, when restored.
    std::optional<QString> settings;

    [[nodiscard]] static QString folderOf(const QString &home);
    [[nodiscard]] static QString journalOf(const QString &home);

    // Stages the files of `entries` found under `stagingPath`, writes the
    // journal and switches the files in. On a failure puts back what it had
    // moved, removes the journal and the folder, and raises.
    [[nodiscard]] static QCoro::Task<RestoreSwitch> prepare(QString home, QString stagingPath, QStringList entries,
                                                            std::optional<QString> settings);
    // Records `id` in the transaction `tx` of the restored rows.
    [[nodiscard]] static QCoro::Task<> mark(const SqlExecutor &tx, QString id);
    // The restore did not happen: the old files go back; journal and folder go.
    [[nodiscard]] static QCoro::Task<> rollBack(QString home, RestoreSwitch plan);
    // The restore happened and its settings are saved: journal, folder and
    // the mark in `db` go.
    [[nodiscard]] static QCoro::Task<> finish(QString home, RestoreSwitch plan, const Database &db);
    // Completes or rolls back a switch a kill interrupted; nothing without a
    // journal. A database that cannot be asked leaves the journal for the
    // next start.
    [[nodiscard]] static QCoro::Task<> resume(QString home, const Database &db, Preferences &preferences);
};
