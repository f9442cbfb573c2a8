#include "app/application.h"

#include "app/bootstrap/action_bindings.h"
#include "app/bootstrap/desktop_appearance.h"
#include "app/bootstrap/hot_key_action_bindings.h"
#include "app/bootstrap/root_content.h"
#include "app/bootstrap/startup_trace.h"
#include "app/foundation/text/common_print.h"
#include "app/common/net/http_client.h"
#include "app/common/net/icon_file_cache.h"
#include "app/common/system/link_manager.h"
#include "app/common/system/system_dns_coordinator.h"
#include "app/common/system/terminate_signals.h"
#include "app/l10n/l10n.h"
#include "app/l10n/locale_text.h"
#include "app/manager/app_env_manager.h"
#include "app/manager/app_state_manager.h"
#include "app/manager/connectivity_manager.h"
#include "app/manager/connectivity_source.h"
#include "app/manager/core_manager.h"
#include "app/manager/hot_key_manager.h"
#include "app/manager/locale_manager.h"
#include "app/manager/proxy_manager.h"
#include "app/manager/status_manager.h"
#include "app/manager/theme_manager.h"
#include "app/manager/tray_manager.h"
#include "app/manager/window_header.h"
#include "app/manager/window_manager.h"
#include "app/views/home/home_page.h"
#include "app/actions/profiles_action.h"
#include "app/actions/system_proxy_switch.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/theme_state.h"
#include "app/state/global_state.h"
#include "app/theme_cross_fade.h"
#include "app/foundation/images/icon_bytes_cache.h"
#include "app/widgets/buttons/theme_box.h"
#include "packages/channel/method_channel.h"
#include "packages/proxy/proxy.h"
#include "packages/tray/tray.h"

#include "platform/applink/link_buffer.h"
#include "platform/cells/cells.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "app/views/account/auth_gate.h"
#include "app/views/account/login_page.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"

#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace application {

MessageDialog addProfileDialog(const QString &url)
{
    const AppLocalizations &texts = currentAppLocalizations();
    const QString tip = texts.createProfileFromUrlTip(url);
    // The tip is split at the URL; a translation without it shows the
    // whole tip followed by the URL.
    const qsizetype at = tip.indexOf(url);
    const QString before = at < 0 ? tip + u' ' : tip.left(at);
    const QString after = at < 0 ? QString() : tip.mid(at + url.size());
    QList<MessageSpan> spans{{before, MessageSpan::Style::plain}, {url, MessageSpan::Style::link}};
    if (!after.isEmpty())
        spans.append({after, MessageSpan::Style::plain});
    MessageDialog dialog;
    dialog.title = texts.addProfile();
    dialog.text = tip;
    dialog.spans = std::move(spans);
    return dialog;
}

Locale resolveLocale(const std::optional<QString> &setting, const QLocale &platform)
{
    const std::optional<Locale> parsed = getLocaleForString(setting);
    const Locale wanted = parsed ? *parsed : Locale::fromQLocale(platform);
    const QList<Locale> &supported = AppLocalizations::supportedLocales();
    std::optional<Locale> sameLanguage;
    for (const Locale &candidate : supported) {
        if (candidate.languageCode() != wanted.languageCode())
            continue;
        if (candidate.countryCode() == wanted.countryCode())
            return candidate;
        if (!sameLanguage)
            sameLanguage = candidate;
    }
    return sameLanguage.value_or(supported.front());
}

} // namespace application

ApplicationState::ApplicationState(ApplicationServices services, QObject *parent)
    : QObject(parent)
    , _services(std::move(services))
    , _timers(_services.timers ? *_services.timers : appTimerSource())
    , _links(std::make_unique<LinkManager>(_services.links))
    , _terminateSignals(_services.terminateSignals ? _services.terminateSignals : new TerminateSignals(this))
{
    if (!_services.rootMounted)
        _services.rootMounted = [] { return ui::rootNavigator() != nullptr; };
}

ApplicationState::~ApplicationState()
{
    *_alive = false;
    dispose();
}

QCoro::Task<> ApplicationState::afterFirstFrame()
{
    recordStartupStep(QStringLiteral("rootMounted"));
    if (!_services.rootMounted()) {
        _services.exitProcess(0);
        co_return;
    }
    const std::shared_ptr<bool> alive = _alive;
    recordStartupStep(QStringLiteral("Bootstrap.attach"));
    co_await _services.attach();
    if (!*alive || _disposed)
        co_return;
    recordStartupStep(QStringLiteral("autoUpdateTimer"));
    _autoUpdateProfilesTask();
    _initLink();
}

void ApplicationState::dispose()
{
    _disposed = true;
    _links->destroy();
    _autoUpdateTimer.reset();
}

void ApplicationState::_autoUpdateProfilesTask()
{
    if (_disposed)
        return;
    _autoUpdateTimer = _timers.start(autoUpdateInterval, [this] {
        _autoUpdateTimer.reset();
        cells::spawn(runAutoUpdate(), QStringLiteral("automatic update"));
    });
}

QCoro::Task<> ApplicationState::runAutoUpdate()
{
    const std::shared_ptr<bool> alive = _alive;
    co_await _services.autoUpdateProfiles();
    if (!*alive)
        co_return;
    co_await _services.autoUpdateResources();
    // A run that failed instead of reporting ends the chain (its failure is
    // logged by the caller of this task); one that ends after dispose does
    // not re-arm.
    if (*alive && !_disposed)
        _autoUpdateProfilesTask();
}

void ApplicationState::_initLink()
{
    if (_disposed)
        return;
    _links->initAppLinksListen([this](const QString &url) {
        cells::spawn(offerProfile(url), QStringLiteral("install-config link"));
    });
    // The links that came before this subscription, in their order.
    if (_services.links)
        _services.links->release();
}

QCoro::Task<> ApplicationState::offerProfile(QString url)
{
    const std::shared_ptr<bool> alive = _alive;
    commonPrint().log(QStringLiteral("asking to add a profile from ") + maskedUrl(QUrl(url)), LogLevel::info);
    cells::spawn(_services.showWindow(), QStringLiteral("show window for a link"));
    // Behind the sign-in gate there is no navigator for the dialog: the
    // link waits until the program shows again.
    if (_programShown && !_programShown()) {
        _heldLinks.append(url);
        co_return;
    }
    const std::optional<bool> answer = co_await dialogs().showMessage(application::addProfileDialog(url));
    if (!*alive || answer != true)
        co_return;
    co_await _services.addProfileFromLink(url);
}

void ApplicationState::offerHeldLinks()
{
    const QStringList held = std::exchange(_heldLinks, {});
    for (const QString &url : held)
        cells::spawn(offerProfile(url), QStringLiteral("install-config link"));
}

void ApplicationState::_handleConnectivityChanged(const QList<ConnectivityKind> &results)
{
    commonPrint().log(QStringLiteral("connectivityChanged ") + connectivityKindsText(results), LogLevel::info);
    if (_services.resyncSystemDns)
        _services.resyncSystemDns();
    if (_services.updateLocalIp)
        _services.updateLocalIp();
    const bool vpnPresent = results.contains(ConnectivityKind::vpn);
    // A VPN that came or went changes the routes themselves; the epoch
    // moves only for a change of network under the same VPN presence.
    if (vpnPresent == _lastVpnPresent && _services.bumpRouteEpoch)
        _services.bumpRouteEpoch();
    _lastVpnPresent = vpnPresent;
}

colour::ColorScheme ApplicationState::_getAppColorScheme(cells::ProviderContainer &container,
                                                        Brightness brightness)
{
    return container.read(genColorSchemeProvider(ColorSchemeKey{.brightness = brightness}));
}

namespace application_detail {

// Remote icons come from the app's icon file cache: the stored copy first,
// then a fresh download when it is missing or stale.
QCoro::AsyncGenerator<QByteArray> readCachedIcon(QString url)
{
    const IconFileCache cache = co_await appIconFileCache();
    auto stream = cache.getFileStreamV2(url);
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it)
        co_yield (*it).content;
}

// The locale the frame resolves: the setting's, else the platform's. Its
// messages are loaded and the locale manager publishes it, which re-themes
// the open pages through the window's look.
void followLocale(cells::ProviderContainer &cells, LocaleManager *manager)
{
    cells.effect(new QObject(manager), [manager](cells::Ref &ref) {
        const std::optional<QString> chosen = ref.watch(appSettingProvider.select(&AppSettingProps::locale));
        const Locale locale = application::resolveLocale(chosen, QLocale::system());
        AppLocalizations::load(locale);
        manager->setResolvedLocale(QLocale(locale.localeName()));
    }, QStringLiteral("resolved locale"));
}

ColorSchemeGenerator schemeGeneratorOf(cells::ProviderContainer &cells)
{
    return [&cells](std::optional<colour::Argb> seed, colour::Brightness brightness) {
        ColorSchemeKey key;
        key.brightness = brightness == colour::Brightness::dark ? Brightness::dark : Brightness::light;
        if (seed)
            key.color = qint64(*seed);
        key.ignoreConfig = true;
        return cells.read(genColorSchemeProvider(key));
    };
}

} // namespace application_detail

using namespace application_detail;

Application::Application(ApplicationParts parts, QWidget *window)
    : QWidget(window)
{
    GlobalState &state = *parts.state;
    cells::ProviderContainer &cells = state.container();
    // The first frame's check asks for the root frame, the sign-in gate: the
    // root navigator is absent while the gate shows the spinner or the
    // login page, and that is no reason to end the program.
    const auto gateHolder = std::make_shared<QPointer<LmAuthGate>>();
    if (!parts.services.rootMounted)
        parts.services.rootMounted = [gateHolder] { return !gateHolder->isNull(); };
    _state = new ApplicationState(std::move(parts.services), this);

    // Made inside the window, so that the navigator's routes find the
    // window's frame ticker; the header strip takes the gate in below.
    auto *gate = new LmAuthGate(
        cells,
        [&cells](QWidget *parent) {
            auto *navigator = new ui::Navigator(parent);
            cells::provideContainer(navigator, cells);
            navigator->add(std::make_unique<ui::PageRoute>(makeScreen<HomePage>(navigator)));
            ui::setRootNavigator(navigator);
            return navigator;
        },
        [](QWidget *parent) -> QWidget * { return makeScreen<LmLoginPage>(parent); }, this);
    _gate = gate;
    *gateHolder = gate;
    _state->setProgramShown(
        [gate = QPointer<LmAuthGate>(gate)] { return !gate || gate->shows() == GateShows::program; });
    gate->setOnProgramShown([state = QPointer<ApplicationState>(_state)] {
        if (state)
            state->offerHeldLinks();
    });

    ConnectivitySource *connectivity = parts.connectivity;
    if (!connectivity) {
        _ownConnectivity = makeSystemConnectivitySource();
        connectivity = _ownConnectivity.get();
    }
    // Built innermost first: each layer shows the one inside it.
    auto *header = new WindowHeaderContainer(cells, gate);
    auto *connectivityManager = new ConnectivityManager(
        cells, *connectivity,
        [state = QPointer<ApplicationState>(_state)](const QList<ConnectivityKind> &kinds) {
            if (state)
                state->_handleConnectivityChanged(kinds);
        },
        header);
    auto *core = new CoreManager(cells, makeAppCoreManagerActions(state), connectivityManager);
    AppStateManagerServices appStateServices;
    setRemoteIconReader(readCachedIcon);
    appStateServices.precacheTargetIcons = [](const QStringList &icons) { (void)precacheTargetIcons(icons); };
    appStateServices.lifecycle = &MethodChannel::appEnd(QStringLiteral("lifecycle"));
    appStateServices.syncSystemDns = [](bool wanted) { (void)systemDnsCoordinator().sync(wanted); };
    appStateServices.desktop = parts.desktop;
    auto *appState = new AppStateManager(cells, std::move(appStateServices), core);
    auto *proxyManager = new ProxyManager(cells, &proxy(), appSystemProxyMarker(), appState);
    auto *hotKeys = new HotKeyManager(cells, makeAppHotKeyManagerActions(state), proxyManager);
    auto *trayManager = new TrayManager(cells, tray(), hotKeys);
    auto *windowManager = new WindowManager(cells, _state->terminateSignals(), trayManager);
    auto *theme = new ThemeManager(cells, window, windowManager);
    auto *status = new StatusManager(cells, theme);
    auto *locale = new LocaleManager(cells, status);
    followLocale(cells, locale);
    auto *env = new AppEnvManager(cells, locale);
    _layers = {env,       locale,     status, theme, windowManager, trayManager,         hotKeys,
               proxyManager, appState, core,   connectivityManager, header};

    // The schemes of PrimaryColorBox come from the scheme cells: the seed
    // given, or the system's colours, with the theme settings' variant and
    // pure black; a theme change hands down a fresh generator.
    auto *schemes = new ColorSchemeGeneratorScope(this, schemeGeneratorOf(cells));
    cells.effect(schemes, [schemes, &cells](cells::Ref &ref) {
        (void)ref.watch(themeSettingProvider);
        schemes->setValue(schemeGeneratorOf(cells));
    }, QStringLiteral("scheme generator"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(env);
    setRootContent(*window, this);
    // Over the content, so that it is mounted after it; the cross-fade
    // over everything, notices and ribbon included.
    env->mountRibbon(window);
    _crossFade = new ThemeCrossFade(window);
    theme->setBeforeLookChange([fade = QPointer<ThemeCrossFade>(_crossFade)] {
        if (fade)
            fade->begin();
    });
    setCloseScreensAboveRoot(&closeScreensAboveRoot);
}

ui::Navigator *Application::navigator() const
{
    return _gate ? _gate->navigator() : nullptr;
}

Application::~Application()
{
    _state->dispose();
    setCloseScreensAboveRoot({});
}

void closeScreensAboveRoot()
{
    ui::Navigator *navigator = ui::rootNavigator();
    if (!navigator || !navigator->canPop())
        return;
    const ui::Route *first = navigator->firstRoute();
    navigator->popUntil([first](const ui::Route &route) { return &route == first; });
}
