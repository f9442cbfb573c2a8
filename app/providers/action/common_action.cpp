/*
 * Defines the cell for the shared CommonAction and bodies that throw std::logic_error through
 * actionNotBuilt, whether they are declared to return nothing, a callback or a task.
 */
#include "app/providers/action/common_action.h"

#include "app/providers/action/action_stub.h"

const cells::Provider<std::shared_ptr<CommonAction>> commonActionProvider{
    "commonActionProvider", [](cells::Ref &ref) { return std::make_shared<CommonAction>(ref.container()); }, cells::Lifetime::keepAlive};

void CommonAction::toggleRunning()
{
    actionNotBuilt("CommonAction::toggleRunning");
}

// Fails when the callback is asked for, not when it would run: no std::function reaches the
// caller, so connecting it to something already throws.
std::function<void()> CommonAction::toggleRunningCallback()
{
    actionNotBuilt("CommonAction::void");
}

void CommonAction::updateMode()
{
    actionNotBuilt("CommonAction::updateMode");
}

QCoro::Task<> CommonAction::updateTraffic()
{
    actionNotBuilt("CommonAction::updateTraffic");
}

void CommonAction::updateSpeedStatistics()
{
    actionNotBuilt("CommonAction::updateSpeedStatistics");
}

std::function<void()> CommonAction::updateSpeedStatisticsCallback()
{
    actionNotBuilt("CommonAction::void");
}

// The helper is [[noreturn]], which lets this body end without a return or co_return.
QCoro::Task<bool> CommonAction::autoCheckUpdate()
{
    actionNotBuilt("CommonAction::autoCheckUpdate");
}

QCoro::Task<> CommonAction::checkUpdateResultHandle(std::optional<JsonMap>, CheckUpdateResultHandleOptions)
{
    actionNotBuilt("CommonAction::checkUpdateResultHandle");
}
