/*
 * Joins two sources into one reading: the process's resident bytes and, while connected, the
 * core's statistics. The live cell polls through the action, and a requested collection ends in
 * that cell's own immediate read. Failures travel up as exceptions as far as the cell's read,
 * which logs them and answers none.
 */
#include "app/actions/memory_action.h"

#include "app/core/core_method.h"
#include "app/foundation/text/common_print.h"
#include "app/foundation/base/message_exception.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/providers/app_state_cells.h"

#include "platform/cells/cells.h"

#include <QFile>

#include <unistd.h>

const cells::Provider<std::shared_ptr<MemoryAction>> memoryActionProvider{
    "memoryActionProvider", [](cells::Ref &ref) { return std::make_shared<MemoryAction>(ref.container()); },
    cells::Lifetime::keepAlive};
const cells::NotifierProvider<MemoryPolled> memoryPollProvider{"memoryPollProvider", cells::Lifetime::keepAlive};

QCoro::Task<MemoryReading> MemoryAction::readMemory()
{
    // Read before the connection is looked at, so a failure here raises even when the core is off.
    MemoryReading reading{.app = appResidentMemory()};
    if (_container.read(coreStatusProvider) != CoreStatus::connected)
        co_return reading;
    const std::shared_ptr<MemoryAction> self = shared_from_this();
    reading.core = co_await self->coreMemoryStats();
    co_return reading;
}

QCoro::Task<std::optional<MemoryReading>> MemoryAction::releaseCoreMemory()
{
    const std::shared_ptr<MemoryAction> self = shared_from_this();
    // Awaited before the reading, so the figures are taken after the core has answered; when this
    // raises, no reading is made.
    co_await self->requestCoreGc();
    std::optional<MemoryReading> after = co_await _container.notifier(memoryPollProvider).readNow();
    co_return after;
}

MemoryPolled::MemoryPolled()
    : Polled<MemoryReading>(
          PolledOptions<MemoryReading>{.interval = kInterval, .read = [this] { return read(); }, .needsCore = false})
{
}

QCoro::Task<std::optional<MemoryReading>> MemoryPolled::read()
{
    const std::shared_ptr<MemoryAction> action = ref().read(memoryActionProvider);
    try {
        const MemoryReading reading = co_await action->readMemory();
        co_return reading;
    } catch (...) {
        // Kept as a pointer because both the text and the log level are worked out from the same
        // exception.
        const std::exception_ptr failure = std::current_exception();
        commonPrint().log(QStringLiteral("updateMemory error: ") + compactError(failure), coreFailureLogLevel(failure));
    }
    co_return std::nullopt;
}

qint64 MemoryAction::appResidentMemory()
{
    return currentResidentMemory();
}

QCoro::Task<std::optional<CoreMemoryStats>> MemoryAction::coreMemoryStats()
{
    return _container.read(coreHandlerProvider)->getMemoryStats();
}

QCoro::Task<> MemoryAction::requestCoreGc()
{
    return _container.read(coreHandlerProvider)->requestGc();
}

std::optional<qint64> residentMemoryOf(const QByteArray &statm, qint64 pageSize)
{
    // `simplified` drops the line's end and joins runs of blanks, so the fields split cleanly. For
    // example "5120 1300 800" with pages of 4096 bytes gives 1300 * 4096 = 5324800.
    const QList<QByteArray> fields = statm.simplified().split(' ');
    // An empty text still splits into one empty field, so it is refused here too.
    if (fields.size() < 2 || pageSize <= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 pages = fields.at(1).toLongLong(&ok);
    if (!ok || pages < 0)
        return std::nullopt;
    return pages * pageSize;
}

qint64 currentResidentMemory()
{
    QFile file(QStringLiteral("/proc/self/statm"));
    if (!file.open(QIODevice::ReadOnly))
        throw MessageException(QStringLiteral("cannot read /proc/self/statm"));
    // `sysconf` answers -1 on failure; `residentMemoryOf` refuses such a page size, and the
    // failure is raised below.
    const std::optional<qint64> bytes = residentMemoryOf(file.read(4096), qint64(sysconf(_SC_PAGESIZE)));
    if (!bytes)
        throw MessageException(QStringLiteral("unreadable /proc/self/statm"));
    return *bytes;
}
