#pragma once

// The commands of the proxy groups: delay tests, selecting a proxy in a
// group, re-reading the groups, the current group tab and the unfolded
// groups of the current profile, and refreshing or side-loading the core's
// external providers.
//
// Delay tests share one pool of 32 core calls across all runs; each run
// tests a (test URL, real proxy) pair once, shows each proxy as queued or
// running while it waits, and hands results to the delay store in batches
// at most every 300 ms. A core that is no longer connected cancels every
// run; answers of calls already sent are then dropped. The object keeps the
// runs, the batch and the selections of a burst for the container's life:
// its cell is kept alive and its build only listens.

#include "app/models/record_kit/collections.h"
#include "platform/cells/provider.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct Delay;
struct ExternalProvider;
struct Group;
struct Proxy;

struct DelayTestPageGroupOptions
{
    // Test only the proxies that match the proxies page's search.
    bool matchSearch = true;
};

class ProxiesAction : public std::enable_shared_from_this<ProxiesAction>
{
public:
    explicit ProxiesAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~ProxiesAction() = default;
    ProxiesAction(const ProxiesAction &) = delete;
    ProxiesAction &operator=(const ProxiesAction &) = delete;

    // Delay tests. None of them raises for a failed test: failures are
    // logged and the run goes on.

    // Every proxy of the groups, each with its group's test URL, as one run;
    // then the delay-sorted lists re-sort.
    [[nodiscard]] virtual QCoro::Task<> delayTestGroups(QList<Group> groups);
    // One run; then the delay-sorted lists re-sort.
    [[nodiscard]] virtual QCoro::Task<> delayTest(QList<Proxy> proxies, std::optional<QString> testUrl);
    // One proxy; no re-sort.
    [[nodiscard]] virtual QCoro::Task<> proxyDelayTest(Proxy proxy, std::optional<QString> testUrl);
    // The proxies page's test of one group: nothing while that group is
    // already under a page test, or when no group has the name.
    [[nodiscard]] virtual QCoro::Task<> delayTestPageGroup(QString groupName, DelayTestPageGroupOptions options = {});
    // Buffers one result (also the core's delay events) for the next batch.
    virtual void setDelay(const Delay &delay);
    // Ends every run at once from the views' side and drops buffered
    // results and phases.
    virtual void cancelDelayTests();

    // Groups.

    // Reads the groups from the core (three tries while the answer is
    // empty); never raises.
    [[nodiscard]] virtual QCoro::Task<> updateGroups();
    // `updateGroups` 600 ms after the last call of a burst.
    virtual void updateGroupsDebounce();

    // Selection.

    // Sends the selection to the core; a failure restores the choice from
    // before the burst and shows a notice. Never raises.
    [[nodiscard]] virtual QCoro::Task<> changeProxy(QString groupName, QString proxyName);
    // Stores the choice at once and sends it 600 ms after the last choice of
    // a burst in that group; groups are independent.
    virtual void changeProxyDebounce(const QString &groupName, const QString &proxyName);
    // No write without a current profile or when the name is unchanged.
    virtual void updateCurrentGroupName(const QString &name);
    // Always written while there is a current profile.
    virtual void updateCurrentUnfoldSet(const OrderedSet<QString> &names);

    // External providers. Each answers "" on success, else the core's text;
    // a failed call is raised.

    [[nodiscard]] virtual QCoro::Task<QString> updateProvider(ExternalProvider provider);
    [[nodiscard]] virtual QCoro::Task<QString> sideLoadExternalProvider(ExternalProvider provider, QString content);

private:
    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<ProxiesAction>> proxiesActionProvider;
