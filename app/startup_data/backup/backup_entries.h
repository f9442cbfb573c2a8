#pragma once

// The names of the data files in a backup archive, relative to the data
// folder with "/" between their parts: `profiles/<id>.yaml`,
// `scripts/<id>.js` and `providers/rules/<file name>` for a rule provider
// whose content is kept locally (one with a URL is downloaded again).

#include <QList>
#include <QString>
#include <QStringList>

struct ClashProvider;
struct MigrationData;

class BackupEntries
{
public:
    [[nodiscard]] static QString profile(qint64 id);
    [[nodiscard]] static QString script(qint64 id);
    [[nodiscard]] static QString provider(const ClashProvider &provider);

    // One entry per profile, then per script, then per provider without a
    // URL, each group in the order given.
    [[nodiscard]] static QStringList of(const QList<qint64> &profileIds, const QList<ClashProvider> &providers,
                                        const QList<qint64> &scriptIds);
    // `of` over the profiles, rule providers and scripts of `data`: the
    // staged files a restore copies back.
    [[nodiscard]] static QStringList ofData(const MigrationData &data);

    // The local path of `entry` below `root`: the root joined with the
    // entry's parts. Nothing is resolved or checked here.
    [[nodiscard]] static QString resolve(const QString &root, const QString &entry);
};
