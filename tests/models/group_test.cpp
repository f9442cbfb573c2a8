/*
 * Checks how proxy groups are read, how the chosen member is found and how a fresh list of groups
 * reuses the previous one. Group JSON comes from groupJson, which changes only the type word,
 * while the later tests build the records directly. The last test looks at shared list storage and
 * not only at equal values, because reuse is what keepUnchangedGroups is for.
 */
#include "app/models/group.h"
#include "tests/models/record_test_support.h"

namespace {

Json groupJson(const char *type)
{
    Json json = Json::parse(R"({"name":"G","all":[{"name":"a","type":"Shadowsocks"},
                                                  {"name":"Auto","type":"URLTest","now":"a"}],
                                "now":"a","hidden":false,"testUrl":"http://t","icon":""})");
    // The type is set apart from the fixed text so that a test can pass words that must be
    // refused.
    json["type"] = type;
    return json;
}

TEST(Group, ReadsTheTypeInAnyCaseAndWritesTheCoresWord)
{
    // Several spellings lead to one type, with or without a hyphen and in different case.
    const std::pair<const char *, GroupType> cases[] = {
        {"Selector", GroupType::Selector},
        {"select", GroupType::Selector},
        {"URLTest", GroupType::URLTest},
        {"url-test", GroupType::URLTest},
        {"urltest", GroupType::URLTest},
        {"Fallback", GroupType::Fallback},
        {"LoadBalance", GroupType::LoadBalance},
        {"load-balance", GroupType::LoadBalance},
        {"Relay", GroupType::Relay},
    };
    for (const auto &[text, type] : cases) {
        const Group group = Group::fromJson(groupJson(text));
        EXPECT_EQ(group.type, type) << text;
        // The spelling that was read is not kept: a group read as Selector is written as select.
        EXPECT_EQ(group.toJson()["type"], enumJson(type).toStdString()) << text;
    }
    const Group group = Group::fromJson(groupJson("Selector"));
    EXPECT_EQ(group.toJson()["type"], "select");
    // Stops the test before the second member is indexed.
    ASSERT_EQ(group.all.size(), 2);
    EXPECT_EQ(group.all[1], (Proxy{.name = "Auto", .type = "URLTest", .now = QStringLiteral("a")}));
    EXPECT_EQ(group.toJson()["all"][1], Json::parse(R"({"name":"Auto","type":"URLTest","now":"a"})"));
    expectRoundTrip(group);
}

TEST(Group, RefusesMalformedGroups)
{
    Json noType = groupJson("select");
    noType.erase("type");
    Json noName = groupJson("select");
    noName.erase("name");
    Json badMember = groupJson("select");
    badMember["all"] = Json::parse(R"(["a"])");
    // The word must match as a whole, so select-one is refused, and Direct is no group type. A
    // member given as a bare string is refused as well.
    for (const Json &json : {groupJson("Direct"), groupJson("select-one"), noType, noName, badMember})
        EXPECT_THROW((void)Group::fromJson(json), rec::DecodeError) << json.dump();
    Json numeric = groupJson("select");
    numeric["type"] = 1;
    EXPECT_THROW((void)Group::fromJson(numeric), rec::DecodeError);
}

TEST(Group, ChosenMember)
{
    struct Case
    {
        GroupType type;
        std::optional<QString> now;
        const char *stored;
        const char *chosen;
    };
    // For Selector and LoadBalance the stored choice wins: with A stored and B as now, the answer
    // is A. URLTest goes the other way and gives B, but falls back to the stored A when now is
    // absent.
    const Case cases[] = {
        {GroupType::Selector, "B", "A", "A"},         {GroupType::Selector, "B", "", "B"},
        {GroupType::Selector, std::nullopt, "", ""},  {GroupType::Relay, "B", "", "B"},
        {GroupType::LoadBalance, "B", "A", "A"},      {GroupType::URLTest, "B", "A", "B"},
        {GroupType::URLTest, std::nullopt, "A", "A"}, {GroupType::Fallback, "", "A", "A"},
        {GroupType::Fallback, "B", "", "B"},
    };
    for (const Case &c : cases) {
        const Group group{.type = c.type, .now = c.now, .name = "G"};
        EXPECT_EQ(group.getCurrentSelectedName(QLatin1String(c.stored)), QLatin1String(c.chosen))
            << group.toString().toStdString() << " stored " << c.stored;
    }
}

TEST(Group, LookupByExactName)
{
    // The names G and g are different groups, and of the two called G the first in the list must
    // win.
    const QList<Group> groups{{.icon = "first", .name = "G"}, {.name = "g"}, {.icon = "second", .name = "G"}};
    EXPECT_EQ(getGroup(groups, "G")->icon, QStringLiteral("first"));
    EXPECT_EQ(getGroup(groups, "g"), groups[1]);
    EXPECT_FALSE(getGroup(groups, "H"));
    EXPECT_FALSE(getGroup({}, "G"));
}

TEST(Group, ReReadGroupsKeepTheOnesThatDidNotChange)
{
    // Each call builds its own member list, so two groups share storage only if
    // keepUnchangedGroups made them do so.
    const auto group = [](const QString &name, const QString &now) {
        return Group{.all = {Proxy{.name = "A", .type = "Vmess"}, Proxy{.name = "B", .type = "Trojan"}},
                     .now = now,
                     .name = name};
    };
    const QList<Group> previous{group("G", "A"), group("H", "A")};

    const QList<Group> same = keepUnchangedGroups(previous, {group("G", "A"), group("H", "A")});
    // When nothing changed, the previous list itself must come back and not an equal copy.
    EXPECT_TRUE(same.isSharedWith(previous));

    const QList<Group> oneChanged = keepUnchangedGroups(previous, {group("G", "A"), group("H", "B")});
    EXPECT_EQ(oneChanged, (QList<Group>{group("G", "A"), group("H", "B")}));
    EXPECT_TRUE(oneChanged.at(0).all.isSharedWith(previous.at(0).all));
    // H has the same members as before, but its now went from A to B, so the new group is taken
    // whole, with its own member list.
    EXPECT_FALSE(oneChanged.at(1).all.isSharedWith(previous.at(1).all));

    const QList<Group> grown = keepUnchangedGroups(previous, {group("G", "A"), group("H", "A"), group("I", "A")});
    // The added group needs a new outer list, yet the unchanged groups inside it still share their
    // members with the previous ones.
    EXPECT_FALSE(grown.isSharedWith(previous));
    EXPECT_EQ(grown.size(), 3);
    EXPECT_TRUE(grown.at(1).all.isSharedWith(previous.at(1).all));
    // Groups missing from the new list are not carried over.
    EXPECT_TRUE(keepUnchangedGroups(previous, {}).isEmpty());
}

} // namespace
