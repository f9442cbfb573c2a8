/*
 * Builds the "/"-separated names of the data files in a backup and turns such a name into a local
 * path. `ofData` reduces the loaded data to ids and hands them to `of`, which uses the three
 * single-name methods. `resolve` goes the other way and joins a name to a folder.
 */
#include "app/startup_data/backup/backup_entries.h"

#include "app/models/migration_data.h"

QString BackupEntries::profile(qint64 id)
{
    return QStringLiteral("profiles/") + QString::number(id) + QStringLiteral(".yaml");
}

QString BackupEntries::script(qint64 id)
{
    return QStringLiteral("scripts/") + QString::number(id) + QStringLiteral(".js");
}

QString BackupEntries::provider(const ClashProvider &provider)
{
    return QStringLiteral("providers/rules/") + provider.fileName();
}

QStringList BackupEntries::of(const QList<qint64> &profileIds, const QList<ClashProvider> &providers,
                              const QList<qint64> &scriptIds)
{
    QStringList entries;
    for (const qint64 id : profileIds)
        entries.append(profile(id));
    for (const qint64 id : scriptIds)
        entries.append(script(id));
    for (const ClashProvider &p : providers) {
        if (!p.isRemote())
            entries.append(provider(p));
    }
    return entries;
}

QStringList BackupEntries::ofData(const MigrationData &data)
{
    QList<qint64> profileIds;
    for (const Profile &p : data.profiles)
        profileIds.append(p.id);
    QList<qint64> scriptIds;
    for (const Script &s : data.scripts)
        scriptIds.append(s.id);
    // The providers go in whole, since `of` itself leaves out the remote ones.
    return of(profileIds, data.clashProviders, scriptIds);
}

QString BackupEntries::resolve(const QString &root, const QString &entry)
{
    QString path = root;
    // Root "/data//" with entry "scripts/7.js" gives "/data/scripts/7.js". A root of just "/" is
    // kept by the size test, and the check in the loop then adds no second slash.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    for (const QString &part : entry.split(u'/', Qt::SkipEmptyParts)) {
        if (!path.endsWith(u'/'))
            path += u'/';
        path += part;
    }
    return path;
}
