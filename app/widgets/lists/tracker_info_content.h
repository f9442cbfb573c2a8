#pragma once

// What a connection record shows, as plain content: the record row of the
// live connections and of the recent requests (a RecordContent for the
// kit's painted record rows), and the sections of its detail view. Pure
// functions of a record, the live flag and "now"; the callbacks come from
// the list that shows the rows.

#include "app/models/tracker_info.h"
#include "app/widgets/lists/record_rows.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AppLocalizations;

namespace trackerinfo {

// "" for an empty address; address:port, or the address alone without a
// port.
[[nodiscard]] QString endpointText(const QString &address, const QString &port);
// The rule, with "(payload)" after it when there is a payload.
[[nodiscard]] QString ruleText(const TrackerInfo &info);
// The chain from its last element (the proxy used) to its first.
[[nodiscard]] QList<QString> chainFromLast(const TrackerInfo &info);
// Process text and source endpoint, the non-empty ones joined by "  ·  ".
[[nodiscard]] QString originText(const TrackerInfo &info);
// "↑ 1.5KB/s   ↓ 12B/s".
[[nodiscard]] QString speedText(const TrackerInfo &info);

} // namespace trackerinfo

// What the list hands to every row it builds.
struct TrackerRowActions
{
    // A row tap (opens the details).
    std::function<void(const TrackerInfoPtr &info)> onOpen;
    // A chain chip tap, with the chip's name (adds it as a keyword).
    std::function<void(const QString &name)> onSearch;
    // The press target at the row's end, made per row; none for no target.
    std::function<std::optional<RecordTrailingTarget>(const TrackerInfoPtr &info)> trailing;
};

// A live row shows the start time relative to `now` and the two speeds; a
// request row the full start time and no speeds.
[[nodiscard]] RecordContent trackerRecordContent(const TrackerInfoPtr &info, bool live, const QDateTime &now,
                                                 const TrackerRowActions &actions);
// The row's time text: relative to `now` in short words when live, else
// the full start time.
[[nodiscard]] QString trackerTimeText(const TrackerInfo &info, bool live, const QDateTime &now);
// The same row with its time text given.
[[nodiscard]] RecordContent trackerRecordContent(const TrackerInfoPtr &info, const QString &timeText, bool live,
                                                 const TrackerRowActions &actions);

// One field of the detail view.
struct TrackerDetailField
{
    QString label;
    QString value;
    friend bool operator==(const TrackerDetailField &, const TrackerDetailField &) = default;
};

struct TrackerDetailSection
{
    QString title;
    QList<TrackerDetailField> fields;
    friend bool operator==(const TrackerDetailSection &, const TrackerDetailSection &) = default;
};

// The sections of the detail view: basic info, address and proxies, each
// without its empty fields. The proxy chain is not among the fields: the
// view always adds it, as chips, after the proxies section's fields.
struct TrackerDetailContent
{
    QList<TrackerDetailSection> sections;
    QString chainLabel;
    QList<QString> chain;
    friend bool operator==(const TrackerDetailContent &, const TrackerDetailContent &) = default;
};

[[nodiscard]] TrackerDetailContent trackerDetailContent(const TrackerInfo &info, const AppLocalizations &texts);
