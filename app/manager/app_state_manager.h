#pragma once

// The manager layer that turns changes of the state into the actions that
// persist, refresh and synchronise them, and follows the application's
// lifecycle and the desktop's brightness and motion preferences. It draws
// nothing: it shows its one child unchanged.
//
// Reactions, registered in this order (those marked "at once" also run
// with the first value):
//   configProvider               -> StoreAction::savePreferencesDebounce
//   groupsProvider (at once)     -> precache of every group's icon
//   iconSetsProvider (at once)   -> precache of every icon set's cover, on
//                                   each notice that carries a list
//   needUpdateGroupsProvider     -> ProxiesAction::updateGroupsDebounce
//   suspendProvider              -> SetupAction::syncSuspend
//   shouldPatchSystemDnsProvider -> SystemDnsCoordinator::sync (at once;
//                                   only with a coordinator)

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace cells {
class ProviderContainer;
class Subscription;
} // namespace cells

class DesktopPreferences;
class MethodChannel;

// The states the host reports on the "lifecycle" channel.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// "AppLifecycleState.resumed" and the like; none for any other text.
[[nodiscard]] std::optional<AppLifecycleState> appLifecycleStateFromText(const QString &text);

// Whether the app counts as visible in `state`: yes before any report,
// while resumed or inactive.
[[nodiscard]] bool isAppVisibleIn(std::optional<AppLifecycleState> state);

struct AppStateManagerServices
{
    // Warms the caches of the given target icons.
    std::function<void(const QStringList &icons)> precacheTargetIcons;
    // The application's end of the "lifecycle" channel; none: no reports.
    MethodChannel *lifecycle = nullptr;
    // The system DNS coordinator's `sync`; empty where the system has no
    // coordinator.
    std::function<void(bool wanted)> syncSystemDns;
    // None: brightness and motion are not followed.
    DesktopPreferences *desktop = nullptr;
};

class AppStateManagerState final : public std::enable_shared_from_this<AppStateManagerState>
{
public:
    // `container` and the services must outlive the state.
    [[nodiscard]] static std::shared_ptr<AppStateManagerState> create(cells::ProviderContainer &container,
                                                                      AppStateManagerServices services);
    ~AppStateManagerState();
    AppStateManagerState(const AppStateManagerState &) = delete;
    AppStateManagerState &operator=(const AppStateManagerState &) = delete;

    // Registers the reactions and the lifecycle handler; right after the
    // current task, the visibility follows the state reported so far. Once.
    void setUp();
    // Ends the lifecycle handler, the preference notices and every
    // listener; steps already queued do nothing. Safe to call twice.
    void dispose();
    [[nodiscard]] bool mounted() const { return _mounted; }

    // The state the host reported last; none before the first report.
    [[nodiscard]] std::optional<AppLifecycleState> lifecycleState() const { return _lifecycleState; }

    // A report of the host.
    void didChangeAppLifecycleState(AppLifecycleState state);
    // The desktop's light or dark preference changed.
    void didChangePlatformBrightness();

private:
    AppStateManagerState(cells::ProviderContainer &container, AppStateManagerServices services);

    void _listenToCells();
    void _followDesktop();
    void _updateVisible(std::optional<AppLifecycleState> state);
    void _precache(const QStringList &icons) const;

    cells::ProviderContainer &_container;
    AppStateManagerServices _services;
    bool _mounted = false;
    std::optional<AppLifecycleState> _lifecycleState;
    // The context of queued steps and preference notices; gone on dispose.
    std::unique_ptr<QObject> _context;
    std::vector<cells::Subscription> _subscriptions;
};

class AppStateManager : public QWidget
{
public:
    AppStateManager(cells::ProviderContainer &container, AppStateManagerServices services, QWidget *child,
                    QWidget *parent = nullptr);
    ~AppStateManager() override;

    [[nodiscard]] const std::shared_ptr<AppStateManagerState> &state() const { return _state; }

private:
    std::shared_ptr<AppStateManagerState> _state;
};
