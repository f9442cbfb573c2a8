// The one member list of a proxy group or a provider's options: reading the
// stored fields into it, writing an arranged list back, and the round trip
// between the two.

#include "app/views/profiles/custom/group_members.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace groupmemberstest {

// One helper for each kind, so that expected lists read like the list they describe. Comparing two
// members takes in the kind as well as the name.
Member proxy(const QString &name)
{
    return {MemberKind::proxy, name};
}
Member provider(const QString &name)
{
    return {MemberKind::provider, name};
}
Member filter(const QString &name)
{
    return {MemberKind::filter, name};
}
Member exclude(const QString &name)
{
    return {MemberKind::excludeFilter, name};
}

// Joins the names alone with spaces. The kinds are lost, so tests that care about them compare
// whole members instead.
QString show(const QList<Member> &members)
{
    QStringList out;
    for (const Member &member : members)
        out.append(member.name);
    return out.join(QLatin1Char(' '));
}

// Uses every way of placing a member. P1 has position 1, so one proxy stands before it; P2 has
// none and goes after the last proxy. The filter text holds two entries split at the backtick. The
// layout takes one filter first and leaves the rest to run order, which gives f1 A P1 B P2 f2.
ProxyGroup mixed()
{
    return ProxyGroup{.id = 1,
                      .name = QStringLiteral("G"),
                      .proxies = QList<QString>{"A", "B"},
                      .use = QList<QString>{"P1", "P2"},
                      .usePosition = UsePosition{{"P1", 1}},
                      .filter = QStringLiteral("f1`f2"),
                      .memberLayout = QList<QString>{"filter"}};
}

// The text form carries the type name, unlike the names in a stored layout, which are plain words
// such as "filter".
TEST(GroupMembers, KindsReadAsTheirTextForm)
{
    EXPECT_EQ(toString(MemberKind::proxy), "_MemberKind.proxy");
    EXPECT_EQ(toString(MemberKind::provider), "_MemberKind.provider");
    EXPECT_EQ(toString(MemberKind::filter), "_MemberKind.filter");
    EXPECT_EQ(toString(MemberKind::excludeFilter), "_MemberKind.excludeFilter");
}

// Each layout name takes the next member of its run, and what is left follows in run order:
// proxies merged with providers, then filters. Here "filter" takes f1, then come A P1 B P2 and
// finally f2.
TEST(GroupMembers, AStoredLayoutInterleavesTheRunsAndSurvivesAnUnchangedWrite)
{
    const ProxyGroup group = mixed();
    const QList<Member> members = GroupMembers::membersOf(group);
    EXPECT_EQ(show(members), "f1 A P1 B P2 f2");
    EXPECT_EQ(members.at(2), provider("P1"));
    // Compares the whole record, so writing back an untouched list may not add a position for P2
    // or lengthen the layout.
    EXPECT_EQ(GroupMembers::withMembers(group, members), group);
}

TEST(GroupMembers, MovingAProviderToTheTopRewritesUsePositionsAndLayout)
{
    const ProxyGroup group = mixed();
    QList<Member> members = GroupMembers::membersOf(group);
    // Index 4 is P2 in f1 A P1 B P2 f2, so the list becomes P2 f1 A P1 B f2.
    members.move(4, 0);
    const ProxyGroup moved = GroupMembers::withMembers(group, members);
    EXPECT_EQ(moved.use, (QList<QString>{"P2", "P1"}));
    // A position counts the proxies before a provider, not its index in the list: P2 has none
    // before it, and P1 has only A, since the filter f1 doesn't count.
    EXPECT_EQ(moved.usePosition, (UsePosition{{"P2", 0}, {"P1", 1}}));
    // Providers have no layout name of their own and go under "proxy", so this takes P2 and then
    // f1. The remaining A P1 B f2 is already in run order and needs no more names.
    EXPECT_EQ(moved.memberLayout, (QList<QString>{"proxy", "filter"}));
    EXPECT_EQ(moved.proxies, group.proxies);
    EXPECT_EQ(moved.filter, group.filter);
    EXPECT_EQ(show(GroupMembers::membersOf(moved)), "P2 f1 A P1 B f2");
}

// A list in plain run order stores no layout at all. Dragging x to the front adds one, and
// dragging it back must remove it again, so that the record ends up equal to the one it started
// from.
TEST(GroupMembers, ALayoutIsStoredOnlyWhileTheListLeavesRunOrder)
{
    const ProxyGroup plain{.id = 1,
                           .name = QStringLiteral("G"),
                           .proxies = QList<QString>{"A", "B"},
                           .use = QList<QString>{"P"},
                           .usePosition = UsePosition{{"P", 1}},
                           .filter = QStringLiteral("x`y")};
    QList<Member> members = GroupMembers::membersOf(plain);
    EXPECT_EQ(show(members), "A P B x y");

    members.move(3, 0);
    const ProxyGroup dragged = GroupMembers::withMembers(plain, members);
    EXPECT_EQ(dragged.memberLayout, (QList<QString>{"filter"}));
    EXPECT_EQ(show(GroupMembers::membersOf(dragged)), "x A P B y");

    // Writes the original order over the dragged record, whose old layout must not survive.
    const ProxyGroup restored = GroupMembers::withMembers(dragged, GroupMembers::membersOf(plain));
    EXPECT_EQ(restored.memberLayout, std::nullopt);
    EXPECT_EQ(restored, plain);
}

TEST(GroupMembers, ProviderPositionsFollowTheProxiesBeforeThem)
{
    const ProxyGroup group{.id = 1,
                           .name = QStringLiteral("G"),
                           .proxies = QList<QString>{"A", "B"},
                           .use = QList<QString>{"P"},
                           .usePosition = UsePosition{{"P", 1}}};
    // After the last proxy is where a provider without a position goes anyway, so none is stored
    // and the whole field becomes unset.
    const ProxyGroup last = GroupMembers::withMembers(group, {proxy("A"), proxy("B"), provider("P")});
    EXPECT_EQ(last.usePosition, std::nullopt);

    struct Case
    {
        qint64 stored;
        const char *shown;
    };
    // Stored positions may lie outside the list. With two proxies, 5 reads like 2 and puts P at
    // the end, and -1 reads like 0 and puts it in front.
    for (const Case &c : {Case{2, "A B P"}, Case{5, "A B P"}, Case{-1, "P A B"}, Case{0, "P A B"}, Case{1, "A P B"}}) {
        ProxyGroup stored = group;
        stored.usePosition = UsePosition{{"P", c.stored}};
        EXPECT_EQ(show(GroupMembers::membersOf(stored)), c.shown) << c.stored;
    }
}

// A field whose members are all gone becomes unset, not an empty list or text. A filter text whose
// entries didn't change is kept exactly as stored.
TEST(GroupMembers, EmptiedFieldsBecomeAbsentAndUnchangedTextsKeepTheirStoredForm)
{
    const ProxyGroup group{.id = 1,
                           .name = QStringLiteral("G"),
                           .proxies = QList<QString>{"A"},
                           .use = QList<QString>{"P"},
                           .filter = QStringLiteral("a``b"),
                           .excludeFilter = QStringLiteral("c")};
    // Reading "a``b" skips the empty piece between the backticks and gives a and b. As the same
    // two come back, the stored text stays and isn't rewritten as "a`b". The exclude filter is not
    // in the list, so it is removed.
    const ProxyGroup kept = GroupMembers::withMembers(group, {proxy("A"), provider("P"), filter("a"), filter("b")});
    EXPECT_EQ(kept.filter, QStringLiteral("a``b"));
    EXPECT_EQ(kept.excludeFilter, std::nullopt);

    const ProxyGroup emptied = GroupMembers::withMembers(group, {filter("a")});
    EXPECT_EQ(emptied.proxies, std::nullopt);
    EXPECT_EQ(emptied.use, std::nullopt);
    EXPECT_EQ(emptied.filter, QStringLiteral("a"));
    EXPECT_EQ(GroupMembers::withMembers(emptied, {}).filter, std::nullopt);
}

// A provider's options work on the same member list, but with filters and exclude filters only.
// Run order is a b c. Moving c between the filters needs two layout names, after which b is left
// over and follows by itself.
TEST(GroupMembers, ProviderOptionsHoldOnlyTheFilterRuns)
{
    const ProxyProviderOptions options{.filter = QStringLiteral("a`b"), .excludeFilter = QStringLiteral("c")};
    const QList<Member> members = ProviderFilters::membersOf(options);
    EXPECT_EQ(members, (QList<Member>{filter("a"), filter("b"), exclude("c")}));

    const ProxyProviderOptions moved = ProviderFilters::withMembers(options, {filter("a"), exclude("c"), filter("b")});
    EXPECT_EQ(moved.memberLayout, (QList<QString>{"filter", "excludeFilter"}));
    EXPECT_EQ(ProviderFilters::membersOf(moved), (QList<Member>{filter("a"), exclude("c"), filter("b")}));
    EXPECT_EQ(moved.filter, options.filter);
}

// A layout can name a run the record doesn't have, or name one more often than it has members.
// Such names are passed over without taking anything.
TEST(GroupMembers, LayoutNamesOfMissingOrUsedUpRunsAreSkipped)
{
    ProxyProviderOptions options{.filter = QStringLiteral("a`b"), .excludeFilter = QStringLiteral("c")};
    // "proxy" and "nothing" match no run here, the first "excludeFilter" takes c and the second
    // finds none left, then "filter" takes a. The remaining b comes last.
    options.memberLayout = QList<QString>{"proxy", "excludeFilter", "excludeFilter", "nothing", "filter"};
    EXPECT_EQ(ProviderFilters::membersOf(options), (QList<Member>{exclude("c"), filter("a"), filter("b")}));

    ProxyGroup group{.id = 1, .name = QStringLiteral("G"), .proxies = QList<QString>{"A"}, .filter = QStringLiteral("x")};
    group.memberLayout = QList<QString>{"filter", "filter", "excludeFilter", "proxy"};
    EXPECT_EQ(show(GroupMembers::membersOf(group)), "x A");
}

TEST(GroupMembers, TakenNamesAndReplacedFieldsLeaveTheRestAlone)
{
    const ProxyGroup group = mixed();
    // The group's own name counts as taken among the proxies, so that a group isn't offered itself
    // as a member.
    EXPECT_EQ(GroupMembers::takenIn(group, MemberKind::proxy), (QSet<QString>{"A", "B", "G"}));
    EXPECT_EQ(GroupMembers::takenIn(group, MemberKind::provider), (QSet<QString>{"P1", "P2"}));
    EXPECT_EQ(GroupMembers::takenIn(group, MemberKind::filter), (QSet<QString>{"f1", "f2"}));

    // Replaces the names of one kind only. Positions and layout stay as stored, even though two
    // proxies became one.
    const ProxyGroup renamed = GroupMembers::withNames(group, MemberKind::proxy, {"C"});
    EXPECT_EQ(renamed.proxies, (QList<QString>{"C"}));
    EXPECT_EQ(renamed.usePosition, group.usePosition);
    EXPECT_EQ(renamed.memberLayout, group.memberLayout);
    EXPECT_EQ(GroupMembers::withNames(group, MemberKind::filter, {"p", "q"}).filter, QStringLiteral("p`q"));
    EXPECT_EQ(GroupMembers::withNames(group, MemberKind::provider, {}).use, std::nullopt);
}

// Every arrangement without repeats reads back as written, from a record that
// starts anywhere (another layout, stale positions).
TEST(GroupMembers, WrittenListsReadBackUnchanged)
{
    // A fixed seed gives the same lists on each run, so a failure can be repeated.
    QRandomGenerator random(149);
    const QList<Member> pool{proxy("A"),     proxy("B"),     proxy("C"),    proxy("D"),
                             provider("P1"), provider("P2"), provider("P3"), filter("f1"),
                             filter("f2"),   filter("f3"),   exclude("e1"), exclude("e2")};
    const ProxyGroup start = mixed();
    for (int round = 0; round < 500; ++round) {
        QList<Member> members;
        for (const Member &member : pool) {
            // Keeps each member with a chance of two in three. Lists of differing length come up,
            // and an empty one is possible.
            if (random.bounded(3) != 0)
                members.append(member);
        }
        // Shuffles from the end. The upper bound of bounded() is exclusive, so i + 1 lets a member
        // stay where it is.
        for (qsizetype i = members.size() - 1; i > 0; --i)
            members.swapItemsAt(i, random.bounded(int(i + 1)));

        const ProxyGroup written = GroupMembers::withMembers(start, members);
        // Stops at the first list that fails and prints its names.
        ASSERT_EQ(GroupMembers::membersOf(written), members) << show(members).toStdString();

        QList<Member> filters;
        for (const Member &member : members) {
            // The filters of the shuffled list, in the same relative order, serve as a second case
            // for the provider's options.
            if (isFilterKind(member.kind))
                filters.append(member);
        }
        const ProxyProviderOptions options =
            ProviderFilters::withMembers(ProxyProviderOptions{.memberLayout = QList<QString>{"excludeFilter"}}, filters);
        ASSERT_EQ(ProviderFilters::membersOf(options), filters) << show(filters).toStdString();
    }
}

} // namespace groupmemberstest
