#pragma once

// What the backup page shows, read from the WebDAV account, the restore
// strategy and the busy flag of its runs; and the pure pieces of its
// dialogs: the file-name dialog's options and the account form's checks.

#include "app/enum/settings_enums.h"
#include "app/models/dav_props.h"

#include <QString>

#include <optional>

namespace cells {
class Ref;
} // namespace cells

struct InputDialogOptions;

struct BackupRemoteContent
{
    // False: the one "No info" row with "Bind"; true: the account row, the
    // file row, Backup and Restore.
    bool bound = false;
    QString user;
    QString fileName;

    friend bool operator==(const BackupRemoteContent &, const BackupRemoteContent &) = default;
};

struct BackupAndRestoreContent
{
    BackupRemoteContent remote;
    bool loading = false;

    friend bool operator==(const BackupAndRestoreContent &, const BackupAndRestoreContent &) = default;
};

// The restore strategy row watches only its own field.
struct RestoreStrategyContent
{
    RestoreStrategy strategy = RestoreStrategy::compatible;
    // "Compatible" or "Override".
    QString label;

    friend bool operator==(const RestoreStrategyContent &, const RestoreStrategyContent &) = default;
};

[[nodiscard]] BackupAndRestoreContent backupAndRestoreContent(cells::Ref &ref);
[[nodiscard]] RestoreStrategyContent restoreStrategyContent(cells::Ref &ref);
// The account the connection check follows (none: no account bound).
[[nodiscard]] std::optional<DAVProps> davConnectionSettings(cells::Ref &ref);

// The file name on the server when none is given.
[[nodiscard]] QString defaultBackupFileName();
[[nodiscard]] QString restoreStrategyLabel(RestoreStrategy strategy);

// The file-name dialog over `fileName`: "File", at most 255 characters, no
// check, Reset to the default name.
[[nodiscard]] InputDialogOptions backupFileNameDialog(const QString &fileName);

// The account form's checks, made when the user saves: the error under the
// field, or none.
[[nodiscard]] std::optional<QString> davAddressError(const QString &address);
[[nodiscard]] std::optional<QString> davAccountError(const QString &account);
[[nodiscard]] std::optional<QString> davPasswordError(const QString &password);

// The form's limits, in characters.
inline constexpr int kDavAddressMaxLength = 2048;
inline constexpr int kDavAccountMaxLength = 128;
inline constexpr int kDavPasswordMaxLength = 512;
inline constexpr int kBackupFileNameMaxLength = 255;
