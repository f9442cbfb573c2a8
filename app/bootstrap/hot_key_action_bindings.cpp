/*
 * Turns the hot-key manager's commands into calls on the action objects held by the state
 * container. Each command looks its action up through `read` at the moment it runs, so the adapter
 * keeps no action between two calls. The plain commands call straight through the pointer that
 * `read` returns, while the coroutine commands store it in a local first and await on that.
 * `makeAppHotKeyManagerActions` hands the adapter out behind its interface.
 */
#include "app/bootstrap/hot_key_action_bindings.h"

#include "app/actions/common_action.h"
#include "app/actions/profiles_action.h"
#include "app/actions/proxies_action.h"
#include "app/actions/setup_action.h"
#include "app/actions/system_action.h"
#include "app/state/global_state.h"

#include "platform/cells/cells.h"

namespace hot_key_action_bindings_detail {

// Each command holds its action object across its awaits: the container
// keeps the object for its life, the local copy keeps it for the call's.
class AppHotKeyManagerActions final : public HotKeyManagerActions
{
public:
    // Keeps a reference and no copy, so `state` must outlive this object.
    explicit AppHotKeyManagerActions(GlobalState &state)
        : _state(state)
    {
    }

    void toggleRunning() override { read(commonActionProvider)->toggleRunning(); }
    QCoro::Task<> updateVisible() override
    {
        const std::shared_ptr<SystemAction> action = read(systemActionProvider);
        co_await action->updateVisible();
    }
    void updateMode() override { read(commonActionProvider)->updateMode(); }
    void updateSystemProxy() override { read(systemActionProvider)->updateSystemProxy(); }
    void updateTun() override { read(systemActionProvider)->updateTun(); }
    void changeMode(Mode mode) override { read(setupActionProvider)->changeMode(mode); }
    QCoro::Task<> delayTestGroups(QList<Group> groups) override
    {
        const std::shared_ptr<ProxiesAction> action = read(proxiesActionProvider);
        // The list came in by value, so moving it on leaves the caller's groups untouched.
        co_await action->delayTestGroups(std::move(groups));
    }
    QCoro::Task<> updateProfiles() override
    {
        const std::shared_ptr<ProfilesAction> action = read(profilesActionProvider);
        co_await action->updateProfiles();
    }
    QCoro::Task<> copyProxyEnv() override
    {
        const std::shared_ptr<SystemAction> action = read(systemActionProvider);
        co_await action->copyProxyEnv();
    }
    QCoro::Task<> handleExit() override
    {
        const std::shared_ptr<SystemAction> action = read(systemActionProvider);
        co_await action->handleExit();
    }
    QCoro::Task<> handleClose(bool allowExit) override
    {
        const std::shared_ptr<SystemAction> action = read(systemActionProvider);
        co_await action->handleClose(allowExit);
    }

private:
    // `Action` is deduced from the provider, so one helper serves the differently typed providers.
    // The pointer comes back by value, which gives the caller a share of the ownership.
    template <class Action>
    std::shared_ptr<Action> read(const cells::Provider<std::shared_ptr<Action>> &provider)
    {
        return _state.container().read(provider);
    }

    GlobalState &_state;
};

} // namespace hot_key_action_bindings_detail

std::shared_ptr<HotKeyManagerActions> makeAppHotKeyManagerActions(GlobalState &state)
{
    return std::make_shared<hot_key_action_bindings_detail::AppHotKeyManagerActions>(state);
}
