#include "app/actions/store_action.h"

#include "app/common/files/app_path.h"
#include "app/common/files/file_ops.h"
#include "app/common/files/orphan_sweep.h"
#include "app/foundation/text/common_print.h"
#include "app/foundation/base/message_exception.h"
#include "app/foundation/text/message_lookup.h"
#include "app/common/settings/credential_store.h"
#include "app/common/settings/preferences.h"
#include "app/core/errors/user_facing_error.h"
#include "app/startup_data/startup/clear_app_data.h"
#include "app/common/tasks/timing.h"
#include "app/core/completion.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/database/database.h"
#include "app/database/profiles_dao.h"
#include "app/database/proxy_groups_dao.h"
#include "app/database/scripts_dao.h"
#include "app/models/config.h"
#include "app/actions/exit_control.h"
#include "app/actions/settle_all.h"
#include "app/providers/dialogs.h"
#include "app/providers/optimistic_store.h"
#include "app/providers/profiles.h"
#include "app/providers/scripts.h"
#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <exception>
#include <vector>

namespace store_action_detail {

bool isCredentialFailure(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const CredentialStoreUnavailable &) {
        return true;
    } catch (...) {
    }
    return false;
}

// The profile ids that own a provider folder: the direct sub-folders of
// `root` named by a whole number of 1 or more.
QList<qint64> providerFolderIds(const QString &root)
{
    QList<qint64> ids;
    const QDir dir(root);
    if (!dir.exists())
        return ids;
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        bool isNumber = false;
        const qint64 id = name.toLongLong(&isNumber);
        if (isNumber && id >= 1 && QString::number(id) == name)
            ids.append(id);
    }
    return ids;
}

// The core's answer for one profile: "" when it dropped what it kept, else
// what went wrong.
// A refusal or failure is logged, never raised: clearing goes on.
QCoro::Task<> clearEffectOf(CoreController *core, qint64 id)
{
    QString answer;
    try {
        answer = co_await core->clearEffect(id);
    } catch (...) {
        answer = QStringLiteral("clearEffect(%1) failed: %2").arg(QString::number(id), compactError(std::current_exception()));
    }
    if (!answer.isEmpty())
        commonPrint().log(answer, LogLevel::warning);
}

QCoro::Task<> closeIfOpen(const Database *database)
{
    if (database)
        co_await database->close();
}

QCoro::Task<> deletePath(QString path)
{
    co_await safeDeletePath(std::move(path));
}

} // namespace store_action_detail

const cells::Provider<std::shared_ptr<Preferences>> preferencesStoreProvider{
    "preferencesStoreProvider", [](cells::Ref &) { return sharedPreferences(); }, cells::Lifetime::keepAlive};

const cells::Provider<std::shared_ptr<StoreAction>> storeActionProvider{
    "storeActionProvider", [](cells::Ref &ref) { return std::make_shared<StoreAction>(ref.container()); }, cells::Lifetime::keepAlive};

void StoreAction::savePreferencesDebounce()
{
    if (_clearing)
        return;
    const std::weak_ptr<StoreAction> weak = weak_from_this();
    debouncer().call(FunctionTag::savePreferences, [weak]() -> QCoro::Task<> { return _saveSettings(weak.lock()); });
}

QCoro::Task<> StoreAction::_saveSettings(std::shared_ptr<StoreAction> self)
{
    using store_action_detail::isCredentialFailure;
    if (!self || self->_clearing)
        co_return;
    const Config config = self->_container.read(configProvider);
    const std::shared_ptr<Preferences> store = self->_container.read(preferencesStoreProvider);
    const bool saved = co_await store->saveConfig(config);
    if (!saved && isCredentialFailure(store->lastSaveError())) {
        // The keyring did not take a secret: the settings it belongs to go
        // back to what is stored, and the user reads why and how to retry.
        const std::exception_ptr error = store->lastSaveError();
        const Config current = self->_container.read(configProvider);
        const Config reverted = co_await store->withStoredSecret(current);
        if (self->_clearing)
            co_return;
        // Read again: the settings may have changed while the stored ones
        // were read; only the secret's own settings are put back.
        const Config now = self->_container.read(configProvider);
        if (now == current)
            writeConfig(self->_container, reverted);
        const QString notice = userFacingErrorMessage(error);
        commonPrint().log(notice, LogLevel::warning);
        dialogs().showNotifier(notice, MessageLevel::error);
        throw MessageException(QStringLiteral("The settings were not stored"));
    }
    if (!saved) {
        // The change holds for this run only: the user is told why.
        const QString reason = store->lastSaveFailure();
        if (!reason.isEmpty()) {
            const QString notice = lookupMessage(QStringLiteral("settingsNotSaved"), {reason});
            commonPrint().log(notice, LogLevel::warning);
            dialogs().showNotifier(notice, MessageLevel::error);
        }
        throw MessageException(QStringLiteral("The settings were not stored"));
    }
}

QCoro::Task<> StoreAction::shakingStore()
{
    using namespace store_action_detail;
    const OptimisticStore store = _container.read(optimisticStoreProvider);
    OrphanSweepInput input;
    // Before any id is read: a file written after this may belong to an id
    // the lists below do not hold yet.
    input.startedAt = QDateTime::currentDateTimeUtc();

    for (const Profile &profile : _container.read(profilesProvider))
        input.profileIds.insert(profile.id);
    const QList<qint64> storedProfiles = co_await ProfilesDao(*store.database, store.keys).ids().get();
    for (const qint64 id : storedProfiles)
        input.profileIds.insert(id);

    const QList<Script> scripts = co_await _container.future(scriptsProvider);
    for (const Script &script : scripts)
        input.scriptIds.insert(script.id);
    const QList<qint64> storedScripts = co_await ScriptsDao(*store.database).ids().get();
    for (const qint64 id : storedScripts)
        input.scriptIds.insert(id);

    const QList<QString> fileNames = co_await ClashProvidersDao(*store.database).fileNames().get();
    for (const QString &name : fileNames)
        input.providerFileNames.insert(name);

    const QList<QString> orphans = co_await shakingProfileTask(input);
    std::vector<Completion<>> deletions;
    for (const QString &path : orphans)
        deletions.push_back(settleall::start(deletePath(path), QStringLiteral("orphan sweep")));
    std::exception_ptr failure;
    co_await settleall::waitAll(std::move(deletions), failure);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> StoreAction::handleClear()
{
    using namespace store_action_detail;
    // A save that is still due would write the old settings into the
    // cleared store.
    debouncer().cancel(FunctionTag::savePreferences);
    _clearing = true;
    try {
        QSet<qint64> idSet;
        for (const Profile &profile : _container.read(profilesProvider))
            idSet.insert(profile.id);
        const QString home = co_await appPath().homeDirPath();
        for (const qint64 id : providerFolderIds(apppath::getProvidersRootPath(home)))
            idSet.insert(id);
        QList<qint64> ids(idSet.begin(), idSet.end());
        std::sort(ids.begin(), ids.end());

        if (CoreController *core = _container.read(coreHandlerProvider)) {
            std::vector<Completion<>> calls;
            for (const qint64 id : ids)
                calls.push_back(settleall::start(clearEffectOf(core, id), QStringLiteral("clear effect")));
            std::exception_ptr none;
            co_await settleall::waitAll(std::move(calls), none);
        }

        const OptimisticStore store = _container.read(optimisticStoreProvider);
        const Database *database = store.database;
        std::function<QCoro::Task<>()> closeDatabase = [database] { return closeIfOpen(database); };
        const std::shared_ptr<Preferences> preferences = _container.read(preferencesStoreProvider);
        co_await clearAppData(*preferences, std::move(closeDatabase), home);
    } catch (...) {
        // Nothing was cleared, or not all of it: the application goes on,
        // and so do its saves.
        _clearing = false;
        throw;
    }
    cells::spawn(_container.read(exitControlProvider)->handleExit(false), QStringLiteral("exit after clearing data"));
}
