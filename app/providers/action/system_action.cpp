/*
 * Defines the commands for exit, window, tray, proxy and start at login, with the provider that
 * builds their action from the ref's container. Each command only passes its own qualified name to
 * actionNotBuilt, so they neither call each other nor share state here.
 */
#include "app/providers/action/system_action.h"

#include "app/providers/action/action_stub.h"

const cells::Provider<std::shared_ptr<SystemAction>> systemActionProvider{
    "systemActionProvider", [](cells::Ref &ref) { return std::make_shared<SystemAction>(ref.container()); }, cells::Lifetime::keepAlive};

// A plain function that returns a Task, not a coroutine: actionNotBuilt is reached at the call,
// before anything could be awaited.
QCoro::Task<> SystemAction::handleExit(bool)
{
    actionNotBuilt("SystemAction::handleExit");
}

QCoro::Task<> SystemAction::handleClose(bool)
{
    actionNotBuilt("SystemAction::handleClose");
}

QCoro::Task<> SystemAction::exitApplication()
{
    actionNotBuilt("SystemAction::exitApplication");
}

QCoro::Task<> SystemAction::closeWindow()
{
    actionNotBuilt("SystemAction::closeWindow");
}

QCoro::Task<> SystemAction::closeCore()
{
    actionNotBuilt("SystemAction::closeCore");
}

QCoro::Task<> SystemAction::cleanupExitResources(bool)
{
    actionNotBuilt("SystemAction::cleanupExitResources");
}

// The name passed on is a literal, so renaming a command means changing its text as well.
QCoro::Task<> SystemAction::savePreferences()
{
    actionNotBuilt("SystemAction::savePreferences");
}

QCoro::Task<> SystemAction::updateTray()
{
    actionNotBuilt("SystemAction::updateTray");
}

QCoro::Task<> SystemAction::updateVisible()
{
    actionNotBuilt("SystemAction::updateVisible");
}

void SystemAction::updateSystemProxy()
{
    actionNotBuilt("SystemAction::updateSystemProxy");
}

void SystemAction::updateTun()
{
    actionNotBuilt("SystemAction::updateTun");
}

void SystemAction::updateAutoLaunch()
{
    actionNotBuilt("SystemAction::updateAutoLaunch");
}

QCoro::Task<> SystemAction::copyProxyEnv()
{
    actionNotBuilt("SystemAction::copyProxyEnv");
}

QCoro::Task<> SystemAction::updateLocalIp()
{
    actionNotBuilt("SystemAction::updateLocalIp");
}
