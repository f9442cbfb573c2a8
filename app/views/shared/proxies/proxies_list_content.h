#pragma once

// The plain rules of the proxies page's list layout: where each group's
// block starts, which rows the painted list holds (no rows for a collapsed
// group), how a toggled header is kept in view and how the cards of a newly
// expanded group enter. All sizes are computed from the line heights, so
// none of this needs a widget.
//
//   const GroupOffsets offsets = getGroupOffsets(lines, cardType, columns, expanded, groups);
//   if (const auto target = scrollToMakeVisibleWithPadding(viewport, end, offset, start))
//       jumpTo(*target);

#include "app/enum/settings_enums.h"
#include "app/models/group.h"
#include "app/foundation/records/collections.h"
#include "app/widgets/proxy/proxy_geometry.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace cells {
class Ref;
}

// What the list layout shows, read from the cells in one place.
struct ProxiesListContent
{
    // The search-filtered groups in order.
    QList<Group> groups;
    // The current profile's expanded groups.
    OrderedSet<QString> expanded;
    ProxyCardType cardType = ProxyCardType::expand;
    ProxiesLayout layout = ProxiesLayout::standard;
    ProxiesIconStyle iconStyle = ProxiesIconStyle::filled;
    // Only so that a new text scale shows: the sizes come from the look.
    double textScale = 1.0;
    bool hasSearchTerms = false;

    friend bool operator==(const ProxiesListContent &, const ProxiesListContent &) = default;
};

[[nodiscard]] ProxiesListContent proxiesListContent(cells::Ref &ref);

// What a group's header shows that changes without a new layout.
struct ProxiesListHeaderLive
{
    // The group's selected proxy as stored (the header shows it trimmed).
    std::optional<QString> selected;
    bool testing = false;

    friend bool operator==(const ProxiesListHeaderLive &, const ProxiesListHeaderLive &) = default;
};

// The live part of every shown group's header, by group name.
struct ProxiesListLive
{
    QHash<QString, ProxiesListHeaderLive> headers;

    friend bool operator==(const ProxiesListLive &, const ProxiesListLive &) = default;
};

// Watches only the group names, the testing groups and each group's
// selection, so that a selection repaints a header without a new layout.
[[nodiscard]] ProxiesListLive proxiesListLive(cells::Ref &ref);

// The start of each group's block, measured from the end of the top spacer.
struct GroupOffsets
{
    QList<Group> groups;
    QList<double> offsets;

    // 0 when there is no such group or no offset for it.
    [[nodiscard]] double offsetOf(const QString &name) const;
    [[nodiscard]] std::optional<Group> groupOf(const QString &name) const;

    friend bool operator==(const GroupOffsets &, const GroupOffsets &) = default;
};

// The height of a group's header row: the header and the 8 px below it.
[[nodiscard]] double groupHeaderExtent(const ProxyLineHeights &lines);

// Each block is its header row, and when expanded one row pitch per run of
// `columns` cards.
[[nodiscard]] GroupOffsets getGroupOffsets(const ProxyLineHeights &lines, ProxyCardType cardType, int columns,
                                           const OrderedSet<QString> &expanded, const QList<Group> &groups);

enum class ProxiesListRowKind { topSpacer, header, cards, bottomSpacer };

// One row of the painted list.
struct ProxiesListRow
{
    ProxiesListRowKind kind = ProxiesListRowKind::header;
    // The group's index among the groups; -1 for the spacers.
    int group = -1;
    // Cards rows: the run's index within its group.
    int run = 0;
    double extent = 0;

    friend bool operator==(const ProxiesListRow &, const ProxiesListRow &) = default;
};

// The list's rows: the top spacer, per group its header and, when expanded,
// its card rows, then the bottom spacer.
[[nodiscard]] QList<ProxiesListRow> proxiesListRows(const ProxyLineHeights &lines, ProxyCardType cardType,
                                                    int columns, const OrderedSet<QString> &expanded,
                                                    const QList<Group> &groups, double topSpacer,
                                                    double bottomSpacer);

// The cells of run `run`: its proxies, then empty cells up to `columns`.
[[nodiscard]] QList<std::optional<Proxy>> proxiesRunCells(const Group &group, int columns, int run);

// Where the list jumps to bring a header (start..end) into the viewport of
// height `viewport` at offset `position`: none when it is in view, its start
// when it lies above, else its end 24 px above the bottom, or its start when
// that is nearer. The caller clamps.
[[nodiscard]] std::optional<double> scrollToMakeVisibleWithPadding(double viewport, double end, double position,
                                                                   double start);

// The entrance of the card in column `column` of run `run`.
struct CardEntrance
{
    std::chrono::milliseconds delay{0};
    // Horizontal slide distance in px.
    double slide = 32;

    friend bool operator==(const CardEntrance &, const CardEntrance &) = default;
};
[[nodiscard]] CardEntrance cardEntrance(int run, int column, int columns);
