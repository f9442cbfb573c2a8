#pragma once

// The backup and restore page: the WebDAV account (bind, edit, remove, the
// file name on the server, the connection mark), backup and restore to and
// from the server or a local file, and the restore strategy. The archive
// itself is the backup action's; the page hands it the step that stores the
// finished archive or fetches the one to restore, and shows the outcome.
// After every awaited dialog, picker or run the page checks that it is
// still there before it goes on.

#include "app/views/backup_and_restore/backup_and_restore_content.h"
#include "app/views/backup_and_restore/dav_connection_controller.h"

#include "app/enum/settings_enums.h"
#include "app/shell/screen.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>

class Button;
class CommonScaffold;
class ConnectionMark;
class ListItem;
class RowText;
class Tooltip;

class BackupAndRestore : public Screen
{
    Q_OBJECT

public:
    explicit BackupAndRestore(QWidget *parent = nullptr);

    [[nodiscard]] const BackupAndRestoreContent &content() const { return _content; }
    [[nodiscard]] DAVConnectionController &connection() const { return *_connection; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }

    // The rows, for the tests and the real-window steps.
    [[nodiscard]] Button *bindButton() const { return _bind; }
    [[nodiscard]] Button *editButton() const { return _edit; }
    [[nodiscard]] ConnectionMark *connectionMark() const { return _mark; }
    [[nodiscard]] ListItem *fileRow() const { return _fileRow; }
    [[nodiscard]] ListItem *remoteBackupRow() const { return _remoteBackup; }
    [[nodiscard]] ListItem *remoteRestoreRow() const { return _remoteRestore; }
    [[nodiscard]] ListItem *localBackupRow() const { return _localBackup; }
    [[nodiscard]] ListItem *localRestoreRow() const { return _localRestore; }
    [[nodiscard]] ListItem *strategyRow() const { return _strategyRow; }
    [[nodiscard]] Button *strategyButton() const { return _strategyButton; }
    [[nodiscard]] QWidget *unboundSection() const { return _unbound; }
    [[nodiscard]] QWidget *boundSection() const { return _bound; }

    // What the rows do; each ends when its dialogs and run have ended.
    QCoro::Task<> showAddWebDAV(std::optional<DAVProps> props);
    QCoro::Task<> editFileName();
    QCoro::Task<> backupOnLocal();
    QCoro::Task<> backupOnWebDAV();
    QCoro::Task<> restoreOnLocal();
    QCoro::Task<> restoreOnWebDAV();
    QCoro::Task<> updateRestoreStrategy();

private:
    void setContent(const BackupAndRestoreContent &content);
    void setStrategy(const RestoreStrategyContent &content);
    void setConnection(std::optional<bool> reachable);
    [[nodiscard]] QCoro::Task<std::optional<RestoreOption>> pickRestoreOption();
    // Runs the backup action with `deliver` (a BackupAction::Deliver).
    template <class Deliver>
    QCoro::Task<> backup(Deliver deliver);
    template <class Obtain>
    QCoro::Task<> restore(RestoreOption option, Obtain obtain);
    // Shows `successText` under `title` when `run` answered exactly true.
    QCoro::Task<> finish(std::optional<bool> result, QString successText, QString title);
    void spawnRow(QCoro::Task<> task, const QString &what);

    // Disposed when it goes: running checks then change nothing.
    std::unique_ptr<DAVConnectionController> _connection;
    BackupAndRestoreContent _content;
    std::optional<DAVProps> _settings;
    RestoreStrategy _strategy = RestoreStrategy::compatible;
    bool _built = false;

    CommonScaffold *_scaffold = nullptr;
    QWidget *_unbound = nullptr;
    QWidget *_bound = nullptr;
    Button *_bind = nullptr;
    RowText *_user = nullptr;
    Tooltip *_userTip = nullptr;
    ConnectionMark *_mark = nullptr;
    Button *_edit = nullptr;
    ListItem *_fileRow = nullptr;
    RowText *_fileName = nullptr;
    ListItem *_remoteBackup = nullptr;
    ListItem *_remoteRestore = nullptr;
    ListItem *_localBackup = nullptr;
    ListItem *_localRestore = nullptr;
    ListItem *_strategyRow = nullptr;
    Button *_strategyButton = nullptr;
};
