/*
 * Gives out a CoreAction tied to the container that built it; its start, restart, init and crash
 * methods throw std::logic_error straight from the call, leaving no task to await.
 */
#include "app/providers/action/core_action.h"

#include "app/providers/action/action_stub.h"

const cells::Provider<std::shared_ptr<CoreAction>> coreActionProvider{
    "coreActionProvider", [](cells::Ref &ref) { return std::make_shared<CoreAction>(ref.container()); }, cells::Lifetime::keepAlive};

QCoro::Task<> CoreAction::startCore()
{
    actionNotBuilt("CoreAction::startCore");
}

QCoro::Task<bool> CoreAction::restartCore()
{
    actionNotBuilt("CoreAction::restartCore");
}

QCoro::Task<> CoreAction::initCore()
{
    actionNotBuilt("CoreAction::initCore");
}

QCoro::Task<> CoreAction::crash()
{
    actionNotBuilt("CoreAction::crash");
}
