#include "app/bootstrap/bootstrap.h"

#include "app/bootstrap/desktop_appearance.h"
#include "app/bootstrap/startup_trace.h"
#include "app/common/files/app_path.h"
#include "app/common/files/file_ops.h"
#include "app/foundation/text/common_print.h"
#include "app/foundation/base/message_exception.h"
#include "app/foundation/text/message_lookup.h"
#include "app/startup_data/migration/migration.h"
#include "app/common/net/outbound_gate.h"
#include "app/common/settings/preferences.h"
#include "app/startup_data/backup/restore_switch.h"
#include "app/startup_data/startup/single_instance_lock.h"
#include "app/database/database.h"
#include "app/database/profiles_dao.h"
#include "app/l10n/l10n.h"
#include "app/l10n/locale_text.h"
#include "app/models/app_state.h"
#include "app/models/config.h"
#include "app/models/log.h"
#include "app/actions/theme_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/dialogs.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "packages/window/desktop_window.h"

#include "platform/applink/link_socket.h"
#include "platform/cells/cells.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <exception>
#include <cstdlib>

namespace bootstrap_detail {

// Work that start-up starts and does not wait for; its failure is reported.
void start(QCoro::Task<> task, const char *what)
{
    cells::spawn(std::move(task), QString::fromLatin1(what));
}

PackageInfo platformPackageInfo()
{
    PackageInfo info;
    info.appName = QStringLiteral("Larkmoor");
    // The host may name its own version; else the one this library was built as.
    info.version = QCoreApplication::applicationVersion();
    if (info.version.isEmpty()) {
        info.version = QStringLiteral(LARKMOOR_PACKAGE_VERSION);
        QCoreApplication::setApplicationVersion(info.version);
    }
    info.buildNumber = QStringLiteral(LARKMOOR_PACKAGE_BUILD);
    return info;
}

} // namespace bootstrap_detail

using namespace bootstrap_detail;

BootstrapServices defaultBootstrapServices()
{
    BootstrapServices services;
    services.lock = &singleInstanceLock();
    services.linkSocketPath = [] { return appPath().linkSocketPath(); };
    // Heard as the host's reopen, by whoever shows the window on it.
    services.activate = [] { desktopWindow().deliverEvent(WindowEvent::activate); };
    services.exitProcess = [](int code) {
        removePrivateTempFolder();
        std::fflush(nullptr);
        std::_Exit(code);
    };
    services.packageInfo = &platformPackageInfo;
    services.resumeRestore = []() -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            const QString home = co_await appPath().homeDirPath();
            co_await RestoreSwitch::resume(home, appDatabase(), preferences());
        } catch (...) {
            failure = std::current_exception();
        }
        // The journal stays for the next start; this one goes on.
        if (failure)
            commonPrint().log(QStringLiteral("An interrupted restore is not settled: ") + compactError(failure),
                              LogLevel::warning);
    };
    services.loadSettings = [] { return migration().run(); };
    services.preferences = sharedPreferences();
    services.preferencesPath = [] { return appPath().sharedPreferencesPath(); };
    services.loadProfiles = []() -> QCoro::Task<QList<Profile>> {
        return ProfilesDao(appDatabase(), appAgeSecretKeys()).query().get();
    };
    services.platformLocale = [] { return QLocale::system(); };
    services.loadLocale = [](const Locale &locale) { AppLocalizations::load(locale); };
    services.appearance = std::make_shared<PortalAppearance>();
    return services;
}

Bootstrap::Bootstrap(GlobalState &state, BootstrapServices services)
    : _state(state)
    , _services(std::move(services))
{
}

Bootstrap::~Bootstrap() = default;

cells::ProviderContainer &Bootstrap::container() const
{
    return _state.container();
}

QCoro::Task<cells::ProviderContainer *> Bootstrap::init(int version)
{
    // Nothing leaves the program until the settings show the user's consent.
    outboundGate().close();
    recordStartupStep(QStringLiteral("appEnv"));
    _state.setAppEnv(QStringLiteral("stable"));
    recordStartupStep(QStringLiteral("_initDynamicColor"));
    const DynamicColorSeeds colors = co_await readDynamicColor(*_services.appearance);
    co_return co_await initData(version, colors);
}

QCoro::Task<bool> Bootstrap::claimDataDirectory()
{
    const bool held = co_await _services.lock->acquire();
    if (held) {
        co_await openLinkSocket();
        co_return true;
    }
    const std::optional<LockFailure> failure = _services.lock->failure();
    // Only another running copy is a quiet exit; a folder that cannot be
    // locked at all is an error the user must see.
    if (failure && failure->kind != LockFailure::heldByAnotherProcess)
        throw MessageException(failure->text);
    co_await handOverToRunningCopy();
    commonPrint().log(QStringLiteral("another instance owns the data directory, exiting"));
    _services.exitProcess(0);
    co_return false;
}

// Only the lock's holder may replace the socket file, so it is opened right
// after the lock. Without it the application runs on; a second copy then
// only finds nobody to ask.
QCoro::Task<> Bootstrap::openLinkSocket()
{
    if (!_services.linkSocketPath || _linkServer)
        co_return;
    QString path;
    try {
        path = co_await _services.linkSocketPath();
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("link socket not opened: ") + compactError(e), LogLevel::warning);
        co_return;
    }
    auto server = std::make_unique<applink::LinkSocketServer>(path, applink::appLinkStream());
    if (!server->listen()) {
        commonPrint().log(QStringLiteral("link socket not opened: ") + server->errorString(), LogLevel::warning);
        co_return;
    }
    QObject::connect(server.get(), &applink::LinkSocketServer::activationRequested, server.get(),
                     [activate = _services.activate] {
                         commonPrint().log(QStringLiteral("a second copy asked to show the window"));
                         if (activate)
                             activate();
                     });
    _linkServer = std::move(server);
}

// A second copy hands its link to the running one, or without a link asks
// it to show its window. Blocking, within the timeout: nothing else of this
// copy runs.
QCoro::Task<> Bootstrap::handOverToRunningCopy()
{
    if (!_services.linkSocketPath)
        co_return;
    QString path;
    try {
        path = co_await _services.linkSocketPath();
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("running instance not reached: ") + compactError(e), LogLevel::warning);
        co_return;
    }
    const std::optional<QString> link = _services.launchLink;
    if (link && !link->isEmpty()) {
        if (!applink::handOverLink(path, *link, _services.activationTimeout))
            commonPrint().log(QStringLiteral("the running instance did not take the link"), LogLevel::warning);
        co_return;
    }
    if (!applink::requestActivation(path, _services.activationTimeout))
        commonPrint().log(QStringLiteral("the running instance did not answer the request to show its window"),
                          LogLevel::warning);
}

QCoro::Task<cells::ProviderContainer *> Bootstrap::initData(int version, DynamicColorSeeds colors)
{
    recordStartupStep(QStringLiteral("_claimDataDirectory"));
    const bool claimed = co_await claimDataDirectory();
    if (!claimed)
        co_return nullptr;
    recordStartupStep(QStringLiteral("packageInfo"));
    _state.setPackageInfo(_services.packageInfo());

    if (_services.resumeRestore)
        co_await _services.resumeRestore();
    recordStartupStep(QStringLiteral("Migration.run"));
    Config settings = co_await _services.loadSettings();
    if (settings.appSettingProps.acceptedDisclaimerVersion >= 1)
        outboundGate().open();
    recordStartupStep(QStringLiteral("BootGuard.evaluate"));
    _bootDecision = co_await bootGuard().evaluate(settings.appSettingProps.crashlytics, settings.currentProfileId);

    recordStartupStep(QStringLiteral("ensureControllerSecret"));
    const PatchClashConfig secured = settings.patchClashConfig.ensureControllerSecret();
    if (!(secured == settings.patchClashConfig)) {
        settings = settings.copyWith([&](Config &c) { c.patchClashConfig = secured; });
        // A generated secret must survive this launch.
        co_await _services.preferences->saveConfig(settings);
    }

    recordStartupStep(QStringLiteral("brightness"));
    AppState appState;
    appState.brightness = co_await _services.appearance->brightness();
    appState.version = version;

    recordStartupStep(QStringLiteral("container"));
    QList<cells::Override> overrides = buildAppStateOverrides(appState);
    overrides.append(buildConfigOverrides(settings));
    // The brightness cell follows the desktop's preference.
    if (_services.appearance) {
        overrides.append(platformBrightnessProvider.overrideWithValue(
            std::shared_ptr<const PlatformBrightness>(_services.appearance)));
    }
    if (_services.extraOverrides)
        overrides.append(_services.extraOverrides());
    _state.setContainer(std::make_shared<cells::ProviderContainer>(overrides, _services.clock));
    cells::ProviderContainer &cells = container();
    recordStartupStep(QStringLiteral("dynamicColor"));
    cells.notifier(dynamicColorProvider).setValue(colors);

    // Consent given on an earlier start and a sound store: the attach step
    // will start the core without asking anything first, so its process
    // comes up beside the first frame. What the user sees of it still
    // waits for that step.
    if (settings.appSettingProps.acceptedDisclaimerVersion >= 1 && _services.actions
        && co_await _services.preferences->isInit()) {
        recordStartupStep(QStringLiteral("startCoreAhead"));
        _services.actions->startCoreAhead();
    }

    recordStartupStep(QStringLiteral("profiles"));
    const QList<Profile> profiles = co_await _services.loadProfiles();
    cells.notifier(profilesProvider).reorder(profiles);

    recordStartupStep(QStringLiteral("AppLocalizations.load"));
    const std::optional<Locale> chosen = getLocaleForString(settings.appSettingProps.locale);
    _services.loadLocale(chosen ? *chosen : Locale::fromQLocale(_services.platformLocale()));

    recordStartupStep(QStringLiteral("Window.init"));
    if (_services.window)
        co_await _services.window->init(version, settings.windowProps);
    co_return &cells;
}

QCoro::Task<> Bootstrap::attach()
{
    if (_state.attached || _attaching)
        co_return;
    _attaching = true;
    recordStartupStep(QStringLiteral("_initApp"));
    try {
        co_await initApp();
    } catch (...) {
        _attaching = false;
        throw;
    }
    _state.attached = true;
    recordStartupStep(QStringLiteral("attached"));
    // From now on every log line also enters the in-app log list, on the
    // next turn of the event loop: a line may be logged while cells are
    // being built, when no cell may change.
    const std::weak_ptr<cells::ProviderContainer> weak = _state.containerHandle();
    commonPrint().attach([weak](LogLevel level, const QString &line) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, level, line] {
                if (const std::shared_ptr<cells::ProviderContainer> cells = weak.lock())
                    cells->notifier(logsProvider).add(std::make_shared<const Log>(Log::app(line, level)));
            },
            Qt::QueuedConnection);
    });
}

QCoro::Task<> Bootstrap::initApp()
{
    cells::ProviderContainer &cells = container();
    StartupActions &actions = *_services.actions;
    const AppSettingProps settings = cells.read(appSettingProvider);

    recordStartupStep(QStringLiteral("updateTray"));
    start(actions.updateTray(), "updateTray");
    // With a broken store the settings are only defaults: nothing may
    // change the login item on their word before the user has been asked
    // about the store.
    const bool storeLoaded = co_await _services.preferences->isInit();
    if (storeLoaded) {
        recordStartupStep(QStringLiteral("updateAutoLaunch"));
        start(actions.updateAutoLaunch(settings.autoLaunch), "updateAutoLaunch");
    }
    recordStartupStep(QStringLiteral("windowVisibility"));
    if (_services.window)
        start(settings.silentLaunch ? _services.window->hide() : _services.window->show(), "window visibility");

    recordStartupStep(QStringLiteral("_handleFailedPreference"));
    if (!storeLoaded) {
        co_await handleFailedPreference();
        co_return;
    }
    recordStartupStep(QStringLiteral("_handlerDisclaimer"));
    const bool accepted = co_await handlerDisclaimer();
    if (!accepted)
        co_return;
    // What goes online starts only once the user has agreed.
    recordStartupStep(QStringLiteral("autoUpdateProfiles"));
    start(actions.autoUpdateProfiles(), "autoUpdateProfiles");
    recordStartupStep(QStringLiteral("autoCheckUpdate"));
    start(actions.autoCheckUpdate(), "autoCheckUpdate");
    // The boot guard never asks for a recovery here, so no tip is shown.
    recordStartupStep(QStringLiteral("_showCrashRecoveryTip"));

    recordStartupStep(QStringLiteral("startCore"));
    co_await actions.startCore();
    recordStartupStep(QStringLiteral("initStatus"));
    co_await actions.initStatus();
    recordStartupStep(QStringLiteral("initProvider"));
    cells.notifier(initProvider).setValue(true);
    recordStartupStep(QStringLiteral("autoUpdateResources"));
    start(actions.autoUpdateResources(), "autoUpdateResources");
    recordStartupStep(QStringLiteral("refreshLocationPermissions"));
    start(actions.refreshLocationPermissions(), "refreshLocationPermissions");
}

QCoro::Task<> Bootstrap::handleFailedPreference()
{
    MessageDialog dialog;
    dialog.title = lookupMessage(QStringLiteral("tip"));
    dialog.text = lookupMessage(QStringLiteral("cacheCorrupt"));
    const std::optional<bool> answer = co_await dialogs().showMessage(std::move(dialog));
    if (answer == true) {
        const QString path = co_await _services.preferencesPath();
        co_await safeDeletePath(path);
    }
    // The broken store is not written again.
    co_await _services.actions->handleExit(false);
}

QCoro::Task<bool> Bootstrap::handlerDisclaimer()
{
    if (container().read(appSettingProvider).acceptedDisclaimerVersion >= 1)
        co_return true;
    const bool agreed = co_await _services.disclaimer->requestConsent();
    if (!agreed) {
        co_await _services.actions->handleExit(true);
        co_return false;
    }
    container().notifier(appSettingProvider).update([](const AppSettingProps &props) {
        return props.copyWith([](AppSettingProps &p) { p.acceptedDisclaimerVersion = 1; });
    });
    outboundGate().open();
    co_return true;
}
