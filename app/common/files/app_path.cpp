/*
 * Works out where the application keeps its files. An AppPath resolves the support, temporary and
 * cache folders once, when it is built, through replaceable lookups, and keeps a failure until
 * somebody asks for that folder. Its coroutines then hand the home folder to the plain functions
 * in apppath, which hold the layout and only join strings, so code that already has a folder path
 * can use them directly. The downloads folder is looked up later, on first request.
 */
#include "app/common/files/app_path.h"

#include "app/common/files/confined_path.h"
#include "app/common/files/file_ops.h"
#include "app/foundation/text/text_helpers.h"
#include "app/foundation/base/unique_id.h"
#include "platform/applink/link_socket_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <sys/stat.h>

namespace app_path_detail {

// Names the data and cache folders, the temporary folder and the backup and log files, so another
// value makes the application look in different folders.
const QString productName = QStringLiteral("Larkmoor");

// An empty location means the platform offers none; without the check the result would be
// "/Larkmoor" at the file system root.
std::optional<QString> appFolderIn(QStandardPaths::StandardLocation location)
{
    const QString base = QStandardPaths::writableLocation(location);
    if (base.isEmpty())
        return std::nullopt;
    return base + u'/' + productName;
}

// One private folder per run under the system's temporary folder, made
// exclusively (mkdtemp, owner-only) on first use and removed at exit.
const QTemporaryDir &runTempFolder()
{
    static const QTemporaryDir dir(QDir::tempPath() + u'/' + productName + QStringLiteral("-XXXXXX"));
    return dir;
}

// Lets removePrivateTempFolder learn whether the folder exists without calling runTempFolder(),
// whose first call would create it.
std::atomic<bool> runTempFolderMade{false};

std::optional<QString> privateTempFolder()
{
    const QTemporaryDir &dir = runTempFolder();
    // The folder object is built once, so a failed creation is not tried again and later calls
    // throw here too.
    if (!dir.isValid())
        throw FileSystemException(QStringLiteral("Cannot create folder"), QDir::tempPath(), errno);
    runTempFolderMade = true;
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

// Does nothing if no temporary folder was made. Paths already handed out, or held by an AppPath,
// point to a missing folder afterwards, so call it only when temporary files are no longer needed.
void removePrivateTempFolder()
{
    if (app_path_detail::runTempFolderMade)
        QDir(app_path_detail::runTempFolder().path()).removeRecursively();
}

// These lookups are read when an AppPath is constructed. A replacement has to be set before that,
// and for the shared object before the first appPath() call; later changes do not reach an
// existing object.
AppPath::DirectoryLookup AppPath::supportDirectory = [] {
    return app_path_detail::appFolderIn(QStandardPaths::GenericDataLocation);
};
AppPath::DirectoryLookup AppPath::temporaryDirectory = &app_path_detail::privateTempFolder;
AppPath::DirectoryLookup AppPath::downloadDirectory = &app_path_detail::existingDownloads;
AppPath::DirectoryLookup AppPath::cacheDirectory = [] {
    return app_path_detail::appFolderIn(QStandardPaths::GenericCacheLocation);
};

// Construction creates the three folders on disk but does not throw when a lookup or creation
// fails, because resolve() stores the exception. The download lookup is only copied here and runs
// later.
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
        // An empty path counts as no folder; joined to a file name it would give a path at the
        // root.
        if (out.path && out.path->isEmpty())
            out.path.reset();
        if (out.path && ownerOnly) {
            fileops::makeOwnerOnlyDirs(*out.path);
            if (::chmod(QFile::encodeName(*out.path).constData(), 0700) != 0)
                throw FileSystemException(QStringLiteral("Cannot protect folder"), *out.path, errno);
        }
    } catch (...) {
        // Dropping the path ensures that a folder which could not be created or narrowed to its
        // owner is not used.
        out.path.reset();
        out.failure = std::current_exception();
    }
    return out;
}

// The stored failure is checked first: resolve() clears the path when it fails, so the opposite
// order would report a missing platform folder and hide the real cause.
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
    co_return apppath::databasePath(home());
}

QCoro::Task<QString> AppPath::configFilePath() const
{
    co_return apppath::configFilePath(home());
}

QCoro::Task<QString> AppPath::profilesPath() const
{
    co_return apppath::profilesPath(home());
}

QCoro::Task<QString> AppPath::getProfilePath(qint64 id) const
{
    co_return apppath::getProfilePath(home(), id);
}

QCoro::Task<QString> AppPath::getProvidersRootPath() const
{
    co_return apppath::getProvidersRootPath(home());
}

QCoro::Task<QString> AppPath::getProviderDirPath(qint64 profileId, QString kind) const
{
    co_return apppath::getProviderDirPath(home(), profileId, kind);
}

QCoro::Task<> AppPath::ensureProviderDirs(qint64 profileId) const
{
    const QString dir = home();
    fileops::makeOwnerOnlyDirs(apppath::getProviderDirPath(dir, profileId, QStringLiteral("proxies")));
    fileops::makeOwnerOnlyDirs(apppath::getProviderDirPath(dir, profileId, QStringLiteral("rules")));
    co_return;
}

QCoro::Task<QString> AppPath::providerCacheRootPath() const
{
    co_return apppath::providerCacheRootPath(home());
}

QCoro::Task<QString> AppPath::getProviderCachePath(QString fileName) const
{
    co_return apppath::getProviderCachePath(home(), fileName);
}

QCoro::Task<QString> AppPath::scriptsDirPath() const
{
    co_return apppath::scriptsDirPath(home());
}

QCoro::Task<QString> AppPath::getScriptPath(qint64 id) const
{
    co_return apppath::getScriptPath(home(), id);
}

QCoro::Task<QString> AppPath::lockFilePath() const
{
    co_return apppath::lockFilePath(home());
}

// The path under home is passed through linkSocketPathFor, so use this method, not
// apppath::linkSocketPath, to get the final socket path.
QCoro::Task<QString> AppPath::linkSocketPath() const
{
    co_return applink::linkSocketPathFor(apppath::linkSocketPath(home()));
}

QCoro::Task<QString> AppPath::sharedPreferencesPath() const
{
    co_return apppath::sharedPreferencesPath(home());
}

QCoro::Task<QString> AppPath::cacheDirPath() const
{
    co_return required(_cache, "cache");
}

QCoro::Task<QString> AppPath::tempPath() const
{
    co_return temporary();
}

// Returns a new name only; no file is created, so nothing reserves it. Use createTempFile when the
// file must exist.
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
            // Only a name that is already taken leads to another try. Other errors, such as a full
            // disk, would repeat on each pass, so they leave the loop.
            if (e.osError() != EEXIST)
                throw;
        }
    }
}

QCoro::Task<QString> AppPath::downloadDirPath() const
{
    // The first outcome, failure included, is kept for the life of the object. Owner-only is off
    // because this folder belongs to the user: it must be neither created nor have its permissions
    // changed.
    if (!_download)
        _download = resolve(_downloadLookup, false);
    if (_download->failure)
        std::rethrow_exception(_download->failure);
    // Having no downloads folder is not an error; the home folder stands in. Only a lookup that
    // threw is reported.
    co_return _download->path ? *_download->path : home();
}

QString AppPath::executableDirPath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Qt needs an application object for applicationDirPath, so before one exists the process link
    // is followed instead. The section call drops the last part: "/opt/app/run" gives "/opt/app".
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

namespace apppath {

using app_path_detail::joined;

QString databasePath(const QString &home)
{
    return joined(home, QStringLiteral("database.sqlite"));
}

QString configFilePath(const QString &home)
{
    return joined(home, QStringLiteral("config.yaml"));
}

QString profilesPath(const QString &home)
{
    return joined(home, QStringLiteral("profiles"));
}

QString getProfilePath(const QString &home, qint64 id)
{
    return joined(profilesPath(home), QString::number(id) + QStringLiteral(".yaml"));
}

QString getProvidersRootPath(const QString &home)
{
    return providersRootIn(profilesPath(home));
}

QString getProviderDirPath(const QString &home, qint64 profileId, const QString &kind)
{
    return providerDirIn(profilesPath(home), profileId, kind);
}

// Separate from getProvidersRootPath: this one is "providers" directly under home, while the
// per-profile files live in "profiles/providers".
QString providerCacheRootPath(const QString &home)
{
    return joined(home, QStringLiteral("providers"));
}

QString providerCacheDirPath(const QString &home)
{
    return joined(providerCacheRootPath(home), QStringLiteral("rules"));
}

// joined() would take slashes or ".." in a name as they stand, so fileName goes through
// confinedFileName first.
QString getProviderCachePath(const QString &home, const QString &fileName)
{
    return joined(providerCacheDirPath(home), confinedFileName(fileName));
}

QString scriptsDirPath(const QString &home)
{
    return joined(home, QStringLiteral("scripts"));
}

QString getScriptPath(const QString &home, qint64 id)
{
    return joined(scriptsDirPath(home), QString::number(id) + QStringLiteral(".js"));
}

QString lockFilePath(const QString &home)
{
    return joined(home, QStringLiteral("Brannock.lock"));
}

QString linkSocketPath(const QString &home)
{
    return joined(home, QStringLiteral("Brannock.links"));
}

QString sharedPreferencesPath(const QString &home)
{
    return joined(home, QStringLiteral("shared_preferences.json"));
}

const QStringList &geoDataFileNames()
{
    static const QStringList names{QStringLiteral("GEOIP.metadb"), QStringLiteral("GEOIP.dat"),
                                   QStringLiteral("GEOSITE.dat"), QStringLiteral("ASN.mmdb")};
    return names;
}

QString geoDataPath(const QString &home, const QString &name)
{
    return joined(home, name);
}

QString providersRootIn(const QString &profilesDir)
{
    return joined(profilesDir, QStringLiteral("providers"));
}

// Takes the profiles folder, not home, so a caller holding only that path can use it. For "/p",
// profile 7 and "rules" the result is "/p/providers/7/rules".
QString providerDirIn(const QString &profilesDir, qint64 profileId, const QString &kind)
{
    return joined(joined(providersRootIn(profilesDir), QString::number(profileId)), kind);
}

// Hashing the identity gives a name of fixed length without separators, whatever characters it
// holds. The same identity finds the same file again; a changed one leads to a different file.
QString providerFileIn(const QString &profilesDir, qint64 profileId, const QString &kind, const QString &identity)
{
    return joined(providerDirIn(profilesDir, profileId, kind), StringExtension::toMd5(identity));
}

} // namespace apppath

// 5 March 2024 gives "Larkmoor_backup_2024-03-05.zip". Year first makes names sort by date; two
// backups on one day get the same name.
QString getBackupFileName(QDate date)
{
    return app_path_detail::productName + QStringLiteral("_backup_") + date.toString(QStringLiteral("yyyy-MM-dd")) +
        QStringLiteral(".zip");
}

QString logFileName(QDate date)
{
    return app_path_detail::productName + u'_' + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}
