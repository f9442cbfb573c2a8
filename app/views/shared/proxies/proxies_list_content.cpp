/*
 * Gathers what the proxies list shows and computes its geometry. The two functions at the top read
 * the cells: one for everything that shapes the layout, one for the header parts that change on
 * their own. The rest are pure calculations. `getGroupOffsets` and `proxiesListRows` must agree on
 * every height, so both use the same header extent, row pitch and `runCount`.
 */
#include "app/views/shared/proxies/proxies_list_content.h"

#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/groups_view.h"
#include "app/providers/state/proxy_selection.h"

#include "platform/cells/cells.h"

#include <algorithm>
#include <cmath>

ProxiesListContent proxiesListContent(cells::Ref &ref)
{
    const ProxiesListState state = ref.watch(proxiesListStateProvider);
    ProxiesListContent content;
    content.groups = state.groups;
    content.expanded = state.currentUnfoldSet;
    content.cardType = state.proxyCardType;
    content.layout = ref.watch(proxiesStyleSettingProvider.select([](const ProxiesStyleProps &p) { return p.layout; }));
    content.iconStyle =
        ref.watch(proxiesStyleSettingProvider.select([](const ProxiesStyleProps &p) { return p.iconStyle; }));
    // With scaling disabled this is 1.0 whatever scale is stored, so changing the stored scale
    // then has no effect here.
    content.textScale = ref.watch(themeSettingProvider.select(
        [](const ThemeProps &p) { return p.textScale.enable ? p.textScale.scale : 1.0; }));
    // A query of nothing but white space counts as no search.
    content.hasSearchTerms = ref.watch(queryProvider(QueryTag::proxies).select([](const QString &query) {
        return !query.simplified().isEmpty();
    }));
    return content;
}

ProxiesListLive proxiesListLive(cells::Ref &ref)
{
    // Selects only the names, so a change inside a group that leaves the names alone gives an
    // equal list.
    const QList<QString> names = ref.watch(proxiesListStateProvider.select([](const ProxiesListState &state) {
        QList<QString> out;
        out.reserve(state.groups.size());
        for (const Group &group : state.groups)
            out.append(group.name);
        return out;
    }));
    const QSet<QString> testing = ref.watch(delayTestingGroupsProvider);
    ProxiesListLive live;
    live.headers.reserve(names.size());
    for (const QString &name : names)
        live.headers.insert(name, {ref.watch(selectedProxyNameProvider(name)), testing.contains(name)});
    return live;
}

// The first group of that name wins. A result of 0 can also mean the first group's real start, so
// it does not prove that the name is unknown.
double GroupOffsets::offsetOf(const QString &name) const
{
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (groups[i].name == name)
            return i < offsets.size() ? offsets[i] : 0;
    }
    return 0;
}

std::optional<Group> GroupOffsets::groupOf(const QString &name) const
{
    const auto it = std::find_if(groups.cbegin(), groups.cend(), [&](const Group &g) { return g.name == name; });
    return it == groups.cend() ? std::nullopt : std::optional<Group>(*it);
}

double groupHeaderExtent(const ProxyLineHeights &lines)
{
    return listHeaderHeight(lines) + 8;
}

namespace proxieslistcontent {

int runCount(const Group &group, int columns)
{
    const auto n = int(group.all.size());
    // Rounds up: 7 cards in 3 columns give (7 + 2) / 3 = 3 runs, and an empty group gives 0. The
    // check on `columns` prevents a division by zero.
    return columns < 1 ? 0 : (n + columns - 1) / columns;
}

} // namespace proxieslistcontent

GroupOffsets getGroupOffsets(const ProxyLineHeights &lines, ProxyCardType cardType, int columns,
                             const OrderedSet<QString> &expanded, const QList<Group> &groups)
{
    GroupOffsets out{.groups = groups, .offsets = {}};
    out.offsets.reserve(groups.size());
    const double header = groupHeaderExtent(lines);
    const double pitch = getRowExtent(lines, cardType);
    double s = 0;
    for (const Group &group : groups) {
        // Stored before the group's own height is added, so the first offset is 0. With a header
        // of 48 and a pitch of 60, an expanded group of 7 cards in 3 columns puts the next group
        // at 48 + 3 * 60 = 228.
        out.offsets.append(s);
        s += header;
        if (expanded.contains(group.name))
            s += proxieslistcontent::runCount(group, columns) * pitch;
    }
    return out;
}

QList<ProxiesListRow> proxiesListRows(const ProxyLineHeights &lines, ProxyCardType cardType, int columns,
                                      const OrderedSet<QString> &expanded, const QList<Group> &groups,
                                      double topSpacer, double bottomSpacer)
{
    // Two groups, the first expanded with 3 runs and the second collapsed, give 7 rows: two
    // spacers, two headers and three card rows.
    QList<ProxiesListRow> rows;
    rows.append({.kind = ProxiesListRowKind::topSpacer, .extent = topSpacer});
    const double header = groupHeaderExtent(lines);
    const double pitch = getRowExtent(lines, cardType);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        rows.append({.kind = ProxiesListRowKind::header, .group = int(g), .extent = header});
        if (!expanded.contains(groups[g].name))
            continue;
        const int runs = proxieslistcontent::runCount(groups[g], columns);
        for (int r = 0; r < runs; ++r)
            rows.append({.kind = ProxiesListRowKind::cards, .group = int(g), .run = r, .extent = pitch});
    }
    rows.append({.kind = ProxiesListRowKind::bottomSpacer, .extent = bottomSpacer});
    return rows;
}

QList<std::optional<Proxy>> proxiesRunCells(const Group &group, int columns, int run)
{
    QList<std::optional<Proxy>> cells;
    if (columns < 1 || run < 0)
        return cells;
    cells.reserve(columns);
    // Widened before multiplying, so a large run cannot overflow int. Run 2 of 7 cards in 3
    // columns starts at 6 and gives one proxy and two empty cells; a run past the end gives only
    // empty cells.
    const qsizetype first = qsizetype(run) * columns;
    for (qsizetype i = first; i < first + columns; ++i)
        cells.append(i < group.all.size() ? std::optional<Proxy>(group.all[i]) : std::nullopt);
    return cells;
}

// Mind the order of the arguments: `end` comes before `position` and `start`, and all four are
// doubles.
std::optional<double> scrollToMakeVisibleWithPadding(double viewport, double end, double position, double start)
{
    if (start >= position && end <= position + viewport)
        return std::nullopt;
    if (end <= position)
        return start;
    const double c = end - viewport + 24;
    if (start >= position + viewport)
        return c;
    // The header crosses an edge here. With a viewport of 600 at 1000, a header from 1580 to 1636
    // compares 636 with 20 and gives 1636 - 600 + 24 = 1060; one from 980 to 1036 compares 36 with
    // 620 and gives its start, 980.
    return std::abs(end - position) >= std::abs(position + viewport - start) ? c : start;
}

CardEntrance cardEntrance(int run, int column, int columns)
{
    // Counts cards in reading order and stops at 8, so later cards enter together after 160 ms
    // from 96 px. Run 2, column 1 of 3 gives 7: 140 ms and 88 px.
    const int k = std::clamp(run * columns + column, 0, 8);
    return {.delay = std::chrono::milliseconds(k * 20), .slide = 32.0 + 8.0 * k};
}
