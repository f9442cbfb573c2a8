/*
 * Decodes a changelog from the outside in: versions read their groups and groups their entries,
 * through the header's field tables. Groups of unknown type survive the reading and are left out
 * only by visibleGroups.
 */
#include "app/models/changelog.h"

#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(ChangelogEntry);
REC_INSTANTIATE(ChangelogGroup);
REC_INSTANTIATE(ChangelogVersion);
REC_INSTANTIATE(Changelog);

REC_JSON_WRITERS(ChangelogEntry)

ChangelogEntry ChangelogEntry::fromJson(const Json &json)
{
    return rec::readJson<ChangelogEntry>(json);
}

REC_JSON_WRITERS(ChangelogGroup)

ChangelogGroup ChangelogGroup::fromJson(const Json &json)
{
    return rec::readJson<ChangelogGroup>(json);
}

REC_JSON_WRITERS(ChangelogVersion)

ChangelogVersion ChangelogVersion::fromJson(const Json &json)
{
    return rec::readJson<ChangelogVersion>(json);
}

QList<ChangelogGroup> ChangelogVersion::visibleGroups() const
{
    QList<ChangelogGroup> out;
    for (const ChangelogGroup &group : groups) {
        // Drops an unknown group even with three entries, and a "fix" group with none; `groups`
        // itself stays unchanged.
        if (group.type != ChangelogType::unknown && !group.entries.isEmpty())
            out.append(group);
    }
    return out;
}

REC_JSON_WRITERS(Changelog)

Changelog Changelog::fromJson(const Json &json)
{
    return rec::readJson<Changelog>(json);
}
