#include "app/views/dashboard/setup/memory_content.h"

#include "app/common/foundation/message_exception.h"
#include "app/common/foundation/number_helpers.h"
#include "app/l10n/l10n.h"

#include <QFile>

#include <unistd.h>

#include <algorithm>

qint64 MemorySnapshot::coreOther() const
{
    if (!coreStats)
        return core;
    const CoreMemoryStats &s = *coreStats;
    return std::max<qint64>(core - (s.heapInuse + s.heapIdle + s.stackInuse + s.runtimeOther), 0);
}

MemorySnapshot MemorySnapshot::resolve(const std::optional<CoreMemoryStats> &stats, qint64 app)
{
    if (!stats)
        return {.app = app};
    return {.app = app, .core = stats->rss, .coreStats = stats};
}

QString memoryShareText(qint64 bytes, qint64 total)
{
    if (total <= 0)
        return QStringLiteral("0%");
    return NumExt::fixed(double(bytes) * 100 / double(total)) + QLatin1Char('%');
}

QList<MemoryRow> appMemoryRowsOf(const MemorySnapshot &snapshot)
{
    return {{currentAppLocalizations().memoryAppResident(), snapshot.app, snapshot.app}};
}

QList<MemoryRow> coreMemoryRowsOf(const MemorySnapshot &snapshot)
{
    if (!snapshot.coreStats)
        return {};
    const AppLocalizations &texts = currentAppLocalizations();
    const CoreMemoryStats &s = *snapshot.coreStats;
    QList<MemoryRow> rows{
        {texts.memoryCoreHeapInuse(), s.heapInuse, snapshot.core},
        {texts.memoryCoreHeapIdle(), s.heapIdle, snapshot.core},
        {texts.memoryCoreStack(), s.stackInuse, snapshot.core},
        {texts.memoryCoreRuntime(), s.runtimeOther, snapshot.core},
    };
    if (const qint64 other = snapshot.coreOther(); other > 0)
        rows.append({texts.other(), other, snapshot.core});
    return rows;
}

qint64 releasedBytesOf(qint64 before, const MemorySnapshot &after)
{
    return std::max<qint64>(before - after.total(), 0);
}

std::optional<qint64> residentMemoryOf(const QByteArray &statm, qint64 pageSize)
{
    const QList<QByteArray> fields = statm.simplified().split(' ');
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
    const std::optional<qint64> bytes = residentMemoryOf(file.read(4096), qint64(sysconf(_SC_PAGESIZE)));
    if (!bytes)
        throw MessageException(QStringLiteral("unreadable /proc/self/statm"));
    return *bytes;
}

MemoryNotice memoryReleaseNotice(std::optional<qint64> released)
{
    const AppLocalizations &texts = currentAppLocalizations();
    if (!released)
        return {texts.releaseMemoryFailed(), MessageLevel::error};
    if (*released > 0)
        return {texts.memoryReleasedSize(NumExt::traffic(double(*released)).show()), MessageLevel::success};
    return {texts.memoryReleased(), MessageLevel::success};
}
