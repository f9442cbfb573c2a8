/*
 * Reads the process's figures from procfs and the C allocator into one JSON object, and trims the
 * allocator on request.
 */
#include "external/brannock-core/memory_stats.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <malloc.h>

namespace brannock {

namespace {

// For `VmRSS:  2048 kB` and the key VmRSS the result is 2048; a missing line, or a status file
// that could not be read, gives 0.
qint64 statusKilobytes(const QByteArray &status, const QByteArray &key)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

} // namespace

Json memoryStats()
{
    QFile file(QStringLiteral("/proc/self/status"));
    QByteArray status;
    if (file.open(QIODevice::ReadOnly))
        status = file.readAll();
    const qint64 rss = statusKilobytes(status, "VmRSS") * 1024;
    const qint64 stack = statusKilobytes(status, "VmStk") * 1024;
    const struct mallinfo2 heap = mallinfo2();
    // An allocator that reports nothing (as under the sanitizers) leaves the
    // anonymous resident memory as the best figure of the heap.
    qint64 inUse = qint64(heap.uordblks + heap.hblkhd);
    if (inUse == 0)
        inUse = statusKilobytes(status, "RssAnon") * 1024;
    const qint64 idle = qint64(heap.fordblks);
    // runtimeOther is the rest of the resident set, held at 0 because the heap count may include
    // pages that are not resident.
    return {{"rss", rss},
            {"heapInuse", inUse},
            {"heapIdle", idle},
            {"stackInuse", stack},
            {"runtimeOther", std::max<qint64>(0, rss - inUse - stack)}};
}

void releaseMemory()
{
    malloc_trim(0);
}

} // namespace brannock
