/*
 * Defines the application's state cells, the cells derived from them, and the seeds that start-up
 * puts into a container. The view cells form a chain from size to width to layout class to the
 * mobile flag, each step passing on less than it receives. The rest of the code keeps the counts
 * behind the delay-test phases: a change is applied to the counts first, and the phases are then
 * worked out from them and published at most once.
 */
#include "app/providers/app_state_cells.h"

#include <QSet>

using cells::Lifetime;

const cells::NotifierProvider<AppVisible> appVisibleProvider{"appVisibleProvider", Lifetime::keepAlive};
const cells::NotifierProvider<AuthorizedTunEnable> authorizedTunEnableProvider{"authorizedTunEnableProvider",
                                                                               Lifetime::keepAlive};
const cells::NotifierProvider<CoreStatusNotifier> coreStatusProvider{"coreStatusProvider", Lifetime::keepAlive};
const cells::NotifierProvider<CurrentPageLabel> currentPageLabelProvider{"currentPageLabelProvider",
                                                                         Lifetime::keepAlive};
const cells::NotifierProvider<CurrentSSID> currentSSIDProvider{"currentSSIDProvider", Lifetime::keepAlive};
const cells::NotifierProvider<DelayDataSource> delayDataSourceProvider{"delayDataSourceProvider",
                                                                       Lifetime::keepAlive};
const cells::NotifierProvider<DelayTestingGroups> delayTestingGroupsProvider{"delayTestingGroupsProvider",
                                                                             Lifetime::keepAlive};
const cells::NotifierProvider<DnsQueries> dnsQueriesProvider{"dnsQueriesProvider", Lifetime::keepAlive};
const cells::NotifierProvider<DnsQueryCount> dnsQueryCountProvider{"dnsQueryCountProvider", Lifetime::keepAlive};
const cells::NotifierProvider<Groups> groupsProvider{"groupsProvider", Lifetime::keepAlive};
const cells::NotifierProvider<HotKeyFailures> hotKeyFailuresProvider{"hotKeyFailuresProvider", Lifetime::keepAlive};
const cells::NotifierProvider<HotKeyRecording> hotKeyRecordingProvider{"hotKeyRecordingProvider",
                                                                       Lifetime::keepAlive};
const cells::NotifierProvider<Init> initProvider{"initProvider", Lifetime::keepAlive};

// The cell it watches is defined further down. That works because it is named only inside the
// function, which runs when the cell is built; using it directly in an initialiser here would
// touch an object not yet constructed.
const cells::Provider<bool> isMobileViewProvider{
    "isMobileViewProvider", [](cells::Ref &ref) { return ref.watch(viewModeProvider) == ViewMode::mobile; },
    Lifetime::keepAlive};

const cells::ProviderFamily<bool, QString> isUpdatingProvider{
    "isUpdatingProvider", [](cells::Ref &ref, const QString &key) {
        // The selector narrows the whole set to one key, so a change to another key does not
        // rebuild this cell. It holds its own copy of the key because it is run again on later
        // changes of the set, after this function has returned.
        return ref.watch(updatingKeysProvider.select([key](const QSet<QString> &keys) { return keys.contains(key); }));
    }};

const cells::NotifierProviderFamily<Items, QString> itemsProvider{"itemsProvider"};
const cells::NotifierProvider<LoadedLocale> loadedLocaleProvider{"loadedLocaleProvider", Lifetime::keepAlive};
const cells::NotifierProviderFamily<Loading, LoadingTag> loadingProvider{"loadingProvider", Lifetime::keepAlive};
const cells::NotifierProvider<LocalIp> localIpProvider{"localIpProvider", Lifetime::keepAlive};
const cells::NotifierProvider<Logs> logsProvider{"logsProvider", Lifetime::keepAlive};
const cells::NotifierProvider<Packages> packagesProvider{"packagesProvider", Lifetime::keepAlive};
const cells::NotifierProvider<PendingDelayTests> pendingDelayTestsProvider{"pendingDelayTestsProvider",
                                                                           Lifetime::keepAlive};
const cells::NotifierProvider<Providers> providersProvider{"providersProvider", Lifetime::keepAlive};
const cells::NotifierProviderFamily<QueryNotifier, QueryTag> queryProvider{"queryProvider"};
const cells::NotifierProvider<RequestCount> requestCountProvider{"requestCountProvider", Lifetime::keepAlive};
const cells::NotifierProvider<Requests> requestsProvider{"requestsProvider", Lifetime::keepAlive};
const cells::NotifierProvider<RunningVpnOptions> runningVpnOptionsProvider{"runningVpnOptionsProvider",
                                                                           Lifetime::keepAlive};
const cells::NotifierProvider<RunTime> runTimeProvider{"runTimeProvider", Lifetime::keepAlive};
const cells::Provider<bool> safeModeProvider{"safeModeProvider", [](cells::Ref &) { return false; },
                                             Lifetime::keepAlive};
const cells::NotifierProvider<SideWidth> sideWidthProvider{"sideWidthProvider", Lifetime::keepAlive};
const cells::NotifierProvider<SortNum> sortNumProvider{"sortNumProvider", Lifetime::keepAlive};
const cells::NotifierProvider<SystemBrightness> systemBrightnessProvider{"systemBrightnessProvider",
                                                                         Lifetime::keepAlive};
const cells::NotifierProvider<SystemUiOverlayStyleState> systemUiOverlayStyleStateProvider{
    "systemUiOverlayStyleStateProvider", Lifetime::keepAlive};
const cells::NotifierProvider<TotalTraffic> totalTrafficProvider{"totalTrafficProvider", Lifetime::keepAlive};
const cells::NotifierProvider<Traffics> trafficsProvider{"trafficsProvider", Lifetime::keepAlive};
const cells::NotifierProvider<UpdatingKeys> updatingKeysProvider{"updatingKeysProvider", Lifetime::keepAlive};
const cells::NotifierProvider<Version> versionProvider{"versionProvider", Lifetime::keepAlive};

// The width is watched, not the size. A change from 700 to 800 runs this function again but still
// gives laptop, so isMobileViewProvider has nothing to react to.
const cells::Provider<ViewMode> viewModeProvider{
    "viewModeProvider", [](cells::Ref &ref) { return viewModeForWidth(ref.watch(viewWidthProvider)); },
    Lifetime::keepAlive};

const cells::NotifierProvider<ViewSizeNotifier> viewSizeProvider{"viewSizeProvider", Lifetime::keepAlive};

// Selecting the width stops changes of height here: going from 800 by 600 to 800 by 700 leaves the
// value at 800.
const cells::Provider<double> viewWidthProvider{
    "viewWidthProvider", [](cells::Ref &ref) { return ref.watch(viewSizeProvider.select(&ViewSize::width)); },
    Lifetime::keepAlive};

const cells::NotifierProvider<WindowBlur> windowBlurProvider{"windowBlurProvider", Lifetime::keepAlive};

// A cell missing from this list starts from its own build value even when a state is given, so a
// new field of AppState that should seed a cell needs its line here.
QList<cells::Override> buildAppStateOverrides(const AppState &state)
{
    return {
        initProvider.overrideWithValue(state.isInit),
        currentPageLabelProvider.overrideWithValue(state.pageLabel),
        packagesProvider.overrideWithValue(state.packages),
        sortNumProvider.overrideWithValue(state.sortNum),
        viewSizeProvider.overrideWithValue(state.viewSize),
        sideWidthProvider.overrideWithValue(state.sideWidth),
        delayDataSourceProvider.overrideWithValue(state.delayMap),
        groupsProvider.overrideWithValue(state.groups),
        systemBrightnessProvider.overrideWithValue(state.brightness),
        runTimeProvider.overrideWithValue(state.runTime),
        providersProvider.overrideWithValue(state.providers),
        localIpProvider.overrideWithValue(state.localIp),
        requestsProvider.overrideWithValue(state.requests),
        versionProvider.overrideWithValue(state.version),
        logsProvider.overrideWithValue(state.logs),
        trafficsProvider.overrideWithValue(state.traffics),
        totalTrafficProvider.overrideWithValue(state.totalTraffic),
        authorizedTunEnableProvider.overrideWithValue(state.authorizedTunEnable),
        systemUiOverlayStyleStateProvider.overrideWithValue(state.systemUiOverlayStyle),
        coreStatusProvider.overrideWithValue(state.coreStatus),
    };
}

namespace app_state_cells_detail {

// Removes the entry when its count reaches zero, so that the presence of a key means a count above
// zero; apply relies on this when it tests with contains. A count of 2 becomes 1 and stays, a
// count of 1 is erased, and an absent key is ignored.
void decrement(QHash<QString, int> &counts, const QString &key)
{
    auto it = counts.find(key);
    if (it == counts.end())
        return;
    if (--it.value() <= 0)
        counts.erase(it);
}

} // namespace app_state_cells_detail

using app_state_cells_detail::decrement;

// Takes the four lists in a fixed order, then compares phases. Suppose two runs acquire a key: the
// count is 2 and the phase queued. One start makes it running, its finish leaves one acquisition
// and so queued again, and releasing that one removes the key.
void PendingDelayTests::apply(const Change &change)
{
    // Collects the keys whose counts may have moved, so that each is judged once, after all four
    // lists. A key both acquired and released within one change therefore publishes nothing if it
    // was absent before.
    QSet<QString> touched;
    // Acquisitions come before starts, because a start counts only for a key that is already held;
    // one change may carry both for the same key.
    for (const QString &key : change.acquired) {
        ++_acquired[key];
        touched.insert(key);
    }
    // A start reported after its key was cleared is ignored.
    for (const QString &key : change.started) {
        if (!_acquired.contains(key))
            continue;
        ++_running[key];
        touched.insert(key);
    }
    for (const QString &key : change.finished) {
        // A finish ends the run and the acquisition it was started under, so both counts go down
        // and no separate release is needed.
        decrement(_running, key);
        decrement(_acquired, key);
        touched.insert(key);
    }
    for (const QString &key : change.released) {
        // A release gives up an acquisition without a run, so the running count stays as it is.
        decrement(_acquired, key);
        touched.insert(key);
    }

    QHash<QString, DelayTestPhase> phases = value();
    bool changed = false;
    for (const QString &key : touched) {
        std::optional<DelayTestPhase> phase;
        // A running key is normally held in both tables, so running is tested first; the other
        // order would report it as queued.
        if (_running.contains(key))
            phase = DelayTestPhase::running;
        else if (_acquired.contains(key))
            phase = DelayTestPhase::queued;
        const auto it = phases.constFind(key);
        // The old phase is copied out before the map is changed, since inserting or removing can
        // invalidate the iterator. No value on either side stands for a key that is not in the
        // map.
        const std::optional<DelayTestPhase> before =
            it == phases.constEnd() ? std::nullopt : std::optional<DelayTestPhase>(it.value());
        if (before == phase)
            continue;
        changed = true;
        if (phase)
            phases.insert(key, *phase);
        else
            phases.remove(key);
    }
    // Counts can move without any phase changing, as when a second run acquires a queued key;
    // watchers are then left alone.
    if (changed)
        setValue(std::move(phases));
}

// Forgets the counts together with the phases. Clearing only the published map would let the next
// change to a key bring its old phase back.
void PendingDelayTests::clear()
{
    // With nothing held, no new value is published.
    if (_acquired.isEmpty())
        return;
    _acquired.clear();
    _running.clear();
    setValue({});
}
