#include "app/common/files/confined_path.h"

#include "app/foundation/base/message_exception.h"

#include <QDir>
#include <QFile>

#include <optional>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace confined_path_detail {

// Whether `path` is `folder` or lies below it; both clean and absolute.
bool isWithin(const QString &folder, const QString &path)
{
    if (path == folder)
        return true;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix);
}

[[noreturn]] void refusePath(const QString &path)
{
    throw MessageException(
        QStringLiteral("Refused to write \"%1\": it lies outside the application's data folder").arg(path));
}

// The links the system follows on one path before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

QString childOf(const QString &folder, const QString &name)
{
    return folder == u"/" ? u'/' + name : folder + u'/' + name;
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.first(slash);
}

// The text of the link at `path`; none when it cannot be read.
std::optional<QString> linkText(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(name.constData(), target, sizeof target);
    if (length <= 0 || size_t(length) >= sizeof target)
        return std::nullopt;
    return QFile::decodeName(QByteArray(target, qsizetype(length)));
}

// Where the system takes the absolute `path`: component by component from
// the top, each link replaced by its target (read as the system reads it,
// relative to the link's folder) and ".." taken from the folder reached, so
// that "out/../x" with `out` a link lands beside the link's target. Once a
// component does not exist (or is a file with more below it), the rest is
// kept as written, and a ".." there is refused: what a later write creates
// decides where it leads. The last
// component is followed only with `followLast`. None when refused.
std::optional<QString> resolvedPath(const QString &path, bool followLast)
{
    QStringList pending = path.split(u'/', Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    bool existing = true;
    int links = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == u".")
            continue;
        if (part == u"..") {
            if (!existing)
                return std::nullopt;
            current = parentOf(current);
            continue;
        }
        const QString candidate = childOf(current, part);
        if (!existing) {
            current = candidate;
            continue;
        }
        struct stat status{};
        if (::lstat(QFile::encodeName(candidate).constData(), &status) != 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                return std::nullopt;
            existing = false;
            current = candidate;
            continue;
        }
        if (!S_ISLNK(status.st_mode) || (pending.isEmpty() && !followLast)) {
            // Below a file the system resolves nothing (ENOTDIR); what may
            // replace the file later decides, as for a missing folder.
            existing = S_ISDIR(status.st_mode) || pending.isEmpty();
            current = candidate;
            continue;
        }
        const std::optional<QString> target = linkText(candidate);
        if (!target || ++links > kMaxLinks)
            return std::nullopt;
        if (target->startsWith(u'/'))
            current = QStringLiteral("/");
        pending = target->split(u'/', Qt::SkipEmptyParts) + pending;
    }
    return current;
}

// Raises unless `path` (relative to `root` when not absolute) resolves to
// an entry below the place `root` resolves to.
void ensureResolvedInside(const QString &root, const QString &path, bool followLast)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        refusePath(path);
    const QString absoluteRoot = QDir(root).absolutePath();
    const QString absolutePath = QDir::isAbsolutePath(path) ? path : absoluteRoot + u'/' + path;
    const std::optional<QString> resolvedRoot = resolvedPath(absoluteRoot, true);
    const std::optional<QString> resolved = resolvedPath(absolutePath, followLast);
    if (!resolvedRoot || !resolved || *resolved == *resolvedRoot || !isWithin(*resolvedRoot, *resolved))
        refusePath(path);
}

} // namespace confined_path_detail

QString confinedFileName(const QString &name)
{
    if (name.isEmpty())
        throw MessageException(QStringLiteral("Refused an empty file name"));
    if (name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        throw MessageException(
            QStringLiteral("Refused the file name \"%1\": it would leave the application's data folder").arg(name));
    return name;
}

void ensureInsideFolder(const QString &root, const QString &path)
{
    confined_path_detail::ensureResolvedInside(root, path, false);
}

void ensureTargetInsideFolder(const QString &root, const QString &path)
{
    confined_path_detail::ensureResolvedInside(root, path, true);
}
