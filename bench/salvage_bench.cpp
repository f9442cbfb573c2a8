// Salvaging a long list with one damaged item against a clean decode of the
// same list. The search tries values in small trials, so its cost grows with
// the list like the clean decode does: compare the ratio across the sizes.
#include "app/foundation/text/common_print.h"
#include "app/foundation/codec/salvage.h"
#include "app/models/config.h"
#include "app/foundation/records/record_json.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct Filter : Record<Filter>
{
    QString name;
    QString regex = QStringLiteral(".*");
    std::optional<qint64> weight;
    static auto fields()
    {
        using namespace rec;
        // Only the name is marked as required; the regex has a default and the weight may be
        // absent. The damaged document therefore breaks an optional field, not the required one.
        return std::tuple{field(&Filter::name, "name").require(), field(&Filter::regex, "regex"),
                          field(&Filter::weight, "weight")};
    }
    static constexpr std::string_view typeName = "Filter";
    Json toJson() const { return rec::writeJson(*this); }
    static Filter fromJson(const Json &j) { return rec::readJson<Filter>(j); }
};

struct Filters : Record<Filters>
{
    QString id;
    QList<Filter> filters;
    static auto fields()
    {
        using namespace rec;
        return std::tuple{field(&Filters::id, "id").require(), field(&Filters::filters, "filters")};
    }
    static constexpr std::string_view typeName = "Filters";
    Json toJson() const { return rec::writeJson(*this); }
    static Filters fromJson(const Json &j) { return rec::readJson<Filters>(j); }
};

// The discard warning would otherwise reach the console on every iteration.
class QuietLog
{
public:
    // Installing the silent writer hands back the one in place, which the destructor puts back.
    // The object must outlive the timed loop.
    QuietLog() { _previous = commonPrint().setConsoleWriter([](const QString &) {}); }
    ~QuietLog() { commonPrint().setConsoleWriter(std::move(_previous)); }
    // A copy would restore the saved writer a second time, so copying is ruled out.
    QuietLog(const QuietLog &) = delete;
    QuietLog &operator=(const QuietLog &) = delete;

private:
    CommonPrint::ConsoleWriter _previous;
};

// Builds `count` valid filters and, if asked, spoils the middle one: with 400 filters, item 200
// gets the text "heavy" where the weight is read as an integer. Both variants have the same
// length, so their times compare at each size.
Json filtersDocument(int count, bool damaged)
{
    Json filters = Json::array();
    for (int i = 0; i < count; ++i) {
        filters.push_back(
            {{"name", "filter-" + std::to_string(i)}, {"regex", "^a" + std::to_string(i)}, {"weight", i}});
    }
    if (damaged)
        filters[std::size_t(count / 2)]["weight"] = "heavy";
    return Json{{"id", "list"}, {"filters", std::move(filters)}};
}

void runFilters(benchmark::State &state, bool damaged)
{
    QuietLog quiet;
    // Built ahead of the loop, so only the decoding is timed.
    const Json document = filtersDocument(int(state.range(0)), damaged);
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeSalvaging(QStringLiteral("filters"), document, &Filters::fromJson));
    // Gives Complexity() the list length to fit the growth curve against.
    state.SetComplexityN(state.range(0));
}

void BM_CleanDecode(benchmark::State &state)
{
    runFilters(state, false);
}
// Each size is four times the one before, so a linear decode should take about four times as long
// at each step.
BENCHMARK(BM_CleanDecode)->Arg(400)->Arg(1600)->Arg(6400)->Complexity();

void BM_SalvageOneDamaged(benchmark::State &state)
{
    runFilters(state, true);
}
BENCHMARK(BM_SalvageOneDamaged)->Arg(400)->Arg(1600)->Arg(6400)->Complexity();

// The settings document: every trial decodes all of its sections' defaults.
Json configDocument(int count, bool damaged)
{
    Json ssids = Json::array();
    for (int i = 0; i < count; ++i)
        ssids.push_back("network-" + std::to_string(i));
    // Puts a number among the strings: with 1,600 names, item 800 becomes the number 1600.
    if (damaged)
        ssids[std::size_t(count / 2)] = count;
    return Json{{"excludeSSIDs", std::move(ssids)}, {"currentProfileId", 3}};
}

void runConfig(benchmark::State &state, bool damaged)
{
    QuietLog quiet;
    const Json document = configDocument(int(state.range(0)), damaged);
    // Calls the model's own fromJson directly, without the decodeSalvaging() wrapper that
    // runFilters() uses.
    for (auto _ : state)
        benchmark::DoNotOptimize(Config::fromJson(document));
}

void BM_ConfigCleanDecode(benchmark::State &state)
{
    runConfig(state, false);
}
// One size only, so there is no growth fit here; compare it with the damaged run of the same size.
BENCHMARK(BM_ConfigCleanDecode)->Arg(1600);

void BM_ConfigSalvageOneDamaged(benchmark::State &state)
{
    runConfig(state, true);
}
BENCHMARK(BM_ConfigSalvageOneDamaged)->Arg(1600);

} // namespace
