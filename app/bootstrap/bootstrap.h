#pragma once

// Brings the application up in two halves. `init` runs before the first
// frame: the system's colours, the single-instance lock (and with it the
// link socket on which a second copy asks to see the window), the package
// information, the migrated settings, the core controller's secret, the
// state container with the start values of the application state, the
// profiles, the messages of the chosen language and the window. `attach`
// runs once after the first frame: the status-bar item, launch at login and
// the window's visibility, the repair of a broken preferences store, the
// disclaimer, then the automatic updates, the core and the running state.
// Until the settings show the user's consent the outbound gate is closed:
// no request leaves the program before the disclaimer was agreed to.

#include "app/bootstrap/startup_seams.h"
#include "app/startup_data/startup/boot_guard.h"
#include "app/providers/state/theme_state.h"
#include "app/state/global_state.h"

#include <QList>
#include <QLocale>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DesktopAppearance;
class Locale;
class Preferences;
class SingleInstanceLock;
struct Config;
struct Profile;

namespace applink {
class LinkSocketServer;
} // namespace applink

namespace cells {
class Clock;
class Override;
class ProviderContainer;
} // namespace cells

// What the bootstrap works with; `defaultBootstrapServices` gives the
// application's, tests give their own.
struct BootstrapServices
{
    SingleInstanceLock *lock = nullptr;
    // The link socket: the running copy opens it once it holds the lock, a
    // second copy asks over it to see the window. None: no socket.
    std::function<QCoro::Task<QString>()> linkSocketPath;
    // Shows the window at a second copy's request.
    std::function<void()> activate;
    // The app link this copy was started with: a second copy hands it over
    // to the running one instead of asking it to show its window.
    std::optional<QString> launchLink;
    // How long a second copy waits for the running one's answer.
    std::chrono::milliseconds activationTimeout = std::chrono::seconds(3);
    // Ends the process at once (never returns in the application).
    std::function<void(int code)> exitProcess;
    std::function<PackageInfo()> packageInfo;
    // Completes or rolls back a restore a kill interrupted, before anything
    // reads the data (restore_switch.h); none in tests that do not restore.
    std::function<QCoro::Task<>()> resumeRestore;
    // The migrated settings (`Migration.run`).
    std::function<QCoro::Task<Config>()> loadSettings;
    std::shared_ptr<Preferences> preferences;
    // The preferences store's file.
    std::function<QCoro::Task<QString>()> preferencesPath;
    // Every stored profile in its order.
    std::function<QCoro::Task<QList<Profile>>()> loadProfiles;
    std::function<QLocale()> platformLocale;
    // Makes the messages of the locale current.
    std::function<void(const Locale &locale)> loadLocale;
    std::shared_ptr<DesktopAppearance> appearance;
    // Added to the container's start overrides (tests: their database).
    std::function<QList<cells::Override>()> extraOverrides;
    // The container's clock; none: the system clock.
    cells::Clock *clock = nullptr;

    std::shared_ptr<StartupWindow> window;
    std::shared_ptr<StartupActions> actions;
    std::shared_ptr<DisclaimerConsent> disclaimer;
};

// The application's services; the window, actions and disclaimer are left
// for the entry point to install.
[[nodiscard]] BootstrapServices defaultBootstrapServices();

class Bootstrap
{
public:
    Bootstrap(GlobalState &state, BootstrapServices services);
    ~Bootstrap();

    // Answers the container (also in `GlobalState.container`). Another
    // process holding the lock is handed this copy's link, or asked to show
    // its window when there is none, then this one
    // ends quietly with code 0 (when `exitProcess` returns, as in tests, the
    // answer is null); every other failure is raised.
    [[nodiscard]] QCoro::Task<cells::ProviderContainer *> init(int version);

    // The first call runs the steps after the first frame and sets
    // `GlobalState.attached`; later calls return at once.
    [[nodiscard]] QCoro::Task<> attach();

    [[nodiscard]] const BootDecision &bootDecision() const { return _bootDecision; }
    [[nodiscard]] const BootstrapServices &services() const { return _services; }

private:
    [[nodiscard]] QCoro::Task<cells::ProviderContainer *> initData(int version, DynamicColorSeeds colors);
    [[nodiscard]] QCoro::Task<bool> claimDataDirectory();
    [[nodiscard]] QCoro::Task<> openLinkSocket();
    [[nodiscard]] QCoro::Task<> handOverToRunningCopy();
    [[nodiscard]] QCoro::Task<> initApp();
    [[nodiscard]] QCoro::Task<> handleFailedPreference();
    [[nodiscard]] QCoro::Task<bool> handlerDisclaimer();
    [[nodiscard]] cells::ProviderContainer &container() const;

    GlobalState &_state;
    BootstrapServices _services;
    BootDecision _bootDecision;
    bool _attaching = false;
    std::unique_ptr<applink::LinkSocketServer> _linkServer;
};
