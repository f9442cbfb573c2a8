#pragma once

// The root of the user interface. `Application` is the main window's one
// content: the manager layers that keep the platform in step with the
// state, outermost first, around the window header strip and the root
// navigator whose first route is the home page. Its `ApplicationState`
// finishes start-up after the first frame (the mounted check, the
// bootstrap's attach step, the 1200 s automatic update chain, the deep
// links), answers connectivity changes and owns the SIGTERM stream that
// the window manager is given.

#include "app/common/tasks/timer_source.h"
#include "app/manager/connectivity_source.h"
#include "app/enum/ui_enums.h"
#include "app/l10n/locale.h"
#include "app/providers/dialogs.h"

#include "platform/colour/color_scheme.h"
#include "platform/ui/route/navigator.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class ConnectivitySource;
class LmAuthGate;
class DesktopAppearance;
class GlobalState;
class LinkManager;
class TerminateSignals;
class ThemeCrossFade;

namespace applink {
class LinkBuffer;
}

namespace cells {
class ProviderContainer;
}

// What the root's state calls on; the application binds the actions and
// the window, tests bind recorders.
struct ApplicationServices
{
    // Whether the root navigator is mounted; none: `ui::rootNavigator()`
    // is set.
    std::function<bool()> rootMounted;
    // `Bootstrap.attach`.
    std::function<QCoro::Task<>()> attach;
    // `ProfilesAction.autoUpdateProfiles`, then `ResourcesAction.autoUpdate`.
    std::function<QCoro::Task<>()> autoUpdateProfiles;
    std::function<QCoro::Task<>()> autoUpdateResources;
    // Ends the process at once.
    std::function<void(int code)> exitProcess;
    // `Window.show`.
    std::function<QCoro::Task<>()> showWindow;
    // `ProfilesAction.addProfileFromLink`.
    std::function<QCoro::Task<>(QString url)> addProfileFromLink;
    // Started by a connectivity change, not awaited.
    std::function<void()> resyncSystemDns;
    std::function<void()> updateLocalIp;
    // `RouteTracker.bumpHostEpoch`.
    std::function<void()> bumpRouteEpoch;
    // Where the links come from; released once the link manager listens.
    // None: the link manager's own source, nothing held.
    applink::LinkBuffer *links = nullptr;
    // None: the app's timer source.
    TimerSource *timers = nullptr;
    // The process's SIGTERM events, handed to the window layer; must outlive
    // the state. None: the state makes its own.
    TerminateSignals *terminateSignals = nullptr;
};

namespace application {

// The locale of the frame: the `locale` setting's, else the platform's,
// resolved among the supported ones (en, ja, ru, zh_CN) by language and
// country, then by language alone, else the first (en).
[[nodiscard]] Locale resolveLocale(const std::optional<QString> &setting, const QLocale &platform);

// The "Add profile" question for a link's URL: the tip's text split at the
// URL, the URL as a link piece between the parts.
[[nodiscard]] MessageDialog addProfileDialog(const QString &url);

} // namespace application

class ApplicationState final : public QObject
{
public:
    static constexpr std::chrono::seconds autoUpdateInterval{1200};

    explicit ApplicationState(ApplicationServices services, QObject *parent = nullptr);
    ~ApplicationState() override;

    // The steps after the first frame; run once, by the first frame. Each
    // step records its name in the start-up trace.
    [[nodiscard]] QCoro::Task<> afterFirstFrame();
    // Ends the link subscription and cancels a pending update; a run that
    // ends after it does not re-arm.
    void dispose();

    // Arms the one-shot update timer.
    void _autoUpdateProfilesTask();
    // Listens for install-config links and offers to add each profile.
    void _initLink();
    void _handleConnectivityChanged(const QList<ConnectivityKind> &results);
    // Offers, in their order, the profile links that came while the
    // program did not show (the sign-in gate showed its spinner or the
    // login page, so "Add profile" had no navigator to open on).
    void offerHeldLinks();
    // Whether the program shows now; unset, it always does.
    void setProgramShown(std::function<bool()> shown) { _programShown = std::move(shown); }
    [[nodiscard]] const QStringList &heldLinks() const { return _heldLinks; }
    // The colour scheme of the root's theme for `brightness`.
    [[nodiscard]] static colour::ColorScheme _getAppColorScheme(cells::ProviderContainer &container,
                                                               Brightness brightness);

    [[nodiscard]] bool autoUpdateArmed() const { return _autoUpdateTimer != nullptr; }
    [[nodiscard]] bool disposed() const { return _disposed; }
    [[nodiscard]] TerminateSignals &terminateSignals() const { return *_terminateSignals; }

private:
    [[nodiscard]] QCoro::Task<> runAutoUpdate();
    [[nodiscard]] QCoro::Task<> offerProfile(QString url);

    ApplicationServices _services;
    TimerSource &_timers;
    std::unique_ptr<TimerSource::Timer> _autoUpdateTimer;
    bool _lastVpnPresent = false;
    bool _disposed = false;
    QStringList _heldLinks;
    std::function<bool()> _programShown;
    std::unique_ptr<LinkManager> _links;
    TerminateSignals *_terminateSignals;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// What the root is built over besides the state container.
struct ApplicationParts
{
    GlobalState *state = nullptr;
    // The desktop's brightness and accent (the app-state manager follows it).
    DesktopAppearance *desktop = nullptr;
    // Network changes; none: the system's.
    ConnectivitySource *connectivity = nullptr;
    ApplicationServices services;
};

class Application final : public QWidget
{
public:
    // Fills `window` (the main window), which becomes its parent, and sets
    // its navigator as the root navigator.
    Application(ApplicationParts parts, QWidget *window);
    ~Application() override;

    // The program's navigator, or none while the sign-in gate shows the
    // spinner or the login page.
    [[nodiscard]] ui::Navigator *navigator() const;
    [[nodiscard]] ApplicationState &state() const { return *_state; }
    // The manager layers, outermost first.
    [[nodiscard]] const QList<QWidget *> &layers() const { return _layers; }
    [[nodiscard]] ThemeCrossFade &crossFade() const { return *_crossFade; }

private:
    std::unique_ptr<ConnectivitySource> _ownConnectivity;
    ApplicationState *_state;
    QPointer<LmAuthGate> _gate;
    QList<QWidget *> _layers;
    ThemeCrossFade *_crossFade = nullptr;
};

// Closes every screen above the root navigator's first route; what the
// profiles action runs before it selects the profiles page.
void closeScreensAboveRoot();
