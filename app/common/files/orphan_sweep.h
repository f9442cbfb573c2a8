#pragma once

// Finding the files that nothing refers to any more: profile files,
// per-profile provider folders, rule-provider files and scripts whose ids
// (or names) are no longer live. The sweep only lists; the caller deletes.
//
// Files that may be in the middle of being written are never listed:
// temporary files (names ending in ".tmp") and entries changed since the
// sweep started, such as a profile copied in while its row was still being
// stored.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

struct OrphanSweepInput
{
    // Taken before the ids below are read: anything changed since may
    // belong to an id they do not hold yet.
    QDateTime startedAt;
    // The profiles in memory and in the database.
    QSet<qint64> profileIds;
    // The file names of the stored rule providers.
    QSet<QString> providerFileNames;
    // The scripts loaded and in the database.
    QSet<qint64> scriptIds;
};

// The four folders the sweep looks into, one level deep each.
struct OrphanSweepDirs
{
    // `<id>.<ext>` files.
    QString profiles;
    // `<id>` folders (and files).
    QString profileProviders;
    // `<file name>[.<ext>]` files.
    QString ruleProviders;
    // `<id>.<ext>` files.
    QString scripts;
};

// Blocking: the full paths of the orphans, folder by folder in the order
// above, by name within a folder. Links are neither followed nor listed; a
// missing folder is skipped; one that cannot be read raises
// FileSystemException.
[[nodiscard]] QList<QString> shakeOrphanFiles(const OrphanSweepDirs &dirs, const OrphanSweepInput &input);

// The sweep over the application's folders, on a worker.
[[nodiscard]] QCoro::Task<QList<QString>> shakingProfileTask(OrphanSweepInput input);
