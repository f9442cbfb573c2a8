// Validating a custom profile after one edit: 2,000 groups over 10,000
// custom proxies with 2,000 dialer links, one group's members changed per
// round, the profile's issues read through `customProfileIssuesProvider`
// (which re-checks what the edit reaches), against a plain
// depth-first walk of the same membership graph. "ratio_to_depth_first_walk"
// is one edit's validation over one walk, measured side by side.
#include "app/providers/clash_providers.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/profiles.h"
#include "app/providers/proxy_dialers.h"
#include "app/providers/proxy_groups.h"
#include "app/providers/rules.h"
#include "app/providers/state/custom_issues.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <QHash>
#include <QSet>

#include <chrono>
#include <vector>

namespace {

constexpr int groupCount = 2000;
constexpr int proxyCount = 10000;
constexpr int dialerCount = 2000;
constexpr qint64 profileId = 1;

QString groupName(int i)
{
    return QStringLiteral("Group %1").arg(i);
}

QString proxyName(int i)
{
    return QStringLiteral("Node %1").arg(i);
}

// Each group lists five proxies of its own and the two groups after it, so
// the membership graph is a deep acyclic net; the last groups close one loop.
QList<ProxyGroup> makeGroups()
{
    QList<ProxyGroup> groups;
    groups.reserve(groupCount);
    for (int g = 0; g < groupCount; ++g) {
        QList<QString> members;
        for (int m = 0; m < proxyCount / groupCount; ++m)
            members.append(proxyName(g * (proxyCount / groupCount) + m));
        for (int next = g + 1; next <= g + 2 && next < groupCount; ++next)
            members.append(groupName(next));
        if (g == groupCount - 1)
            members.append(groupName(groupCount - 10));
        groups.append(ProxyGroup{.id = g + 1, .name = groupName(g), .proxies = members});
    }
    return groups;
}

QList<CustomProxy> makeProxies()
{
    QList<CustomProxy> proxies;
    proxies.reserve(proxyCount);
    for (int p = 0; p < proxyCount; ++p) {
        Json definition = {{"name", proxyName(p).toStdString()}, {"type", "socks5"}, {"server", "127.0.0.1"},
                           {"port", 1080 + p % 1000}};
        proxies.append(CustomProxy{.id = p + 1, .definition = JsonMap(std::move(definition))});
    }
    return proxies;
}

// Every fifth proxy dials a group further down the net; every 200th dials
// the group above its own, which leads back to it: ten small dial loops.
DialerMap makeDialers()
{
    DialerMap dialers;
    for (int d = 0; d < dialerCount; ++d) {
        const int proxy = d * (proxyCount / dialerCount);
        const int group = proxy / (proxyCount / groupCount);
        QString target = QStringLiteral("DIRECT");
        if (d % 200 == 100)
            target = groupName(group - 1);
        else if (group + 3 < groupCount)
            target = groupName(group + 3);
        dialers.insert(proxy + 1, target);
    }
    return dialers;
}

struct ValidatedProfile
{
    const QList<ProxyGroup> groups = makeGroups();
    cells::ProviderContainer container;
    int round = 0;

    ValidatedProfile()
        : container(overrides(groups))
    {
    }
    static QList<cells::Override> overrides(const QList<ProxyGroup> &groups)
    {
        const Profile profile{.id = profileId,
                              .type = ProfileType::custom,
                              .label = QStringLiteral("mine"),
                              .autoUpdateDuration = Profile::defaultAutoUpdateDuration};
        return {
            profilesProvider.overrideWithValue({profile}),
            proxyGroupsProvider(profileId).overrideWithValue(groups),
            customProxiesProvider.overrideWithValue(makeProxies()),
            proxyDialersProvider(profileId).overrideWithValue(makeDialers()),
            profileRulesProvider(profileId).overrideWithValue(QList<Rule>{}),
            clashProvidersProvider.overrideWithValue(QList<ClashProvider>{}),
        };
    }
    // One group's members changed, then the profile's issues read.
    void editOnce()
    {
        QList<ProxyGroup> edited = groups;
        const int at = round++ % groupCount;
        edited[at] = edited.at(at).copyWith([&](ProxyGroup &g) { g.proxies->append(QStringLiteral("DIRECT")); });
        container.notifier(proxyGroupsProvider(profileId)).setValue(edited);
        benchmark::DoNotOptimize(container.read(customProfileIssuesProvider(profileId)));
    }
};

qint64 depthFirstWalk(const QHash<QString, QList<QString>> &graph)
{
    QSet<QString> visited;
    std::vector<QString> stack;
    qint64 edges = 0;
    for (auto it = graph.cbegin(); it != graph.cend(); ++it) {
        stack.push_back(it.key());
        while (!stack.empty()) {
            const QString node = stack.back();
            stack.pop_back();
            if (visited.contains(node))
                continue;
            visited.insert(node);
            for (const QString &member : graph.value(node)) {
                ++edges;
                if (graph.contains(member))
                    stack.push_back(member);
            }
        }
    }
    return edges;
}

QHash<QString, QList<QString>> membershipGraph()
{
    QHash<QString, QList<QString>> graph;
    for (const ProxyGroup &group : makeGroups())
        graph.insert(group.name, *group.proxies);
    return graph;
}

void BM_ValidationVsDepthFirstWalk(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    ValidatedProfile profile;
    auto listening = profile.container.listen(customProfileIssuesProvider(profileId),
                                              [](const CustomProfileIssues &) {});
    const QHash<QString, QList<QString>> graph = membershipGraph();
    Clock::duration validating{};
    Clock::duration walking{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        profile.editOnce();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(depthFirstWalk(graph));
        const auto t2 = Clock::now();
        validating += t1 - t0;
        walking += t2 - t1;
    }
    state.counters["ratio_to_depth_first_walk"] = double(validating.count()) / double(walking.count());
}
BENCHMARK(BM_ValidationVsDepthFirstWalk)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_ValidateCustomProfileAfterOneEdit(benchmark::State &state)
{
    ValidatedProfile profile;
    qint64 groupsWithIssues = 0;
    auto listening = profile.container.listen(customProfileIssuesProvider(profileId),
                                              [&](const CustomProfileIssues &issues) {
                                                  groupsWithIssues += issues.proxyGroups.size();
                                              });
    for (auto _ : state)
        profile.editOnce();
    benchmark::DoNotOptimize(groupsWithIssues);
}
BENCHMARK(BM_ValidateCustomProfileAfterOneEdit)->Unit(benchmark::kMillisecond);

// The baseline: one depth-first walk over every group of the same graph.
void BM_PlainDepthFirstWalkOfTheMembership(benchmark::State &state)
{
    const QHash<QString, QList<QString>> graph = membershipGraph();
    for (auto _ : state)
        benchmark::DoNotOptimize(depthFirstWalk(graph));
}
BENCHMARK(BM_PlainDepthFirstWalkOfTheMembership)->Unit(benchmark::kMillisecond);

} // namespace
