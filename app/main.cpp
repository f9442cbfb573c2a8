#include "app/main.h"

#include "app/application.h"
#include "app/bootstrap/action_bindings.h"
#include "app/bootstrap/app_startup.h"
#include "app/bootstrap/bootstrap.h"
#include "app/bootstrap/startup_trace.h"
#include "app/bootstrap/init_error_presenter.h"
#include "app/foundation/text/common_print.h"
#include "app/common/files/app_path.h"
#include "app/common/net/http_overrides.h"
#include "app/common/net/request.h"
#include "app/startup_data/startup/clear_app_data.h"
#include "app/common/system/picker.h"
#include "app/common/system/system.h"
#include "app/common/system/system_dns_coordinator.h"
#include "app/common/system/terminate_signals.h"
#include "app/common/tasks/timing.h"
#include "app/ui_services/dialog_service.h"
#include "app/ui_services/file_picker.h"
#include "app/core/window/window.h"
#include "app/models/config.h"
#include "app/page_factories.h"
#include "app/shell/navigation/pages_navigation.h"
#include "app/actions/profiles_action.h"
#include "app/actions/resources_action.h"
#include "app/actions/system_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/route_tracker.h"
#include "app/providers/settings_cells.h"
#include "app/state/global_state.h"
#include "app/test_control.h"
#include "app/views/tools/disclaimer_view.h"
#include "packages/tenlow/tenlow_lib.h"

#include "platform/applink/link_buffer.h"
#include "platform/applink/link_stream.h"
#include "platform/cells/cells.h"

#include <QCoreApplication>
#include <QEvent>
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

// Ends the process at once, its output flushed and its temporary folder
// removed.
void exitNow(int code)
{
    removePrivateTempFolder();
    std::fflush(nullptr);
    std::_Exit(code);
}

// What the root's state runs, over the actions of the state and the window.
ApplicationServices applicationServices(GlobalState &state, Bootstrap &bootstrap, applink::LinkBuffer &links,
                                        TerminateSignals &sigterm)
{
    ApplicationServices services;
    services.attach = [&bootstrap] { return bootstrap.attach(); };
    services.autoUpdateProfiles = [&state] {
        return state.container().read(profilesActionProvider)->autoUpdateProfiles();
    };
    services.autoUpdateResources = [&state] { return state.container().read(resourcesActionProvider)->autoUpdate(); };
    services.exitProcess = &exitNow;
    services.showWindow = [] { return appWindow().show(); };
    services.addProfileFromLink = [&state](QString url) {
        return state.container().read(profilesActionProvider)->addProfileFromLink(std::move(url));
    };
    services.resyncSystemDns = [] { (void)systemDnsCoordinator().resync(); };
    services.updateLocalIp = [&state] {
        cells::spawn(state.container().read(systemActionProvider)->updateLocalIp(), QStringLiteral("local IP"));
    };
    services.bumpRouteEpoch = [&state] { state.container().notifier(routeTrackerProvider).bumpHostEpoch(); };
    services.links = &links;
    services.terminateSignals = &sigterm;
    return services;
}

// The app link the program was started with (the desktop entry passes the
// URL as the only argument).
std::optional<QString> launchLinkOf(const QStringList &arguments)
{
    for (const QString &argument : arguments.mid(1)) {
        if (argument.contains(QLatin1String("://")))
            return argument;
    }
    return std::nullopt;
}

// The consent step's question: the disclaimer page on the root navigator.
class PageDisclaimerConsent final : public DisclaimerConsent
{
public:
    QCoro::Task<bool> requestConsent() override { return requestDisclaimerConsent(); }
};

// Records the start-up step "homePainted" once the home page's dashboard
// has been painted for the first time (after that paint, with all it holds),
// then leaves: the start-up benchmark measures the spawn up to it.
class HomePaintTrace final : public QObject
{
public:
    explicit HomePaintTrace(QObject *parent)
        : QObject(parent)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!_painted && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("dashboard")) {
            _painted = true;
            QCoreApplication::instance()->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    recordStartupStep(QStringLiteral("homePainted"));
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool _painted = false;
};

// Shows the root and hands its first frame to its state, which lives
// until the process ends.
void showRoot(GlobalState &state, Bootstrap &bootstrap, QWidget &window, applink::LinkBuffer &links,
              TerminateSignals &sigterm)
{
    ApplicationParts parts;
    parts.state = &state;
    parts.desktop = bootstrap.services().appearance.get();
    parts.services = applicationServices(state, bootstrap, links, sigterm);
    new HomePaintTrace(&window);
    auto *application = new Application(std::move(parts), &window);
    QPointer<ApplicationState> root(&application->state());
    runAfterFrame([root] {
        if (root)
            cells::spawn(root->afterFirstFrame(), QStringLiteral("after first frame"));
    });
}

} // namespace main_detail

void larkmoorAppMain(HostServices &host)
{
    // From here on SIGTERM takes an exit, also while start-up runs: one
    // listener for the process, followed by the error screen or by the
    // root's window layer, whichever start-up ends in.
    static TerminateSignals *const sigterm = new TerminateSignals();
    installFailureLog();
    installPageFactories();
    QWidget *window = &host.mainWindow;
    GlobalState &state = globalState();
    // The questions of state and actions open over the root navigator once
    // it is mounted; the file dialogs open over the main window.
    installDialogs(std::make_shared<DialogService>());
    picker().setService(std::make_shared<DesktopFilePicker>(window));

    BootstrapServices services = defaultBootstrapServices();
    services.actions = makeAppStartupActions(state);
    services.disclaimer = std::make_shared<main_detail::PageDisclaimerConsent>();
#if defined(LARKMOOR_TEST_HOOKS)
    // A test reads state, calls actions and closes the consent page over
    // its control socket.
    try {
        (void)TestControl::openFromEnvironment(state);
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("test control not opened: ") + compactError(e), LogLevel::warning);
    }
#endif
    services.window = makeAppStartupWindow();
    // Links are held from the start: the one of the command line and those
    // a second copy hands over go to the root once it listens.
    static applink::LinkBuffer *const links = new applink::LinkBuffer(applink::appLinkStream());
    services.launchLink = main_detail::launchLinkOf(QCoreApplication::arguments());
    if (services.launchLink)
        links->hold(*services.launchLink);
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
    // The root's state runs the attach step itself, after checking the
    // root, so that it can arm the automatic update once it finished.
    steps.showRoot = [&state, window](cells::ProviderContainer &, std::function<void()>) {
        main_detail::showRoot(state, *bootstrap, *window, *links, *sigterm);
    };
    steps.errorScreen = std::make_shared<InitErrorAppPresenter>(window, appSystemObjects()->setClipboardText);
    steps.clearAppData = [] { return clearAppData(); };
    steps.exitProcess = &main_detail::exitNow;
    steps.terminateSignals = sigterm;
    static AppStartup *const startup = new AppStartup(*bootstrap, std::move(steps));
    cells::spawn(startup->run(), QStringLiteral("start-up"));
}
