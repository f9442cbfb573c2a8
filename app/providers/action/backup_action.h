#pragma once

// Making a backup archive of the user's data and restoring one, each in a
// private work folder that exists only while the operation runs. Where the
// archive goes to or comes from (WebDAV, a file the user picks) is the
// caller's: it passes the function that delivers or obtains it. A restore
// copies the archived files in with a way back, writes all database rows in
// one step, drops provider caches that no longer match and, unless only
// profiles are restored, replaces the settings.
//
// The functions passed are named in a local before the `co_await` of the
// call: GCC 12 destroys a closure temporary twice there.

#include "app/enum/settings_enums.h"
#include "platform/cells/provider.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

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
    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<BackupAction>> backupActionProvider;
