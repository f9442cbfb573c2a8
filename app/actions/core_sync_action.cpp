#include "app/actions/core_sync_action.h"

#include "app/actions/setup_action.h"
#include "app/common/tasks/timing.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/setup_cells.h"

#include "platform/cells/cells.h"

const cells::Provider<std::shared_ptr<CoreSyncAction>> coreSyncActionProvider{
    "coreSyncActionProvider",
    [](cells::Ref &ref) { return std::make_shared<CoreSyncAction>(ref.container()); }, cells::Lifetime::keepAlive};

namespace core_sync_detail {

// Holds the setup action across the setup.
QCoro::Task<> runFullSetup(std::shared_ptr<SetupAction> action)
{
    (void)co_await action->fullSetup();
}

} // namespace core_sync_detail

CoreSyncAction::CoreSyncAction(cells::ProviderContainer &container)
    : _container(container)
{
}

CoreSyncAction::~CoreSyncAction() = default;

void CoreSyncAction::stop()
{
    _subscriptions.clear();
}

void CoreSyncAction::follow()
{
    if (!_subscriptions.empty())
        return;
    cells::ProviderContainer &c = _container;
    const std::weak_ptr<CoreSyncAction> weak = weak_from_this();
    // The setup action is read at each change, not held: a test's stand-in
    // or a rebuilt one is the one called.
    const auto setup = [weak]() -> std::shared_ptr<SetupAction> {
        const auto self = weak.lock();
        return self ? self->_container.read(setupActionProvider) : nullptr;
    };
    _subscriptions.push_back(c.listen(currentProfileIdProvider, [weak, setup](const std::optional<qint64> &) {
        // After the frame: the screens of the old profile have seen the
        // switch before the feeds are emptied.
        runAfterFrame(cells::guarded(QStringLiteral("full setup"), [weak, setup] {
            const auto self = weak.lock();
            if (!self || !self->following())
                return;
            if (auto action = setup())
                cells::spawn(core_sync_detail::runFullSetup(std::move(action)), QStringLiteral("full setup"));
        }));
    }));
    _subscriptions.push_back(c.listen(updateParamsProvider, [setup](const UpdateParams &) {
        if (const auto action = setup())
            action->updateConfigDebounce();
    }));
    _subscriptions.push_back(c.listen(setupPatchProvider, [setup](const SetupPatch &) {
        if (const auto action = setup())
            action->applyProfileDebounce();
    }));
}
