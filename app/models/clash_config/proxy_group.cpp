/*
 * Converts a proxy group to the entry the core reads, rebuilds it from edited YAML, and works out
 * where providers stand among the listed proxies. The way back is not a plain read:
 * withDefinitionYaml lays the edited document over the full record JSON, so it depends on
 * definition to tell which keys the user could see. Both the definition and the member list take
 * positions from effectiveUsePosition, so a stored position that no longer fits affects neither.
 */
#include "app/models/clash_config/proxy_group.h"

#include "app/foundation/base/snowflake.h"
#include "app/foundation/codec/yaml_loader.h"
#include "app/foundation/codec/yaml_writer.h"
#include "app/enum/rule_enums.h"
#include "app/foundation/records/format_exception.h"
#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(ProxyGroup);

namespace proxy_group_detail {

// Texts and lists go into the definition only when they hold something.
template <class T>
void putIfNotEmpty(Json &map, const char *key, const std::optional<T> &value)
{
    if (value && !value->isEmpty())
        map[key] = rec::writeValue(*value);
}

// The text-valued keys whose YAML values are taken as texts whatever their
// YAML type, so that "expected-status: 204" means the text 204.
constexpr const char *textKeys[] = {"name",          "url",           "filter",   "exclude-filter",
                                    "exclude-type",  "expected-status", "hash-key", "default-selected",
                                    "empty-fallback", "icon"};

// Items of these lists are turned into texts one by one, so a proxy named 123 without quotes is
// still a name.
constexpr const char *nameListKeys[] = {"proxies", "use"};

const char *const notAMapping = "Not a proxy group mapping";

// The whole text must be a decimal integer within 64 bits; "2.5", "abc" and overflowing numbers
// give nullopt.
std::optional<qint64> parseInteger(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace proxy_group_detail

using namespace proxy_group_detail;

REC_JSON_WRITERS(ProxyGroup)

ProxyGroup ProxyGroup::fromJson(const Json &json)
{
    return rec::readJson<ProxyGroup>(json);
}

// Takes the whole object because a missing key must be handled too. Each read without an id draws
// another one, so reading the same JSON twice gives two different groups.
qint64 ProxyGroup::readId(const Json &object)
{
    const auto it = object.find("id");
    if (it == object.end() || it->is_null())
        return Snowflake::buildId();
    return rec::readValue<qint64>(*it);
}

Json ProxyGroup::definition() const
{
    using rec::putIfSet;
    Json out = Json::object();
    // Written even when other keys are left out, since withDefinitionYaml rejects a document
    // lacking either.
    out["name"] = rec::toJsonText(name);
    out["type"] = rec::toJsonText(coreValue(type));
    putIfNotEmpty(out, "proxies", proxies);
    putIfNotEmpty(out, "use", use);
    putIfSet(out, "use-position", effectiveUsePosition());
    putIfNotEmpty(out, "url", url);
    putIfSet(out, "interval", interval);
    putIfSet(out, "timeout", timeout);
    putIfSet(out, "max-failed-times", maxFailedTimes);
    putIfNotEmpty(out, "empty-fallback", emptyFallback);
    putIfSet(out, "lazy", lazy);
    putIfSet(out, "disable-udp", disableUDP);
    putIfNotEmpty(out, "filter", filter);
    putIfNotEmpty(out, "exclude-filter", excludeFilter);
    putIfNotEmpty(out, "exclude-type", excludeType);
    putIfNotEmpty(out, "expected-status", expectedStatus);
    putIfSet(out, "include-all", includeAll);
    putIfSet(out, "include-all-proxies", includeAllProxies);
    putIfSet(out, "include-all-providers", includeAllProviders);
    putIfSet(out, "hidden", hidden);
    putIfNotEmpty(out, "icon", icon);
    // Options of other types are only left out here, not cleared, so they come back when the type
    // is switched back.
    switch (type) {
    case GroupType::URLTest:
        putIfSet(out, "tolerance", tolerance);
        break;
    case GroupType::Selector:
        putIfNotEmpty(out, "default-selected", defaultSelected);
        break;
    case GroupType::LoadBalance:
        putIfSet(out, "strategy", strategy);
        // An unset strategy also differs from roundRobin, so the hash key is written in that case
        // too.
        if (strategy != LoadBalanceStrategy::roundRobin)
            putIfNotEmpty(out, "hash-key", hashKey);
        break;
    case GroupType::Fallback:
    case GroupType::Relay:
        break;
    }
    return out;
}

QString ProxyGroup::definitionYaml() const
{
    return writeYaml(definition());
}

ProxyGroup ProxyGroup::withDefinitionYaml(const QString &yaml) const
{
    const Json edited = loadPlainYaml(yaml);
    const auto nameIt = edited.is_object() ? edited.find("name") : edited.end();
    const auto typeIt = edited.is_object() ? edited.find("type") : edited.end();
    // The map test comes first: for anything else both iterators are just end() and must not be
    // dereferenced. A number is accepted as name because it becomes a text below.
    if (!edited.is_object() || nameIt == edited.end() || !(nameIt->is_string() || nameIt->is_number())
        || typeIt == edited.end() || !typeIt->is_string())
        throw FormatException(QString::fromLatin1(notAMapping));

    // What the YAML does not show survives: app-side fields, unset options
    // and the options of other group types.
    Json merged = toJson();
    // Removing every key the user could see makes a deleted line count: if "interval" was shown
    // and is missing from the edited text, it ends up unset instead of keeping its old value.
    const Json shown = definition();
    for (auto it = shown.begin(); it != shown.end(); ++it)
        merged.erase(it.key());
    // The definition omits this key when no position takes effect, so the loop above could leave a
    // stale map behind.
    merged.erase("use-position");
    for (auto it = edited.begin(); it != edited.end(); ++it)
        merged[it.key()] = it.value();

    for (const char *key : textKeys) {
        const auto it = merged.find(key);
        // Testing the edited document first ensures that the key exists in merged before the
        // iterator is used. Null is left alone and does not become a text.
        if (edited.contains(key) && !it->is_null() && !it->is_string())
            *it = rec::toJsonText(rec::textOf(*it));
    }
    for (const char *key : nameListKeys) {
        const auto it = merged.find(key);
        if (!edited.contains(key) || !it->is_array())
            continue;
        Json names = Json::array();
        for (const Json &item : *it)
            names.push_back(rec::toJsonText(rec::textOf(item)));
        *it = std::move(names);
    }
    // Goes through the lenient reader, which drops positions that are no integers before the
    // strict fromJson sees them.
    if (const auto it = edited.find("use-position"); it != edited.end())
        merged["use-position"] = rec::writeValue(usePositionOf(*it));
    // Overrides an id typed into the YAML, as the next steps do for the profile and the order, so
    // an edit cannot turn the group into another one.
    merged["id"] = id;

    ProxyGroup rebuilt = fromJson(merged);
    rebuilt.profileId = profileId;
    rebuilt.order = order;
    // Trims the stored positions to the edited lists, so none outlives a removed proxy or
    // provider.
    rebuilt.usePosition = rebuilt.effectiveUsePosition();
    return rebuilt;
}

// With two listed proxies, a position of -1 becomes 0, 1 stays, and 2 is dropped, because standing
// after the last proxy is already the default. The result follows the order of `use`, not that of
// the stored map.
std::optional<UsePosition> ProxyGroup::effectiveUsePosition() const
{
    if (!use || !usePosition)
        return std::nullopt;
    const qint64 listed = proxies ? proxies->size() : 0;
    UsePosition kept;
    for (const QString &provider : *use) {
        const qint64 *position = usePosition->find(provider);
        if (!position || *position >= listed)
            continue;
        kept.insert(provider, std::max<qint64>(*position, 0));
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept;
}

QList<GroupMemberEntry> ProxyGroup::memberEntries() const
{
    using Kind = GroupMemberEntry::Kind;
    const QList<QString> listed = proxies.value_or(QList<QString>{});
    const UsePosition positions = effectiveUsePosition().value_or(UsePosition{});
    // Slot k holds the providers placed before proxy k; slot n those after all.
    QList<QList<QString>> places(listed.size() + 1);
    // Effective positions lie between 0 and the last proxy's index, and the fallback is the extra
    // last slot, so the index always fits. With proxies A, B and providers p, q where only p has
    // position 1, the result is A, p, B, q.
    for (const QString &provider : use.value_or(QList<QString>{}))
        places[positions.value(provider, listed.size())].append(provider);

    QList<GroupMemberEntry> out;
    // Runs one step past the last proxy to emit the final slot, which has no proxy of its own.
    for (qsizetype i = 0; i <= listed.size(); ++i) {
        for (const QString &provider : places.at(i))
            out.append({Kind::provider, provider});
        if (i < listed.size())
            out.append({Kind::proxy, listed.at(i)});
    }
    return out;
}

bool ProxyGroup::isReservedName(const QString &name)
{
    return baseTargets().contains(name);
}

std::optional<UsePosition> usePositionOf(const Json &value, const QHash<QString, QString> &renames)
{
    if (!value.is_object())
        return std::nullopt;
    UsePosition out;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        // Going through text accepts both 2 and "2".
        const auto position = parseInteger(rec::textOf(it.value()));
        if (position)
            out.insert(renames.value(key, key), *position);
    }
    return out;
}
