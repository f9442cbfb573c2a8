// Re-reading the groups after one selection in a subscription of 1,406
// proxies: the core's answer (the text of its proxy list, with the
// 1,413-member group now on DIRECT) parsed, turned into groups, stored in
// `groupsProvider` and delivered to the proxies page's list state and the
// group's selection, against the bare parse of the same answer text. The
// answers alternate between two selections, so every round carries a change.
// "ratio_to_bare_parse" is the re-read's time over the parse's, measured side
// by side; "reread_ms" is the re-read's own time, to hold against a frame.
#include "app/common/tasks/background_tasks.h"
#include "app/actions/proxies_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/groups_view.h"
#include "app/providers/state/proxy_selection.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>

namespace {

constexpr int proxyCount = 1406;
constexpr int regionCount = 6;
const QString bigGroup = QStringLiteral("Proxies");

std::string proxyName(int i)
{
    static const char *const regions[] = {"HK", "JP", "SG", "US", "TW", "DE"};
    return std::string(regions[i % regionCount]) + " " + std::to_string(i) + " node";
}

// The core's proxy list: every proxy with its delay history, six url-test
// groups of one region each, and the big selector over every proxy, the
// region groups, DIRECT and REJECT.
std::string answerText(const std::string &bigGroupNow)
{
    Json proxies = Json::object();
    Json all = Json::array();
    const auto add = [&](const std::string &name, Json entry) {
        entry["name"] = name;
        proxies[name] = std::move(entry);
        all.push_back(name);
    };
    for (const char *builtIn : {"DIRECT", "REJECT"})
        add(builtIn, {{"type", builtIn == std::string("DIRECT") ? "Direct" : "Reject"}, {"udp", true}});
    for (int i = 0; i < proxyCount; ++i) {
        Json history = Json::array({{{"time", "2026-12-17T23:50:41Z"}, {"delay", 80 + i % 200}}});
        add(proxyName(i), {{"type", i % 2 ? "Vmess" : "Trojan"},
                           {"udp", true},
                           {"alive", true},
                           {"history", std::move(history)}});
    }
    Json bigMembers = Json::array();
    for (int r = 0; r < regionCount; ++r) {
        Json members = Json::array();
        for (int i = r; i < proxyCount; i += regionCount)
            members.push_back(proxyName(i));
        const std::string name = "Auto " + std::to_string(r);
        bigMembers.push_back(name);
        add(name, {{"type", "URLTest"}, {"now", proxyName(r)}, {"hidden", false}, {"all", std::move(members)}});
    }
    bigMembers.push_back("DIRECT");
    bigMembers.push_back("REJECT");
    for (int i = 0; i < proxyCount - 1; ++i)
        bigMembers.push_back(proxyName(i));
    add(bigGroup.toStdString(),
        {{"type", "Selector"}, {"now", bigGroupNow}, {"hidden", false}, {"all", std::move(bigMembers)}});
    return Json{{"proxies", std::move(proxies)}, {"all", std::move(all)}}.dump();
}

void BM_GroupsRereadAfterSelectionVsBareParse(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const std::string answers[] = {answerText("DIRECT"), answerText(proxyName(0))};
    const Profile current{.id = 1,
                          .autoUpdateDuration = Profile::defaultAutoUpdateDuration,
                          .selectedMap = {{bigGroup, QStringLiteral("DIRECT")}}};
    cells::ProviderContainer container({profilesProvider.overrideWithValue({current}),
                                        currentProfileIdProvider.overrideWithValue(1)});
    qint64 lists = 0;
    auto listening = container.listen(proxiesListStateProvider, [&](const ProxiesListState &) { ++lists; });
    qint64 selections = 0;
    auto selecting = container.listen(realSelectedProxyStateProvider(QStringLiteral("Auto 0")),
                                      [&](const SelectedProxyState &) { ++selections; });
    auto &groups = container.notifier(groupsProvider);
    const auto reread = [&](const std::string &text) {
        ComputeGroupsState answer{.proxiesData = ProxiesData::fromJson(Json::parse(text)),
                                  .sortType = ProxiesSortType::none};
        groups.setValue(keepUnchangedGroups(groups.value(), buildGroups(answer)));
    };
    reread(answers[1]);
    Clock::duration rereading{};
    Clock::duration parsing{};
    qint64 round = 0;
    for (auto _ : state) {
        const std::string &text = answers[round++ % 2];
        const auto t0 = Clock::now();
        reread(text);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(Json::parse(text).size());
        const auto t2 = Clock::now();
        rereading += t1 - t0;
        parsing += t2 - t1;
        if (groups.value().last().now != QString::fromStdString(round % 2 ? "DIRECT" : proxyName(0)))
            state.SkipWithError("the selection did not reach the groups");
    }
    state.counters["ratio_to_bare_parse"] = double(rereading.count()) / double(parsing.count());
    state.counters["reread_ms"] =
        std::chrono::duration<double, std::milli>(rereading).count() / double(std::max<qint64>(round, 1));
    benchmark::DoNotOptimize(lists + selections);
}
BENCHMARK(BM_GroupsRereadAfterSelectionVsBareParse)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace
