/*
 * Rebuilds a damaged JSON document from the parts an acceptance test allows, and logs what was
 * lost. Entries are added one at a time to a growing copy, and a part that fails is opened up and
 * rebuilt in the same way from its own children. The test always sees a whole document, because
 * each level wraps a candidate in what its parents have kept so far. Logging is muted on a thread
 * while a probe scope lives there.
 */
#include "app/common/foundation/salvage.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace salvage {
namespace {

// Counted per thread, so a probe scope must end on the thread where it began; scopes may nest.
thread_local int depth = 0;

std::optional<Json> salvageValue(const Json &value, const QString &path, const Acceptance &test,
                                 QStringList &dropped);

// Entries are judged in order against the entries kept before them; later
// entries are absent during that judgement, so their defaults apply.
Json salvageEntries(const Json &map, const QString &path, const Acceptance &test, QStringList &dropped)
{
    Json kept = Json::object();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const std::string &key = it.key();
        const QString entryPath = path.isEmpty() ? QString::fromStdString(key)
                                                 : path + u'.' + QString::fromStdString(key);
        const Acceptance entryTest = [&](const Json &candidate) {
            Json trial = kept;
            trial[key] = candidate;
            return test(trial);
        };
        if (auto result = salvageValue(it.value(), entryPath, entryTest, dropped))
            kept[key] = std::move(*result);
    }
    return kept;
}

// Paths use positions in the original list, while kept items close up: if "x" fails in [1, "x",
// 3], the path ending in "[1]" is dropped and the result is [1, 3].
Json salvageItems(const Json &list, const QString &path, const Acceptance &test, QStringList &dropped)
{
    Json kept = Json::array();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const QString itemPath = path + u'[' + QString::number(i) + u']';
        const Acceptance itemTest = [&](const Json &candidate) {
            Json trial = kept;
            trial.push_back(candidate);
            return test(trial);
        };
        if (auto result = salvageValue(list[i], itemPath, itemTest, dropped))
            kept.push_back(std::move(*result));
    }
    return kept;
}

std::optional<Json> salvageValue(const Json &value, const QString &path, const Acceptance &test,
                                 QStringList &dropped)
{
    if (test(value))
        return value;
    if (!value.is_object() && !value.is_array()) {
        dropped.append(path);
        return std::nullopt;
    }
    // Losses inside are held back until the container's fate is known: if it is dropped as a
    // whole, its own path alone is reported.
    QStringList inner;
    Json rebuilt = value.is_object() ? salvageEntries(value, path, test, inner)
                                     : salvageItems(value, path, test, inner);
    // A container that lost all its content is dropped rather than kept empty, so its default can
    // apply.
    if (rebuilt.empty() || !test(rebuilt)) {
        dropped.append(path);
        return std::nullopt;
    }
    dropped.append(inner);
    return rebuilt;
}

} // namespace

ProbeScope::ProbeScope()
{
    ++depth;
}

ProbeScope::~ProbeScope()
{
    --depth;
}

int probingDepth()
{
    return depth;
}

// The top level is not tested as a whole, and a value that is not an object comes back unchanged
// with nothing reported.
Json salvageDocument(const Json &document, const Acceptance &accepts, QStringList &dropped)
{
    if (!document.is_object())
        return document;
    return salvageEntries(document, QString(), accepts, dropped);
}

void logDiscarded(const QString &label, const QStringList &dropped, const QString &error)
{
    if (depth != 0)
        return;
    commonPrint().log(QStringLiteral("Discarded damaged ") + label + QStringLiteral(" values ")
                          + dropped.join(QStringLiteral(", ")) + QStringLiteral(": ") + error,
                      LogLevel::warning);
}

void logRestored(const QString &label, const QString &error)
{
    if (depth != 0)
        return;
    commonPrint().log(QStringLiteral("Discarded damaged ") + label + QStringLiteral(" and restored defaults: ") + error,
                      LogLevel::warning);
}

} // namespace salvage
