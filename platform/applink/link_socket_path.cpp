/*
 * Chooses a socket path that fits the address, trying the preferred path, then the runtime folder,
 * then each temporary folder. Every candidate must pass a length test and a folder test, and the
 * first to pass both wins. The runtime folder is only inspected, while a folder under a temporary
 * one may be created or have its mode narrowed.
 */
#include "platform/applink/link_socket_path.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <stdexcept>

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace applink {
namespace {

// Ties the header's constant to the system's structure: a platform with another size fails to
// compile.
static_assert(maxSocketPathBytes + 1 == sizeof(sockaddr_un::sun_path));

QString digestOf(const QString &preferred)
{
    // Keeps 32 of the 64 hex digits, so the name's length does not depend on the preferred path.
    // With "/larkmoor-links-" that makes 48 bytes, leaving 59 for the runtime folder.
    return QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(preferred), QCryptographicHash::Sha256).toHex().left(32));
}

// A folder of this user, not a link, that nobody else may enter.
bool isOwnerOnlyFolder(const QByteArray &path)
{
    struct stat info{};
    // lstat does not follow a link, so a link to a folder fails the S_ISDIR test. Mode 0700
    // passes; 0750 leaves 050 under the mask and fails.
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
        && (info.st_mode & 077) == 0;
}

bool usableRuntimeFolder(const QString &folder)
{
    return QDir::isAbsolutePath(folder) && isOwnerOnlyFolder(QFile::encodeName(folder));
}

// "larkmoor-<uid>" in `temporary`, made owner-only when missing. Another
// user may have made it first in a shared temporary folder: then it is not
// taken.
bool preparePrivateFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // A folder that already exists is no failure yet; the checks below decide whether it serves.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info{};
    // This must come before chmod, which would follow a link and change its target.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    return (info.st_mode & 077) == 0 || ::chmod(path.constData(), 0700) == 0;
}

} // namespace

bool fitsSocketAddress(const QString &path)
{
    return QFile::encodeName(path).size() <= maxSocketPathBytes;
}

SocketFolders SocketFolders::ofProcess()
{
    SocketFolders folders;
    folders.runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    folders.temporary.append(QDir::tempPath());
    if (!folders.temporary.contains(QStringLiteral("/tmp")))
        folders.temporary.append(QStringLiteral("/tmp"));
    return folders;
}

QString linkSocketPathFor(const QString &preferred, const SocketFolders &folders)
{
    if (fitsSocketAddress(preferred))
        return preferred;
    const QString digest = digestOf(preferred);
    if (!folders.runtime.isEmpty()) {
        const QString path = folders.runtime + QStringLiteral("/larkmoor-links-") + digest;
        if (fitsSocketAddress(path) && usableRuntimeFolder(folders.runtime))
            return path;
    }
    for (const QString &temporary : folders.temporary) {
        if (!QDir::isAbsolutePath(temporary))
            continue;
        const QString folder = temporary + QStringLiteral("/larkmoor-") + QString::number(::getuid());
        const QString path = folder + QStringLiteral("/links-") + digest;
        // Length is tested first, so no folder is made for a path that could not be used.
        if (fitsSocketAddress(path) && preparePrivateFolder(folder))
            return path;
    }
    throw std::runtime_error("no owner-only folder with a path short enough for the link socket");
}

QString linkSocketPathFor(const QString &preferred)
{
    return linkSocketPathFor(preferred, SocketFolders::ofProcess());
}

} // namespace applink
