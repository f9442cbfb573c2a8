#pragma once

// What the memory card and its sheet show, as plain values.
//
// - MemorySnapshot: one reading: the app's resident bytes, the core's `rss`
//   (0 without statistics) and the core's statistics while it was
//   connected. The total is app + core.
// - memoryShareText: a part's share of a total with one decimal ("12.5%",
//   "100%", "0%" of nothing).
// - coreMemoryRowsOf: the core's four parts and "Other" when they sum below
//   `rss`.
// - memoryCardContent: what the card reads of the cells.
// - memoryReleaseNotice: the notice after "Release memory".

#include "app/enum/ui_enums.h"
#include "app/models/core_results.h"

#include "platform/cells/ref.h"

#include <QList>
#include <QString>

#include <optional>

struct MemorySnapshot
{
    qint64 app = 0;
    qint64 core = 0;
    std::optional<CoreMemoryStats> coreStats;

    [[nodiscard]] qint64 total() const { return app + core; }
    // What the four parts leave of `rss`, never below 0; all of `core`
    // without statistics.
    [[nodiscard]] qint64 coreOther() const;

    [[nodiscard]] static MemorySnapshot resolve(const std::optional<CoreMemoryStats> &stats, qint64 app);

    friend bool operator==(const MemorySnapshot &, const MemorySnapshot &) = default;
};

struct MemoryRow
{
    QString label;
    qint64 bytes = 0;
    qint64 total = 0;

    friend bool operator==(const MemoryRow &, const MemoryRow &) = default;
};

[[nodiscard]] QString memoryShareText(qint64 bytes, qint64 total);
[[nodiscard]] QList<MemoryRow> appMemoryRowsOf(const MemorySnapshot &snapshot);
// Empty without statistics: the section reads "Core is not running".
[[nodiscard]] QList<MemoryRow> coreMemoryRowsOf(const MemorySnapshot &snapshot);
// max(before - after's total, 0).
[[nodiscard]] qint64 releasedBytesOf(qint64 before, const MemorySnapshot &after);

// What the card is told: the live memory cell's last reading (none before
// the first).
struct MemoryCardContent
{
    std::optional<MemorySnapshot> snapshot;

    friend bool operator==(const MemoryCardContent &, const MemoryCardContent &) = default;
};
[[nodiscard]] MemoryCardContent memoryCardContent(cells::Ref &ref);

struct MemoryNotice
{
    QString text;
    MessageLevel level = MessageLevel::info;

    friend bool operator==(const MemoryNotice &, const MemoryNotice &) = default;
};
// The bytes a release freed, none when it failed.
[[nodiscard]] MemoryNotice memoryReleaseNotice(std::optional<qint64> released);
