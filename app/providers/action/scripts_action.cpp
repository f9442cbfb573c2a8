#include "app/providers/action/scripts_action.h"

#include "app/providers/action/action_stub.h"
#include "app/models/script.h"

const cells::Provider<std::shared_ptr<ScriptsAction>> scriptsActionProvider{
    "scriptsActionProvider", [](cells::Ref &ref) { return std::make_shared<ScriptsAction>(ref.container()); }, cells::Lifetime::keepAlive};

void ScriptsAction::putScript(const Script &)
{
    actionNotBuilt("ScriptsAction::putScript");
}

QCoro::Task<> ScriptsAction::updateScript(Script)
{
    actionNotBuilt("ScriptsAction::updateScript");
}
