// Record JSON round trip against a bare parse and dump of the same text.
// "ratio_to_bare" is the round trip's time (parse, read into records, write
// the text) over the bare parse and dump's, measured side by side.
#include "app/foundation/records/record.h"
#include "app/foundation/records/record_json.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// A string, an integer, a list and an ordered map, so a round trip meets nested values as well as
// plain ones. The conversions name no member themselves; fields() alone pairs members with their
// JSON keys.
struct Entry : Record<Entry>
{
    QString name;
    qint64 weight = 0;
    QList<QString> tags;
    OrderedMap<QString, QString> labels;

    static auto fields()
    {
        using namespace rec;
        return std::tuple{field(&Entry::name, "name"), field(&Entry::weight, "weight"), field(&Entry::tags, "tags"),
                          field(&Entry::labels, "labels")};
    }
    static constexpr std::string_view typeName = "Entry";
    Json toJson() const { return rec::writeJson(*this); }
    void appendJson(std::string &out) const { rec::appendJsonFields(out, *this); }
    static Entry fromJson(const Json &j) { return rec::readJson<Entry>(j); }
};

// Written through toJson(), so the benchmarks read back the form that Entry itself writes. For i =
// 7 the name is entry-7, the weight 7, and the label k holds v7.
std::string sampleText()
{
    Json list = Json::array();
    for (int i = 0; i < 1000; ++i) {
        Entry e{.name = QStringLiteral("entry-%1").arg(i), .weight = i, .tags = {QStringLiteral("a"), QStringLiteral("b")}};
        e.labels.insert(QStringLiteral("k"), QStringLiteral("v%1").arg(i));
        list.push_back(e.toJson());
    }
    return list.dump();
}

void BM_BareParseDump(benchmark::State &state)
{
    const std::string text = sampleText();
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::parse(text).dump());
}
BENCHMARK(BM_BareParseDump);

void BM_RecordRoundTrip(benchmark::State &state)
{
    const std::string text = sampleText();
    for (auto _ : state) {
        const auto entries = rec::readValue<QList<Entry>>(Json::parse(text));
        benchmark::DoNotOptimize(rec::writeText(entries));
    }
}
BENCHMARK(BM_RecordRoundTrip);

// Each side pays for its own parse of the text. The ratio comes from the sums over all iterations,
// not from a mean of ratios: 20 ms bare and 30 ms for the records give 1.5.
void BM_RecordRoundTripVsBare(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const std::string text = sampleText();
    Clock::duration bare{};
    Clock::duration ours{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(Json::parse(text).dump());
        const auto t1 = Clock::now();
        // The records live to the end of the loop body, past t2, so freeing them is in neither
        // sum.
        const auto entries = rec::readValue<QList<Entry>>(Json::parse(text));
        benchmark::DoNotOptimize(rec::writeText(entries));
        const auto t2 = Clock::now();
        bare += t1 - t0;
        ours += t2 - t1;
    }
    state.counters["ratio_to_bare"] = double(ours.count()) / double(bare.count());
}
BENCHMARK(BM_RecordRoundTripVsBare)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_RecordEquality(benchmark::State &state)
{
    // Parsed twice so that the lists share no storage, as two QLists on the same data compare
    // equal without a look at their elements.
    const auto a = rec::readValue<QList<Entry>>(Json::parse(sampleText()));
    const auto b = rec::readValue<QList<Entry>>(Json::parse(sampleText()));
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_RecordEquality);

} // namespace
