// The quick edit's apply over a 10,000-line rule list: the text decoded
// against the held rules and every line checked as the form's save checks
// it (without the database write), against the bare decode of the same text.
// "ratio_to_decode" is one apply over one decode, measured side by side in
// the same iterations (bound 1.5).
#include "app/models/clash_config/rule.h"
#include "app/models/clash_config/rule_text.h"
#include "app/actions/rule_checks.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int ruleCount = 10000;

// A mix of the common kinds: domains, suffixes, CIDRs with their switch,
// port lists, networks and a final MATCH.
QList<Rule> heldRules()
{
    QList<Rule> rules;
    rules.reserve(ruleCount);
    for (int i = 0; i < ruleCount - 1; ++i) {
        QString line;
        switch (i % 5) {
        case 0:
            line = QStringLiteral("DOMAIN,host%1.example.com,DIRECT").arg(i);
            break;
        case 1:
            line = QStringLiteral("DOMAIN-SUFFIX,site%1.example.org,Proxy").arg(i);
            break;
        case 2:
            line = QStringLiteral("IP-CIDR,10.%1.%2.0/24,REJECT,no-resolve").arg(i / 256 % 256).arg(i % 256);
            break;
        case 3:
            line = QStringLiteral("DST-PORT,%1/%2,DIRECT").arg(1000 + i % 5000).arg(8000 + i % 1000);
            break;
        default:
            line = QStringLiteral("NETWORK,udp,Proxy");
            break;
        }
        rules.append(Rule::parse(line, i + 1));
    }
    rules.append(Rule::parse(QStringLiteral("MATCH,Proxy"), ruleCount));
    return rules;
}

void BM_QuickEditApplyVsDecode(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const QList<Rule> held = heldRules();
    // One line edited, so the apply keeps all ids but one.
    QList<Rule> edited = held;
    edited[ruleCount / 2].content = QStringLiteral("edited.example.com");
    const QString text = encodeRuleList(edited);
    Clock::duration applying{};
    Clock::duration decoding{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const QList<Rule> applied = quickEditRules(text, held);
        benchmark::DoNotOptimize(applied.constData());
        const auto t1 = Clock::now();
        const QList<DecodedRule> decoded = decodeRuleList(text, held);
        benchmark::DoNotOptimize(decoded.constData());
        const auto t2 = Clock::now();
        applying += t1 - t0;
        decoding += t2 - t1;
        if (applied.size() != ruleCount || decoded.size() != ruleCount) {
            state.SkipWithError("a line was lost");
            break;
        }
    }
    state.counters["ratio_to_decode"] = double(applying.count()) / double(decoding.count());
}
BENCHMARK(BM_QuickEditApplyVsDecode)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
