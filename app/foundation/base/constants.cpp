/*
 * Picks the socket path on the first call and keeps it for the life of the process. The runtime
 * folder is tried first; a newly made temporary folder replaces it when it is unfit or makes the
 * path too long.
 */
#include "app/foundation/base/constants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cstdlib>

#include <sys/un.h>
#include <unistd.h>

namespace constants_detail {

// A folder of this user that no one else can enter, or "" when there is none.
QString privateRuntimeFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        const QFileInfo info(runtime);
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
            QFile::WriteOther | QFile::ExeOther;
        // Mode 0700 passes, 0750 fails on its group bits. A symlink is refused because the other
        // checks describe its target.
        if (info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid() && !(info.permissions() & others))
            return runtime;
    }
    return {};
}

QString privateTemporaryFolder()
{
    // mkdtemp overwrites the X's in place, so this buffer then holds the real name.
    QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/larkmoor-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    return QFile::decodeName(pattern);
}

QString makeSocketPath()
{
    const QString name = QStringLiteral("BrannockSocket_%1.sock")
                             .arg(QRandomGenerator(QRandomGenerator::system()->generate()).bounded(10000));
    // Counted in encoded bytes, with one left for the terminating null.
    constexpr qsizetype maxPath = sizeof(sockaddr_un::sun_path) - 1;
    QString folder = privateRuntimeFolder();
    if (folder.isEmpty() || QFile::encodeName(folder + u'/' + name).size() > maxPath)
        folder = privateTemporaryFolder();
    return folder + u'/' + name;
}

} // namespace constants_detail

const QString &unixSocketPath()
{
    // The name is random, so computing it again would give another path.
    static const QString path = constants_detail::makeSocketPath();
    return path;
}
