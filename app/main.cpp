#include "app/main.h"

#include "app/bootstrap/action_bindings.h"
#include "app/bootstrap/app_startup.h"
#include "app/bootstrap/bootstrap.h"
#include "app/bootstrap/desktop_appearance.h"
#include "app/bootstrap/hot_key_action_bindings.h"
#include "app/bootstrap/init_error_presenter.h"
#include "app/bootstrap/interim_forms.h"
#include "app/common/foundation/common_print.h"
#include "app/common/net/http_overrides.h"
#include "app/common/net/icon_file_cache.h"
#include "app/common/net/request.h"
#include "app/common/startup/clear_app_data.h"
#include "app/common/system/picker.h"
#include "app/common/system/system.h"
#include "app/common/system/system_dns_coordinator.h"
#include "app/common/system/terminate_signals.h"
#include "app/common/tasks/timer_source.h"
#include "app/common/tasks/timing.h"
#include "app/common/ui/service/dialog_service.h"
#include "app/common/ui/service/file_picker.h"
#include "app/common/window/window.h"
#include "app/l10n/l10n.h"
#include "app/l10n/locale_text.h"
#include "app/manager/app_env_manager.h"
#include "app/manager/app_state_manager.h"
#include "app/manager/connectivity_manager.h"
#include "app/manager/core_manager.h"
#include "app/manager/hot_key_manager.h"
#include "app/manager/locale_manager.h"
#include "app/manager/proxy_manager.h"
#include "app/manager/status_manager.h"
#include "app/manager/theme_manager.h"
#include "app/manager/tray_manager.h"
#include "app/manager/window_header.h"
#include "app/manager/window_manager.h"
#include "app/models/config.h"
#include "app/pages/home/home_page.h"
#include "app/pages/navigation/installed_simple_mode.h"
#include "app/providers/action/profiles_action.h"
#include "app/providers/action/resources_action.h"
#include "app/providers/action/store_action.h"
#include "app/providers/action/system_action.h"
#include "app/providers/action/system_proxy_switch.h"
#include "app/providers/action/theme_action.h"
#include "app/providers/app_state.h"
#include "app/providers/route_tracker.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/theme_state.h"
#include "app/startup_sequence.h"
#include "app/state/global_state.h"
#include "app/test_control.h"
#include "app/widgets/icon_bytes_cache.h"
#include "packages/channel/method_channel.h"
#include "packages/proxy/proxy.h"
#include "packages/tenlow/tenlow_lib.h"
#include "packages/tray/tray.h"
#include "packages/window/desktop_window.h"

#include "platform/cells/cells.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/navigator.h"
#include "platform/ui/route.h"
#include "platform/ui/root_navigator.h"

#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace main_detail {

// What downloads and the HTTP override read of the state, at each request.
HttpState httpStateOf(cells::ProviderContainer &container)
{
    HttpState state;
    state.isStart = container.read(runTimeProvider).has_value();
    const std::optional<QString> ssid = container.read(currentSSIDProvider);
    state.isSuspended = ssid && container.read(excludeSSIDsProvider).contains(*ssid);
    const PatchClashConfig patch = container.read(patchClashConfigProvider);
    state.mixedPort = int(patch.mixedPort);
    state.globalUa = patch.globalUa;
    const AuthenticationProps authentication = container.read(networkSettingProvider).authentication;
    state.authenticationEnabled = authentication.enable;
    state.authenticationUser = authentication.username;
    state.authenticationPassword = authentication.password;
    state.checkCertificate = container.read(appSettingProvider).checkCertificate;
    return state;
}

void installHttp(cells::ProviderContainer &container)
{
    // The container lives as long as the global state object: to the end.
    cells::ProviderContainer *cells = &container;
    const HttpStateReader read = [cells] { return httpStateOf(*cells); };
    BrannockHttpOverrides::install(read);
    request().setStateReader(read);
}

// Ends the process at once, its output flushed.
void exitNow(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

// The root's steps after its first frame, over the actions of the state.
StartupSequenceSteps sequenceSteps(GlobalState &state, Bootstrap &bootstrap, QPointer<QWidget> root)
{
    StartupSequenceSteps steps;
    steps.rootMounted = [root] { return root && root->layout(); };
    steps.attach = [&bootstrap] { return bootstrap.attach(); };
    steps.autoUpdate = [&state]() -> QCoro::Task<> {
        const std::shared_ptr<ProfilesAction> profiles = state.container().read(profilesActionProvider);
        co_await profiles->autoUpdateProfiles();
        const std::shared_ptr<ResourcesAction> resources = state.container().read(resourcesActionProvider);
        co_await resources->autoUpdate();
    };
    steps.exitProcess = &exitNow;
    return steps;
}

// The root's answer to a connectivity notice: the system DNS change and the
// local address follow the new network, and the route epoch moves unless a
// VPN came or went with it.
ConnectivityHandler rootConnectivityHandler(GlobalState &state)
{
    auto lastVpnPresent = std::make_shared<bool>(false);
    return [&state, lastVpnPresent](const QList<ConnectivityKind> &kinds) {
        commonPrint().log(QStringLiteral("connectivityChanged ") + connectivityKindsText(kinds), LogLevel::info);
        (void)systemDnsCoordinator().resync();
        cells::spawn(state.container().read(systemActionProvider)->updateLocalIp(), QStringLiteral("local IP"));
        const bool vpnPresent = kinds.contains(ConnectivityKind::vpn);
        if (vpnPresent == *lastVpnPresent)
            state.container().notifier(routeTrackerProvider).bumpHostEpoch();
        *lastVpnPresent = vpnPresent;
    };
}

// The locale the root's frame resolves: the setting's, else the platform's.
// Its messages are loaded and the locale manager publishes it.
void followLocale(cells::ProviderContainer &cells, LocaleManager *manager)
{
    // Widgets watch through a cell watcher; a plain child owns the effect.
    cells.effect(new QObject(manager), [manager](cells::Ref &ref) {
        const std::optional<QString> chosen = ref.watch(appSettingProvider.select(&AppSettingProps::locale));
        const std::optional<Locale> parsed = getLocaleForString(chosen);
        const Locale locale = parsed ? *parsed : Locale::fromQLocale(QLocale::system());
        AppLocalizations::load(locale);
        manager->setResolvedLocale(QLocale(locale.localeName()));
    }, QStringLiteral("resolved locale"));
}

// The root: the home page, the only page of the root navigator that
// dialogs, sheets and notices open on, under the window header strip,
// inside the manager layers, outermost first: environment ribbon, locale,
// notices, theme, window (with SIGTERM), tray, hot keys, system proxy, app state
// (which saves the settings), core events and connectivity.
// Remote icons come from the app's icon file cache: the stored copy first,
// then a fresh download when it is missing or stale.
QCoro::AsyncGenerator<QByteArray> readCachedIcon(QString url)
{
    const IconFileCache cache = co_await appIconFileCache();
    auto stream = cache.getFileStreamV2(url);
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it)
        co_yield (*it).content;
}

void mountRoot(GlobalState &state, Bootstrap &bootstrap, QWidget &window)
{
    cells::ProviderContainer &cells = state.container();
    installedSimpleModeFlag()->bind(&cells);
    auto *navigator = new ui::Navigator;
    cells::provideContainer(navigator, cells);
    navigator->add(std::make_unique<ui::PageRoute>(new HomePage(navigator)));
    ui::setRootNavigator(navigator);
    // These live until the process ends, across rebuilds of the root.
    static TerminateSignals *const terminate = new TerminateSignals;
    static ConnectivitySource *const connectivity = makeSystemConnectivitySource().release();

    auto *header = new WindowHeaderContainer(cells, navigator);
    auto *connectivityManager = new ConnectivityManager(cells, *connectivity, rootConnectivityHandler(state), header);
    auto *core = new CoreManager(cells, makeAppCoreManagerActions(state), connectivityManager);
    AppStateManagerServices appStateServices;
    setRemoteIconReader(readCachedIcon);
    appStateServices.precacheTargetIcons = [](const QStringList &icons) { (void)precacheTargetIcons(icons); };
    appStateServices.lifecycle = &MethodChannel::appEnd(QStringLiteral("lifecycle"));
    appStateServices.syncSystemDns = [](bool wanted) { (void)systemDnsCoordinator().sync(wanted); };
    appStateServices.desktop = bootstrap.services().appearance.get();
    auto *appState = new AppStateManager(cells, std::move(appStateServices), core);
    auto *proxyManager = new ProxyManager(cells, &proxy(), appSystemProxyMarker(), appState);
    auto *hotKeys = new HotKeyManager(cells, makeAppHotKeyManagerActions(state), proxyManager);
    auto *trayManager = new TrayManager(cells, tray(), hotKeys);
    auto *windowManager = new WindowManager(cells, *terminate, trayManager);
    auto *theme = new ThemeManager(cells, &window, windowManager);
    auto *status = new StatusManager(cells, theme);
    auto *locale = new LocaleManager(cells, status);
    followLocale(cells, locale);
    auto *env = new AppEnvManager(cells, locale);
    setRootContent(window, env);
    // Over the content, so that it is mounted after it.
    env->mountRibbon(&window);
}

// Shows the root and hands its first frame to the start-up sequence, which
// lives until the process ends.
void showRoot(GlobalState &state, Bootstrap &bootstrap, QWidget &window)
{
    mountRoot(state, bootstrap, window);
    static StartupSequence *const sequence =
        new StartupSequence(sequenceSteps(state, bootstrap, QPointer<QWidget>(&window)), appTimerSource());
    runAfterFrame([] { cells::spawn(sequence->afterFirstFrame(), QStringLiteral("after first frame")); });
}

} // namespace main_detail

void larkmoorAppMain(HostServices &host)
{
    installFailureLog();
    QWidget *window = &host.mainWindow;
    GlobalState &state = globalState();
    // The questions of state and actions open over the root navigator once
    // it is mounted; the file dialogs open over the main window.
    installDialogs(std::make_shared<DialogService>());
    picker().setService(std::make_shared<DesktopFilePicker>(window));

    BootstrapServices services = defaultBootstrapServices();
    services.actions = makeAppStartupActions(state);
    services.disclaimer = std::make_shared<MessageBoxDisclaimer>(window);
#if defined(LARKMOOR_TEST_HOOKS)
    // A test answers the disclaimer over its control socket.
    try {
        if (TestControl *control = TestControl::openFromEnvironment(state))
            services.disclaimer = std::shared_ptr<DisclaimerConsent>(control, [](DisclaimerConsent *) {});
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("test control not opened: ") + compactError(e), LogLevel::warning);
    }
#endif
    services.window = makeAppStartupWindow();
    // The page table and, until the simple mode's owner arrives, a simple
    // mode that answers off.
    services.extraOverrides = [] { return navigationOverrides(); };
    // Both live until the process ends.
    static Bootstrap *const bootstrap = new Bootstrap(state, std::move(services));

    StartupSteps steps;
    steps.loadNativeLibrary = [] { return TenlowLib::init(); };
    steps.systemVersion = [] { return system().init(); };
    steps.systemExit = []() -> QCoro::Task<> {
        system().exit();
        co_return;
    };
    steps.installHttp = &main_detail::installHttp;
    // The start-up sequence runs the attach step itself, after checking
    // the root, so that it can arm the automatic update once it finished.
    steps.showRoot = [&state, window](cells::ProviderContainer &, std::function<void()>) {
        main_detail::showRoot(state, *bootstrap, *window);
    };
    steps.errorScreen = std::make_shared<InitErrorAppPresenter>(window, appSystemObjects()->setClipboardText);
    steps.clearAppData = [] { return clearAppData(); };
    steps.exitProcess = &main_detail::exitNow;
    static AppStartup *const startup = new AppStartup(*bootstrap, std::move(steps));
    cells::spawn(startup->run(), QStringLiteral("start-up"));
}
