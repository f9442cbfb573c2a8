/*
 * Merges lists by key alone and answers with indexes, which callers map back to their own items.
 * Repeats have to be filtered out first, because the merge finds the run before a kept item by its
 * key.
 */
#include "app/widgets/lists/keyed_runs.h"

#include "app/foundation/text/common_print.h"

#include <QHash>
#include <QSet>

namespace keyedruns {

std::vector<Slot> mergeLeaving(const QStringList &previous, const QStringList &next)
{
    const QSet<QString> nextKeys(next.begin(), next.end());
    // The run of gone items attached to each kept key, by that key.
    QHash<QString, std::vector<int>> before;
    std::vector<int> run;
    for (int i = 0; i < previous.size(); ++i) {
        if (!nextKeys.contains(previous[i])) {
            run.push_back(i);
        } else if (!run.empty()) {
            before.insert(previous[i], std::move(run));
            // Emptied explicitly, so the next run starts afresh whatever the insert left in it.
            run.clear();
        }
    }
    std::vector<Slot> out;
    out.reserve(std::size_t(next.size()) + std::size_t(previous.size()));
    for (int i = 0; i < next.size(); ++i) {
        // A run follows its kept key wherever the next list puts it: {A, B, C} going to {C, B}
        // gives C, A, B, with A leaving.
        const auto found = before.constFind(next[i]);
        if (found != before.constEnd())
            for (const int leaving : *found)
                out.push_back({true, leaving});
        out.push_back({false, i});
    }
    // When the next list is empty, every previous item ends up here.
    for (const int leaving : run)
        out.push_back({true, leaving});
    return out;
}

std::vector<int> distinctIndexes(const QStringList &keys, const char *owner)
{
    std::vector<int> out;
    out.reserve(std::size_t(keys.size()));
    QSet<QString> seen;
    seen.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        if (seen.contains(keys[i])) {
            commonPrint().log(QStringLiteral("%1: repeated key dropped: %2").arg(QLatin1String(owner), keys[i]),
                              LogLevel::debug);
            continue;
        }
        seen.insert(keys[i]);
        out.push_back(i);
    }
    return out;
}

} // namespace keyedruns
