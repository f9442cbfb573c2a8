// Completion in the code editor over a generated profile of about 10,000
// lines of YAML, against a plain prefix scan of every key of the schema (all
// field maps and variants) for the same typed text, measured side by side.
// "ratio_to_key_scan" is the request's time over the scan's: keys in the last
// proxy entry, a rule type at the last rule and a rule's target after an edit
// that carries the names forward (bound 50 each), and the target after an
// edit inside proxy-groups, which reads the names again (bound 500).
#include "app/editor_schema/clash_completion_source.h"
#include "app/editor_schema/editor_schema.h"
#include "app/foundation/codec/yaml_writer.h"
#include "bench/generated_profile.h"
#include "bench/side_by_side.h"

#include <benchmark/benchmark.h>

#include <QSet>
#include <QStringList>

#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

class BenchDocument final : public CompletionDocument
{
public:
    explicit BenchDocument(QStringList lines) : lines(std::move(lines)) {}
    [[nodiscard]] int lineCount() const override { return int(lines.size()); }
    [[nodiscard]] QString line(int index) const override { return lines.at(index); }

    // Replaces one line in place as a new version.
    void replace(int row, const QString &text)
    {
        lines[row] = text;
        ++version;
        lastEdit = CompletionChange{row, 1, 1};
    }

    [[nodiscard]] CompletionRequest at(int row) const
    {
        CompletionRequest request;
        request.document = this;
        request.version = version;
        request.changedSince = [this](qint64 older) -> std::optional<CompletionChange> {
            if (older + 1 != version)
                return std::nullopt;
            return lastEdit;
        };
        request.caretLine = row;
        request.lineText = lines.at(row);
        request.column = int(request.lineText.size());
        return request;
    }

    QStringList lines;
    qint64 version = 0;
    CompletionChange lastEdit;
};

// About 10,000 lines: 300 proxies of 14 lines, two groups naming all of them
// and 5,000 rules.
QStringList profileLines()
{
    return writeYaml(benchprofile::generatedProfile(300, 5000)).split(u'\n');
}

int indexOf(const QStringList &lines, const QString &line)
{
    return int(lines.indexOf(line));
}

void collectKeys(const YamlNode &node, QSet<const YamlSchema *> &seen, QStringList &keys)
{
    if (!node || seen.contains(node.get()))
        return;
    seen.insert(node.get());
    for (const auto &[key, child] : node->fields.entries()) {
        keys.append(key);
        collectKeys(child, seen, keys);
    }
    for (const auto &[type, fields] : node->variants) {
        for (const auto &[key, child] : fields.entries()) {
            keys.append(key);
            collectKeys(child, seen, keys);
        }
    }
    collectKeys(node->item, seen, keys);
}

const QStringList &schemaKeys()
{
    static const QStringList keys = [] {
        QSet<const YamlSchema *> seen;
        QStringList out;
        collectKeys(schemaRoot(EditorSchema::config), seen, out);
        return out;
    }();
    return keys;
}

int scanKeys(const QString &typed)
{
    int matches = 0;
    for (const QString &key : schemaKeys())
        matches += key.startsWith(typed) ? 1 : 0;
    return matches;
}

void runAgainstScan(benchmark::State &state, BenchDocument &document, ClashCompletionSource &source, int row,
                    const QString &typed, const std::function<void()> &edit = {})
{
    std::ignore = source.complete(document.at(row)); // warm caches
    runSideBySide(
        state,
        [&] {
            if (edit)
                edit();
            auto result = source.complete(document.at(row));
            benchmark::DoNotOptimize(result);
        },
        [&] { benchmark::DoNotOptimize(scanKeys(typed)); }, "request_us", "scan_us", "ratio_to_key_scan");
    state.counters["lines"] = document.lineCount();
    state.counters["names_reads"] = source.namesReads();
}

void BM_KeyInLastProxyVsKeyScan(benchmark::State &state)
{
    QStringList lines = profileLines();
    const int groups = indexOf(lines, u"proxy-groups:"_s);
    // A new line at the content column of the last proxy entry.
    int entry = groups - 1;
    while (entry > 0 && !(YamlLine::parse(lines.at(entry)) && YamlLine::parse(lines.at(entry))->item
                          && YamlLine::parse(lines.at(entry))->indent <= 2))
        --entry;
    const int column = YamlLine::parse(lines.at(entry))->column;
    lines.insert(groups, QString(column, u' ') + u"ci"_s);
    BenchDocument document(lines);
    ClashCompletionSource source(schemaRoot(EditorSchema::config));
    runAgainstScan(state, document, source, groups, u"ci"_s);
}
BENCHMARK(BM_KeyInLastProxyVsKeyScan)->Unit(benchmark::kMicrosecond);

void BM_RuleTypeAtLastRuleVsKeyScan(benchmark::State &state)
{
    QStringList lines = profileLines();
    int last = int(lines.size()) - 1;
    while (last > 0 && lines.at(last).trimmed().isEmpty())
        --last;
    const QString marker = lines.at(last).left(lines.at(last).indexOf(u'-') + 2);
    lines.insert(last + 1, marker + u"DOM"_s);
    BenchDocument document(lines);
    ClashCompletionSource source(schemaRoot(EditorSchema::config));
    runAgainstScan(state, document, source, last + 1, u"DOM"_s);
}
BENCHMARK(BM_RuleTypeAtLastRuleVsKeyScan)->Unit(benchmark::kMicrosecond);

// The target of a rule in the middle of the rules, after editing the rule
// above it (carried forward) or a group's interval (read again).
void targetAfterEdit(benchmark::State &state, bool insideGroups)
{
    QStringList lines = profileLines();
    const int rules = indexOf(lines, u"rules:"_s);
    const int row = rules + 2500;
    const QString marker = lines.at(row).left(lines.at(row).indexOf(u'-') + 2);
    lines[row] = marker + u"DOMAIN,example.com,Pro"_s;
    int edited = row - 1;
    if (insideGroups) {
        edited = indexOf(lines, u"proxy-groups:"_s) + 1;
        while (!lines.at(edited).contains(u"interval"_s))
            ++edited;
    }
    const QString original = lines.at(edited);
    BenchDocument document(lines);
    ClashCompletionSource source(schemaRoot(EditorSchema::config));
    bool flip = false;
    runAgainstScan(state, document, source, row, u"Pro"_s, [&] {
        flip = !flip;
        document.replace(edited, flip ? original + u'0' : original);
    });
}

void BM_TargetAfterRuleEditVsKeyScan(benchmark::State &state)
{
    targetAfterEdit(state, false);
}
BENCHMARK(BM_TargetAfterRuleEditVsKeyScan)->Unit(benchmark::kMicrosecond);

void BM_TargetAfterGroupEditVsKeyScan(benchmark::State &state)
{
    targetAfterEdit(state, true);
}
BENCHMARK(BM_TargetAfterGroupEditVsKeyScan)->Unit(benchmark::kMicrosecond);

} // namespace
