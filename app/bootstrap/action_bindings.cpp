/*
 * Forwards the calls of start-up and the core manager to the action layer and the main window,
 * behind abstract interfaces. Two of the adapters hold just a reference to the global state: most
 * of their commands look an action up in its container by provider and pass the arguments on, so
 * no action object is cached here. Commands that await keep the looked-up pointer in the coroutine
 * frame, while the synchronous ones use it within one expression. The window adapter has no state
 * and asks for `appWindow()` on every call. The factories at the end return the adapters as shared
 * pointers to their interfaces.
 */
#include "app/bootstrap/action_bindings.h"

#include "app/core/window/window.h"
#include "app/actions/common_action.h"
#include "app/models/core_results.h"
#include "app/actions/core_action.h"
#include "app/actions/core_sync_action.h"
#include "app/actions/geo_resource_action.h"
#include "app/actions/profiles_action.h"
#include "app/actions/proxies_action.h"
#include "app/actions/resources_action.h"
#include "app/actions/setup_action.h"
#include "app/actions/system_action.h"
#include "app/actions/updating_action.h"
#include "app/providers/location_permissions.h"
#include "app/state/global_state.h"
#include "packages/launch_at_startup/auto_launch.h"

#include "platform/cells/cells.h"

namespace action_bindings_detail {

// Each command holds its action object across its awaits: the container
// keeps the object for its life, the local copy keeps it for the call's.
class AppStartupActions final : public StartupActions
{
public:
    explicit AppStartupActions(GlobalState &state)
        : _state(state)
    {
    }

    QCoro::Task<> updateTray() override
    {
        const std::shared_ptr<SystemAction> action = read(systemActionProvider);
        co_await action->updateTray();
    }
    QCoro::Task<> autoUpdateProfiles() override
    {
        const std::shared_ptr<ProfilesAction> action = read(profilesActionProvider);
        co_await action->autoUpdateProfiles();
    }
    QCoro::Task<> autoCheckUpdate() override
    {
        const std::shared_ptr<CommonAction> action = read(commonActionProvider);
        co_await action->autoCheckUpdate();
    }
    // Goes straight to the login-item object and does not touch the state container, unlike the
    // commands around it.
    QCoro::Task<> updateAutoLaunch(bool enabled) override { co_await autoLaunch().updateStatus(enabled); }
    QCoro::Task<> handleExit(bool saveSettings) override
    {
        const std::shared_ptr<SystemAction> action = read(systemActionProvider);
        co_await action->handleExit(saveSettings);
    }
    QCoro::Task<> startCore() override
    {
        const std::shared_ptr<CoreAction> action = read(coreActionProvider);
        co_await action->startCore();
    }
    // The pointer returned by `read` is a temporary that lives until the end of this statement,
    // which covers a synchronous call; a version that awaited would need a named local like the
    // others.
    void startCoreAhead() override { read(coreActionProvider)->startCoreAhead(); }
    QCoro::Task<> initStatus() override
    {
        const std::shared_ptr<SetupAction> action = read(setupActionProvider);
        co_await action->initStatus();
    }
    QCoro::Task<> autoUpdateResources() override
    {
        const std::shared_ptr<ResourcesAction> action = read(resourcesActionProvider);
        co_await action->autoUpdate();
    }
    QCoro::Task<> refreshLocationPermissions() override
    {
        // Works on the cell's notifier rather than on an action object, so there is no shared
        // pointer to hold across the await.
        co_await _state.container().notifier(locationPermissionsProvider).refresh();
    }

private:
    // `Action` is deduced from the provider, so a command names the provider alone and gets the
    // matching pointer type back.
    template <class Action>
    std::shared_ptr<Action> read(const cells::Provider<std::shared_ptr<Action>> &provider)
    {
        return _state.container().read(provider);
    }

    // Not owned: the state must outlive this object and its running commands, and the shared
    // pointer from the factory does not extend the state's life.
    GlobalState &_state;
};

class AppCoreManagerActions final : public CoreManagerActions
{
public:
    explicit AppCoreManagerActions(GlobalState &state)
        : _state(state)
    {
    }

    // The read itself is the whole effect. Its result can be dropped because the container goes on
    // holding the object.
    void holdUpdatingAction() override { static_cast<void>(read(updatingActionProvider)); }
    void startCoreSync() override { read(coreSyncActionProvider)->follow(); }
    // Reads the same provider as `startCoreSync`, so the stop reaches the object that was told to
    // follow.
    void stopCoreSync() override { read(coreSyncActionProvider)->stop(); }
    void setDelay(const Delay &delay) override { read(proxiesActionProvider)->setDelay(delay); }
    void updateGroupsDebounce() override { read(proxiesActionProvider)->updateGroupsDebounce(); }
    QCoro::Task<> handleCoreUpdate(QString type, bool updating, bool skipped, std::optional<QString> error) override
    {
        // The work is done without suspending; the `co_return` below is what makes this function a
        // coroutine, so that it can return a task with nothing to await.
        read(geoResourceActionProvider)->handleCoreUpdate(type, updating, skipped, error);
        co_return;
    }

private:
    template <class Action>
    std::shared_ptr<Action> read(const cells::Provider<std::shared_ptr<Action>> &provider)
    {
        return _state.container().read(provider);
    }

    GlobalState &_state;
};

class AppStartupWindow final : public StartupWindow
{
public:
    // `props` is taken by value, so the coroutine frame owns it until the window's own `init` has
    // finished.
    QCoro::Task<> init(int version, WindowProps props) override { co_await appWindow().init(version, props); }
    QCoro::Task<> show() override { co_await appWindow().show(); }
    QCoro::Task<> hide() override { co_await appWindow().hide(); }
    // The window handle carries the exit of a failed start itself.
    QCoro::Task<> showInitFailure(std::function<void()>) override { co_await appWindow().showInitFailure(); }
};

} // namespace action_bindings_detail

std::shared_ptr<StartupActions> makeAppStartupActions(GlobalState &state)
{
    return std::make_shared<action_bindings_detail::AppStartupActions>(state);
}

std::shared_ptr<CoreManagerActions> makeAppCoreManagerActions(GlobalState &state)
{
    return std::make_shared<action_bindings_detail::AppCoreManagerActions>(state);
}

std::shared_ptr<StartupWindow> makeAppStartupWindow()
{
    return std::make_shared<action_bindings_detail::AppStartupWindow>();
}
