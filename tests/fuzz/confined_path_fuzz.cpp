// The confined-path check on any path, in a fixed tree of folders, links
// into and out of the home, a dangling link and a loop. A path it accepts
// must be one the system resolves inside the home: the longest prefix that
// realpath() resolves, followed by the rest as written (which must then hold
// no ".."), lies below the home; so does the whole path with its own link
// followed, for the read check.

#include "app/common/files/confined_path.h"
#include "app/foundation/base/message_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

struct Tree
{
    QTemporaryDir base;
    QString home;

    Tree()
    {
        // A canonical base: the oracle compares resolved paths.
        const QString root = QDir(base.path()).canonicalPath();
        home = root + QStringLiteral("/home");
        const QString outside = root + QStringLiteral("/outside");
        for (const QString &folder : {home + QStringLiteral("/sub/deeper"), outside + QStringLiteral("/deeper")})
            QDir().mkpath(folder);
        for (const QString &file : {home + QStringLiteral("/file.txt"), outside + QStringLiteral("/f")}) {
            QFile touch(file);
            touch.open(QIODevice::WriteOnly);
        }
        const auto link = [&](const char *target, const char *name) {
            QFile::link(QString::fromUtf8(target), home + u'/' + QLatin1String(name));
        };
        link("sub", "within");
        link("../outside", "out");
        link("../outside/f", "file-link");
        link("../missing", "dangling");
        link("sub/later", "dangle-in");
        link("loop", "loop");
        link("within/../..", "up");
        QFile::link(outside, home + QStringLiteral("/sub/away"));
    }
};

Tree &tree()
{
    static Tree *const made = new Tree;
    return *made;
}

bool isBelow(const QByteArray &path, const QByteArray &home)
{
    return path.startsWith(home + '/');
}

std::optional<QByteArray> realPath(const QByteArray &path)
{
    char resolved[PATH_MAX];
    if (!::realpath(path.constData(), resolved))
        return std::nullopt;
    return QByteArray(resolved);
}

[[noreturn]] void fail(const char *what, const QString &path)
{
    std::fprintf(stderr, "%s: %s\n", what, path.toUtf8().constData());
    std::abort();
}

// Where the system puts the entry `path` names (its own link not followed):
// the longest prefix realpath() resolves, then the rest as written, which
// must hold no "..".
QByteArray entryPlace(const QString &path)
{
    QList<QByteArray> parts;
    for (const QByteArray &part : QFile::encodeName(path).split('/')) {
        if (!part.isEmpty() && part != ".")
            parts.append(part);
    }
    const QByteArray last = parts.isEmpty() || parts.last() == ".." ? QByteArray() : parts.takeLast();
    QByteArray resolved = "/";
    qsizetype count = 0;
    for (QByteArray prefix; count < parts.size(); ++count) {
        prefix += '/' + parts[count];
        const std::optional<QByteArray> real = realPath(prefix);
        if (!real)
            break;
        resolved = *real;
    }
    QByteArray place = resolved == "/" ? QByteArray() : resolved;
    for (qsizetype i = count; i < parts.size(); ++i) {
        if (parts[i] == "..")
            fail("accepted a \"..\" below a missing folder", path);
        place += '/' + parts[i];
    }
    if (!last.isEmpty())
        place += '/' + last;
    return place.isEmpty() ? QByteArray("/") : place;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 1024)
        return -1;
    Tree &t = tree();
    QString path = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // Absolute paths stay inside the tree: "/" stands for its base.
    if (path.startsWith(u'/'))
        path = QFileInfo(t.home).path() + path;
    const QString absolute = QDir::isAbsolutePath(path) ? path : t.home + u'/' + path;
    const QByteArray home = QFile::encodeName(t.home);

    bool accepted = true;
    try {
        ensureInsideFolder(t.home, path);
    } catch (const MessageException &) {
        accepted = false;
    }
    if (accepted && !absolute.contains(QChar(0))) {
        const QByteArray place = entryPlace(absolute);
        if (!isBelow(place, home))
            fail("accepted a path whose entry lands outside the home", path);
    }

    bool readable = true;
    try {
        ensureTargetInsideFolder(t.home, path);
    } catch (const MessageException &) {
        readable = false;
    }
    if (readable && !absolute.contains(QChar(0))) {
        if (const auto real = realPath(QFile::encodeName(absolute)); real && !isBelow(*real, home))
            fail("accepted for reading a path that resolves outside the home", path);
    }
    return 0;
}
