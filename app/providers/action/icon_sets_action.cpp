/*
 * Makes the shared IconSetsAction; its methods raise a std::logic_error that names the method
 * called, and no IconSet is returned.
 */
#include "app/providers/action/icon_sets_action.h"

#include "app/providers/action/action_stub.h"
#include "app/models/icon_set.h"

const cells::Provider<std::shared_ptr<IconSetsAction>> iconSetsActionProvider{
    "iconSetsActionProvider", [](cells::Ref &ref) { return std::make_shared<IconSetsAction>(ref.container()); }, cells::Lifetime::keepAlive};

QCoro::Task<IconSet> IconSetsAction::importUrl(QString, QString)
{
    actionNotBuilt("IconSetsAction::importUrl");
}

// Fails at the same moment as the two task forms, which also throw during the call and not on
// await.
IconSet IconSetsAction::importContent(const QString &, const QString &)
{
    actionNotBuilt("IconSetsAction::importContent");
}

QCoro::Task<IconSet> IconSetsAction::sync(IconSet)
{
    actionNotBuilt("IconSetsAction::sync");
}
