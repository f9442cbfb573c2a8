#pragma once

// What the logs page shows: the feed of log lines, each line as a record
// row (tone, header, body from the parsed payload), the page's texts and the
// time in the scroll bar's hint.

#include "app/enum/ui_enums.h"
#include "app/models/log.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/record_rows.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AppLocalizations;

namespace cells {
class Ref;
} // namespace cells

// The feed of log lines as the page takes it.
struct LogsContent
{
    // Oldest first.
    QList<LogPtr> logs;
    // Grows by one with every batch the feed takes in.
    qint64 version = 0;
    friend bool operator==(const LogsContent &, const LogsContent &) = default;
};

[[nodiscard]] LogsContent logsContent(cells::Ref &ref);

struct LogsPageTexts
{
    QString title;
    QString exportTooltip;
    NullStatusContent empty;
    friend bool operator==(const LogsPageTexts &, const LogsPageTexts &) = default;
};

namespace logs {

// "Logs", "Export logs", "No Logs yet" with the logs illustration.
[[nodiscard]] LogsPageTexts pageTexts(const AppLocalizations &texts);
// warning → warning, error → error, info → neutral, debug and silent → muted.
[[nodiscard]] RecordTone toneOf(LogLevel level);
// The row of `log`: its key is the line's identity; a tap on the level
// label hands the level's name to `onKeyword`.
[[nodiscard]] RecordContent recordContent(const LogPtr &log, const std::function<void(const QString &)> &onKeyword);
// The keys of `logs`, one per line's identity.
[[nodiscard]] QList<QString> keysOf(const QList<LogPtr> &logs);
// The `dateTime` of the entry at `fraction` of the scroll range: index
// round(fraction × (n − 1)); none without entries.
[[nodiscard]] std::optional<QString> hintAt(const QList<LogPtr> &entries, double fraction);

} // namespace logs
