#pragma once

// What the live memory cell reads (this process's resident bytes and, while
// the core is connected, the core's statistics) and the memory card's
// garbage collection of the core.

#include "app/models/core_results.h"
#include "app/providers/live/polled.h"

#include "platform/cells/provider.h"

#include <QByteArray>
#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

struct MemoryReading
{
    qint64 app = 0;
    // None while the core is not connected.
    std::optional<CoreMemoryStats> core;

    friend bool operator==(const MemoryReading &, const MemoryReading &) = default;
};

class MemoryAction : public std::enable_shared_from_this<MemoryAction>
{
public:
    explicit MemoryAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~MemoryAction() = default;
    MemoryAction(const MemoryAction &) = delete;
    MemoryAction &operator=(const MemoryAction &) = delete;

    // The core is asked only while it is connected. Raises when a part
    // cannot be read.
    [[nodiscard]] QCoro::Task<MemoryReading> readMemory();
    // Asks the core to collect its garbage (a refusal is raised), then has
    // the live memory cell read again at once: that reading, none when it
    // failed.
    [[nodiscard]] QCoro::Task<std::optional<MemoryReading>> releaseCoreMemory();

protected:
    // The sources of a reading: this process's `/proc/self/statm` and the
    // core's own calls.
    [[nodiscard]] virtual qint64 appResidentMemory();
    [[nodiscard]] virtual QCoro::Task<std::optional<CoreMemoryStats>> coreMemoryStats();
    [[nodiscard]] virtual QCoro::Task<> requestCoreGc();

    cells::ProviderContainer &_container;
};

// The live memory: the action's reading every 2 s while watched and the
// window in front; it reads without the core too (see Polled<T>).
class MemoryPolled final : public Polled<MemoryReading>
{
public:
    static constexpr std::chrono::milliseconds kInterval{2000};

    MemoryPolled();

private:
    // None after a failure, which is logged.
    QCoro::Task<std::optional<MemoryReading>> read();
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<MemoryAction>> memoryActionProvider;
extern const cells::NotifierProvider<MemoryPolled> memoryPollProvider;

// Resident pages (the second field) times the page size; none for a text
// that does not hold them.
[[nodiscard]] std::optional<qint64> residentMemoryOf(const QByteArray &statm, qint64 pageSize);
// This process's resident bytes; raises when the system does not tell.
[[nodiscard]] qint64 currentResidentMemory();
