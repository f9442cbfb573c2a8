/*
 * Carries out proxy operations against the core and writes the outcomes into the container's
 * providers: delay tests, group reads, proxy choices and external provider updates. Delay tests
 * are resolved to distinct targets, run through a shared pool as one job, and buffer their results
 * until a timer publishes them in batches. A proxy choice is stored first and sent afterwards,
 * with the earlier choice remembered so that a failed send can be rolled back. Queued and
 * debounced work holds a weak pointer to the action, and the coroutines check such a pointer again
 * after waiting before they touch members.
 */
#include "app/actions/proxies_action.h"

#include "app/foundation/text/common_print.h"
#include "app/foundation/base/message_exception.h"
#include "app/foundation/text/message_lookup.h"
#include "app/foundation/text/search_query.h"
#include "app/common/proxies/proxy_delay.h"
#include "app/common/tasks/timing.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/core/core_method.h"
#include "app/models/group.h"
#include "app/models/rule_provider.h"
#include "app/actions/clash_providers_action.h"
#include "app/actions/profiles_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/dialogs.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/profile_state.h"
#include "app/providers/state/proxy_selection.h"

#include <exception>
#include <vector>

// Any status other than connected cancels the delay tests, and disposal drops the flush timer.
// Both callbacks capture a weak pointer, since a strong one would let the callbacks keep the
// action alive.
const cells::Provider<std::shared_ptr<ProxiesAction>> proxiesActionProvider{
    "proxiesActionProvider",
    [](cells::Ref &ref) {
        auto action = std::make_shared<ProxiesAction>(ref.container());
        const std::weak_ptr<ProxiesAction> weak = action;
        ref.listen(coreStatusProvider, [weak](CoreStatus status) {
            if (status == CoreStatus::connected)
                return;
            if (const auto self = weak.lock())
                self->cancelDelayTests();
        });
        ref.onDispose([weak] {
            if (const auto self = weak.lock())
                self->endDelayFlush();
        });
        return action;
    },
    cells::Lifetime::keepAlive};

namespace proxies_action_detail {

void logCoreFailure(const QString &what, const std::exception_ptr &error)
{
    commonPrint().log(what + compactError(error), coreFailureLogLevel(error));
}

// An exception_ptr can't be inspected directly, so it is rethrown here and sorted by handler.
// Errors of any other type, and core errors with other codes, count as ordinary failures.
bool isTransportLoss(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CoreMethodException &e) {
        return e.code() == u"transport_disconnected" || e.code() == u"transport_error";
    } catch (...) {
        return false;
    }
}

// The debounced selection: sent when the group's burst ends (the choice is
// stored already), then the groups are read again.
QCoro::Task<> sendSelection(std::weak_ptr<ProxiesAction> weak, QString groupName, QString proxyName)
{
    // The strong pointer is held across the send, so the action stays alive until the group
    // refresh has been requested.
    auto self = weak.lock();
    if (!self)
        co_return;
    co_await self->_sendSelection(groupName, proxyName);
    self->updateGroupsDebounce();
}

// Turns a failed read into an empty list after logging it. To the retry in updateGroups, a failure
// and a core that has no groups yet therefore look the same.
QCoro::Task<QList<Group>> readGroupsOnce(CoreController *core, QString testUrl, DelayMap delays,
                                         OrderedMap<QString, QString> selectedMap, ProxiesSortType sortType)
{
    std::exception_ptr failure;
    try {
        co_return co_await core->getProxiesGroups(testUrl, delays, selectedMap, sortType);
    } catch (...) {
        failure = std::current_exception();
    }
    logCoreFailure(QStringLiteral("updateGroups error: "), failure);
    co_return QList<Group>();
}

// A test whose turn comes after the action is gone does nothing.
QCoro::Task<> runOneTest(std::weak_ptr<ProxiesAction> weak, std::shared_ptr<ProxiesAction::DelayTestJob> job,
                         ProxiesAction::DelayTestTarget target)
{
    if (const auto self = weak.lock())
        co_await self->_runDelayTest(std::move(job), std::move(target));
}

// Adapts a proxy to the field list that whereMatches searches when a page test is narrowed by the
// query.
SearchFields searchFieldsOf(const Proxy &proxy)
{
    SearchFields fields;
    for (const QString &field : proxy.searchFields())
        fields.append(field);
    return fields;
}

QCoro::Task<> refreshGroups(std::weak_ptr<ProxiesAction> weak)
{
    if (const auto self = weak.lock())
        co_await self->updateGroups();
}

QCoro::Task<QString> providerUpdate(std::weak_ptr<ProxiesAction> weak, ExternalProvider provider)
{
    const auto self = weak.lock();
    if (!self)
        co_return QString();
    co_return co_await self->_updateProviderIn(std::move(provider));
}

QCoro::Task<QString> providerSideLoad(std::weak_ptr<ProxiesAction> weak, ExternalProvider provider, QString content)
{
    const auto self = weak.lock();
    if (!self)
        co_return QString();
    co_return co_await self->_sideLoadIn(std::move(provider), std::move(content));
}

} // namespace proxies_action_detail

using namespace proxies_action_detail;

// Tests the members of all given groups as one job, so a proxy reached through several groups is
// tested once per URL. The sort number is bumped once, after the whole job; if the job throws,
// that step is skipped.
QCoro::Task<> ProxiesAction::delayTestGroups(QList<Group> groups)
{
    QList<DelayTestItem> items;
    items.reserve(groups.size());
    for (const Group &group : groups)
        items.append(DelayTestItem{group.all, group.testUrl});
    const auto weak = weak_from_this();
    co_await _runDelayTests(std::move(items));
    if (weak.lock())
        _container.notifier(sortNumProvider).add();
}

QCoro::Task<> ProxiesAction::delayTest(QList<Proxy> proxies, std::optional<QString> testUrl)
{
    const auto weak = weak_from_this();
    QList<DelayTestItem> items;
    items.append(DelayTestItem{std::move(proxies), std::move(testUrl)});
    co_await _runDelayTests(std::move(items));
    if (weak.lock())
        _container.notifier(sortNumProvider).add();
}

QCoro::Task<> ProxiesAction::proxyDelayTest(Proxy proxy, std::optional<QString> testUrl)
{
    QList<DelayTestItem> items;
    items.append(DelayTestItem{QList<Proxy>{std::move(proxy)}, std::move(testUrl)});
    co_await _runDelayTests(std::move(items));
}

// Tests one group while it is marked as testing. An unknown group does nothing, and neither does
// one for which start returns false, so its mark is left to whoever set it. The mark is removed on
// failure too, before the error is passed on.
QCoro::Task<> ProxiesAction::delayTestPageGroup(QString groupName, DelayTestPageGroupOptions options)
{
    const std::optional<Group> group = getGroup(_container.read(groupsProvider), groupName);
    if (!group)
        co_return;
    auto &testing = _container.notifier(delayTestingGroupsProvider);
    if (!testing.start(groupName))
        co_return;
    // Without matchSearch the query is built from an empty text instead of the page's current
    // search.
    const SearchQuery query(options.matchSearch ? _container.read(queryProvider(QueryTag::proxies)) : QString());
    const QList<Proxy> proxies = whereMatches(group->all, query, &searchFieldsOf);

    const auto weak = weak_from_this();
    std::exception_ptr failure;
    try {
        co_await delayTest(proxies, group->testUrl);
    } catch (...) {
        failure = std::current_exception();
    }
    if (weak.lock())
        _container.notifier(delayTestingGroupsProvider).stop(groupName);
    if (failure)
        std::rethrow_exception(failure);
}

// Only buffers the result; the provider sees it at the next flush.
void ProxiesAction::setDelay(const Delay &delay)
{
    _pendingDelays.append(delay);
    _scheduleDelayFlush();
}

// Tests already sent to the core keep running, but their results are dropped because the job is
// marked cancelled. Emptying acquired matters as much: a late test then finds no key to remove and
// queues no finish for a key that was cleared here. Tests still waiting in the pool return as soon
// as their turn comes. The job itself stays listed until its own run ends.
void ProxiesAction::cancelDelayTests()
{
    for (const auto &job : std::as_const(_delayTestJobs)) {
        job->cancelled = true;
        job->acquired.clear();
    }
    _delayFlushTimer.reset();
    _pendingDelays.clear();
    _startedKeys.clear();
    _finishedKeys.clear();
    _container.notifier(pendingDelayTestsProvider).clear();
}

// Follows each proxy through the current selections to the proxy that is really tested, and skips
// those that resolve to no name. The key joins URL and name, so two groups that both resolve to
// node A under the same URL give one target, while different URLs give two.
QList<ProxiesAction::DelayTestTarget> ProxiesAction::_resolveDelayTestTargets(const QList<DelayTestItem> &items)
{
    const QList<Group> groups = _container.read(groupsProvider);
    const std::optional<Profile> profile = _container.read(currentProfileProvider);
    const OrderedMap<QString, QString> selectedMap = profile ? profile->selectedMap : OrderedMap<QString, QString>();

    QList<DelayTestTarget> targets;
    QSet<QString> seen;
    for (const DelayTestItem &item : items) {
        const QString baseUrl = _container.read(realTestUrlProvider(item.testUrl));
        for (const Proxy &proxy : item.proxies) {
            const SelectedProxyState state = computeRealSelectedProxyState(proxy.name, groups, selectedMap);
            if (state.proxyName.isEmpty())
                continue;
            // A URL from the resolved state wins over the item's. One that is missing or only
            // spaces trims to empty and falls back to baseUrl.
            const QString stateUrl = state.testUrl.value_or(QString()).trimmed();
            const QString url = stateUrl.isEmpty() ? baseUrl : stateUrl;
            const QString key = delayTestKey(url, state.proxyName);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            targets.append(DelayTestTarget{state.proxyName, url, key});
        }
    }
    return targets;
}

// Runs one job from start to settlement. All keys are announced up front, the tests are awaited,
// and whatever keys the tests did not settle themselves are settled at the end.
QCoro::Task<> ProxiesAction::_runDelayTests(QList<DelayTestItem> items)
{
    const QList<DelayTestTarget> targets = _resolveDelayTestTargets(items);
    if (targets.isEmpty())
        co_return;

    auto job = std::make_shared<DelayTestJob>();
    QList<QString> keys;
    QList<QString> started;
    // Read before anything is submitted, because submitting takes slots. With 3 idle slots and 5
    // targets, all 5 keys are acquired and the first 3 are also shown as started; the other 2 are
    // announced by _runDelayTest when their turn comes.
    const int firstWave = _delayTestPool.idleSlots();
    for (const DelayTestTarget &target : targets) {
        keys.append(target.key);
        job->acquired.insert(target.key);
        if (started.size() < firstWave) {
            started.append(target.key);
            job->started.insert(target.key);
        }
    }
    _delayTestJobs.append(job);
    _container.notifier(pendingDelayTestsProvider).apply({.acquired = keys, .started = started});

    // Submitted in order: the pool serves its callers first come, first
    // served, so the first wave is the one shown as running.
    const auto weak = weak_from_this();
    std::vector<QCoro::Task<>> tests;
    tests.reserve(std::size_t(targets.size()));
    for (const DelayTestTarget &target : targets) {
        // The lambda is no coroutine itself: it passes its captures by value to runOneTest, whose
        // frame keeps its own copies. The running test thus doesn't depend on the lambda object
        // staying alive.
        std::function<QCoro::Task<>()> test = [weak, job, target] { return runOneTest(weak, job, target); };
        tests.push_back(_delayTestPool.run(std::move(test)));
    }
    std::exception_ptr failure;
    // Every test is awaited even after one has thrown, so the job is settled only once none of
    // them is running. The first error is kept and rethrown at the end.
    for (QCoro::Task<> &test : tests) {
        try {
            co_await std::move(test);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (!weak.lock())
        co_return;

    _delayTestJobs.removeOne(job);
    // Publishes the buffered delays and key changes now instead of waiting for the timer, so they
    // come before the leftovers settled below.
    _flushDelayResults();
    QList<QString> finished;
    QList<QString> released;
    // Keys still held here belong to tests that ended without removing them. If the transport is
    // lost while C, D and E wait, they return early and their keys are still in acquired; as they
    // were not in the first wave, they are released, not finished. After cancelDelayTests the set
    // is empty and nothing is sent.
    for (const QString &key : std::as_const(job->acquired))
        (job->started.contains(key) ? finished : released).append(key);
    job->acquired.clear();
    if (!finished.isEmpty() || !released.isEmpty())
        _container.notifier(pendingDelayTestsProvider).apply({.finished = finished, .released = released});
    if (failure)
        std::rethrow_exception(failure);
}

// Runs a single target when the pool reaches it. Errors from the core are logged here and not
// passed on, so one failing proxy doesn't fail the job.
QCoro::Task<> ProxiesAction::_runDelayTest(std::shared_ptr<DelayTestJob> job, DelayTestTarget target)
{
    if (job->cancelled)
        co_return;
    // First-wave keys were already announced as started by _runDelayTests; the rest are announced
    // here.
    if (!job->started.contains(target.key)) {
        _startedKeys.append(target.key);
        _scheduleDelayFlush();
    }

    const auto weak = weak_from_this();
    CoreController *core = _container.read(coreHandlerProvider);
    std::optional<Delay> delay;
    std::exception_ptr failure;
    try {
        delay = co_await core->getDelay(target.testUrl, target.proxyName);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!weak.lock())
        co_return;

    if (failure) {
        // With the connection lost, the remaining tests of this job would fail as well, so
        // cancelling makes them return at once. Other failures affect this proxy alone.
        if (isTransportLoss(failure))
            job->cancelled = true;
        logCoreFailure(QStringLiteral("Delay test failed for ") + target.proxyName + QStringLiteral(": "), failure);
    } else if (delay && !job->cancelled) {
        setDelay(*delay);
    }
    // The result of remove decides: if cancelDelayTests has emptied the set meanwhile, the key is
    // not reported again.
    if (job->acquired.remove(target.key)) {
        _finishedKeys.append(target.key);
        _scheduleDelayFlush();
    }
}

// The first request arms the timer and later ones leave it as it is, so a steady stream of results
// can't postpone the flush. Everything that arrives within one delay goes out together.
void ProxiesAction::_scheduleDelayFlush()
{
    if (_delayFlushTimer)
        return;
    const auto weak = weak_from_this();
    _delayFlushTimer = appTimerSource().start(delayFlushDelay, [weak] {
        if (const auto self = weak.lock())
            self->_flushDelayResults();
    });
}

void ProxiesAction::_flushDelayResults()
{
    // Kept until the end of the flush: the timer may be running this call.
    const std::unique_ptr<TimerSource::Timer> timer = std::move(_delayFlushTimer);
    // Delays go out before the keys, so a test is not reported as finished before its delay has
    // been stored. Each buffer is emptied by the exchange before its notifier is called, so
    // entries added during that call wait for the next flush.
    if (!_pendingDelays.isEmpty()) {
        const QList<Delay> delays = std::exchange(_pendingDelays, {});
        _container.notifier(delayDataSourceProvider).setDelays(delays);
    }
    if (!_startedKeys.isEmpty() || !_finishedKeys.isEmpty()) {
        const QList<QString> started = std::exchange(_startedKeys, {});
        const QList<QString> finished = std::exchange(_finishedKeys, {});
        _container.notifier(pendingDelayTestsProvider).apply({.started = started, .finished = finished});
    }
}

// Reads the settings once, so every attempt of the retry uses the same URL, delays, selections and
// sort type. Errors end here in the log and don't reach the caller.
QCoro::Task<> ProxiesAction::updateGroups()
{
    const auto weak = weak_from_this();
    try {
        CoreController *core = _container.read(coreHandlerProvider);
        const QString testUrl = _container.read(appSettingProvider).testUrl;
        const DelayMap delays = _container.read(delayDataSourceProvider);
        const std::optional<Profile> profile = _container.read(currentProfileProvider);
        const OrderedMap<QString, QString> selectedMap =
            profile ? profile->selectedMap : OrderedMap<QString, QString>();
        const ProxiesSortType sortType = _container.read(proxiesStyleSettingProvider).sortType;

        std::function<QCoro::Task<QList<Group>>()> attempt = [core, testUrl, delays, selectedMap,
                                                              sortType]() -> QCoro::Task<QList<Group>> {
            return readGroupsOnce(core, testUrl, delays, selectedMap, sortType);
        };
        // Marks an empty list as the result to retry on, which also covers reads that failed in
        // readGroupsOnce.
        std::function<bool(const QList<Group> &)> empty = [](const QList<Group> &groups) { return groups.isEmpty(); };
        const QList<Group> groups = co_await retry(std::move(attempt), std::move(empty));
        if (!weak.lock())
            co_return;
        auto &held = _container.notifier(groupsProvider);
        // The new list is compared with the value held now, after the wait, not with one read
        // before it.
        held.setValue(keepUnchangedGroups(held.value(), groups));
    } catch (...) {
        logCoreFailure(QStringLiteral("updateGroups failed: "), std::current_exception());
    }
}

void ProxiesAction::updateGroupsDebounce()
{
    const auto weak = weak_from_this();
    debouncer().call(FunctionTag::updateGroups, [weak] { return refreshGroups(weak); });
}

// Gives an empty name when there is no current profile, which _restoreSelection treats as no
// earlier choice.
QString ProxiesAction::_currentSelectedName(const QString &groupName)
{
    const std::optional<Profile> profile = _container.read(currentProfileProvider);
    return profile ? profile->selectedMap.value(groupName) : QString();
}

// Undoes a stored choice the core did not take. With an earlier name, that name is stored again;
// without one, the group's entry is removed, since storing an empty name would still leave an
// entry behind.
void ProxiesAction::_restoreSelection(const QString &groupName, const QString &previous)
{
    if (!previous.isEmpty()) {
        _container.read(profilesActionProvider)->updateCurrentSelectedMap(groupName, previous);
        return;
    }
    const std::optional<Profile> profile = _container.read(currentProfileProvider);
    if (!profile || !profile->selectedMap.contains(groupName))
        return;
    _container.notifier(profilesProvider).updateProfile(profile->id, [groupName](const Profile &p) {
        return p.copyWith([&](Profile &out) { out.selectedMap.remove(groupName); });
    });
}

// Stores the choice at once and delays only the send to the core.
void ProxiesAction::changeProxyDebounce(const QString &groupName, const QString &proxyName)
{
    // Must run before the store below, or the new choice would be remembered as the old one. Only
    // the first call of a burst records it: going from A to B, C and D keeps A, so a failed send
    // of D returns to A and not to C.
    if (!_previousSelections.contains(groupName))
        _previousSelections.insert(groupName, _currentSelectedName(groupName));
    _container.read(profilesActionProvider)->updateCurrentSelectedMap(groupName, proxyName);
    const auto weak = weak_from_this();
    // The group name is part of the key, so quick choices in two groups don't replace each other's
    // send.
    debouncer().call(TimingKey(FunctionTag::changeProxy, groupName),
                     [weak, groupName, proxyName] { return sendSelection(weak, groupName, proxyName); });
}

QCoro::Task<> ProxiesAction::changeProxy(QString groupName, QString proxyName)
{
    // This choice is the group's latest: a burst's send still waiting would
    // undo it in the core.
    debouncer().cancel(TimingKey(FunctionTag::changeProxy, groupName));
    // Taken before the new name is stored. If a burst was waiting, this yields the choice from
    // before that burst, because the stored one may never have reached the core.
    const QString previous = _takePreviousSelection(groupName);
    _container.read(profilesActionProvider)->updateCurrentSelectedMap(groupName, proxyName);
    co_await _sendChoice(groupName, proxyName, previous);
}

// Taking the entry also removes it, so the group's next burst records a fresh starting point.
// Without an entry, the stored choice is the one to go back to.
QString ProxiesAction::_takePreviousSelection(const QString &groupName)
{
    return _previousSelections.contains(groupName) ? _previousSelections.take(groupName)
                                                   : _currentSelectedName(groupName);
}

// Does not store the choice again, as changeProxyDebounce has done so already.
QCoro::Task<> ProxiesAction::_sendSelection(QString groupName, QString proxyName)
{
    const QString previous = _takePreviousSelection(groupName);
    co_await _sendChoice(groupName, proxyName, previous);
}

// Sends a choice that is already stored and rolls it back if the core refuses it. Failures are
// logged and shown to the user, not thrown to the caller.
QCoro::Task<> ProxiesAction::_sendChoice(QString groupName, QString proxyName, QString previous)
{

    const QString what = QStringLiteral("changeProxy(") + groupName + QStringLiteral(" -> ") + proxyName
                         + QStringLiteral(")");
    const auto weak = weak_from_this();
    CoreController *core = _container.read(coreHandlerProvider);
    ChangeProxyResult result;
    std::exception_ptr failure;
    try {
        ChangeProxyParams params;
        params.groupName = groupName;
        params.proxyName = proxyName;
        result = co_await core->changeProxy(params);
        // The core can refuse by answering with a message instead of throwing. Turning that into
        // an exception gives both cases the same rollback.
        if (!result.message.isEmpty())
            throw MessageException(result.message);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!weak.lock())
        co_return;
    if (failure) {
        logCoreFailure(what + QStringLiteral(" failed: "), failure);
        _restoreSelection(groupName, previous);
        dialogs().showNotifier(lookupMessage(QStringLiteral("changeProxyFailedTip")), MessageLevel::error);
        co_return;
    }
    // When the core reports no change, existing connections are left alone.
    if (!result.changed)
        co_return;

    // The new choice stands even if this step fails, so an error is only logged. After the wait
    // just locals are used, so no further check on the action is needed.
    try {
        if (_container.read(appSettingProvider).closeConnections)
            co_await core->closeConnections();
        else
            co_await core->resetConnections();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logCoreFailure(what + QStringLiteral(" connection reset failed: "), failure);
}

// Stops the timer without publishing, so results still buffered at disposal are not written to the
// providers.
void ProxiesAction::endDelayFlush()
{
    _delayFlushTimer.reset();
}

// Brings a remote provider's stored copy up to date before the core is asked to update. If
// syncRemote returns false, the core's update is skipped and the answer is empty. A non-empty
// message from the core is handed back and skips the refresh.
QCoro::Task<QString> ProxiesAction::_updateProviderIn(ExternalProvider provider)
{
    const auto weak = weak_from_this();
    const std::shared_ptr<ClashProvidersAction> providers = _container.read(clashProvidersActionProvider);
    const std::optional<ClashProvider> remote = co_await providers->remoteProviderOf(provider);
    if (!weak.lock())
        co_return QString();
    // A changed stored copy has been applied again already; the core reads
    // the new rules from it.
    if (remote && !co_await providers->syncRemote(*remote))
        co_return QString();
    if (!weak.lock())
        co_return QString();
    CoreController *core = _container.read(coreHandlerProvider);
    const QString message = co_await core->updateExternalProvider(provider.name);
    if (!message.isEmpty() || !weak.lock())
        co_return message;
    co_await _refreshProvider(provider.name);
    co_return QString();
}

// Gives the content straight to the core, without the stored-copy step of _updateProviderIn, and
// refreshes the provider only if the core returns no message.
QCoro::Task<QString> ProxiesAction::_sideLoadIn(ExternalProvider provider, QString content)
{
    const auto weak = weak_from_this();
    CoreController *core = _container.read(coreHandlerProvider);
    const QString message = co_await core->sideLoadExternalProvider(content, provider.name);
    if (!message.isEmpty() || !weak.lock())
        co_return message;
    co_await _refreshProvider(provider.name);
    co_return QString();
}

// Reads the provider back from the core, so the held entry shows the core's state after the
// change. The optional is passed on even when it is empty.
QCoro::Task<> ProxiesAction::_refreshProvider(QString name)
{
    const auto weak = weak_from_this();
    CoreController *core = _container.read(coreHandlerProvider);
    const std::optional<ExternalProvider> fresh = co_await core->getExternalProvider(name);
    if (weak.lock())
        _container.notifier(providersProvider).setProvider(fresh);
}

// Returns early when the name is already current, which spares a write to the profile.
void ProxiesAction::updateCurrentGroupName(const QString &name)
{
    const std::optional<Profile> profile = _container.read(currentProfileProvider);
    if (!profile || profile->currentGroupName == name)
        return;
    _container.notifier(profilesProvider).put(profile->copyWith([&](Profile &p) { p.currentGroupName = name; }));
}

void ProxiesAction::updateCurrentUnfoldSet(const OrderedSet<QString> &names)
{
    const std::optional<Profile> profile = _container.read(currentProfileProvider);
    if (!profile)
        return;
    _container.notifier(profilesProvider).put(profile->copyWith([&](Profile &p) { p.unfoldSet = names; }));
}

// Sets the text that delayTestPageGroup reads when it is asked to match the search.
void ProxiesAction::setQuery(const QString &text)
{
    _container.notifier(queryProvider(QueryTag::proxies)).setValue(text);
}

// Keeps the provider marked as updating while work runs. The token from start is given back to
// stop, which ties the removal to this particular run. An error is held until the mark is gone and
// then rethrown, so a failed update doesn't leave the provider marked.
QCoro::Task<QString> ProxiesAction::_withProviderMark(const ExternalProvider &provider,
                                                      std::function<QCoro::Task<QString>()> work)
{
    const QString key = provider.updatingKey();
    const qint64 token = _container.notifier(updatingKeysProvider).start(key, UpdatingScope::core);
    const auto weak = weak_from_this();
    QString answer;
    std::exception_ptr failure;
    try {
        answer = co_await work();
    } catch (...) {
        failure = std::current_exception();
    }
    if (weak.lock())
        _container.notifier(updatingKeysProvider).stop(key, token);
    if (failure)
        std::rethrow_exception(failure);
    co_return answer;
}

// The work captures a weak pointer and its own copy of the provider; if the action is gone when it
// runs, the answer is an empty string.
QCoro::Task<QString> ProxiesAction::updateProvider(ExternalProvider provider)
{
    const auto weak = weak_from_this();
    std::function<QCoro::Task<QString>()> work = [weak, provider]() -> QCoro::Task<QString> {
        return providerUpdate(weak, provider);
    };
    co_return co_await _withProviderMark(provider, std::move(work));
}

QCoro::Task<QString> ProxiesAction::sideLoadExternalProvider(ExternalProvider provider, QString content)
{
    const auto weak = weak_from_this();
    std::function<QCoro::Task<QString>()> work = [weak, provider, content]() -> QCoro::Task<QString> {
        return providerSideLoad(weak, provider, content);
    };
    co_return co_await _withProviderMark(provider, std::move(work));
}
