/*
 * Defines the cell of the shared ProxiesAction and the bodies of its delay test, group, selection
 * and external provider commands. They all end in actionNotBuilt, which throws std::logic_error,
 * so no core call is sent and no state is written. The task-returning ones are plain functions
 * without co_await, and therefore throw before a task exists.
 */
#include "app/providers/action/proxies_action.h"

#include "app/providers/action/action_stub.h"
#include "app/models/clash_config/proxy.h"
#include "app/models/core_results.h"
#include "app/models/group.h"

// The object has to be owned by a shared_ptr: ProxiesAction derives from enable_shared_from_this,
// and shared_from_this throws std::bad_weak_ptr on an object that no shared_ptr owns.
const cells::Provider<std::shared_ptr<ProxiesAction>> proxiesActionProvider{
    "proxiesActionProvider", [](cells::Ref &ref) { return std::make_shared<ProxiesAction>(ref.container()); }, cells::Lifetime::keepAlive};

QCoro::Task<> ProxiesAction::delayTestGroups(QList<Group>)
{
    actionNotBuilt("ProxiesAction::delayTestGroups");
}

QCoro::Task<> ProxiesAction::delayTest(QList<Proxy>, std::optional<QString>)
{
    actionNotBuilt("ProxiesAction::delayTest");
}

QCoro::Task<> ProxiesAction::proxyDelayTest(Proxy, std::optional<QString>)
{
    actionNotBuilt("ProxiesAction::proxyDelayTest");
}

QCoro::Task<> ProxiesAction::delayTestPageGroup(QString, DelayTestPageGroupOptions)
{
    actionNotBuilt("ProxiesAction::delayTestPageGroup");
}

void ProxiesAction::setDelay(const Delay &)
{
    actionNotBuilt("ProxiesAction::setDelay");
}

void ProxiesAction::cancelDelayTests()
{
    actionNotBuilt("ProxiesAction::cancelDelayTests");
}

QCoro::Task<> ProxiesAction::updateGroups()
{
    actionNotBuilt("ProxiesAction::updateGroups");
}

// Throws in the caller at once; no timer is started, so nothing follows later.
void ProxiesAction::updateGroupsDebounce()
{
    actionNotBuilt("ProxiesAction::updateGroupsDebounce");
}

QCoro::Task<> ProxiesAction::changeProxy(QString, QString)
{
    actionNotBuilt("ProxiesAction::changeProxy");
}

void ProxiesAction::changeProxyDebounce(const QString &, const QString &)
{
    actionNotBuilt("ProxiesAction::changeProxyDebounce");
}

void ProxiesAction::updateCurrentGroupName(const QString &)
{
    actionNotBuilt("ProxiesAction::updateCurrentGroupName");
}

void ProxiesAction::updateCurrentUnfoldSet(const OrderedSet<QString> &)
{
    actionNotBuilt("ProxiesAction::updateCurrentUnfoldSet");
}

// The caller gets an exception and not a QString, so testing the answer for an empty text is never
// reached.
QCoro::Task<QString> ProxiesAction::updateProvider(ExternalProvider)
{
    actionNotBuilt("ProxiesAction::updateProvider");
}

QCoro::Task<QString> ProxiesAction::sideLoadExternalProvider(ExternalProvider, QString)
{
    actionNotBuilt("ProxiesAction::sideLoadExternalProvider");
}
