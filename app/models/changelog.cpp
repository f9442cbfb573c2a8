#include "app/models/changelog.h"

#include "app/models/record_kit/record_json.h"

auto ChangelogEntry::fields()
{
    using namespace rec;
    return std::tuple{
        field(&ChangelogEntry::id, "id").require(),
        field(&ChangelogEntry::scope, "scope"),
        field(&ChangelogEntry::text, "text"),
    };
}

auto ChangelogGroup::fields()
{
    using namespace rec;
    return std::tuple{
        field(&ChangelogGroup::type, "type").orFallback(ChangelogType::unknown),
        field(&ChangelogGroup::entries, "entries"),
    };
}

auto ChangelogVersion::fields()
{
    using namespace rec;
    return std::tuple{
        field(&ChangelogVersion::version, "version").require(),
        field(&ChangelogVersion::tag, "tag").require(),
        field(&ChangelogVersion::date, "date"),
        field(&ChangelogVersion::prerelease, "prerelease"),
        field(&ChangelogVersion::groups, "groups"),
    };
}

auto Changelog::fields()
{
    using namespace rec;
    return std::tuple{
        field(&Changelog::schemaVersion, "schemaVersion"),
        field(&Changelog::versions, "versions"),
    };
}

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
