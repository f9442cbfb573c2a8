/*
 * Refreshes geo resources, icon sets, scripts and rule providers through their own actions: one at
 * a time, all together, or by age. Icon sets and rule providers run inside _track, which keeps
 * their key in updatingKeysProvider while the work lasts. updateAll starts its jobs side by side
 * and answers with the failures as messages. autoUpdate visits icon sets, scripts and rule
 * providers in turn, updates those past the interval and logs their failures.
 */
#include "app/actions/resources_action.h"

#include "app/core/errors/user_facing_error.h"
#include "app/common/files/rule_provider_files.h"
#include "app/foundation/text/common_print.h"
#include "app/models/app_state.h"
#include "app/models/clash_config/patch_clash_config.h"
#include "app/models/icon_set.h"
#include "app/models/rule_provider.h"
#include "app/models/script.h"
#include "app/actions/clash_providers_action.h"
#include "app/actions/geo_resource_action.h"
#include "app/actions/icon_sets_action.h"
#include "app/actions/scripts_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/clash_providers.h"
#include "app/providers/icon_sets.h"
#include "app/providers/scripts.h"
#include "app/providers/settings_cells.h"

#include <exception>
#include <vector>

const cells::Provider<std::shared_ptr<ResourcesAction>> resourcesActionProvider{
    "resourcesActionProvider", [](cells::Ref &ref) { return std::make_shared<ResourcesAction>(ref.container()); },
    cells::Lifetime::keepAlive};

namespace resources_action_detail {

struct Job
{
    // Compared with the keys already being updated, so that a running update is not started twice
    // by updateAll.
    QString key;
    QString label;
    // Nothing starts until this is called, so a skipped job costs nothing.
    std::function<QCoro::Task<>()> run;
};

// Runs one job of update all; its failure becomes a message in the order
// the failures happen.
QCoro::Task<> collecting(Job job, std::shared_ptr<QList<UpdatingMessage>> failures)
{
    // The failure ends here as a message, so awaiting the task in updateAll does not raise and the
    // other jobs are still waited for. The job is taken by value because a lambda coroutine reads
    // its captures from the function object, which must live until the work ends.
    std::exception_ptr failure;
    try {
        co_await job.run();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        failures->append(UpdatingMessage{.label = job.label, .message = userFacingErrorMessage(failure)});
}

// One update of the automatic run; a failure is logged and the run goes on.
QCoro::Task<> logging(QString name, std::function<QCoro::Task<>()> run)
{
    // As in collecting, run is held by value to keep the captures alive across the wait.
    std::exception_ptr failure;
    try {
        co_await run();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        commonPrint().log(QStringLiteral("auto update ") + name + QStringLiteral(": ") + compactError(failure),
                          LogLevel::warning);
}

} // namespace resources_action_detail

// Both parameters are by value: the key is needed again after the wait, and the job holds the
// captures its coroutine uses.
QCoro::Task<> ResourcesAction::_track(QString key, Job job)
{
    const qint64 token = _container.notifier(updatingKeysProvider).start(key, UpdatingScope::local);
    std::exception_ptr failure;
    try {
        co_await job();
    } catch (...) {
        // The exception is kept rather than passed on at once, so that the mark is removed on
        // success and failure alike; the caller gets it afterwards.
        failure = std::current_exception();
    }
    _container.notifier(updatingKeysProvider).stop(key, token);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> ResourcesAction::updateRuleProvider(ClashProvider provider)
{
    const Job job = [this, provider]() -> QCoro::Task<> {
        const PutProviderOptions options{.previous = provider, .refresh = true};
        const std::shared_ptr<ClashProvidersAction> ruleSets = _container.read(clashProvidersActionProvider);
        (void)co_await ruleSets->putProvider(provider, options);
    };
    const QString key = provider.updatingKey();
    co_await _track(key, job);
}

QCoro::Task<> ResourcesAction::updateScript(Script script)
{
    // Called without _track, so this method sets no mark itself.
    const std::shared_ptr<ScriptsAction> scripts = _container.read(scriptsActionProvider);
    co_await scripts->updateScript(script);
}

QCoro::Task<> ResourcesAction::updateIconSet(IconSet iconSet)
{
    const Job job = [this, iconSet]() -> QCoro::Task<> {
        const std::shared_ptr<IconSetsAction> iconSets = _container.read(iconSetsActionProvider);
        (void)co_await iconSets->sync(iconSet);
    };
    const QString key = iconSet.updatingKey();
    co_await _track(key, job);
}

QCoro::Task<QList<UpdatingMessage>> ResourcesAction::updateAll()
{
    // All three reads are begun before the first wait, so they can load side by side. If one
    // fails, the exception leaves updateAll before any job has started.
    auto iconSetsRead = _container.future(iconSetsProvider);
    auto scriptsRead = _container.future(scriptsProvider);
    auto providersRead = _container.future(clashProvidersProvider);
    const QList<IconSet> iconSets = co_await std::move(iconSetsRead);
    const QList<Script> scripts = co_await std::move(scriptsRead);
    const QList<ClashProvider> providers = co_await std::move(providersRead);

    QList<resources_action_detail::Job> jobs;
    for (const GeoResource resource : enumValues<GeoResource>()) {
        jobs.append({updatingKey(resource), enumName(resource), [this, resource]() -> QCoro::Task<> {
                         const UpdateGeoResourceOptions options{.announceSuccess = false};
                         const std::shared_ptr<GeoResourceAction> geo = _container.read(geoResourceActionProvider);
                         co_await geo->updateGeoResource(resource, options);
                     }});
    }
    for (const IconSet &iconSet : iconSets) {
        // Without a URL there is nothing to download, so the set is left out; the loops below do
        // the same for providers and scripts.
        if (iconSet.url.isEmpty())
            continue;
        jobs.append({iconSet.updatingKey(), iconSet.name, [this, iconSet] { return updateIconSet(iconSet); }});
    }
    for (const ClashProvider &provider : providers) {
        if (provider.url.isEmpty())
            continue;
        jobs.append(
            {provider.updatingKey(), provider.label, [this, provider] { return updateRuleProvider(provider); }});
    }
    for (const Script &script : scripts) {
        if (!script.url)
            continue;
        jobs.append({script.updatingKey(), script.label, [this, script] { return updateScript(script); }});
    }

    auto failures = std::make_shared<QList<UpdatingMessage>>();
    // Taken once, before the first job starts, so marks set by the jobs of this run do not count
    // as updates already running.
    const QSet<QString> updating = _container.read(updatingKeysProvider);
    std::vector<QCoro::Task<>> running;
    for (const resources_action_detail::Job &job : std::as_const(jobs)) {
        if (updating.contains(job.key))
            continue;
        // A QCoro task runs as soon as it is called, up to its first suspension, so this loop sets
        // every job going.
        running.push_back(resources_action_detail::collecting(job, failures));
    }
    // Only waits for the end of each job. Failures are in the order they happened, not in the
    // order of this loop, and the list is complete once it ends.
    for (QCoro::Task<> &task : running)
        co_await std::move(task);
    co_return *failures;
}

QCoro::Task<> ResourcesAction::autoUpdate()
{
    // The flag is tested and set without a wait in between, so a call made during a run returns at
    // once.
    if (!_container.read(patchClashConfigProvider).geoAutoUpdate || _autoUpdating)
        co_return;
    _autoUpdating = true;
    std::exception_ptr failure;
    try {
        co_await _autoUpdateRun();
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached on failure too; otherwise one failed run would block all later ones.
    _autoUpdating = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> ResourcesAction::_autoUpdateRun()
{
    // The setting is in hours and addSecs takes seconds: 24 becomes 86400.
    const qint64 interval = _container.read(patchClashConfigProvider).geoUpdateInterval * 3600;
    // A function rather than a fixed time, since earlier updates in the run may take long and each
    // item is judged at its own moment.
    const auto now = [this] { return _container.clock().currentDateTime(); };

    const QList<IconSet> iconSets = co_await _container.future(iconSetsProvider);
    for (const IconSet &iconSet : iconSets) {
        if (iconSet.url.isEmpty())
            continue;
        // An invalid time skips this test, so the set is updated at once. With 24 hours, a set
        // updated Monday at 10:00 is still skipped on Tuesday at exactly 10:00 and is due just
        // after.
        if (iconSet.lastUpdateTime.isValid() && iconSet.lastUpdateTime.addSecs(interval) >= now())
            continue;
        const Job update = [this, iconSet] { return updateIconSet(iconSet); };
        co_await resources_action_detail::logging(iconSet.name, update);
    }

    const QList<Script> scripts = co_await _container.future(scriptsProvider);
    for (const Script &script : scripts) {
        if (!script.url || script.lastUpdateTime.addSecs(interval) >= now())
            continue;
        const Job update = [this, script] { return updateScript(script); };
        co_await resources_action_detail::logging(script.label, update);
    }

    const QList<ClashProvider> providers = co_await _container.future(clashProvidersProvider);
    for (const ClashProvider &provider : providers) {
        // Tested again for each provider, because the core can disconnect during the waits; the
        // remaining providers are then left for a later run.
        if (_container.read(coreStatusProvider) != CoreStatus::connected)
            break;
        if (provider.url.isEmpty())
            continue;
        const std::optional<FileInfo> file = co_await ClashProviderExt::fileInfo(provider);
        // The age comes from the file's modification time. A missing file or an unknown time
        // counts as due.
        if (file && file->lastModified && file->lastModified->addSecs(interval) >= now())
            continue;
        const Job update = [this, provider] { return updateRuleProvider(provider); };
        co_await resources_action_detail::logging(provider.label, update);
    }
}
