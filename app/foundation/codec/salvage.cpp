#include "app/foundation/codec/salvage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace salvage {
namespace {

thread_local int depth = 0;

std::optional<Json> salvageValue(const Json &value, const QString &path, const Acceptance &test, const Shape *shape,
                                 QStringList &dropped);

// Adds an entry without the key search of ordered_json's own insertion, which
// would make building a large map quadratic. Every key added comes from a
// distinct entry of one parsed object, so none repeats.
void append(Json &object, const std::string &key, Json value)
{
    object.get_ref<Json::object_t &>().emplace_back(key, std::move(value));
}

QString entryPath(const QString &path, const std::string &key)
{
    const QString name = QString::fromStdString(key);
    return path.isEmpty() ? name : path + u'.' + name;
}

const Shape *childShape(const Shape *shape, const std::string &key)
{
    if (!shape)
        return nullptr;
    for (const auto &[k, of] : shape->keyed) {
        if (k == key)
            return &of();
    }
    return shape->element ? &shape->element() : nullptr;
}

const Shape *itemShape(const Shape *shape)
{
    return shape && shape->element ? &shape->element() : nullptr;
}

// Judges `count` members in runs of about its square root: a run that the
// test takes as given is kept whole, the members of a refused run are
// salvaged one by one. Few damaged members then cost few trials, and even
// when every member is damaged each is tried about twice.
template <class AcceptsRun, class Keep, class SalvageOne>
void judgeInRuns(std::size_t count, AcceptsRun &&acceptsRun, Keep &&keep, SalvageOne &&salvageOne)
{
    const std::size_t length = std::max<std::size_t>(1, std::size_t(std::sqrt(double(count))));
    for (std::size_t from = 0; from < count; from += length) {
        const std::size_t to = std::min(count, from + length);
        if (to - from > 1 && acceptsRun(from, to)) {
            for (std::size_t i = from; i < to; ++i)
                keep(i);
            continue;
        }
        for (std::size_t i = from; i < to; ++i)
            salvageOne(i);
    }
}

struct Entry
{
    const std::string *key;
    const Json *value;
};

// A map's entries are judged in three groups: the required ones (each beside
// the other required ones, the later ones as given, since the record decodes
// only with all of them), then those the caller names first, then the rest,
// each beside what the first two groups kept. What is kept is rebuilt in
// document order, and the dropped paths are reported in that order.
Json salvageEntries(const Json &map, const QString &path, const Acceptance &test, const Shape *shape,
                    std::span<const char *const> firstKeys, QStringList &dropped)
{
    std::vector<Entry> entries;
    entries.reserve(map.size());
    for (auto it = map.begin(); it != map.end(); ++it)
        entries.push_back(Entry{&it.key(), &it.value()});

    const auto isRequired = [&](const std::string &key) {
        return shape && std::find(shape->required.begin(), shape->required.end(), key) != shape->required.end();
    };
    const auto isFirst = [&](const std::string &key) {
        return std::any_of(firstKeys.begin(), firstKeys.end(), [&](const char *k) { return key == k; });
    };
    std::vector<std::size_t> required;
    std::vector<std::size_t> first;
    std::vector<std::size_t> rest;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string &key = *entries[i].key;
        (isRequired(key) ? required : isFirst(key) ? first : rest).push_back(i);
    }

    std::vector<std::optional<Json>> kept(entries.size());
    std::vector<QStringList> drops(entries.size());
    Json base = Json::object();
    const auto salvageEntry = [&](std::size_t i, const auto &withContext) {
        const Entry &e = entries[i];
        const Acceptance entryTest = [&](Json candidate) {
            Json trial = withContext();
            append(trial, *e.key, std::move(candidate));
            return test(std::move(trial));
        };
        kept[i] = salvageValue(*e.value, entryPath(path, *e.key), entryTest, childShape(shape, *e.key), drops[i]);
    };

    for (std::size_t r = 0; r < required.size(); ++r) {
        salvageEntry(required[r], [&] {
            Json context = base;
            for (std::size_t later = r + 1; later < required.size(); ++later)
                append(context, *entries[required[later]].key, *entries[required[later]].value);
            return context;
        });
        if (const auto &value = kept[required[r]])
            append(base, *entries[required[r]].key, *value);
    }
    for (const std::size_t i : first) {
        salvageEntry(i, [&] { return base; });
        if (kept[i])
            append(base, *entries[i].key, *kept[i]);
    }
    judgeInRuns(
        rest.size(),
        [&](std::size_t from, std::size_t to) {
            Json trial = base;
            for (std::size_t j = from; j < to; ++j)
                append(trial, *entries[rest[j]].key, *entries[rest[j]].value);
            return test(std::move(trial));
        },
        [&](std::size_t j) { kept[rest[j]] = *entries[rest[j]].value; },
        [&](std::size_t j) { salvageEntry(rest[j], [&] { return base; }); });

    Json out = Json::object();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (kept[i])
            append(out, *entries[i].key, std::move(*kept[i]));
        dropped.append(drops[i]);
    }
    return out;
}

// Items are judged apart from each other: a trial holds only the items
// under judgement.
Json salvageItems(const Json &list, const QString &path, const Acceptance &test, const Shape *shape,
                  QStringList &dropped)
{
    const std::size_t count = list.size();
    std::vector<std::optional<Json>> kept(count);
    std::vector<QStringList> drops(count);
    judgeInRuns(
        count,
        [&](std::size_t from, std::size_t to) {
            Json trial = Json::array();
            for (std::size_t i = from; i < to; ++i)
                trial.push_back(list[i]);
            return test(std::move(trial));
        },
        [&](std::size_t i) { kept[i] = list[i]; },
        [&](std::size_t i) {
            const Acceptance itemTest = [&](Json candidate) {
                Json trial = Json::array();
                trial.push_back(std::move(candidate));
                return test(std::move(trial));
            };
            kept[i] = salvageValue(list[i], path + u'[' + QString::number(i) + u']', itemTest, shape, drops[i]);
        });

    Json out = Json::array();
    for (std::size_t i = 0; i < count; ++i) {
        if (kept[i])
            out.push_back(std::move(*kept[i]));
        dropped.append(drops[i]);
    }
    return out;
}

std::optional<Json> salvageValue(const Json &value, const QString &path, const Acceptance &test, const Shape *shape,
                                 QStringList &dropped)
{
    if (test(value))
        return value;
    if (!value.is_object() && !value.is_array()) {
        dropped.append(path);
        return std::nullopt;
    }
    QStringList inner;
    Json rebuilt = value.is_object() ? salvageEntries(value, path, test, shape, {}, inner)
                                     : salvageItems(value, path, test, itemShape(shape), inner);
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

Json salvageDocument(const Json &document, const Acceptance &accepts, const Shape &shape,
                     std::span<const char *const> firstKeys, QStringList &dropped)
{
    if (!document.is_object())
        return document;
    return salvageEntries(document, QString(), accepts, &shape, firstKeys, dropped);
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
