#pragma once

// Moving provider files of the older naming to their current names.
//
// A profile's provider files were once named after their URL alone; the
// configuration build names them after the provider and its URL and lists the
// moves from the old names, touching no file itself. The caller applies the
// list here: a move whose new file already exists, or whose old file is gone,
// does nothing; a move that fails, or that would reach outside the per-profile
// provider folders, is logged and skipped, and the others still run.

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

struct ProviderFileMove
{
    QString from;
    QString to;

    friend bool operator==(const ProviderFileMove &, const ProviderFileMove &) = default;
};

// Blocking: applies the moves in order inside the provider folders of the
// home folder `home` (`apppath::getProvidersRootPath`). An existing file at
// the new name is never replaced, not even one that appears meanwhile.
void migrateLegacyProviderFiles(const QString &home, const QList<ProviderFileMove> &moves);

// The same for the application's home folder, on a worker.
QCoro::Task<> migrateLegacyProviderFilesTask(QList<ProviderFileMove> moves);
