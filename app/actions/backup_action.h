#pragma once

// Making a backup archive of the user's data and restoring one, each in a
// private work folder that exists only while the operation runs. Where the
// archive goes to or comes from (WebDAV, a file the user picks) is the
// caller's: it passes the function that delivers or obtains it. A restore
// switches the archived files in with a journal (restore_switch.h), writes
// all database rows in one transaction, whose commit decides, drops provider
// caches that no longer match and, unless only profiles are restored,
// replaces and saves the settings: a kill at any moment leaves the data of
// before or of after, whole, once the next start has read the journal.
//
// The work folder is made exclusively, owner-only, in the private temporary
// folder and removed on every way out. Restored settings never bring
// passwords: the WebDAV and proxy-listener passwords stay the current ones.
//
// The functions passed are named in a local before the `co_await` of the
// call: GCC 12 destroys a closure temporary twice there.

#include "app/enum/settings_enums.h"
#include "platform/cells/provider.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct ClashProvider;
struct Config;
struct MigrationData;

class BackupAction
{
public:
    // Hands the finished archive at `archivePath` on; true when delivered.
    using Deliver = std::function<QCoro::Task<bool>(QString archivePath)>;
    // Gives the path of the archive to restore (it may put it at
    // `suggestedPath` first), or none to cancel.
    using Obtain = std::function<QCoro::Task<std::optional<QString>>(QString suggestedPath)>;

    explicit BackupAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~BackupAction() = default;
    BackupAction(const BackupAction &) = delete;
    BackupAction &operator=(const BackupAction &) = delete;

    // What `deliver` answered; any failure is raised.
    [[nodiscard]] virtual QCoro::Task<bool> backup(Deliver deliver);
    // False when `obtain` cancelled (nothing changed); true when restored.
    // An archive of a newer version, or no backup at all, raises a
    // MessageException with the text to show; a failed copy or database
    // restore puts the data files back and is raised.
    [[nodiscard]] virtual QCoro::Task<bool> restore(RestoreOption option, Obtain obtain);
    // The restore proper, of the data read from an archive whose files lie
    // in `stagingPath`.
    [[nodiscard]] virtual QCoro::Task<> applyRestore(MigrationData data, RestoreOption option, QString stagingPath);

private:
    // Runs with the work folder; answers what the operation answers.
    using WorkJob = std::function<QCoro::Task<bool>(QString workDir)>;

    // Makes a fresh owner-only work folder in the private temporary folder,
    // runs `job` in it and removes it, and the leftovers of the older
    // layout, whatever the job ended with.
    [[nodiscard]] QCoro::Task<bool> _withWorkDir(WorkJob job);
    [[nodiscard]] QCoro::Task<bool> _backupIn(QString workDir, Deliver deliver);
    [[nodiscard]] QCoro::Task<bool> _restoreIn(QString workDir, RestoreOption option, Obtain obtain);
    // The path of the finished archive in the work folder.
    [[nodiscard]] QCoro::Task<QString> _createArchive(QString workDir);
    [[nodiscard]] static QCoro::Task<> _discardLegacyStaging();
    [[nodiscard]] QCoro::Task<> _clearReplacedProviderCaches(QList<ClashProvider> oldProviders);
    [[nodiscard]] static QCoro::Task<> _clearOutdatedCompiledRuleSets(QList<ClashProvider> providers);
    // The restored settings with the sections that stay as they are: the
    // access control without packages, the WebDAV server when the archive
    // has none, and both passwords.
    [[nodiscard]] Config _mergedSettings(const Config &restored) const;

    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<BackupAction>> backupActionProvider;
