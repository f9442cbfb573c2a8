#pragma once

// Moments and durations as the screens show them.

#include <QDateTime>
#include <QString>

#include <optional>

namespace DateTimeExtension {

[[nodiscard]] bool isBeforeNow(const QDateTime &moment);
// Parts of the local form yyyy-MM-dd HH:mm:ss.zzz: the date; the date and
// time; " HH:mm:ss" (with its leading space).
[[nodiscard]] QString show(const QDateTime &moment);
[[nodiscard]] QString showFull(const QDateTime &moment);
[[nodiscard]] QString showTime(const QDateTime &moment);
// How long ago, in the localised texts `justNow`, `minutesAgo`, `hoursAgo`,
// `daysAgo`, `monthsAgo`, `yearsAgo` (with a count; the `...Short` variants
// when `isShort`), or `unknown` for a moment in 1970 or earlier.
[[nodiscard]] QString getLastUpdateTimeDesc(const QDateTime &moment, bool isShort,
                                            const QDateTime &now = QDateTime::currentDateTime());

} // namespace DateTimeExtension

// A duration as hours:minutes:seconds, "00:00:00" for none and at most
// "999:59:59". A negative duration (the clock stepped back) shows as zero.
[[nodiscard]] QString getTimeText(std::optional<qint64> milliseconds);
// The last two characters of "0" followed by `n`.
[[nodiscard]] QString getDateStringLast2(qint64 n);
