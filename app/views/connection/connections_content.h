#pragma once

// What the live connections page shows: the live connections cell's last
// reading, and from its list state the texts of the frame, the details and
// the empty state, and which body the switcher shows. The requests page
// shares the shapes.

#include "app/models/live_lists.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/record_rows.h"

#include <functional>
#include <optional>

#include <QList>
#include <QString>

class AppLocalizations;

namespace cells {
class Ref;
} // namespace cells

// The live connections as the page takes them.
struct ConnectionsContent
{
    // Busiest first; none before the first reading (or once the cell has
    // forgotten its last), which keeps the list shown.
    std::optional<QList<TrackerInfoPtr>> rows;
    // Grows by one with every reading.
    qint64 version = -1;
    friend bool operator==(const ConnectionsContent &, const ConnectionsContent &) = default;
};

// The live connections cell's reading; the page's watch of the cell (while
// it may poll) is its PollDemand's.
[[nodiscard]] ConnectionsContent connectionsContent(cells::Ref &ref);

// The texts of a page of connection records.
struct TrackerPageTexts
{
    QString title;
    // The title of a row's detail sheet ("Connection details").
    QString detailTitle;
    // "No Connections yet" over the page's picture.
    NullStatusContent empty;
    friend bool operator==(const TrackerPageTexts &, const TrackerPageTexts &) = default;
};

// The texts of a page titled `title` whose records are `word` ("Connection")
// and, in the plural, `plural`, with the empty state's picture.
[[nodiscard]] TrackerPageTexts trackerPageTexts(const AppLocalizations &texts, QString title, const QString &word,
                                                const QString &plural, NullStatusIllustration illustration);

// Empty, no results or the list, from the filtered list.
[[nodiscard]] NullStatusSwitcherState trackerSwitcherState(const TrackerInfosState &state);

namespace connections {

// "Live connections", "Connection details", "No Connections yet".
[[nodiscard]] TrackerPageTexts pageTexts(const AppLocalizations &texts);
// The button at the end of each row that closes its connection: a round
// target of 28 with the no-entry glyph at 16, "Block connection".
[[nodiscard]] RecordTrailingTarget blockTarget(const AppLocalizations &texts, std::function<void()> onTap);

} // namespace connections
