#pragma once

// The structured changelog that release notes may carry, as the update
// dialog lists it: versions, their groups of changes by type, and entries.
// The reader of the block in the notes: "app/common/net/release_changelog.h".

#include "app/foundation/records/record.h"

#include <QList>

#include <optional>

enum class ChangelogType { breaking, feat, fix, perf, revert, unknown };

constexpr auto enumTable(ChangelogType)
{
    using T = ChangelogType;
    return EnumTable<T, 6>{"ChangelogType",
                           {{{T::breaking, "breaking"},
                             {T::feat, "feat"},
                             {T::fix, "fix"},
                             {T::perf, "perf"},
                             {T::revert, "revert"},
                             {T::unknown, "unknown"}}}};
}

struct ChangelogEntry : Record<ChangelogEntry>
{
    QString id;
    // Not shown by the update dialog.
    std::optional<QString> scope;
    QString text;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&ChangelogEntry::id, "id").require(),
            field(&ChangelogEntry::scope, "scope"),
            field(&ChangelogEntry::text, "text"),
        };
    }
    static constexpr std::string_view typeName = "ChangelogEntry";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static ChangelogEntry fromJson(const Json &json);
};
REC_EXTERN(ChangelogEntry);

struct ChangelogGroup : Record<ChangelogGroup>
{
    // A type text this version does not know reads as `unknown`.
    ChangelogType type = ChangelogType::unknown;
    QList<ChangelogEntry> entries;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&ChangelogGroup::type, "type").orFallback(ChangelogType::unknown),
            field(&ChangelogGroup::entries, "entries"),
        };
    }
    static constexpr std::string_view typeName = "ChangelogGroup";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static ChangelogGroup fromJson(const Json &json);
};
REC_EXTERN(ChangelogGroup);

struct ChangelogVersion : Record<ChangelogVersion>
{
    QString version;
    QString tag;
    // As the document gives it; never parsed.
    QString date;
    bool prerelease = false;
    QList<ChangelogGroup> groups;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&ChangelogVersion::version, "version").require(),
            field(&ChangelogVersion::tag, "tag").require(),
            field(&ChangelogVersion::date, "date"),
            field(&ChangelogVersion::prerelease, "prerelease"),
            field(&ChangelogVersion::groups, "groups"),
        };
    }
    static constexpr std::string_view typeName = "ChangelogVersion";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static ChangelogVersion fromJson(const Json &json);

    // The groups worth a heading: a known type and at least one entry, in
    // document order.
    [[nodiscard]] QList<ChangelogGroup> visibleGroups() const;
};
REC_EXTERN(ChangelogVersion);

struct Changelog : Record<Changelog>
{
    // Readers use only documents of version 2.
    qint64 schemaVersion = 0;
    QList<ChangelogVersion> versions;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&Changelog::schemaVersion, "schemaVersion"),
            field(&Changelog::versions, "versions"),
        };
    }
    static constexpr std::string_view typeName = "Changelog";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static Changelog fromJson(const Json &json);
};
REC_EXTERN(Changelog);
