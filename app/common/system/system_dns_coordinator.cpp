/*
 * Brings the default network service's DNS list into the wanted state, one queued step at a time.
 * A step loads the stored record once per run, then either adds the resolver or puts the recorded
 * list back, depending on `_wanted` at that moment. `_current` mirrors the stored record and names
 * the single service being held, so moving to another service means releasing the old one first.
 * Failures are logged and leave the queue running.
 */
#include "app/common/system/system_dns_coordinator.h"

#include "app/foundation/text/common_print.h"
#include "app/common/settings/preferences.h"
#include "app/common/system/macos.h"

#include <QCoro/QCoroTimer>

#include <chrono>

QCoro::Task<std::optional<SystemDnsRecord>> PreferencesSystemDnsStore::read()
{
    co_return co_await preferences().getSystemDnsRecord();
}

QCoro::Task<> PreferencesSystemDnsStore::write(SystemDnsRecord record)
{
    co_await preferences().saveSystemDnsRecord(std::move(record));
}

QCoro::Task<> PreferencesSystemDnsStore::clear()
{
    co_await preferences().clearSystemDnsRecord();
}

SystemDnsCoordinator::SystemDnsCoordinator(MacOS &macOS, std::shared_ptr<SystemDnsStore> store,
                                           QString resolverAddress)
    : _macOS(macOS)
    , _store(std::move(store))
    , _resolverAddress(std::move(resolverAddress))
{
}

QFuture<void> SystemDnsCoordinator::sync(bool wanted)
{
    if (_shutDown)
        return _queue.tail();
    _wanted = wanted;
    return enqueue();
}

QFuture<void> SystemDnsCoordinator::resync()
{
    if (_shutDown)
        return _queue.tail();
    return enqueue();
}

// `_shutDown` is set before the step is queued, so no later `sync` can turn `_wanted` on again. A
// second call queues one more step, which returns early when nothing is held and otherwise retries
// the restore.
QFuture<void> SystemDnsCoordinator::shutdown()
{
    _shutDown = true;
    _wanted = false;
    return enqueue();
}

QFuture<void> SystemDnsCoordinator::enqueue()
{
    // The turn is taken before this call returns, so the tail given below includes the new step.
    // The task itself is dropped and the coroutine runs on by itself.
    runStep(_queue.take());
    return _queue.tail();
}

QCoro::Task<> SystemDnsCoordinator::runStep(std::unique_ptr<SerialQueue::Turn> turn)
{
    // A step never starts inside the call that queued it, so that a burst
    // of calls is seen by the steps as its last value.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await turn->ready();
    // Nobody awaits this task, so an exception leaving it would go unseen; it is logged here and
    // the turn still passes on.
    try {
        co_await _converge();
    } catch (...) {
        _reportError(std::current_exception());
    }
    // The turn ends here, and the next step starts.
}

void SystemDnsCoordinator::_reportError(const std::exception_ptr &error)
{
    commonPrint().log(QStringLiteral("System DNS update failed: ") + compactError(error), LogLevel::error);
}

QCoro::Task<> SystemDnsCoordinator::_converge()
{
    co_await _recover();
    if (_wanted)
        co_await _apply();
    else
        co_await _release();
}

QCoro::Task<> SystemDnsCoordinator::_recover()
{
    if (_loaded)
        co_return;
    _current = co_await _store->read();
    // Set only after the read has succeeded: when `read` raises, the next step tries again instead
    // of taking the record for absent.
    _loaded = true;
}

QCoro::Task<> SystemDnsCoordinator::_apply()
{
    const std::optional<QString> service = co_await _macOS.resolveDefaultService();
    // Without a default service a held record stays as it is, and a later step can continue from
    // it.
    if (!service) {
        commonPrint().log(QStringLiteral("Skipped the system DNS update, no default network service"),
                          LogLevel::warning);
        co_return;
    }
    if (_current) {
        if (_current->service == *service) {
            co_await _reapply(*service);
            co_return;
        }
        co_await _release();
        // Still set means that the restore failed. Going on would overwrite the only record and
        // lose the old service's list.
        if (_current) {
            commonPrint().log(QStringLiteral("Skipped the system DNS update, ") + _current->service
                                  + QStringLiteral(" still holds it"),
                              LogLevel::warning);
            co_return;
        }
    }
    const std::optional<QStringList> servers = co_await _macOS.readDnsServers(*service);
    // No value means the list could not be read, and without it nothing could be restored later.
    // An empty list is a valid answer and goes on to `patch`.
    if (!servers) {
        commonPrint().log(QStringLiteral("Skipped the system DNS update, unable to read ") + *service,
                          LogLevel::warning);
        co_return;
    }
    // The service already lists the resolver without a record of ours. The list is recorded
    // unchanged, so a release writes the same servers back and does not remove the user's own
    // entry.
    if (servers->contains(_resolverAddress)) {
        SystemDnsRecord record;
        record.service = *service;
        record.servers = *servers;
        co_await _store->write(record);
        _current = std::move(record);
        co_return;
    }
    co_await patch(*service, *servers);
}

QCoro::Task<> SystemDnsCoordinator::_reapply(QString service)
{
    const std::optional<QStringList> servers = co_await _macOS.readDnsServers(service);
    if (!servers) {
        commonPrint().log(QStringLiteral("Skipped the system DNS resync, unable to read ") + service,
                          LogLevel::warning);
        co_return;
    }
    // The existing record stays in force here. Storing the present list instead would make the
    // added resolver part of what is restored.
    if (servers->contains(_resolverAddress))
        co_return;
    co_await patch(service, *servers);
}

QCoro::Task<> SystemDnsCoordinator::patch(QString service, QStringList servers)
{
    SystemDnsRecord record;
    record.service = service;
    record.servers = servers;
    co_await _store->write(record);
    // The record keeps the list without the addition: servers [A, B] are written as [A, B, R],
    // while [A, B] is what a release restores.
    QStringList patched = servers;
    patched.append(_resolverAddress);
    const bool written = co_await _macOS.writeDnsServers(service, patched);
    if (written) {
        _current = std::move(record);
        co_return;
    }
    _current.reset();
    co_await _store->clear();
}

QCoro::Task<> SystemDnsCoordinator::_release()
{
    if (!_current)
        co_return;
    const SystemDnsRecord record = *_current;
    const bool restored = co_await _macOS.writeDnsServers(record.service, record.servers);
    // Memory and store are emptied only once the list is back, so after a failed restore the
    // record remains for the next step to retry.
    if (restored) {
        _current.reset();
        co_await _store->clear();
        co_return;
    }
    commonPrint().log(QStringLiteral("Failed to restore the system DNS of ") + record.service, LogLevel::warning);
}

SystemDnsCoordinator &systemDnsCoordinator()
{
    static SystemDnsCoordinator instance(macOS(), std::make_shared<PreferencesSystemDnsStore>());
    return instance;
}
