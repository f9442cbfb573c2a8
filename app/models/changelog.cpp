#include "app/models/changelog.h"

#include "app/models/record_kit/record_json.h"

REC_INSTANTIATE(ChangelogEntry);
REC_INSTANTIATE(ChangelogGroup);
REC_INSTANTIATE(ChangelogVersion);
REC_INSTANTIATE(Changelog);

Json ChangelogEntry::toJson() const
{
    return rec::writeJson(*this);
}

ChangelogEntry ChangelogEntry::fromJson(const Json &json)
{
    return rec::readJson<ChangelogEntry>(json);
}

Json ChangelogGroup::toJson() const
{
    return rec::writeJson(*this);
}

ChangelogGroup ChangelogGroup::fromJson(const Json &json)
{
    return rec::readJson<ChangelogGroup>(json);
}

Json ChangelogVersion::toJson() const
{
    return rec::writeJson(*this);
}

ChangelogVersion ChangelogVersion::fromJson(const Json &json)
{
    return rec::readJson<ChangelogVersion>(json);
}

QList<ChangelogGroup> ChangelogVersion::visibleGroups() const
{
    QList<ChangelogGroup> out;
    for (const ChangelogGroup &group : groups) {
        if (group.type != ChangelogType::unknown && !group.entries.isEmpty())
            out.append(group);
    }
    return out;
}

Json Changelog::toJson() const
{
    return rec::writeJson(*this);
}

Changelog Changelog::fromJson(const Json &json)
{
    return rec::readJson<Changelog>(json);
}
