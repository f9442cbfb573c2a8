#include "tests/support/test_env.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <unistd.h>

namespace testenv {
namespace {

QString &home()
{
    static QString dir;
    return dir;
}

void setDir(const char *variable, const QString &path)
{
    QDir().mkpath(path);
    ::setenv(variable, QFile::encodeName(path).constData(), 1);
}

} // namespace

QString homeDir()
{
    return home();
}

void installPrivateHome()
{
    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/larkmoor-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    home() = QString::fromLocal8Bit(pattern);
    setDir("HOME", home());
    setDir("XDG_DATA_HOME", home() + QStringLiteral("/.local/share"));
    setDir("XDG_CONFIG_HOME", home() + QStringLiteral("/.config"));
    setDir("XDG_CACHE_HOME", home() + QStringLiteral("/.cache"));
    setDir("XDG_RUNTIME_DIR", home() + QStringLiteral("/runtime"));
    QFile::setPermissions(home() + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void removePrivateHome()
{
    if (!home().isEmpty())
        QDir(home()).removeRecursively();
}

} // namespace testenv
