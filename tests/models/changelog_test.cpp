/*
 * Checks the changelog reader, its writer and the filter that picks the groups to show. Text is
 * parsed and read into nested versions, groups and entries, where optional keys take defaults and
 * required keys or wrong types raise a decode error. The filter is checked on a version built in
 * code, apart from the reader.
 */
#include "app/models/changelog.h"
#include "app/foundation/records/record_json.h"

#include <gtest/gtest.h>

namespace {

// Text that is not valid JSON would throw from the parser instead of as a DecodeError, so the
// failing cases must still be well-formed JSON.
Changelog readChangelog(const char *text)
{
    return Changelog::fromJson(Json::parse(text));
}

TEST(ChangelogTest, ReaderFillsDefaultsAndMapsUnknownTypes)
{
    // The four groups of the first version differ in their type: an unrecognised text, no key,
    // null and a known one.
    const Changelog changelog = readChangelog(R"({"versions":[
        {"version":"1.2.0","tag":"v1.2.0","groups":[
            {"type":"docs","entries":[{"id":"a1","text":"Docs"}]},
            {"entries":[{"id":"a2"}]},
            {"type":null},
            {"type":"fix","entries":[{"id":"a3","scope":"ui","text":"Fixed"}]}]},
        {"version":"1.1.0","tag":"v1.1.0","date":"2024-05-01","prerelease":true}]})");

    EXPECT_EQ(changelog.schemaVersion, 0);
    ASSERT_EQ(changelog.versions.size(), 2);
    const ChangelogVersion &first = changelog.versions.at(0);
    // Qt treats a null and an empty QString as equal, so this accepts either form of a missing
    // date.
    EXPECT_EQ(first.date, QString());
    EXPECT_FALSE(first.prerelease);
    ASSERT_EQ(first.groups.size(), 4);
    EXPECT_EQ(first.groups.at(0).type, ChangelogType::unknown);
    EXPECT_EQ(first.groups.at(1).type, ChangelogType::unknown);
    // Only the id is required in an entry; scope and text fall back to the defaults of
    // ChangelogEntry.
    EXPECT_EQ(first.groups.at(1).entries.at(0), (ChangelogEntry{.id = QStringLiteral("a2")}));
    EXPECT_TRUE(first.groups.at(2).entries.isEmpty());
    const ChangelogEntry fixed{
        .id = QStringLiteral("a3"), .scope = QStringLiteral("ui"), .text = QStringLiteral("Fixed")};
    EXPECT_EQ(first.groups.at(3).entries.at(0), fixed);
    EXPECT_EQ(changelog.versions.at(1).date, QStringLiteral("2024-05-01"));
    EXPECT_TRUE(changelog.versions.at(1).prerelease);
    EXPECT_TRUE(changelog.versions.at(1).groups.isEmpty());

    // An unknown type is written back as "unknown"; the record survives a round trip.
    EXPECT_EQ(first.groups.at(0).toJson()["type"], "unknown");
    // The source text "docs" is not kept, so the round trip compares records and not the original
    // document.
    EXPECT_EQ(Changelog::fromJson(changelog.toJson()), changelog);
    // The 37 characters end inside the type name, which leaves the rest of the text form free to
    // change.
    EXPECT_EQ(first.groups.at(0).toString().left(37), QStringLiteral("ChangelogGroup(type: ChangelogType.un"));
}

TEST(ChangelogTest, ReaderFailsOnMissingRequiredKeysAndWrongTypes)
{
    // The first three cases each lack a required key: version, tag or entry id. The others hold a
    // value of the wrong kind. A group type of 3 fails although an unrecognised text or null is
    // accepted as unknown.
    const char *cases[] = {
        R"({"versions":[{"tag":"v1"}]})",
        R"({"versions":[{"version":"1"}]})",
        R"({"versions":[{"version":"1","tag":"v1","groups":[{"type":"fix","entries":[{"text":"no id"}]}]}]})",
        R"({"versions":[{"version":1,"tag":"v1"}]})",
        R"({"versions":[{"version":"1","tag":"v1","prerelease":"yes"}]})",
        R"({"versions":[{"version":"1","tag":"v1","groups":[{"type":3}]}]})",
        R"({"schemaVersion":"2"})",
        R"({"versions":{}})",
    };
    for (const char *text : cases)
        EXPECT_THROW((void)readChangelog(text), rec::DecodeError) << text;
}

TEST(ChangelogTest, VisibleGroupsHaveAKnownTypeAndEntries)
{
    const ChangelogEntry entry{.id = QStringLiteral("e"), .text = QStringLiteral("t")};
    const ChangelogGroup feat{.type = ChangelogType::feat, .entries = {entry}};
    // This group fails only for want of entries and the next only for its type, so each condition
    // is tested alone.
    const ChangelogGroup emptyFix{.type = ChangelogType::fix};
    const ChangelogGroup unknown{.type = ChangelogType::unknown, .entries = {entry}};
    const ChangelogGroup breaking{.type = ChangelogType::breaking, .entries = {entry, entry}};
    const ChangelogVersion version{
        .version = QStringLiteral("2"), .tag = QStringLiteral("v2"), .groups = {feat, emptyFix, unknown, breaking}};
    // The kept groups stay in their original order.
    EXPECT_EQ(version.visibleGroups(), (QList<ChangelogGroup>{feat, breaking}));
}

} // namespace
