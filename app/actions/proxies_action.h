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

#include "app/common/tasks/task_pool.h"
#include "app/common/tasks/timer_source.h"
#include "app/models/clash_config/proxy.h"
#include "app/models/core_results.h"
#include "app/foundation/records/collections.h"
#include "platform/cells/provider.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct Group;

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

    // Stores the selection and sends it to the core (a burst's send still
    // waiting in the group is dropped); a failure restores the choice from
    // before and shows a notice. Never raises.
    [[nodiscard]] virtual QCoro::Task<> changeProxy(QString groupName, QString proxyName);
    // Stores the choice at once and sends it 600 ms after the last choice of
    // a burst in that group; groups are independent.
    virtual void changeProxyDebounce(const QString &groupName, const QString &proxyName);
    // No write without a current profile or when the name is unchanged.
    virtual void updateCurrentGroupName(const QString &name);
    // Always written while there is a current profile.
    virtual void updateCurrentUnfoldSet(const OrderedSet<QString> &names);

    // Search.

    // The proxies page's search text, as typed ("" when the search closes).
    virtual void setQuery(const QString &text);

    // External providers. Each answers "" on success, else the core's text;
    // a failed call is raised.

    [[nodiscard]] virtual QCoro::Task<QString> updateProvider(ExternalProvider provider);
    [[nodiscard]] virtual QCoro::Task<QString> sideLoadExternalProvider(ExternalProvider provider, QString content);

    // The steps below are public for the coroutine helpers of the
    // implementation, which hold the object weakly while they wait.

    // At most this many delay tests run at once, across all runs.
    static constexpr int delayTestCapacity = 32;
    static constexpr std::chrono::milliseconds delayFlushDelay{300};

    // Proxies tested against one test URL (none: the group's or the
    // application's default).
    struct DelayTestItem
    {
        QList<Proxy> proxies;
        std::optional<QString> testUrl;
    };
    // The real proxy tested and the URL it is tested against.
    struct DelayTestTarget
    {
        QString proxyName;
        QString testUrl;
        QString key;

        bool operator==(const DelayTestTarget &) const = default;
    };
    // The cell's disposal: no batch is flushed afterwards.
    void endDelayFlush();
    // The provider steps inside the updating mark.
    [[nodiscard]] QCoro::Task<QString> _updateProviderIn(ExternalProvider provider);
    [[nodiscard]] QCoro::Task<QString> _sideLoadIn(ExternalProvider provider, QString content);

    // The targets of the items: nested groups followed down to the proxy
    // they select, each (URL, proxy) pair once, in order.
    [[nodiscard]] QList<DelayTestTarget> _resolveDelayTestTargets(const QList<DelayTestItem> &items);

    struct DelayTestJob
    {
        // The run's keys whose test has not ended.
        QSet<QString> acquired;
        // The keys shown as running from the start of the run.
        QSet<QString> started;
        bool cancelled = false;
    };
    [[nodiscard]] QCoro::Task<> _runDelayTest(std::shared_ptr<DelayTestJob> job, DelayTestTarget target);
    // The send of a burst's choice, stored when it was made.
    [[nodiscard]] QCoro::Task<> _sendSelection(QString groupName, QString proxyName);

private:
    // The choice from before the group's burst (or the current one), taken.
    [[nodiscard]] QString _takePreviousSelection(const QString &groupName);
    // Sends the choice; a failure restores `previous` and shows a notice.
    [[nodiscard]] QCoro::Task<> _sendChoice(QString groupName, QString proxyName, QString previous);
    [[nodiscard]] QCoro::Task<> _runDelayTests(QList<DelayTestItem> items);
    void _scheduleDelayFlush();
    void _flushDelayResults();
    [[nodiscard]] QString _currentSelectedName(const QString &groupName);
    // Puts the choice from before a failed selection back; "" removes the
    // group's entry, as it had none.
    void _restoreSelection(const QString &groupName, const QString &previous);
    // Replaces the provider with the core's fresh copy.
    [[nodiscard]] QCoro::Task<> _refreshProvider(QString name);
    [[nodiscard]] QCoro::Task<QString> _withProviderMark(const ExternalProvider &provider,
                                                          std::function<QCoro::Task<QString>()> work);

    cells::ProviderContainer &_container;
    TaskPool _delayTestPool{delayTestCapacity};
    QList<std::shared_ptr<DelayTestJob>> _delayTestJobs;
    QList<Delay> _pendingDelays;
    QList<QString> _startedKeys;
    QList<QString> _finishedKeys;
    std::unique_ptr<TimerSource::Timer> _delayFlushTimer;
    QHash<QString, QString> _previousSelections;
};

// Kept alive for the container's life. Its build cancels the delay tests
// whenever the core leaves `connected`.
extern const cells::Provider<std::shared_ptr<ProxiesAction>> proxiesActionProvider;
