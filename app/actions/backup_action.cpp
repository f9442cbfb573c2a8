/*
 * Both entry points wrap their work in a closure and hand it to one method that makes a folder,
 * awaits the closure and cleans up before it answers or rethrows. A backup snapshots the database,
 * gathers ids and settings and packs them. A restore unpacks into a staging folder and then
 * follows a fixed order: decode and merge the settings, settle an earlier journal, prepare the
 * file switch, commit the rows, store keys, clear caches, save the settings, finish. Key and cache
 * failures after the commit are only logged.
 */
#include "app/actions/backup_action.h"

#include "app/startup_data/backup/backup_archive.h"
#include "app/startup_data/backup/backup_entries.h"
#include "app/startup_data/backup/restore_switch.h"
#include "app/common/files/app_path.h"
#include "app/common/files/file_ops.h"
#include "app/common/files/rule_provider_files.h"
#include "app/foundation/text/common_print.h"
#include "app/foundation/base/message_exception.h"
#include "app/foundation/text/message_lookup.h"
#include "app/foundation/codec/salvage.h"
#include "app/foundation/base/unique_id.h"
#include "app/common/settings/preferences.h"
#include "app/database/database.h"
#include "app/database/database_restore.h"
#include "app/database/profiles_dao.h"
#include "app/database/proxy_groups_dao.h"
#include "app/database/scripts_dao.h"
#include "app/models/config.h"
#include "app/models/migration_data.h"
#include "app/actions/store_action.h"
#include "app/providers/optimistic_store.h"
#include "app/providers/settings_cells.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <stdexcept>

// The action gets the container itself, so each method reads the cells when it runs, not when the
// action is built.
const cells::Provider<std::shared_ptr<BackupAction>> backupActionProvider{
    "backupActionProvider", [](cells::Ref &ref) { return std::make_shared<BackupAction>(ref.container()); }, cells::Lifetime::keepAlive};

namespace {

const QString kSnapshotName = QStringLiteral("database.sqlite");
// _discardLegacyStaging deletes a file of this name in the home folder too, so a new value here
// also changes what is cleaned up there.
const QString kArchiveName = QStringLiteral("backup.zip");
const QString kDownloadName = QStringLiteral("download.zip");
const QString kStagingName = QStringLiteral("staging");
// Joined only to the home folder and deleted recursively there; the work folder does not use it.
const QString kLegacyRestoreName = QStringLiteral("restore");

void logFailure(const QString &what, const std::exception_ptr &error)
{
    commonPrint().log(what + QStringLiteral(": ") + compactError(error), LogLevel::warning);
}

// Deletes `path` when present; a failure is logged, not raised: the callers
// are clean-ups whose own outcome is already decided.
QCoro::Task<> deleteQuietly(QString path, bool recursive, QString what)
{
    // What the deletion throws ends here, so it can be awaited after a failed job while the job's
    // own exception waits to be rethrown.
    std::exception_ptr failure;
    try {
        co_await safeDelete(path, recursive);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logFailure(what, failure);
}

QList<Profile> withoutAgeSecretKeys(const QList<Profile> &profiles)
{
    // Copies are changed, not the argument: applyRestore still needs the keys in the original list
    // once the rows are committed.
    QList<Profile> out;
    out.reserve(profiles.size());
    for (const Profile &profile : profiles)
        out.append(profile.copyWith([](Profile &p) { p.ageSecretKey.clear(); }));
    return out;
}

QList<Profile> withAgeSecretKeys(const QList<Profile> &profiles)
{
    QList<Profile> out;
    // Three profiles of which one has a key give a list of one; if none has a key the list is
    // empty and applyRestore skips the credential store.
    std::copy_if(profiles.begin(), profiles.end(), std::back_inserter(out),
                 [](const Profile &profile) { return !profile.ageSecretKey.isEmpty(); });
    return out;
}

} // namespace

QCoro::Task<bool> BackupAction::backup(Deliver deliver)
{
    // The lambda is no coroutine: it calls a member coroutine that takes its parameters by value,
    // so the running task holds its own copy of `deliver` and does not refer back to the closure.
    const WorkJob job = [this, deliver](QString workDir) { return _backupIn(std::move(workDir), deliver); };
    co_return co_await _withWorkDir(job);
}

QCoro::Task<bool> BackupAction::restore(RestoreOption option, Obtain obtain)
{
    const WorkJob job = [this, option, obtain](QString workDir) {
        return _restoreIn(std::move(workDir), option, obtain);
    };
    co_return co_await _withWorkDir(job);
}

QCoro::Task<bool> BackupAction::_withWorkDir(WorkJob job)
{
    // Exclusively made and owner-only, inside the owner-only temporary
    // folder: the database copy and the archive hold the user's data.
    const QString temp = co_await appPath().tempPath();
    const QString workDir = createUniqueDirectory(temp, QStringLiteral("backup"));

    // Holds the job's answer across the clean-up. After a failed job it is not used, since the
    // rethrow comes before the return.
    bool answer = false;
    std::exception_ptr failure;
    try {
        answer = co_await job(workDir);
    } catch (...) {
        failure = std::current_exception();
    }
    // The job, including `deliver`, has ended by now. Whatever `deliver` hands on must have been
    // copied or sent before its task completes, because the archive goes with the folder.
    co_await deleteQuietly(workDir, true, QStringLiteral("Cannot remove the backup work folder"));
    co_await _discardLegacyStaging();
    if (failure)
        std::rethrow_exception(failure);
    co_return answer;
}

QCoro::Task<> BackupAction::_discardLegacyStaging()
{
    const QString home = co_await appPath().homeDirPath();
    const QString what = QStringLiteral("Cannot remove the leftovers of an earlier backup");
    // The first leftover is a single file, the second a folder with contents, hence the different
    // flags.
    co_await deleteQuietly(home + u'/' + kArchiveName, false, what);
    co_await deleteQuietly(home + u'/' + kLegacyRestoreName, true, what);
}

QCoro::Task<bool> BackupAction::_backupIn(QString workDir, Deliver deliver)
{
    // The archive is complete before `deliver` sees its path. A false from `deliver` is no error
    // here: it becomes the answer of backup().
    const QString archive = co_await _createArchive(workDir);
    co_return co_await deliver(archive);
}

QCoro::Task<QString> BackupAction::_createArchive(QString workDir)
{
    const OptimisticStore store = _container.read(optimisticStoreProvider);
    const Database &db = *store.database;

    // The engine's own consistent copy, while the app may keep writing.
    const QString snapshot = workDir + u'/' + kSnapshotName;
    // SQLite accepts only a missing or empty file as the target, which the fresh work folder
    // provides. The path is bound as a parameter, so a quote in it cannot break the statement.
    const QString vacuum = QStringLiteral("VACUUM INTO ?");
    const QList<SqlValue> vacuumArgs{SqlValue(snapshot)};
    (void)co_await db.customStatement(vacuum, vacuumArgs);

    const ProfilesDao profilesDao(db, store.keys);
    const Query<qint64> profileIdsQuery = profilesDao.ids();
    const ScriptsDao scriptsDao(db);
    const Query<qint64> scriptIdsQuery = scriptsDao.ids();
    const ClashProvidersDao providersDao(db);
    const NonNullSelectable<ClashProvider> providersQuery = providersDao.query();
    // The ids and providers are read to tell BackupEntries::of which files belong in the archive;
    // the rows themselves travel in the snapshot.
    const QList<qint64> profileIds = co_await profileIdsQuery.get();
    const QList<qint64> scriptIds = co_await scriptIdsQuery.get();
    const QList<ClashProvider> providers = co_await providersQuery.get();

    // Passwords are written as empty texts by the settings' JSON form.
    Json configJson = _container.read(configProvider).toJson();
    // Set after toJson, so this value stands in the document whatever the settings wrote under the
    // key.
    configJson["version"] = co_await preferences().getVersion();

    const QString home = co_await appPath().homeDirPath();
    const QString archive = workDir + u'/' + kArchiveName;
    const BackupTaskInput input{archive, JsonMap(std::move(configJson)), snapshot,
                                BackupEntries::of(profileIds, providers, scriptIds), home};
    co_await backupTask(input);
    // The path lies in the work folder and is therefore valid only until _withWorkDir removes that
    // folder.
    co_return archive;
}

QCoro::Task<bool> BackupAction::_restoreIn(QString workDir, RestoreOption option, Obtain obtain)
{
    // The suggested path lies in the work folder, so a download put there is removed with it. The
    // restore reads whatever path comes back, which may be another one.
    const std::optional<QString> archive = co_await obtain(workDir + u'/' + kDownloadName);
    if (!archive)
        co_return false;

    const QString staging = workDir + u'/' + kStagingName;
    const RestoreTaskInput input{*archive, staging};
    MigrationData data;
    // Only a BackupException is turned into a text for the user; other exceptions pass through as
    // they are. The failure is kept in an optional, which stays empty when the archive could be
    // read.
    std::optional<BackupFailure> unusable;
    try {
        data = co_await restoreTask(input);
    } catch (const BackupException &e) {
        unusable = e.failure();
    }
    // The specific case has to come first, because the next check takes every failure that is
    // left.
    if (unusable == BackupFailure::newerVersion)
        throw MessageException(lookupMessage(QStringLiteral("backupFromNewerVersion")));
    if (unusable)
        throw MessageException(lookupMessage(QStringLiteral("invalidBackupFile")));

    // Awaited to its end, since the staged files lie in the work folder and would vanish with it.
    co_await applyRestore(std::move(data), option, staging);
    co_return true;
}

QCoro::Task<> BackupAction::applyRestore(MigrationData data, RestoreOption option, QString stagingPath)
{
    // Decoded before anything changes: a document past salvaging fails here.
    std::optional<Config> settings;
    // With another option, or an archive without a settings document, `settings` stays empty; the
    // merge, the settings text in the plan and the final save are then all skipped.
    if (option == RestoreOption::all && data.configMap)
        settings = decodeSalvaging(QStringLiteral("config"), data.configMap->json(), &Config::strictFromJson);
    // This is the strategy of the settings in force now. It is read before writeConfig, so the
    // archive does not decide how its own rows are applied.
    const bool isOverride = _container.read(appSettingProvider).restoreStrategy == RestoreStrategy::override;
    if (settings)
        settings = _mergedSettings(*settings);

    const OptimisticStore store = _container.read(optimisticStoreProvider);
    const Database &db = *store.database;
    const std::shared_ptr<Preferences> prefs = _container.read(preferencesStoreProvider);
    const ClashProvidersDao providersDao(db);
    const NonNullSelectable<ClashProvider> providersQuery = providersDao.query();
    // Has to be read before the rows are replaced: afterwards this list is the only record of
    // which providers, and so which cache files, existed before.
    const QList<ClashProvider> oldProviders = co_await providersQuery.get();

    // One step for a kill at any moment: the files are switched in with a
    // journal, the rows' commit decides, the settings follow (restore_switch.h).
    const QString home = co_await appPath().homeDirPath();
    // An earlier restore that was cut short is settled first. If its journal is still there
    // afterwards, this restore is refused, as a second switch on top of an unsettled one would
    // leave no clear state to go back to.
    co_await RestoreSwitch::resume(home, db, *prefs);
    if (QFileInfo::exists(RestoreSwitch::journalOf(home)))
        throw MessageException(lookupMessage(QStringLiteral("restoreNotSettled")));
    // The merged settings go into the plan as text, so that a start after a kill can complete
    // them. No value means that this restore leaves the settings alone.
    const std::optional<QString> settingsText =
        settings ? std::optional<QString>(QString::fromStdString(settings->toJson().dump())) : std::nullopt;
    const RestoreSwitch plan = co_await RestoreSwitch::prepare(home, stagingPath, BackupEntries::ofData(data),
                                                               settingsText);

    // The keys go to the credential store only once the rows are in, and
    // apart from the rows: a key that cannot be stored must not take the
    // committed restore's files back.
    const QList<Profile> rows = withoutAgeSecretKeys(data.profiles);
    RestoreOptions options{data.customProxies, isOverride, data.proxyDialers};
    const QString planId = plan.id;
    // The mark is written through the same executor as the rows, so both are committed or neither
    // is; that is how the commit decides. The lambda holds its own copy of the id.
    options.alongside = [planId](const SqlExecutor &tx) { return RestoreSwitch::mark(tx, planId); };
    // C++ allows no `co_await` inside a catch block, so the error is carried out of it and the
    // roll-back is awaited below.
    std::exception_ptr failure;
    try {
        co_await db.restore(rows, data.scripts, data.rules, data.disabledRules, data.proxyGroups, data.clashProviders,
                            store.keys, options);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The files go back before the error is raised, so a caller that sees the exception finds
        // the old rows with the old files.
        co_await RestoreSwitch::rollBack(home, plan);
        std::rethrow_exception(failure);
    }

    // From here on the restore has happened; what fails is logged so that
    // the settings are still restored.
    const QList<Profile> keyed = withAgeSecretKeys(data.profiles);
    if (!keyed.isEmpty()) {
        const ProfilesDao profilesDao(db, store.keys);
        try {
            co_await profilesDao.saveAgeSecretKeys(keyed);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            logFailure(QStringLiteral("Cannot store the age secret keys of the restored profiles"), failure);
        // The variable is used again by the next step; without the reset, a key failure would be
        // logged a second time as a cache failure.
        failure = nullptr;
    }
    try {
        // Two different leftovers: files of providers that are no longer in the table, and
        // compiled files of restored local providers whose source may have changed.
        co_await _clearReplacedProviderCaches(oldProviders);
        co_await _clearOutdatedCompiledRuleSets(data.clashProviders);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logFailure(QStringLiteral("Cannot clear the provider caches after a restore"), failure);

    if (settings) {
        // The running settings are replaced first, then the same value is saved, so the app and
        // its stored document agree.
        writeConfig(_container, *settings);
        // Saved now, not a moment later: until then a start completes the
        // restore from the journal.
        const bool saved = co_await prefs->saveConfigDocument(*settings);
        if (!saved) {
            logFailure(QStringLiteral("Cannot save the restored settings; the next start saves them"),
                       std::make_exception_ptr(std::runtime_error(prefs->lastSaveFailure().toStdString())));
            // Leaves without RestoreSwitch::finish, so that the journal remains for the next
            // start, which then saves the settings.
            co_return;
        }
    }
    // Last of all, and reached only when the settings are saved or there were none to restore:
    // from here on no start needs to complete anything.
    co_await RestoreSwitch::finish(home, plan, db);
}

Config BackupAction::_mergedSettings(const Config &restored) const
{
    // The current values are all read before the copy is made, and the restored settings passed in
    // are not changed.
    const VpnProps currentVpn = _container.read(vpnSettingProvider);
    const std::optional<DAVProps> currentDav = _container.read(davSettingProvider);
    const NetworkProps currentNetwork = _container.read(networkSettingProvider);
    const QString currentSecret = _container.read(patchClashConfigProvider).secret;
    return restored.copyWith([&](Config &c) {
        // An access control without packages counts as absent, so the current one is kept whole.
        // One with packages replaces it, also whole.
        if (!c.vpnProps.accessControlProps.hasPackages())
            c.vpnProps.accessControlProps = currentVpn.accessControlProps;
        // Without a server in the archive the current one stays, password included. If the archive
        // names server B and the current server A has password "x", the result is B with "x"; with
        // no current server the password is empty.
        if (!c.davProps)
            c.davProps = currentDav;
        // An archive holds no passwords (an older one may): the stored ones
        // stay, whatever server or user the archive names.
        else
            c.davProps->password = currentDav ? currentDav->password : QString();
        c.networkProps.authentication.password = currentNetwork.authentication.password;
        // The same for the controller's secret; a closed controller drops it
        // when the settings are written.
        c.patchClashConfig.secret = currentSecret;
    });
}

QCoro::Task<> BackupAction::_clearReplacedProviderCaches(QList<ClashProvider> oldProviders)
{
    const Database &db = *_container.read(optimisticStoreProvider).database;
    const ClashProvidersDao providersDao(db);
    const Query<QString> namesQuery = providersDao.fileNames();
    // Read from the table after the commit, not from the archive's list, so rows that the restore
    // left in place count as current too.
    const QList<QString> names = co_await namesQuery.get();
    const QSet<QString> current(names.begin(), names.end());
    for (const ClashProvider &provider : oldProviders) {
        // Compared by file name, not by id: with old files a and b and a table that now names b
        // and c, only the files of a are deleted.
        if (current.contains(provider.fileName()))
            continue;
        const QString cache = co_await ClashProviderExt::path(provider);
        const QString compiled = co_await ClashProviderExt::compiledPath(provider);
        co_await safeDelete(cache);
        co_await safeDelete(compiled);
    }
}

QCoro::Task<> BackupAction::_clearOutdatedCompiledRuleSets(QList<ClashProvider> providers)
{
    // A restored local provider can keep its file name while the archive brings another source
    // text, and a set compiled from the former text would no longer match it. Remote providers are
    // passed over.
    for (const ClashProvider &provider : providers) {
        if (provider.isRemote())
            continue;
        const QString compiled = co_await ClashProviderExt::compiledPath(provider);
        co_await safeDelete(compiled);
    }
}
