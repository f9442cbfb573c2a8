#pragma once

// The application's transient state, everything that is neither in the
// settings document nor in the database: what the core reports, the state
// of the connection to it, what the window shows and the markers of work in
// progress. Every cell is declared here; the operations of those with rules
// of their own are in runtime.h, the settings sections in settings_cells.h.
//
// Start-up creates the one container with `buildAppStateOverrides` of its
// AppState followed by `buildConfigOverrides`; a container made without
// them starts each cell from its own build value.

#include "app/enum/core_enums.h"
#include "app/models/app_state.h"
#include "app/models/vpn_options.h"
#include "app/providers/runtime.h"

#include "platform/cells/cells.h"

#include <QLocale>

// Plain holders: written through `setValue` and `update` by their owners
// (named beside each), watched by the screens.

// The main window is visible. The app-state manager, on window changes.
class AppVisible : public AutoDisposeNotifierMixin<bool>
{
public:
    bool build(cells::Ref &) override { return true; }
};
// Whether the core may run TUN. The setup action, around the elevation.
class AuthorizedTunEnable : public StartsFromDefault<TunAuthorizationState> {};
// The connection to the core. The core action; the core manager on a crash.
class CoreStatusNotifier : public AutoDisposeNotifierMixin<CoreStatus>
{
public:
    CoreStatus build(cells::Ref &) override { return CoreStatus::disconnected; }
};
// The current Wi-Fi network name. The connectivity manager.
class CurrentSSID : public StartsFromDefault<std::optional<QString>> {};
// DNS events received; reset by the setup action.
class DnsQueryCount : public StartsFromDefault<qint64> {};
// The proxy groups as the core reports them. The proxies action.
class Groups : public StartsFromDefault<QList<Group>> {};
// The text of each hot key's registration failure. The hot-key manager.
class HotKeyFailures : public StartsFromDefault<OrderedMap<HotAction, QString>> {};
// A hot key is being recorded.
class HotKeyRecording : public StartsFromDefault<bool> {};
// Start-up has attached: the core is started and the status initialised.
class Init : public StartsFromDefault<bool> {};
// The selection of a list screen in selection mode, by the items' text ids
// (a rule id in decimal, an SSID, an entry key).
class Items : public StartsFromDefault<QSet<QString>>
{
public:
    explicit Items(const QString &) {}
};
// The locale whose messages are loaded. The locale manager.
class LoadedLocale : public StartsFromDefault<std::optional<QLocale>> {};
// The intranet address. The system action.
class LocalIp : public StartsFromDefault<std::optional<QString>> {};
// Installed packages; nothing lists them on this platform.
class Packages : public StartsFromDefault<QList<Package>> {};
// Test key (test URL, U+0000, proxy name) to the phase of its delay test.
// The delay-test commands of the proxies action.
class PendingDelayTests : public StartsFromDefault<QHash<QString, DelayTestPhase>>
{
public:
    struct Change
    {
        QList<QString> acquired;
        QList<QString> started;
        QList<QString> finished;
        QList<QString> released;
    };
    // Counts per key, so that runs holding the same key add up: a key is
    // running while any start is unfinished, queued while only acquired.
    void apply(const Change &change);
    void clear();

private:
    QHash<QString, int> _acquired;
    QHash<QString, int> _running;
};
// The search text of a page.
class QueryNotifier : public StartsFromDefault<QString>
{
public:
    explicit QueryNotifier(QueryTag) {}
};
// Request events received; reset by the setup action.
class RequestCount : public StartsFromDefault<qint64> {};
// The options the listeners run with, none while stopped. The setup action.
class RunningVpnOptions : public StartsFromDefault<std::optional<VpnOptions>> {};
// The running time, none while stopped. The setup action's ticker.
class RunTime : public StartsFromDefault<std::optional<qint64>> {};
// The width of the side navigation. The sidebar.
class SideWidth : public StartsFromDefault<double> {};
// The platform's light or dark preference. The theme action.
class SystemBrightness : public AutoDisposeNotifierMixin<Brightness>
{
public:
    Brightness build(cells::Ref &) override { return Brightness::dark; }
};
// The system overlay style; the desktop window has only the empty one.
class SystemUiOverlayStyleState : public StartsFromDefault<SystemUiOverlayStyle> {};
// Total upload and download. The traffic update; the setup action on stop.
class TotalTraffic : public StartsFromDefault<Traffic> {};
// The operating system's major version, given to start-up.
class Version : public StartsFromDefault<qint64> {};
// The size of the window's content. The theme action, on layout.
class ViewSizeNotifier : public StartsFromDefault<ViewSize> {};
// The window's blur effect is on. The window manager.
class WindowBlur : public StartsFromDefault<bool> {};

// Every cell, in alphabetical order. All are kept alive but the families
// `isUpdatingProvider`, `itemsProvider` and `queryProvider`, which start
// empty again once their last watcher is gone.
extern const cells::NotifierProvider<AppVisible> appVisibleProvider;
extern const cells::NotifierProvider<AuthorizedTunEnable> authorizedTunEnableProvider;
extern const cells::NotifierProvider<CoreStatusNotifier> coreStatusProvider;
extern const cells::NotifierProvider<CurrentPageLabel> currentPageLabelProvider;
extern const cells::NotifierProvider<CurrentSSID> currentSSIDProvider;
extern const cells::NotifierProvider<DelayDataSource> delayDataSourceProvider;
extern const cells::NotifierProvider<DelayTestingGroups> delayTestingGroupsProvider;
extern const cells::NotifierProvider<DnsQueries> dnsQueriesProvider;
extern const cells::NotifierProvider<DnsQueryCount> dnsQueryCountProvider;
extern const cells::NotifierProvider<Groups> groupsProvider;
extern const cells::NotifierProvider<HotKeyFailures> hotKeyFailuresProvider;
extern const cells::NotifierProvider<HotKeyRecording> hotKeyRecordingProvider;
extern const cells::NotifierProvider<Init> initProvider;
// `viewModeProvider` is `mobile`.
extern const cells::Provider<bool> isMobileViewProvider;
// The key is among `updatingKeysProvider`; changes only when it enters or
// leaves the set.
extern const cells::ProviderFamily<bool, QString> isUpdatingProvider;
extern const cells::NotifierProviderFamily<Items, QString> itemsProvider;
extern const cells::NotifierProvider<LoadedLocale> loadedLocaleProvider;
extern const cells::NotifierProviderFamily<Loading, LoadingTag> loadingProvider;
extern const cells::NotifierProvider<LocalIp> localIpProvider;
extern const cells::NotifierProvider<Logs> logsProvider;
extern const cells::NotifierProvider<Packages> packagesProvider;
extern const cells::NotifierProvider<PendingDelayTests> pendingDelayTestsProvider;
extern const cells::NotifierProvider<Providers> providersProvider;
extern const cells::NotifierProviderFamily<QueryNotifier, QueryTag> queryProvider;
extern const cells::NotifierProvider<RequestCount> requestCountProvider;
extern const cells::NotifierProvider<Requests> requestsProvider;
extern const cells::NotifierProvider<RunningVpnOptions> runningVpnOptionsProvider;
extern const cells::NotifierProvider<RunTime> runTimeProvider;
// Safe mode switches features off; this platform's start-up never asks for
// it, so it is false.
extern const cells::Provider<bool> safeModeProvider;
extern const cells::NotifierProvider<SideWidth> sideWidthProvider;
extern const cells::NotifierProvider<SortNum> sortNumProvider;
extern const cells::NotifierProvider<SystemBrightness> systemBrightnessProvider;
extern const cells::NotifierProvider<SystemUiOverlayStyleState> systemUiOverlayStyleStateProvider;
extern const cells::NotifierProvider<TotalTraffic> totalTrafficProvider;
extern const cells::NotifierProvider<Traffics> trafficsProvider;
extern const cells::NotifierProvider<UpdatingKeys> updatingKeysProvider;
extern const cells::NotifierProvider<Version> versionProvider;
// The layout class of `viewWidthProvider`: up to 600 mobile, up to 840
// laptop, wider (or not a number) desktop. Tells its watchers only when the
// class changes.
extern const cells::Provider<ViewMode> viewModeProvider;
extern const cells::NotifierProvider<ViewSizeNotifier> viewSizeProvider;
extern const cells::Provider<double> viewWidthProvider;
extern const cells::NotifierProvider<WindowBlur> windowBlurProvider;

// The twenty start-up seeds, one cell per field of `state`. The three
// bounded lists are handed over as they are: the cells start with the very
// lists start-up made.
[[nodiscard]] QList<cells::Override> buildAppStateOverrides(const AppState &state);
