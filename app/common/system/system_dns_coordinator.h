#pragma once

// While the core runs with TUN and the user wants it, one public resolver is
// added to the DNS servers of the default network service; the service's own
// list is put back afterwards, also after a crash: what is changed is stored
// before the system is changed, and the first step of the next run puts it
// back when the change is no longer wanted.
//
// Steps run strictly one after another on the event loop. `sync`, `resync`
// and `shutdown` only set flags and queue a step that converges on what is
// wanted when it runs; they give the queue's new tail, which finishes when
// every step queued so far has. The coordinator must outlive its steps (the
// process-wide one lives until exit, and the exit waits for `shutdown`).

#include "app/common/settings/system_dns_record.h"
#include "app/common/tasks/serial_queue.h"

#include <QFuture>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

class MacOS;

// Where the record of the change in force is kept between runs.
class SystemDnsStore
{
public:
    virtual ~SystemDnsStore() = default;
    [[nodiscard]] virtual QCoro::Task<std::optional<SystemDnsRecord>> read() = 0;
    [[nodiscard]] virtual QCoro::Task<> write(SystemDnsRecord record) = 0;
    [[nodiscard]] virtual QCoro::Task<> clear() = 0;
};

// The record under the preference key "system_dns_record".
class PreferencesSystemDnsStore : public SystemDnsStore
{
public:
    [[nodiscard]] QCoro::Task<std::optional<SystemDnsRecord>> read() override;
    [[nodiscard]] QCoro::Task<> write(SystemDnsRecord record) override;
    [[nodiscard]] QCoro::Task<> clear() override;
};

class SystemDnsCoordinator
{
public:
    // The public resolver that is added.
    static constexpr char defaultResolverAddress[] = "1.1.1.1";

    SystemDnsCoordinator(MacOS &macOS, std::shared_ptr<SystemDnsStore> store,
                         QString resolverAddress = QString::fromLatin1(defaultResolverAddress));

    // Sets whether the change is wanted and queues a step; after `shutdown`
    // changes nothing and gives the tail as it is.
    QFuture<void> sync(bool wanted);
    // Queues a step (after a network change the system may have reset the
    // list); after `shutdown` changes nothing.
    QFuture<void> resync();
    // The last step: the change is no longer wanted, the stored list goes
    // back. Later calls change nothing.
    QFuture<void> shutdown();
    // Finishes when every step queued so far has; queues nothing.
    [[nodiscard]] QFuture<void> idle() const { return _queue.tail(); }

    [[nodiscard]] const QString &resolverAddress() const { return _resolverAddress; }

private:
    QFuture<void> enqueue();
    QCoro::Task<> runStep(std::unique_ptr<SerialQueue::Turn> turn);
    QCoro::Task<> _converge();
    QCoro::Task<> _recover();
    QCoro::Task<> _apply();
    QCoro::Task<> _reapply(QString service);
    QCoro::Task<> _release();
    // Writes the servers with the resolver after them; the record of
    // `servers` is stored before and is current after a success; after a
    // failure nothing is stored or current.
    QCoro::Task<> patch(QString service, QStringList servers);
    void _reportError(const std::exception_ptr &error);

    MacOS &_macOS;
    std::shared_ptr<SystemDnsStore> _store;
    QString _resolverAddress;
    SerialQueue _queue;
    std::optional<SystemDnsRecord> _current;
    bool _wanted = false;
    bool _loaded = false;
    bool _shutDown = false;
};

// The process-wide coordinator over `macOS()` and the preferences.
SystemDnsCoordinator &systemDnsCoordinator();
