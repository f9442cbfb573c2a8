/*
 * Builds the page's rows once, keeps them current from three watches and runs each row's work as a
 * spawned coroutine. One watch stores the account in _settings and passes it to the connection
 * controller, whose client the remote rows use. Backup and restore each go through one template,
 * and their callers differ only in the step they hand in: where the archive goes, or where it
 * comes from. Both run under the loading tag that backupAndRestoreContent watches and end in
 * finish. Where code needs the page again after an await, it checks a QPointer first.
 */
#include "app/views/backup_and_restore/backup_and_restore_view.h"

#include "app/icons/backup_glyphs.h"
#include "app/icons/glyph_icon.h"

#include "app/common/files/app_path.h"
#include "app/common/net/dav_client.h"
#include "app/common/system/picker.h"
#include "app/l10n/l10n.h"
#include "app/models/dav_props.h"
#include "app/actions/backup_action.h"
#include "app/actions/settings_action.h"
#include "app/state/global_state.h"
#include "app/views/backup_and_restore/dav_connection_controller.h"
#include "app/views/backup_and_restore/restore_options_dialog.h"
#include "app/views/backup_and_restore/webdav_form_dialog.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/widgets/feedback/connection_mark.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/popups/tooltip.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/page_storage.h"
#include "app/widgets/scroll/scroll.h"

#include "platform/cells/task.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The steps handed to the backup action are free functions of plain
// values, so nothing they use goes with the page.
QCoro::Task<bool> saveLocally(QString archivePath)
{
    QCoro::Task<std::optional<QString>> saving = picker().saveFileWithPath(getBackupFileName(), archivePath);
    const std::optional<QString> saved = co_await std::move(saving);
    // No path back from the picker counts as not delivered, so the backup action receives false.
    co_return saved.has_value();
}

// The client is held by value in the coroutine's frame, so it outlives a change of account during
// the upload. The true is reached only when upload returns without throwing.
QCoro::Task<bool> uploadTo(std::shared_ptr<const DAVClient> client, QString archivePath)
{
    co_await client->upload(archivePath);
    co_return true;
}

QCoro::Task<std::optional<QString>> downloadFrom(std::shared_ptr<const DAVClient> client, QString suggestedPath)
{
    co_await client->download(suggestedPath);
    // The archive is fetched to the path the action suggested, so that same path is the answer.
    co_return suggestedPath;
}

// The picked file is already on disk: its own path is returned and the suggested one is ignored.
// It is a coroutine only to have the same shape as downloadFrom.
QCoro::Task<std::optional<QString>> pickedPath(QString path, QString)
{
    co_return path;
}

ListItem *backupPageRow(const QString &title, std::function<void()> onTap, QWidget *subtitle = nullptr,
                   QWidget *trailing = nullptr)
{
    return new ListItem(ListItemContent{
        .title = RowText::title(title), .subtitle = subtitle, .trailing = trailing, .onTap = std::move(onTap)});
}

Button *backupPageButton(ButtonKind kind, const QString &label, std::function<void()> onPressed)
{
    auto *button = new Button(kind);
    button->setLabel(label);
    button->setOnPressed(std::move(onPressed));
    return button;
}

QString connectionValueText(std::optional<bool> reachable)
{
    const AppLocalizations &texts = currentAppLocalizations();
    // Tests whether there is an answer, not what it is: no value reads as loading, false as
    // disconnected, true as connected.
    if (!reachable)
        return texts.loading();
    return *reachable ? texts.connected() : texts.disconnected();
}

} // namespace

BackupAndRestore::BackupAndRestore(QWidget *parent)
    : Screen(parent)
    , _connection(std::make_unique<DAVConnectionController>())
{
    const AppLocalizations &texts = currentAppLocalizations();

    _bind = backupPageButton(ButtonKind::tonal, texts.bind(), [this] { spawnRow(showAddWebDAV(std::nullopt), QStringLiteral("bind")); });
    // Both remote sections are built whatever the account, and setContent shows one of them. The
    // labels and the mark of the bound section therefore exist before any content arrives.
    _unbound = generateSectionV3({new ListItem(ListItemContent{.leading = new GlyphIcon(nullptr, backupglyphs::account()),
                                                               .title = RowText::title(texts.noInfo()),
                                                               .subtitle = RowText::subtitle(texts.pleaseBindWebDAV()),
                                                               .trailing = _bind})},
                                 texts.remote());

    _user = RowText::title(QString());
    _userTip = new Tooltip(_user);
    auto *connectivity = new QWidget;
    auto *connectivityLine = new QHBoxLayout(connectivity);
    connectivityLine->setContentsMargins(0, 0, 0, 0);
    connectivityLine->setSpacing(0);
    connectivityLine->addWidget(RowText::subtitle(texts.connectivity()));
    _mark = new ConnectionMark;
    connectivityLine->addWidget(_mark, 0, Qt::AlignVCenter);
    connectivityLine->addStretch(1);
    // _settings is read when the button is pressed, not when it is made, so the form opens with
    // the account as it stands then.
    _edit = backupPageButton(ButtonKind::tonal, texts.edit(), [this] { spawnRow(showAddWebDAV(_settings), QStringLiteral("edit")); });
    auto *account = new ListItem(ListItemContent{.title = _user, .subtitle = connectivity, .trailing = _edit});
    _fileName = RowText::subtitle(QString());
    _fileRow = backupPageRow(texts.file(), [this] { spawnRow(editFileName(), QStringLiteral("file name")); }, _fileName);
    _remoteBackup = backupPageRow(texts.backup(), [this] { spawnRow(backupOnWebDAV(), QStringLiteral("remote backup")); });
    _remoteRestore = backupPageRow(texts.restore(), [this] { spawnRow(restoreOnWebDAV(), QStringLiteral("remote restore")); });
    _bound = generateSectionV3({account, _fileRow, _remoteBackup, _remoteRestore}, texts.remote());

    _localBackup = backupPageRow(texts.backup(), [this] { spawnRow(backupOnLocal(), QStringLiteral("local backup")); });
    _localRestore = backupPageRow(texts.restore(), [this] { spawnRow(restoreOnLocal(), QStringLiteral("local restore")); });
    _strategyButton = backupPageButton(ButtonKind::filled, QString(),
                                [this] { spawnRow(updateRestoreStrategy(), QStringLiteral("restore strategy")); });
    // The card row takes its trailing width once, when it is made: made with
    // the wider label, the button has room for either.
    QString widest;
    // Starts below any real width, so the first label is always taken. With widths of 110 and 90
    // the first replaces -1 and the second is not greater, so the first stays; an equal width
    // would not replace it either.
    int widestWidth = -1;
    for (const RestoreStrategy strategy : {RestoreStrategy::compatible, RestoreStrategy::override}) {
        _strategyButton->setLabel(restoreStrategyLabel(strategy));
        if (_strategyButton->sizeHint().width() > widestWidth) {
            widestWidth = _strategyButton->sizeHint().width();
            widest = _strategyButton->label();
        }
    }
    // The loop leaves the last label on the button, so the widest is put back before the row below
    // is made. setStrategy later sets the label of the actual strategy.
    _strategyButton->setLabel(widest);
    _strategyRow = backupPageRow(texts.restoreStrategy(),
                            [this] { spawnRow(updateRestoreStrategy(), QStringLiteral("restore strategy")); }, nullptr,
                            _strategyButton);

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 0, 16, 20);
    layout->setSpacing(0);
    layout->addWidget(_unbound);
    layout->addWidget(_bound);
    layout->addWidget(generateSectionV3({_localBackup, _localRestore}, texts.local()));
    layout->addWidget(generateSectionV3({_strategyRow}, texts.options()));
    layout->addStretch(1);

    auto *body = new ScrollView(nullptr, PageStorage::controllerFor(QStringLiteral("backupAndRestore"), this));
    body->setWidget(column);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    _scaffold = new CommonScaffold(this, new AppBarClearance(nullptr, body), {.title = texts.backupAndRestore()});
    root->addWidget(_scaffold);

    // The listener carries later changes to the mark; the call after it shows the value the
    // controller holds now.
    _connection->addListener([this] { setConnection(_connection->value()); });
    setConnection(_connection->value());
    // The controller follows the account from the first read on; it checks
    // the server only when the address, user or password changed.
    watch().part([this](cells::Ref &ref) {
        // Stored before the update, since the edit form and the file-name dialog start from
        // _settings. The check is spawned because this callback is a plain function and cannot
        // await it.
        _settings = davConnectionSettings(ref);
        spawnRow(_connection->update(_settings), QStringLiteral("dav connection"));
    });
    watch().part([this](cells::Ref &ref) { setContent(backupAndRestoreContent(ref)); });
    watch().part([this](cells::Ref &ref) { setStrategy(restoreStrategyContent(ref)); });
}

void BackupAndRestore::setContent(const BackupAndRestoreContent &content)
{
    // The first content must get through even when it equals the default, which is the case with
    // no account and nothing running. Without _built such a page would return here with both
    // remote sections still showing.
    if (_built && content == _content)
        return;
    _built = true;
    _content = content;
    _unbound->setVisible(!content.remote.bound);
    _bound->setVisible(content.remote.bound);
    _user->setText(content.remote.user);
    _userTip->setMessage(content.remote.user);
    _fileName->setText(content.remote.fileName);
    // The scaffold's content is given as a whole, so the title goes along each time; left out, it
    // would be reset to its default.
    _scaffold->setContent({.title = currentAppLocalizations().backupAndRestore(), .isLoading = content.loading});
}

void BackupAndRestore::setStrategy(const RestoreStrategyContent &content)
{
    // Kept for updateRestoreStrategy, which opens its dialog with this value selected.
    _strategy = content.strategy;
    _strategyButton->setLabel(content.label);
}

void BackupAndRestore::setConnection(std::optional<bool> reachable)
{
    _mark->setContent({.reachable = reachable, .accessibleValue = connectionValueText(reachable)});
}

// Bridges the click handlers, which cannot await, to the coroutines. The task is moved on, so
// nothing here holds it once this returns.
void BackupAndRestore::spawnRow(QCoro::Task<> task, const QString &what)
{
    cells::spawn(std::move(task), what);
}

QCoro::Task<> BackupAndRestore::showAddWebDAV(std::optional<DAVProps> props)
{
    // The callbacks below hold the settings action and not the page, so saving or deleting does
    // not depend on the page being alive. Deleting stores no account, and the watch then brings
    // the unbound section back.
    const std::shared_ptr<SettingsAction> settings = action(settingsActionProvider);
    auto *dialog = new WebDAVFormDialog(
        std::move(props), {.saved = [settings](const DAVProps &next) { settings->setDavProps(next); },
                           .deleted = [settings] { settings->setDavProps(std::nullopt); }});
    QCoro::Task<std::optional<bool>> showing = showCommonDialog<bool>(dialog, this);
    // The dialog's answer is dropped: its effect has already gone through the two callbacks.
    co_await std::move(showing);
}

QCoro::Task<> BackupAndRestore::editFileName()
{
    // The row is shown only while an account is bound, but that comes from another watch than
    // _settings; this check is what makes the dereference below valid.
    if (!_settings)
        co_return;
    QPointer<BackupAndRestore> self(this);
    const std::shared_ptr<SettingsAction> settings = action(settingsActionProvider);
    auto *dialog = new InputDialog(backupFileNameDialog(_settings->fileName));
    QCoro::Task<std::optional<QString>> asking = showCommonDialog<QString>(dialog, this);
    const std::optional<QString> name = co_await std::move(asking);
    // No name means the dialog was closed without an answer, and the stored name stays. The new
    // name is not written to the row here; it comes back through the watch.
    if (!self || !name)
        co_return;
    settings->setDavFileName(*name);
}

QCoro::Task<> BackupAndRestore::backupOnLocal()
{
    co_await backup(BackupAction::Deliver(&saveLocally));
}

QCoro::Task<> BackupAndRestore::backupOnWebDAV()
{
    // The shared pointer is taken once and travels with the upload. While the controller has no
    // client the tap does nothing.
    const std::shared_ptr<const DAVClient> client = _connection->client();
    if (!client)
        co_return;
    // The lambda is not a coroutine itself: it passes its capture by value to uploadTo, whose
    // frame then owns it. A coroutine lambda would read the capture from the closure object after
    // resuming, when that object may be gone.
    co_await backup(BackupAction::Deliver([client](QString path) { return uploadTo(client, std::move(path)); }));
}

QCoro::Task<> BackupAndRestore::restoreOnLocal()
{
    QPointer<BackupAndRestore> self(this);
    QCoro::Task<std::optional<RestoreOption>> picking = pickRestoreOption();
    const std::optional<RestoreOption> option = co_await std::move(picking);
    // Leaving the option dialog ends the restore before any file is asked for. The page is checked
    // after each await, since it can close while a dialog is up.
    if (!self || !option)
        co_return;
    QCoro::Task<std::optional<PickedFile>> choosing = picker().pickerFile();
    const std::optional<PickedFile> file = co_await std::move(choosing);
    // A picked file without a path is treated like no choice, as the restore needs a path to read
    // from.
    if (!self || !file || file->path.isEmpty())
        co_return;
    const QString path = file->path;
    co_await restore(*option, BackupAction::Obtain([path](QString suggested) { return pickedPath(path, suggested); }));
}

QCoro::Task<> BackupAndRestore::restoreOnWebDAV()
{
    // Taken before the dialog, so the restore uses the account that was bound at the tap even if
    // it changes while the user chooses.
    const std::shared_ptr<const DAVClient> client = _connection->client();
    if (!client)
        co_return;
    QPointer<BackupAndRestore> self(this);
    QCoro::Task<std::optional<RestoreOption>> picking = pickRestoreOption();
    const std::optional<RestoreOption> option = co_await std::move(picking);
    if (!self || !option)
        co_return;
    co_await restore(*option,
                     BackupAction::Obtain([client](QString path) { return downloadFrom(client, std::move(path)); }));
}

QCoro::Task<std::optional<RestoreOption>> BackupAndRestore::pickRestoreOption()
{
    QCoro::Task<std::optional<RestoreOption>> asking = showCommonDialog<RestoreOption>(new RestoreOptionsDialog, this);
    co_return co_await std::move(asking);
}

// Runs one backup with the given delivery step: loadingRun starts the closure under the loading
// tag, and its result goes to finish. The same title serves the run and the closing message.
template <class Deliver>
QCoro::Task<> BackupAndRestore::backup(Deliver deliver)
{
    QPointer<BackupAndRestore> self(this);
    const std::shared_ptr<BackupAction> backups = action(backupActionProvider);
    const QString title = currentAppLocalizations().backup();
    // Captures the action and the step by value and not the page, so a backup under way does not
    // need the page to stay open.
    auto run = [backups, deliver] { return backups->backup(deliver); };
    auto running = globalState().loadingRun(std::move(run), LoadingTag::backup_restore,
                                            {.title = title, .cells = &container()});
    const std::optional<bool> result = co_await std::move(running);
    // The run may have outlived the page; without this check finish and its message would be
    // called on a destroyed object.
    if (!self)
        co_return;
    co_await finish(result, currentAppLocalizations().backupSuccess(), title);
}

// The counterpart of backup: `obtain` yields the archive's path instead of taking one, and the
// option chosen beforehand is passed on to the action.
template <class Obtain>
QCoro::Task<> BackupAndRestore::restore(RestoreOption option, Obtain obtain)
{
    QPointer<BackupAndRestore> self(this);
    const std::shared_ptr<BackupAction> backups = action(backupActionProvider);
    const QString title = currentAppLocalizations().restore();
    // Holds copies only, as in backup. `option` and `obtain` are parameters by value, so they too
    // live in this coroutine's frame during the wait.
    auto run = [backups, option, obtain] { return backups->restore(option, obtain); };
    auto running = globalState().loadingRun(std::move(run), LoadingTag::backup_restore,
                                            {.title = title, .cells = &container()});
    const std::optional<bool> result = co_await std::move(running);
    if (!self)
        co_return;
    co_await finish(result, currentAppLocalizations().restoreSuccess(), title);
}

QCoro::Task<> BackupAndRestore::finish(std::optional<bool> result, QString successText, QString title)
{
    // Comparing the optional itself covers both other outcomes: no value and false are each
    // unequal to true, so only a run that returned true brings up the message.
    if (result != true)
        co_return;
    MessageDialog message{.text = std::move(successText), .title = std::move(title), .cancelable = false};
    QCoro::Task<std::optional<bool>> showing = showMessageDialog(std::move(message));
    co_await std::move(showing);
}

// Reached from the strategy row and from the button inside it. The label is not changed here: the
// stored setting comes back through the watch to setStrategy, which updates the button and
// _strategy together.
QCoro::Task<> BackupAndRestore::updateRestoreStrategy()
{
    QPointer<BackupAndRestore> self(this);
    const std::shared_ptr<SettingsAction> settings = action(settingsActionProvider);
    const AppLocalizations &texts = currentAppLocalizations();
    auto *dialog = new OptionsDialog<RestoreStrategy>(texts.restoreStrategy(),
                                                      {RestoreStrategy::compatible, RestoreStrategy::override},
                                                      _strategy, &restoreStrategyLabel);
    QCoro::Task<std::optional<RestoreStrategy>> asking = showCommonDialog<RestoreStrategy>(dialog, this);
    const std::optional<RestoreStrategy> chosen = co_await std::move(asking);
    // Closing the dialog without a choice leaves the setting as it was.
    if (!self || !chosen)
        co_return;
    settings->setRestoreStrategy(*chosen);
}
