#pragma once

// What the resource-list page (ResourceListView) shows: plain values the
// page's adapter fills, compared by value, and the pure rules the view
// follows (the rows' places in the grouped card, the sort toggle, the menu
// order, the Add menu's offset).

#include "app/enum/ui_enums.h"
#include "app/models/glyph_record.h"
#include "app/widgets/feedback/empty_illustration.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

// One entry of the Add menu or a row's menu; `key` tells the page which.
struct ResourceMenuEntry
{
    QString key;
    QString label;
    std::optional<Glyph> glyph;
    // Drawn in the error colour and kept last.
    bool danger = false;

    friend bool operator==(const ResourceMenuEntry &, const ResourceMenuEntry &) = default;
};

enum class ResourceTrailing { none, updateTime, disclosure };

struct ResourceListRow
{
    qint64 id = 0;
    QString title;
    // Set: the title is a chip title with this chip.
    std::optional<QString> chip;
    QString subtitle;
    // Set: a target icon of this URL leads the row.
    std::optional<QString> iconUrl;
    ResourceTrailing trailing = ResourceTrailing::none;
    // The short last-update time (empty without one); a loader in its place
    // while `updating`.
    std::optional<QDateTime> lastUpdate;
    bool updating = false;
    QList<ResourceMenuEntry> menu;

    friend bool operator==(const ResourceListRow &, const ResourceListRow &) = default;
};

struct ResourceListContent
{
    QString title;
    // A run of the page is going on (the frame's loading line).
    bool loading = false;
    // The list has its value; until then the body shows its loading state.
    bool loaded = false;
    QList<ResourceListRow> rows;
    QList<ResourceMenuEntry> addEntries;
    QString emptyText;
    NullStatusIllustration illustration = NullStatusIllustration::data;
    // The mobile layout: the Add menu opens without the drop.
    bool mobile = false;

    friend bool operator==(const ResourceListContent &, const ResourceListContent &) = default;
};

// What the user asked for; the page turns each into an action.
struct ResourceListIntents
{
    std::function<void(const QString &entry)> onAdd;
    std::function<void(qint64 id)> onTap;
    std::function<void(qint64 id, const QString &entry)> onMenu;
    // The old index and the final index of the moved row.
    std::function<void(int from, int to)> onReorder;
};

namespace resourcelist {

// The place of row `index` of `count` in the grouped card.
[[nodiscard]] ItemPosition positionOf(int index, int count);
// The sort toggle is offered only while there is something to reorder.
[[nodiscard]] bool offersSort(const ResourceListContent &content);
// The entries in order with the danger entries moved last.
[[nodiscard]] QList<ResourceMenuEntry> menuOrder(const QList<ResourceMenuEntry> &entries);
// Where the Add menu opens relative to its button.
[[nodiscard]] QPointF addMenuOffset(bool mobile, double drop);
// The rows with the one at `from` moved to the final index `to`; out of
// range: unchanged.
[[nodiscard]] QList<ResourceListRow> reordered(const QList<ResourceListRow> &rows, int from, int to);

} // namespace resourcelist
