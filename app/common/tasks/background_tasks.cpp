/*
 * Prepares larger texts and lists away from the event loop. The plain functions `buildGroups` and
 * `encodeLogs` do the work on values alone, and the coroutines move their arguments into
 * `runBackgroundJob` and await the result.
 */
#include "app/common/tasks/background_tasks.h"

#include "app/foundation/codec/yaml_writer.h"
#include "app/common/proxies/proxy_delay.h"
#include "app/foundation/records/record_json.h"

#include <nlohmann/json.hpp>

#include <QHash>

QCoro::Task<QString> encodeYamlTask(Json value)
{
    co_return co_await runBackgroundJob(&writeYaml, std::move(value));
}

QList<Group> buildGroups(const ComputeGroupsState &state)
{
    const OrderedMap<QString, JsonValue> &proxies = state.proxiesData.proxies;
    QList<Group> groups;
    if (proxies.isEmpty())
        return groups;
    const QStringList &groupTypes = groupTypeValueList();
    // Each member is read once, however many groups list it: the big groups
    // of a subscription list most proxies again.
    QHash<QString, Proxy> read;
    // `all` decides the order and which entries are considered; names without an object, or with a
    // type that is no group type, are passed over.
    for (const QString &name : state.proxiesData.all) {
        const JsonValue *entry = proxies.find(name);
        if (!entry || !entry->get().is_object())
            continue;
        const Json &object = entry->get();
        const auto type = object.find("type");
        if (type == object.end() || !type->is_string() || !groupTypes.contains(rec::fromJsonText(*type)))
            continue;
        // The "all" names are kept out of what `Group::fromJson` reads, because the group's own
        // list is filled below with `Proxy` values.
        Json fields = Json::object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key() != "all")
                fields[it.key()] = it.value();
        }
        Group group = Group::fromJson(fields);
        // A group whose "all" is absent or not an array gains no members here but is still listed.
        if (const auto all = object.find("all"); all != object.end() && all->is_array()) {
            group.all.reserve(qsizetype(all->size()));
            for (const Json &member : *all) {
                if (!member.is_string())
                    continue;
                const QString memberName = rec::fromJsonText(member);
                // A proxy listed by five groups is parsed at the first and copied from `read` for
                // the other four. A name without an entry is skipped and not remembered.
                auto known = read.constFind(memberName);
                if (known == read.cend()) {
                    const JsonValue *proxy = proxies.find(memberName);
                    if (!proxy)
                        continue;
                    // An exception from reading a member is not caught here, so it fails the whole
                    // build, and `toGroupsTask` raises it to its awaiter.
                    known = read.insert(memberName, Proxy::fromJson(proxy->get()));
                }
                group.all.append(*known);
            }
        }
        groups.append(std::move(group));
    }
    return computeSort(state.defaultTestUrl, state.delayMap, groups, state.selectedMap, state.sortType);
}

QCoro::Task<QList<Group>> toGroupsTask(ComputeGroupsState state)
{
    co_return co_await runBackgroundJob(&buildGroups, std::move(state));
}

QString encodeLogs(const QList<Log> &logs)
{
    QStringList lines;
    lines.reserve(logs.size());
    for (const Log &log : logs)
        lines.append(log.toString());
    // Joining puts line feeds only between entries: three logs give two, and an empty list gives
    // an empty text.
    return lines.join(u'\n');
}

QCoro::Task<QString> encodeLogsTask(QList<Log> logs)
{
    co_return co_await runBackgroundJob(&encodeLogs, std::move(logs));
}
