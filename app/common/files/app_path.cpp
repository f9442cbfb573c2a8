#include "app/common/files/app_path.h"

#include "app/common/files/confined_path.h"
#include "app/common/files/file_ops.h"
#include "app/common/foundation/unique_id.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <sys/stat.h>

namespace app_path_detail {

const QString productName = QStringLiteral("Larkmoor");

std::optional<QString> appFolderIn(QStandardPaths::StandardLocation location)
{
    const QString base = QStandardPaths::writableLocation(location);
    if (base.isEmpty())
        return std::nullopt;
    return base + u'/' + productName;
}

// One private folder per run under the system's temporary folder, made
// exclusively (mkdtemp, owner-only) and removed at exit.
std::optional<QString> privateTempFolder()
{
    static const QTemporaryDir dir(QDir::tempPath() + u'/' + productName + QStringLiteral("-XXXXXX"));
    if (!dir.isValid())
        throw FileSystemException(QStringLiteral("Cannot create folder"), QDir::tempPath(), errno);
    return dir.path();
}

std::optional<QString> existingDownloads()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return std::nullopt;
    return dir;
}

QString freshTempName()
{
    return QStringLiteral("temp") + uniqueId();
}

QString joined(const QString &dir, const QString &name)
{
    return dir + u'/' + name;
}

} // namespace app_path_detail

AppPath::DirectoryLookup AppPath::supportDirectory = [] {
    return app_path_detail::appFolderIn(QStandardPaths::GenericDataLocation);
};
AppPath::DirectoryLookup AppPath::temporaryDirectory = &app_path_detail::privateTempFolder;
AppPath::DirectoryLookup AppPath::downloadDirectory = &app_path_detail::existingDownloads;
AppPath::DirectoryLookup AppPath::cacheDirectory = [] {
    return app_path_detail::appFolderIn(QStandardPaths::GenericCacheLocation);
};

AppPath::AppPath()
    : _support(resolve(supportDirectory, true))
    , _temporary(resolve(temporaryDirectory, true))
    , _cache(resolve(cacheDirectory, true))
    , _downloadLookup(downloadDirectory)
{
}

// Folders that hold user data are made owner-only, and an existing one of
// ours is narrowed to the owner.
AppPath::Resolved AppPath::resolve(const DirectoryLookup &lookup, bool ownerOnly)
{
    Resolved out;
    try {
        out.path = lookup();
        if (out.path && out.path->isEmpty())
            out.path.reset();
        if (out.path && ownerOnly) {
            fileops::makeOwnerOnlyDirs(*out.path);
            if (::chmod(QFile::encodeName(*out.path).constData(), 0700) != 0)
                throw FileSystemException(QStringLiteral("Cannot protect folder"), *out.path, errno);
        }
    } catch (...) {
        out.path.reset();
        out.failure = std::current_exception();
    }
    return out;
}

QString AppPath::required(const Resolved &resolved, const char *what)
{
    if (resolved.failure)
        std::rethrow_exception(resolved.failure);
    if (!resolved.path)
        throw std::runtime_error(std::string("The platform has no ") + what + " folder");
    return *resolved.path;
}

QCoro::Task<QString> AppPath::homeDirPath() const
{
    co_return home();
}

QCoro::Task<QString> AppPath::databasePath() const
{
    co_return app_path_detail::joined(home(), QStringLiteral("database.sqlite"));
}

QCoro::Task<QString> AppPath::configFilePath() const
{
    co_return app_path_detail::joined(home(), QStringLiteral("config.yaml"));
}

QCoro::Task<QString> AppPath::profilesPath() const
{
    co_return app_path_detail::joined(home(), QStringLiteral("profiles"));
}

QCoro::Task<QString> AppPath::getProfilePath(qint64 id) const
{
    co_return app_path_detail::joined(home(), QStringLiteral("profiles/%1.yaml").arg(id));
}

QCoro::Task<QString> AppPath::getProvidersRootPath() const
{
    co_return app_path_detail::joined(home(), QStringLiteral("profiles/providers"));
}

QCoro::Task<QString> AppPath::getProviderDirPath(qint64 profileId, QString kind) const
{
    co_return app_path_detail::joined(
        home(), QStringLiteral("profiles/providers/%1/%2").arg(QString::number(profileId), kind));
}

QCoro::Task<> AppPath::ensureProviderDirs(qint64 profileId) const
{
    fileops::makeOwnerOnlyDirs(co_await getProviderDirPath(profileId, QStringLiteral("proxies")));
    fileops::makeOwnerOnlyDirs(co_await getProviderDirPath(profileId, QStringLiteral("rules")));
}

QCoro::Task<QString> AppPath::providerCacheRootPath() const
{
    co_return app_path_detail::joined(home(), QStringLiteral("providers"));
}

QCoro::Task<QString> AppPath::getProviderCachePath(QString fileName) const
{
    co_return app_path_detail::joined(home(), QStringLiteral("providers/rules/") + confinedFileName(fileName));
}

QCoro::Task<QString> AppPath::scriptsDirPath() const
{
    co_return app_path_detail::joined(home(), QStringLiteral("scripts"));
}

QCoro::Task<QString> AppPath::getScriptPath(qint64 id) const
{
    co_return app_path_detail::joined(home(), QStringLiteral("scripts/%1.js").arg(id));
}

QCoro::Task<QString> AppPath::lockFilePath() const
{
    co_return app_path_detail::joined(home(), QStringLiteral("Brannock.lock"));
}

QCoro::Task<QString> AppPath::sharedPreferencesPath() const
{
    co_return app_path_detail::joined(home(), QStringLiteral("shared_preferences.json"));
}

QCoro::Task<QString> AppPath::cacheDirPath() const
{
    co_return required(_cache, "cache");
}

QCoro::Task<QString> AppPath::tempPath() const
{
    co_return temporary();
}

QCoro::Task<QString> AppPath::tempFilePath() const
{
    co_return app_path_detail::joined(temporary(), app_path_detail::freshTempName());
}

QCoro::Task<QString> AppPath::createTempFile() const
{
    const QString dir = temporary();
    for (;;) {
        const QString path = app_path_detail::joined(dir, app_path_detail::freshTempName());
        try {
            fileops::createExclusiveFile(path);
            co_return path;
        } catch (const FileSystemException &e) {
            if (e.osError() != EEXIST)
                throw;
        }
    }
}

QCoro::Task<QString> AppPath::downloadDirPath() const
{
    if (!_download)
        _download = resolve(_downloadLookup, false);
    if (_download->failure)
        std::rethrow_exception(_download->failure);
    co_return _download->path ? *_download->path : home();
}

QString AppPath::executableDirPath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

QString AppPath::executableExtension()
{
    return QString();
}

QString AppPath::corePath()
{
    return app_path_detail::joined(executableDirPath(), QStringLiteral("BrannockCore") + executableExtension());
}

AppPath &appPath()
{
    static AppPath instance;
    return instance;
}

QString getBackupFileName(QDate date)
{
    return app_path_detail::productName + QStringLiteral("_backup_") + date.toString(QStringLiteral("yyyy-MM-dd")) +
        QStringLiteral(".zip");
}

QString logFileName(QDate date)
{
    return app_path_detail::productName + u'_' + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}
