// Typing a search on the proxies page: each prefix of a query goes through
// `filterGroupsStateProvider` and `proxiesListStateProvider` over 200 groups
// of 50 members, against a plain loop of the same SearchQuery matching over
// the same groups.
#include "app/foundation/text/search_query.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/groups_view.h"

#include <benchmark/benchmark.h>

namespace {

// Each prefix is matched against 200 * 50 = 10,000 members.
constexpr int groupCount = 200;
constexpr int memberCount = 50;
// Ten characters, so ten prefixes; the whole text mixes a region, a number and a type as the
// generated members carry them.
const QString typed = QStringLiteral("hk 1 vmess");

QList<Group> makeGroups()
{
    static const QStringList regions{"HK", "JP", "SG", "US", "TW", "DE", "UK", "KR"};
    static const QStringList types{"Vmess", "Trojan", "Shadowsocks", "Hysteria2"};
    QList<Group> groups;
    groups.reserve(groupCount);
    for (int g = 0; g < groupCount; ++g) {
        Group group{.hidden = false, .name = QStringLiteral("Group %1").arg(g)};
        for (int m = 0; m < memberCount; ++m) {
            // Groups share proxies, as groups of one subscription do.
            const int id = (g * 7 + m) % 1000;
            // Name and type depend on `id` alone, so a proxy is the same in each group that holds
            // it: group 1's first member and group 0's eighth both have id 7, "KR 7 node" of type
            // Hysteria2. Neighbouring groups share 43 of their 50 members. As 8 regions are a
            // multiple of 4 types, a region always has one type, and HK goes with Vmess.
            group.all.append(Proxy{.name = QStringLiteral("%1 %2 node").arg(regions[id % regions.size()]).arg(id),
                                   .type = types[id % types.size()]});
        }
        groups.append(std::move(group));
    }
    return groups;
}

QStringList prefixes()
{
    // Starts at length 1, so the empty query is not among the steps; the last step is the whole
    // text.
    QStringList out;
    for (qsizetype n = 1; n <= typed.size(); ++n)
        out.append(typed.left(n));
    return out;
}

void BM_SearchTypedThroughTheCells(benchmark::State &state)
{
    const Profile current{.id = 1, .autoUpdateDuration = Profile::defaultAutoUpdateDuration};
    // Profile, profile id and groups are fixed here, so within the timed loop only the query is
    // written.
    cells::ProviderContainer container({profilesProvider.overrideWithValue({current}),
                                        currentProfileIdProvider.overrideWithValue(1),
                                        groupsProvider.overrideWithValue(makeGroups())});
    qint64 shownGroups = 0;
    auto listening = container.listen(proxiesListStateProvider,
                                      [&](const ProxiesListState &list) { shownGroups += list.groups.size(); });
    auto &query = container.notifier(queryProvider(QueryTag::proxies));
    const QStringList steps = prefixes();
    for (auto _ : state) {
        for (const QString &text : steps)
            query.setValue(text);
        // Returns to the empty query so that each iteration leaves the same state for the next.
        // This write is timed too: eleven query changes here against ten searches in the plain
        // loop.
        query.setValue(QString());
    }
    benchmark::DoNotOptimize(shownGroups);
}
BENCHMARK(BM_SearchTypedThroughTheCells)->Unit(benchmark::kMillisecond);

void BM_SearchTypedPlainLoop(benchmark::State &state)
{
    const QList<Group> groups = makeGroups();
    const QStringList steps = prefixes();
    for (auto _ : state) {
        for (const QString &text : steps) {
            // Built once per prefix and shared by all the matches of that prefix.
            const SearchQuery query(text);
            QList<Group> shown;
            for (const Group &group : groups) {
                QList<Proxy> kept;
                for (const Proxy &member : group.all) {
                    // Kept in a named list so that both iterators below come from the same one.
                    const QStringList fields = member.searchFields();
                    if (query.matches(SearchFields(fields.cbegin(), fields.cend())))
                        kept.append(member);
                }
                // A group without a matching member is left out of the result.
                if (kept.isEmpty())
                    continue;
                // Works on a copy, as `groups` must keep its full member lists for the next
                // prefix.
                Group copy = group;
                copy.all = std::move(kept);
                shown.append(std::move(copy));
            }
            benchmark::DoNotOptimize(shown.size());
        }
    }
}
BENCHMARK(BM_SearchTypedPlainLoop)->Unit(benchmark::kMillisecond);

} // namespace
