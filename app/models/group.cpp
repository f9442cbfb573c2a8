/*
 * Reads proxy groups from the core's JSON, picks the member that counts as selected and carries
 * unchanged groups over between two readings. `fromJson` goes through the record's field list,
 * which sends the type to `readType`.
 */
#include "app/models/group.h"

#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(Group);

GroupType Group::readType(const Json &object)
{
    const auto it = object.find("type");
    // A null counts as missing, so neither case quietly leaves the default Selector in place.
    if (it == object.end() || it->is_null())
        throw rec::DecodeError(QStringLiteral("Missing required key \"type\""));
    try {
        return parseGroupType(rec::readValue<QString>(*it));
    } catch (const EnumParseError &e) {
        throw rec::DecodeError(QStringLiteral("%1 \"%2\"").arg(e.message(), e.text()));
    }
}

REC_JSON_WRITERS(Group)

Group Group::fromJson(const Json &json)
{
    return rec::readJson<Group>(json);
}

QString Group::getCurrentSelectedName(const QString &proxyName) const
{
    if (isComputedSelected(type))
        return now && !now->isEmpty() ? *now : proxyName;
    return !proxyName.isEmpty() ? proxyName : now.value_or(QString());
}

std::optional<Group> getGroup(const QList<Group> &groups, const QString &name)
{
    for (const Group &group : groups) {
        if (group.name == name)
            return group;
    }
    return std::nullopt;
}

QList<Group> keepUnchangedGroups(const QList<Group> &previous, QList<Group> next)
{
    bool same = previous.size() == next.size();
    for (qsizetype i = 0; i < next.size() && i < previous.size(); ++i) {
        // Compared by position, so a group inserted at the front shifts the rest and usually
        // leaves nothing to share.
        if (previous.at(i) == next.at(i))
            next[i] = previous.at(i);
        else
            same = false;
    }
    return same ? previous : next;
}
