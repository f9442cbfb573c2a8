/*
 * Edits the proxy group and proxy dialer cells of profile 3 and compares what a cell holds right
 * after an edit with what the store holds once `drain()` has run. Rows are stored first, then the
 * cell is loaded, then the test edits. Profile 4 has rows of its own in several tests, to show
 * that an edit stays inside its profile. A journal of row writes shows how few rows an edit
 * touches, and a parameterised suite renames a group once with success and once with a refusal
 * from the store.
 */
#include "app/providers/proxy_dialers.h"
#include "app/providers/proxy_groups.h"
#include "tests/providers/list_cells_test_support.h"

using namespace listtest;

namespace {

class ProxyGroupsCellTest : public ListCellsTest
{
protected:
    void SetUp() override
    {
        ListCellsTest::SetUp();
        storeProfile(customProfile(3, QStringLiteral("three")));
        storeProfile(customProfile(4, QStringLiteral("four")));
        journal(QStringLiteral("proxy_groups"));
    }
    // Stores the given groups before loading the cell, so that they are part of its first value.
    // Storing them is journalled as well, so the journal is emptied here and a later
    // `journalTaken()` shows just what the test itself wrote.
    ProxyGroups &groupsOf3(const QList<ProxyGroup> &stored = {})
    {
        for (const ProxyGroup &g : stored)
            storeGroup(3, g);
        ProxyGroups &cell = loaded(proxyGroupsProvider(3));
        (void)journalTaken();
        return cell;
    }
    [[nodiscard]] QList<ProxyGroup> heldOf3() { return held(proxyGroupsProvider(3)); }
    [[nodiscard]] qint64 iconRecords() { return rawCount("icon_records"); }
};

TEST_F(ProxyGroupsCellTest, PutRefusesANameAnotherGroupOfTheProfileHas)
{
    storeGroup(4, groupOf(40, "Taken elsewhere", {}, "a0"));
    ProxyGroups &groups = groupsOf3({groupOf(1, "Auto", {}, "a0"), groupOf(2, "Media", {}, "a1")});
    // Held by reference: the count goes on moving while the test runs, so reading it after
    // `drain()` also covers late notifications.
    const int &changes = heard(proxyGroupsProvider(3));
    // Id 9 is new and id 2 exists, so the name check is tried for an insert and for a rename. Both
    // collide with group 1, and a refused put must neither notify nor write.
    EXPECT_FALSE(groups.put(groupOf(9, "Auto")));
    EXPECT_FALSE(groups.put(groupOf(2, "Auto"))) << "a rename onto another group's name";
    drain();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(journalTaken(), QStringList{});

    EXPECT_TRUE(groups.put(groupOf(9, "Taken elsewhere"))) << "another profile's name is free here";
    EXPECT_EQ(namesOf(heldOf3()), (QStringList{"Auto", "Media", "Taken elsewhere"}));
    // The group is put without an order key while the last stored key is "a1", so the cell has to
    // choose one that sorts after it.
    EXPECT_GT(heldOf3().last().order, QStringLiteral("a1")) << "a new group goes last";
    drain();
    EXPECT_EQ(namesOf(storedGroups(3)), (QStringList{"Auto", "Media", "Taken elsewhere"}));
    // A single write: appending leaves the rows of groups 1 and 2 alone.
    EXPECT_EQ(journalTaken(), QStringList{"write proxy_groups 9"});
}

TEST_F(ProxyGroupsCellTest, PutIntoAnEmptyProfileKeysA0AndRecordsItsIcon)
{
    ProxyGroups &groups = groupsOf3();
    // The two groups differ in whether their icon is empty, so the count of one icon record below
    // can only come from "Auto".
    EXPECT_TRUE(groups.put(groupOf(1, "Auto").copyWith([](ProxyGroup &g) { g.icon = QStringLiteral("https://i/a.png"); })));
    EXPECT_TRUE(groups.put(groupOf(2, "Plain").copyWith([](ProxyGroup &g) { g.icon = QString(); })));
    // With no neighbour to sort against, the first key is "a0".
    EXPECT_EQ(keysOf(heldOf3()).first(), QStringLiteral("a0"));
    drain();
    EXPECT_EQ(iconRecords(), 1) << "an empty icon is no icon";
    EXPECT_EQ(storedGroups(3).first().profileId, 3);
}

TEST_F(ProxyGroupsCellTest, SetAllReplacesTheProfilesGroupsWithFreshKeys)
{
    ProxyGroups &groups = groupsOf3({groupOf(1, "Old", {}, "a0")});
    // Group 5 arrives with key "x9" and group 6 with none. Both are keyed afresh by their place in
    // the list, so B gets "a0" and A gets "a1"; names and old keys play no part. Group 1 is not in
    // the new list and so leaves the store.
    groups.setAll({groupOf(5, "B", {}, "x9"), groupOf(6, "A")});
    EXPECT_EQ(keysOf(heldOf3()), (QStringList{"a0", "a1"}));
    EXPECT_EQ(heldOf3().first().profileId, 3);
    drain();
    EXPECT_EQ(idsOf(storedGroups(3)), (QList<qint64>{5, 6}));
}

TEST_F(ProxyGroupsCellTest, MovesAndCopiesWriteOnlyTheRowsConcerned)
{
    ProxyGroups &groups = groupsOf3({groupOf(1, "A", {}, "a0"), groupOf(2, "B", {}, "a1"), groupOf(3, "C", {}, "a2")});
    // Moves index 2 to index 0, which turns A, B, C into C, A, B. Giving C a new key is enough for
    // that, so the journal below has one write for the move and none for A or B.
    groups.order(2, 0);
    EXPECT_EQ(namesOf(heldOf3()), (QStringList{"C", "A", "B"}));
    // Each new group is paired with the id of the group it goes after. No group has id 77, so
    // "lost" is dropped without failing the copy placed after group 1.
    groups.insertAfterEach({{1, groupOf(11, "A copy")}, {77, groupOf(12, "lost")}});
    EXPECT_EQ(namesOf(heldOf3()), (QStringList{"C", "A", "A copy", "B"}));
    // The list has four groups by now, so 3 is the last valid index and 4 throws. The journal
    // check below also shows that the failed move wrote nothing.
    EXPECT_THROW(groups.order(0, 4), std::out_of_range);
    groups.delAll({2});
    drain();
    EXPECT_EQ(namesOf(storedGroups(3)), (QStringList{"C", "A", "A copy"}));
    EXPECT_EQ(journalTaken(), (QStringList{"write proxy_groups 3", "write proxy_groups 11", "delete proxy_groups 2"}));
}

// Group "A" of profile 3 becomes "B": everything in profile 3 that named
// the group follows, in one transaction; profile 4 keeps its own "A".
class GroupRenameTest : public ProxyGroupsCellTest, public ::testing::WithParamInterface<bool>
{
protected:
    // Gives profiles 3 and 4 the same references to a group "A": a member of "Top", a rule target,
    // a dialer target, a selection key, a selected value, the current group and an unfolded entry.
    // Ids are built from the profile, so profile 3 has groups 31 and 32 and profile 4 has 41 and
    // 42.
    void SetUp() override
    {
        ProxyGroupsCellTest::SetUp();
        storeProxy(proxyNamed(1, QStringLiteral("proxy")));
        for (const qint64 profile : {3, 4}) {
            storeProfile(customProfile(profile, QStringLiteral("p%1").arg(profile)).copyWith([](Profile &p) {
                p.selectedMap = {{QStringLiteral("A"), QStringLiteral("proxy")},
                                 {QStringLiteral("Top"), QStringLiteral("A")}};
                p.currentGroupName = QStringLiteral("A");
                p.unfoldSet = {QStringLiteral("A")};
            }));
            storeGroup(profile, groupOf(profile * 10 + 1, "A", {"proxy"}, "a0"));
            storeGroup(profile, groupOf(profile * 10 + 2, "Top", {"A", "DIRECT"}, "a1"));
            storeRule(ruleTo(profile * 10 + 1, "A"), profile);
            storeDialer(profile, 1, QStringLiteral("A"));
        }
        // Installed in both runs, but the successful one renames to "B", which the trigger's
        // condition does not match.
        refuseGroupNamed(QStringLiteral("refused"));
    }
    // The group's upsert under that name fails as a constraint would.
    void refuseGroupNamed(const QString &name)
    {
        // ABORT makes the statement fail and undoes its changes. The trigger is on UPDATE, which
        // an upsert runs when the row already exists, as it does for a rename.
        execute(QStringLiteral("CREATE TRIGGER refuse_group BEFORE UPDATE ON proxy_groups WHEN NEW.name = '%1' "
                               "BEGIN SELECT RAISE(ABORT, '%2'); END")
                    .arg(name, QLatin1String(providertest::refusalText)));
    }
    // One value from each place that names the group, so that a single comparison shows whether
    // all of them moved together. The unfold set is checked separately by the test.
    struct Seen
    {
        QStringList members;
        QString ruleTarget;
        QString dialerTarget;
        QStringList selectionKeys;
        QString topPick;
        std::optional<QString> currentGroup;

        friend bool operator==(const Seen &, const Seen &) = default;
    };
    [[nodiscard]] Seen storedOf(qint64 profile)
    {
        // Relies on the order keys set up above: "A" has "a0" and "Top" has "a1", so index 1 is
        // "Top", the group that lists the other as a member.
        const Profile p = storedProfile(profile);
        return Seen{storedGroups(profile).at(1).proxies.value_or(QList<QString>()),
                    storedRules(profile).first().ruleTarget.value_or(QString()),
                    storedDialers(profile).first().target,
                    p.selectedMap.keys(),
                    p.selectedMap.value(QStringLiteral("Top")),
                    p.currentGroupName};
    }
    // The state in which all references agree on `name`. For "B" that is members B and DIRECT,
    // rule and dialer target B, selection keys B and Top, Top picking B, and B as the current
    // group.
    static Seen named(const QString &name)
    {
        return Seen{{name, "DIRECT"}, name, name, {name, "Top"}, name, name};
    }
};

TEST_P(GroupRenameTest, CarriesTheNameThroughTheProfileOrNowhere)
{
    const bool refused = GetParam();
    const QString name = refused ? QStringLiteral("refused") : QStringLiteral("B");
    profileList();
    ProxyGroups &groups = groupsOf3();
    // Returns true in the refused run too: no other group has that name, so the cell accepts it,
    // and the refusal comes from the trigger when the row is written.
    EXPECT_TRUE(groups.put(heldOf3().first().copyWith([&](ProxyGroup &g) { g.name = name; })));
    // A refusal may come back before `put` returns.
    if (!refused) {
        EXPECT_EQ(heldOf3().at(1).proxies, (QList<QString>{name, "DIRECT"})) << "shown at once";
    }
    drain();

    // After a refusal everything must read "A" again, including references whose own rows the
    // trigger never rejects. That is what shows the changes are undone together.
    const QString expected = refused ? QStringLiteral("A") : name;
    EXPECT_EQ(storedOf(3), named(expected));
    EXPECT_EQ(namesOf(storedGroups(3)).first(), expected);
    EXPECT_EQ(storedProfile(3).unfoldSet, OrderedSet<QString>{expected});
    EXPECT_EQ(storedOf(4), named("A")) << "another profile is not touched";
    // The held values are polled, since they may reach the final state later than the store does.
    EXPECT_TRUE(spinUntil([&] { return heldProfile(3).currentGroupName == expected; }));
    EXPECT_TRUE(spinUntil([&] { return heldOf3().at(1).proxies == QList<QString>{expected, "DIRECT"}; }));
    // The user is told once about a refused rename, not once per reference, and not at all when it
    // succeeds.
    EXPECT_EQ(notices.notices().size(), refused ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(ProxyGroups, GroupRenameTest, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "RolledBackAsOne" : "Written"); });

TEST_F(ProxyGroupsCellTest, GroupNamesHoldEachNameOnce)
{
    storeGroup(3, groupOf(1, "Auto", {}, "a0"));
    storeGroup(4, groupOf(2, "Auto", {}, "a0"));
    storeGroup(4, groupOf(3, "Media", {}, "a1"));
    // The names are watched for the whole test, so the group stored further down reaches the
    // provider without another request. The first value arrives asynchronously, hence the wait
    // that follows.
    auto watching = cells().listen(customGroupNamesProvider, [](const auto &) {});
    ASSERT_TRUE(spinUntil([&] { return cells().read(customGroupNamesProvider).hasValue(); }));
    // "Auto" is in both profiles and is counted once.
    EXPECT_EQ(cells().read(customGroupNamesProvider).valueOr({}), (QSet<QString>{"Auto", "Media"}));
    // Written straight to the store rather than through a groups cell, so the new name can only be
    // noticed by following the store.
    storeGroup(3, groupOf(4, "Video", {}, "a1"));
    EXPECT_TRUE(spinUntil([&] {
        return cells().read(customGroupNamesProvider).valueOr({}) == QSet<QString>{"Auto", "Media", "Video"};
    }));
}

class ProxyDialersCellTest : public ListCellsTest
{
protected:
    // Proxy 1 is linked in both profiles, to "G" in 3 and to "H" in 4, so a delete that went by
    // proxy id alone would take the other profile's link too. The journal names these rows by
    // `proxy_id`.
    void SetUp() override
    {
        ListCellsTest::SetUp();
        storeProfile(customProfile(3, QStringLiteral("three")));
        storeProfile(customProfile(4, QStringLiteral("four")));
        for (const qint64 id : {1, 2, 3})
            storeProxy(proxyNamed(id, QStringLiteral("proxy %1").arg(id)));
        storeDialer(3, 1, QStringLiteral("G"));
        storeDialer(4, 1, QStringLiteral("H"));
        journal(QStringLiteral("proxy_dialers"), QStringLiteral("proxy_id"));
    }
    [[nodiscard]] DialerMap heldOf3() { return held(proxyDialersProvider(3)); }
};

TEST_F(ProxyDialersCellTest, SetAndSetAllChangeOnlyTheProfilesLinks)
{
    ProxyDialers &dialers = loaded(proxyDialersProvider(3));
    EXPECT_EQ(heldOf3(), (DialerMap{{1, "G"}}));
    const int &changes = heard(proxyDialersProvider(3));
    // Proxy 2 has no link yet. Clearing it must neither notify a listener nor reach the store.
    dialers.set(2, std::nullopt);
    drain();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(journalTaken(), QStringList{}) << "no link, nothing deleted";

    // The links go from {1: G} to {1: G, 2: G}, then to {2: G} once proxy 1 is cleared. `setAll`
    // then replaces the whole map, which leaves {3: X}.
    dialers.set(2, QStringLiteral("G"));
    dialers.set(1, std::nullopt);
    EXPECT_EQ(heldOf3(), (DialerMap{{2, "G"}}));
    dialers.setAll({{3, "X"}});
    drain();
    EXPECT_EQ(heldOf3(), (DialerMap{{3, "X"}}));
    EXPECT_EQ(storedDialers(3), (QList<ProxyDialer>{{.profileId = 3, .proxyId = 3, .target = "X"}}));
    EXPECT_EQ(storedDialers(4).size(), 1);
}

} // namespace
