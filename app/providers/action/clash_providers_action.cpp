/*
 * Defines the cell that makes a ClashProvidersAction bound to its container, and method bodies
 * that end in actionNotBuilt. That helper throws std::logic_error with the method's name in the
 * text, so a call changes nothing and yields no value.
 */
#include "app/providers/action/clash_providers_action.h"

#include "app/providers/action/action_stub.h"
#include "app/models/core_results.h"
#include "app/models/profile.h"
#include "app/models/rule_provider.h"

const cells::Provider<std::shared_ptr<ClashProvidersAction>> clashProvidersActionProvider{
    "clashProvidersActionProvider", [](cells::Ref &ref) { return std::make_shared<ClashProvidersAction>(ref.container()); }, cells::Lifetime::keepAlive};

// Not a coroutine, as the body has no co_await or co_return: the exception leaves the call itself,
// before the caller holds a task.
QCoro::Task<ClashProvider> ClashProvidersAction::putProvider(ClashProvider, PutProviderOptions)
{
    actionNotBuilt("ClashProvidersAction::putProvider");
}

QCoro::Task<ClashProvider> ClashProvidersAction::prepare(ClashProvider)
{
    actionNotBuilt("ClashProvidersAction::prepare");
}

void ClashProvidersAction::delProvider(const ClashProvider &)
{
    actionNotBuilt("ClashProvidersAction::delProvider");
}

QCoro::Task<bool> ClashProvidersAction::syncRemote(ClashProvider)
{
    actionNotBuilt("ClashProvidersAction::syncRemote");
}

// The exception comes in place of an empty optional, so a caller cannot mistake it for "no such
// provider".
QCoro::Task<std::optional<ClashProvider>> ClashProvidersAction::remoteProviderOf(ExternalProvider)
{
    actionNotBuilt("ClashProvidersAction::remoteProviderOf");
}

// Throws whatever it is given, an empty set included, since the unnamed arguments are not looked
// at.
QCoro::Task<> ClashProvidersAction::applyIfReferenced(ProviderKind, QSet<QString>, bool)
{
    actionNotBuilt("ClashProvidersAction::applyIfReferenced");
}

QCoro::Task<> ClashProvidersAction::applyIfProxiesNamed(QSet<QString>)
{
    actionNotBuilt("ClashProvidersAction::applyIfProxiesNamed");
}

QCoro::Task<QList<Profile>> ClashProvidersAction::profilesUsing(ClashProvider)
{
    actionNotBuilt("ClashProvidersAction::profilesUsing");
}

QCoro::Task<QList<Profile>> ClashProvidersAction::profilesReferencing(ProviderKind, QString)
{
    actionNotBuilt("ClashProvidersAction::profilesReferencing");
}
