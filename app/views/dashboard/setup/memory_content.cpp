/*
 * Turns a memory reading into the figures, rows and notices that the card and the sheet show. A
 * reading first becomes a MemorySnapshot through resolve; the row and release functions then work
 * from that snapshot and keep no state of their own. Labels are taken from the current
 * localizations at the moment of the call.
 */
#include "app/views/dashboard/setup/memory_content.h"

#include "app/actions/memory_action.h"
#include "app/foundation/text/number_helpers.h"
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"

#include <algorithm>

qint64 MemorySnapshot::coreOther() const
{
    if (!coreStats)
        return core;
    const CoreMemoryStats &s = *coreStats;
    // With `rss` at 100, parts summing to 90 leave 10, while parts summing to 104 give 0 and not
    // -4.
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
    // Guards the division below; with a total of 200, 25 bytes give "12.5%".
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

MemoryCardContent memoryCardContent(cells::Ref &ref)
{
    const std::optional<MemoryReading> &reading = ref.watch(memoryPollProvider);
    // Before the first reading the snapshot stays empty, which MemoryInfo::setContent ignores.
    if (!reading)
        return {};
    return {.snapshot = MemorySnapshot::resolve(reading->core, reading->app)};
}

MemoryNotice memoryReleaseNotice(std::optional<qint64> released)
{
    const AppLocalizations &texts = currentAppLocalizations();
    if (!released)
        return {texts.releaseMemoryFailed(), MessageLevel::error};
    // Zero bytes freed is still a success, only without a size; an empty value alone is the error.
    if (*released > 0)
        return {texts.memoryReleasedSize(NumExt::traffic(double(*released)).show()), MessageLevel::success};
    return {texts.memoryReleased(), MessageLevel::success};
}
