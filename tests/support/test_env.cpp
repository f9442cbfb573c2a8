#include "tests/support/test_env.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace testenv {
namespace {

constexpr char homePrefix[] = "larkmoor-test-";
// Held locked for the life of the run (and of children that inherit it):
// a home whose mark can be locked belongs to a run that has ended.
constexpr char aliveMark[] = "/.alive";

QString &home()
{
    static QString dir;
    return dir;
}

int &aliveDescriptor()
{
    static int fd = -1;
    return fd;
}

void setDir(const char *variable, const QString &path)
{
    QDir().mkpath(path);
    ::setenv(variable, QFile::encodeName(path).constData(), 1);
}

// A run killed or crashed leaves its home behind; its lock went with it.
// Homes without a mark (one being made this moment) are left alone.
void removeHomesOfEndedRuns(const QString &temporary)
{
    const QStringList found = QDir(temporary).entryList({QLatin1String(homePrefix) + u'*'},
                                                         QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : found) {
        const QString path = temporary + u'/' + name;
        const QFileInfo info(path);
        if (info.isSymLink() || info.ownerId() != ::getuid())
            continue;
        const int fd = ::open(QFile::encodeName(path + QLatin1String(aliveMark)).constData(),
                              O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QDir(path).removeRecursively();
        ::close(fd);
    }
}

// The mark is locked under another name and then renamed, so that no run
// ever finds it unlocked while this one lives.
void markAlive(const QString &dir)
{
    const QByteArray made = QFile::encodeName(dir + QLatin1String(aliveMark) + QLatin1String("-new"));
    const int fd = ::open(made.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0
        || ::rename(made.constData(), QFile::encodeName(dir + QLatin1String(aliveMark)).constData()) != 0)
        std::abort();
    aliveDescriptor() = fd;
}

} // namespace

QString homeDir()
{
    return home();
}

void installPrivateHome()
{
    const QString temporary = QDir::tempPath();
    removeHomesOfEndedRuns(temporary);
    QByteArray pattern = QFile::encodeName(temporary) + '/' + homePrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    home() = QFile::decodeName(pattern);
    markAlive(home());
    setDir("HOME", home());
    setDir("TMPDIR", home() + QStringLiteral("/tmp"));
    setDir("XDG_DATA_HOME", home() + QStringLiteral("/.local/share"));
    setDir("XDG_CONFIG_HOME", home() + QStringLiteral("/.config"));
    setDir("XDG_CACHE_HOME", home() + QStringLiteral("/.cache"));
    setDir("XDG_RUNTIME_DIR", home() + QStringLiteral("/runtime"));
    QFile::setPermissions(home() + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void removePrivateHome()
{
    if (home().isEmpty())
        return;
    QDir(home()).removeRecursively();
    if (aliveDescriptor() >= 0)
        ::close(std::exchange(aliveDescriptor(), -1));
}

} // namespace testenv
