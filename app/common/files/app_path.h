#pragma once

// Where every file of the application lives. Every other part asks `AppPath`
// (or, holding the home folder already, the `apppath` functions below) for a
// path instead of building one.
//
// The support (home), temporary and cache folders are looked up once when the
// object is made; the downloads folder on its first use. Each lookup completes
// once and is never retried: a failed lookup fails every path built on it.
// The home and temporary folders are owner-only.

#include <QDate>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class AppPath
{
public:
    // A platform folder lookup: the folder, nothing when the platform has
    // none, or a raised failure.
    using DirectoryLookup = std::function<std::optional<QString>()>;

    // Replaceable lookups, read when an `AppPath` is made (tests point them at
    // temporary folders before the first use).
    static DirectoryLookup supportDirectory;
    static DirectoryLookup temporaryDirectory;
    static DirectoryLookup downloadDirectory;
    static DirectoryLookup cacheDirectory;

    AppPath();

    QCoro::Task<QString> homeDirPath() const;
    QCoro::Task<QString> databasePath() const;
    QCoro::Task<QString> configFilePath() const;
    QCoro::Task<QString> profilesPath() const;
    QCoro::Task<QString> getProfilePath(qint64 id) const;
    QCoro::Task<QString> getProvidersRootPath() const;
    // `kind` is "proxies" or "rules".
    QCoro::Task<QString> getProviderDirPath(qint64 profileId, QString kind) const;
    // Creates the profile's "proxies" and then "rules" folders when missing.
    QCoro::Task<> ensureProviderDirs(qint64 profileId) const;
    QCoro::Task<QString> providerCacheRootPath() const;
    // Refuses (MessageException) a name that is not one plain file name.
    QCoro::Task<QString> getProviderCachePath(QString fileName) const;
    QCoro::Task<QString> scriptsDirPath() const;
    QCoro::Task<QString> getScriptPath(qint64 id) const;
    QCoro::Task<QString> lockFilePath() const;
    // The local socket on which a second copy hands its app link to the
    // running one: in the home folder, or, when that path is too long for a
    // socket address, a short name made from it in an owner-only runtime or
    // temporary folder of the user (platform/applink/link_socket_path.h).
    QCoro::Task<QString> linkSocketPath() const;
    // The preferences store's own file.
    QCoro::Task<QString> sharedPreferencesPath() const;
    // The app's private cache folder (the HTTP disk cache lives there).
    QCoro::Task<QString> cacheDirPath() const;

    QCoro::Task<QString> tempPath() const;
    // A fresh name in the private temporary folder on every call; creates nothing.
    QCoro::Task<QString> tempFilePath() const;
    // A fresh file in the private temporary folder, created exclusively,
    // empty and owner-only; gives its path.
    QCoro::Task<QString> createTempFile() const;

    // The downloads folder; the home folder when the platform has none.
    QCoro::Task<QString> downloadDirPath() const;

    [[nodiscard]] static QString executableDirPath();
    [[nodiscard]] static QString executableExtension();
    [[nodiscard]] static QString corePath();

private:
    // The outcome of one lookup: a folder, no folder, or the failure.
    struct Resolved
    {
        std::optional<QString> path;
        std::exception_ptr failure;
    };

    static Resolved resolve(const DirectoryLookup &lookup, bool ownerOnly);
    // The folder, or the lookup's failure raised again.
    [[nodiscard]] static QString required(const Resolved &resolved, const char *what);
    [[nodiscard]] QString home() const { return required(_support, "application support"); }
    [[nodiscard]] QString temporary() const { return required(_temporary, "temporary"); }

    Resolved _support;
    Resolved _temporary;
    Resolved _cache;
    DirectoryLookup _downloadLookup;
    mutable std::optional<Resolved> _download;
};

// The process-wide paths, made on first use.
AppPath &appPath();

// Removes the run's private temporary folder when one was made. The exits
// that end the process at once, where no static destructor runs, call it
// first.
void removePrivateTempFolder();

// The joins behind `AppPath`, as plain functions of a folder resolved once:
// code that already holds the home folder (a worker, the configuration
// builder) joins the same names without asking `AppPath` again. Each name is
// joined here only.
namespace apppath {

[[nodiscard]] QString databasePath(const QString &home);
[[nodiscard]] QString configFilePath(const QString &home);
[[nodiscard]] QString profilesPath(const QString &home);
[[nodiscard]] QString getProfilePath(const QString &home, qint64 id);
[[nodiscard]] QString getProvidersRootPath(const QString &home);
[[nodiscard]] QString getProviderDirPath(const QString &home, qint64 profileId, const QString &kind);
[[nodiscard]] QString providerCacheRootPath(const QString &home);
// `<home>/providers/rules`, the folder of the global rule providers' files.
[[nodiscard]] QString providerCacheDirPath(const QString &home);
// Refuses (MessageException) a name that is not one plain file name.
[[nodiscard]] QString getProviderCachePath(const QString &home, const QString &fileName);
[[nodiscard]] QString scriptsDirPath(const QString &home);
[[nodiscard]] QString getScriptPath(const QString &home, qint64 id);
[[nodiscard]] QString lockFilePath(const QString &home);
// The link socket's place in the home folder; `AppPath::linkSocketPath`
// moves it when that path is too long for a socket address.
[[nodiscard]] QString linkSocketPath(const QString &home);
[[nodiscard]] QString sharedPreferencesPath(const QString &home);
// The geodata files the core needs in its home folder, in order; the app
// copies each from its bundle when missing.
[[nodiscard]] const QStringList &geoDataFileNames();
[[nodiscard]] QString geoDataPath(const QString &home, const QString &name);

// The per-profile provider tree, joined from the profiles folder (what the
// configuration builder is given): `<profiles>/providers/<profileId>/<kind>`.
[[nodiscard]] QString providersRootIn(const QString &profilesDir);
[[nodiscard]] QString providerDirIn(const QString &profilesDir, qint64 profileId, const QString &kind);
// The file of one provider in that folder, named by the lower-case hex MD5
// of its identity.
[[nodiscard]] QString providerFileIn(const QString &profilesDir, qint64 profileId, const QString &kind,
                                     const QString &identity);

} // namespace apppath

// Export file names with the local date, e.g. "Larkmoor_backup_2025-03-05.zip".
[[nodiscard]] QString getBackupFileName(QDate date = QDate::currentDate());
[[nodiscard]] QString logFileName(QDate date = QDate::currentDate());
