/*
 * Defines the storing commands and their provider; each command only reports its own qualified
 * name through actionNotBuilt.
 */
#include "app/providers/action/store_action.h"

#include "app/providers/action/action_stub.h"

const cells::Provider<std::shared_ptr<StoreAction>> storeActionProvider{
    "storeActionProvider", [](cells::Ref &ref) { return std::make_shared<StoreAction>(ref.container()); }, cells::Lifetime::keepAlive};

void StoreAction::savePreferencesDebounce()
{
    actionNotBuilt("StoreAction::savePreferencesDebounce");
}

// Without a co_await this is no coroutine, so the report comes at the call itself.
QCoro::Task<> StoreAction::shakingStore()
{
    actionNotBuilt("StoreAction::shakingStore");
}

QCoro::Task<> StoreAction::handleClear()
{
    actionNotBuilt("StoreAction::handleClear");
}
