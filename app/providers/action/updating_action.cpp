/*
 * Defines the provider that builds the updating action from the container of the reading ref.
 */
#include "app/providers/action/updating_action.h"

#include "app/providers/action/action_stub.h"

const cells::Provider<std::shared_ptr<UpdatingAction>> updatingActionProvider{
    "updatingActionProvider", [](cells::Ref &ref) { return std::make_shared<UpdatingAction>(ref.container()); }, cells::Lifetime::keepAlive};
