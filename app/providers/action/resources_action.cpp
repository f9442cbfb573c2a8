/*
 * Defines the cell for the shared ResourcesAction and its update commands, which throw
 * std::logic_error from the call and leave the resources alone.
 */
#include "app/providers/action/resources_action.h"

#include "app/providers/action/action_stub.h"
#include "app/models/app_state.h"
#include "app/models/icon_set.h"
#include "app/models/rule_provider.h"
#include "app/models/script.h"

const cells::Provider<std::shared_ptr<ResourcesAction>> resourcesActionProvider{
    "resourcesActionProvider", [](cells::Ref &ref) { return std::make_shared<ResourcesAction>(ref.container()); }, cells::Lifetime::keepAlive};

// No list is returned, so the exception cannot be taken for an update that had no messages.
QCoro::Task<QList<UpdatingMessage>> ResourcesAction::updateAll()
{
    actionNotBuilt("ResourcesAction::updateAll");
}

QCoro::Task<> ResourcesAction::autoUpdate()
{
    actionNotBuilt("ResourcesAction::autoUpdate");
}

QCoro::Task<> ResourcesAction::updateRuleProvider(ClashProvider)
{
    actionNotBuilt("ResourcesAction::updateRuleProvider");
}

// Does not forward to ScriptsAction::updateScript, which has a body of its own.
QCoro::Task<> ResourcesAction::updateScript(Script)
{
    actionNotBuilt("ResourcesAction::updateScript");
}

QCoro::Task<> ResourcesAction::updateIconSet(IconSet)
{
    actionNotBuilt("ResourcesAction::updateIconSet");
}
