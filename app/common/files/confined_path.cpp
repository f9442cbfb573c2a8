#include "app/common/files/confined_path.h"

#include "app/common/foundation/message_exception.h"

#include <QDir>
#include <QFileInfo>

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
    using namespace confined_path_detail;
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    const QString cleanPath = QDir::cleanPath(QDir(cleanRoot).absoluteFilePath(path));
    if (cleanPath == cleanRoot || !isWithin(cleanRoot, cleanPath))
        refusePath(path);

    if (!QFileInfo::exists(cleanRoot))
        return; // nothing below a folder not yet made can lead away
    // The nearest entry on the way that exists (a dangling link counts)
    // decides where the file lands; the walk ends at the root at the latest.
    QString existing = QFileInfo(cleanPath).absolutePath();
    while (!QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink())
        existing = QFileInfo(existing).absolutePath();
    const QString canonicalRoot = QFileInfo(cleanRoot).canonicalFilePath();
    const QString canonicalExisting = QFileInfo(existing).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonicalExisting.isEmpty() || !isWithin(canonicalRoot, canonicalExisting))
        refusePath(path);
}
