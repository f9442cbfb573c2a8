/*
 * Defines the set-up commands and the provider that builds their action from the container of the
 * reading ref. Each command passes its own qualified name to actionNotBuilt and does nothing else,
 * so no state is read or written here and the arguments are left unnamed. The commands share no
 * data and need no order of calls.
 */
#include "app/providers/action/setup_action.h"

#include "app/providers/action/action_stub.h"
#include "app/common/core_config/config_builder.h"
#include "app/models/clash_config/patch_clash_config.h"
#include "app/models/profile.h"
#include "app/models/setup_state.h"

const cells::Provider<std::shared_ptr<SetupAction>> setupActionProvider{
    "setupActionProvider", [](cells::Ref &ref) { return std::make_shared<SetupAction>(ref.container()); }, cells::Lifetime::keepAlive};

// The body has no co_await or co_return, so despite the Task it returns this is a plain function:
// the call to actionNotBuilt happens when the command is called, not when its task is awaited. The
// same holds for the other commands that return a Task.
QCoro::Task<bool> SetupAction::setRunning(bool, SetRunningOptions)
{
    actionNotBuilt("SetupAction::setRunning");
}

QCoro::Task<bool> SetupAction::runFullStart()
{
    actionNotBuilt("SetupAction::runFullStart");
}

QCoro::Task<bool> SetupAction::setCoreRunning(bool)
{
    actionNotBuilt("SetupAction::setCoreRunning");
}

void SetupAction::resetCoreTraffic()
{
    actionNotBuilt("SetupAction::resetCoreTraffic");
}

QCoro::Task<> SetupAction::initStatus()
{
    actionNotBuilt("SetupAction::initStatus");
}

void SetupAction::syncSuspend()
{
    actionNotBuilt("SetupAction::syncSuspend");
}

void SetupAction::changeMode(Mode)
{
    actionNotBuilt("SetupAction::changeMode");
}

QCoro::Task<bool> SetupAction::applyProfile(ApplyProfileOptions)
{
    actionNotBuilt("SetupAction::applyProfile");
}

void SetupAction::applyProfileDebounce(ApplyProfileDebounceOptions)
{
    actionNotBuilt("SetupAction::applyProfileDebounce");
}

void SetupAction::autoApplyProfile()
{
    actionNotBuilt("SetupAction::autoApplyProfile");
}

QCoro::Task<> SetupAction::updateConfig()
{
    actionNotBuilt("SetupAction::updateConfig");
}

void SetupAction::updateConfigDebounce()
{
    actionNotBuilt("SetupAction::updateConfigDebounce");
}

QCoro::Task<bool> SetupAction::fullSetup()
{
    actionNotBuilt("SetupAction::fullSetup");
}

QCoro::Task<QString> SetupAction::getProfileWithId(qint64)
{
    actionNotBuilt("SetupAction::getProfileWithId");
}

// Both arguments are taken by value, so their full definitions must be included above.
QCoro::Task<RealProfile> SetupAction::getProfile(PatchClashConfig, SetupState)
{
    actionNotBuilt("SetupAction::getProfile");
}

QCoro::Task<bool> SetupAction::requestAdmin(bool)
{
    actionNotBuilt("SetupAction::requestAdmin");
}

QCoro::Task<AuthorizeCode> SetupAction::authorizeCore()
{
    actionNotBuilt("SetupAction::authorizeCore");
}

std::optional<Profile> SetupAction::recoverMissingProfile()
{
    actionNotBuilt("SetupAction::recoverMissingProfile");
}
