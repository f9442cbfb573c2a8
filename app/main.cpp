#include "app/main.h"

#include "app/bootstrap/app_startup.h"
#include "app/bootstrap/bootstrap.h"
#include "app/bootstrap/interim_forms.h"
#include "app/common/net/http_overrides.h"
#include "app/common/net/request.h"
#include "app/common/startup/clear_app_data.h"
#include "app/common/system/system.h"
#include "app/common/tasks/timing.h"
#include "app/models/config.h"
#include "app/providers/app_state.h"
#include "app/providers/settings_cells.h"
#include "app/state/global_state.h"
#include "packages/tenlow/tenlow_lib.h"

#include "platform/cells/cells.h"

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

} // namespace main_detail

void larkmoorAppMain(HostServices &host)
{
    installFailureLog();
    QWidget *window = &host.mainWindow;
    GlobalState &state = globalState();
    const std::shared_ptr<StartupActions> actions = makeInterimActions(state);
    installDialogs(std::make_shared<MessageBoxDialogs>(window));

    BootstrapServices services = defaultBootstrapServices();
    services.actions = actions;
    services.disclaimer = std::make_shared<MessageBoxDisclaimer>(window);
    services.window = makeChannelWindow(
        [actions] { cells::spawn(actions->handleExit(true), QStringLiteral("exit")); });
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
    steps.showRoot = [window](cells::ProviderContainer &, std::function<void()> afterFirstFrame) {
        showEmptyRoot(*window);
        runAfterFrame(std::move(afterFirstFrame));
    };
    steps.errorScreen = std::make_shared<InterimErrorScreen>(window);
    steps.clearAppData = [] { return clearAppData(); };
    steps.exitProcess = [](int code) {
        std::fflush(nullptr);
        std::_Exit(code);
    };
    static AppStartup *const startup = new AppStartup(*bootstrap, std::move(steps));
    cells::spawn(startup->run(), QStringLiteral("start-up"));
}
