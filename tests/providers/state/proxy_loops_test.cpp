/*
 * Tests the search for loops among groups that list each other and among proxies that dial through
 * other proxies or groups. Small helpers turn lines such as "A: B C" into graphs or groups and
 * turn results back into text, so the cases can stay tables of strings. The tests build up from
 * graph components to membership loops, dial loops and the check of a single dialer candidate,
 * then to the payload and the summaries kept for a profile data value.
 */
#include "app/providers/state/proxy_loops.h"

#include "tests/providers/state/custom_profile_test_support.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace customtest;
using namespace proxyloops;

namespace loopstest {

// Reads "A: B C" as group A listing B and C: the name is the text before the first colon, and the
// trimmed rest is split at single spaces. An empty rest needs its own branch, because splitting an
// empty string gives one empty name and not an empty list.
MembershipGraph graphOf(const QStringList &lines)
{
    MembershipGraph graph;
    for (const QString &line : lines) {
        const QString members = line.section(u':', 1).trimmed();
        graph.insert(line.section(u':', 0, 0), members.isEmpty() ? QList<QString>{} : members.split(u' '));
    }
    return graph;
}

// Goes through graphOf, so the line format is the same, and numbers the groups from 1 in the order
// the graph yields them.
QList<ProxyGroup> groupsOf(const QStringList &lines)
{
    QList<ProxyGroup> out;
    qint64 id = 1;
    graphOf(lines).forEach([&](const QString &name, const QList<QString> &members) {
        out.append(groupNamed(id++, name, QStringList(members)));
    });
    return out;
}

QString issueText(const CustomIssues &issues)
{
    QStringList out;
    for (const CustomIssue &issue : issues)
        out.append(issue.toString());
    return out.join(u'|');
}

// Writes the groups in map order, so a comparison with this text checks the order of the entries
// as well as their issues. Issue texts contain spaces themselves, so the result is for comparing
// whole, not for splitting again.
QString byGroupText(const OrderedMap<QString, CustomIssues> &map)
{
    QStringList out;
    map.forEach([&](const QString &group, const CustomIssues &issues) { out.append(group + u'=' + issueText(issues)); });
    return out.join(u' ');
}

// Groups G0 .. G(n-1), each listing the next, the last listing G0.
QList<ProxyGroup> ringOf(int n)
{
    QList<ProxyGroup> groups;
    groups.reserve(n);
    // The id is i + 1 while names count from 0, so the last group of a ring of n has id n and the
    // name G(n-1). The modulo closes the ring: with n = 3, G2 lists G0.
    for (int i = 0; i < n; ++i)
        groups.append(groupNamed(i + 1, QStringLiteral("G%1").arg(i), {QStringLiteral("G%1").arg((i + 1) % n)}));
    return groups;
}

} // namespace loopstest

using namespace loopstest;

TEST(ProxyLoops, ComponentsAreNumberedAsTheyComplete)
{
    struct Case
    {
        const char *name;
        std::vector<std::vector<int>> successors;
        std::vector<int> expected;
    };
    // Entry i of successors holds the nodes that node i leads to, and entry i of expected is its
    // component number. In the last case the search goes 0, 1, 2, meets 1 again and then visits 3.
    // Node 3 completes first as 0, the cycle of 1 and 2 follows as 1, and node 0 comes last as 2.
    const Case cases[] = {
        {"no nodes", {}, {}},
        {"a chain: the end completes first", {{1}, {2}, {}}, {2, 1, 0}},
        {"a pair on a cycle and a node leading into it", {{1}, {0}, {0}}, {0, 0, 1}},
        {"a self loop is its own component", {{0}, {0}}, {0, 1}},
        {"a cycle found through a later node", {{1}, {2}, {1, 3}, {}}, {2, 1, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(_componentsOf(c.successors), c.expected);
    }
}

TEST(ProxyLoops, MembershipLoopsAndTheFirstLoopOfEachGroup)
{
    struct Case
    {
        const char *name;
        QStringList graph;
        QStringList looping;
        // "name=loop" per group name asked, "-" for none.
        QStringList loops;
    };
    // The loop is the first one met going depth first through members in order. With A listing B
    // and C, the search from A takes B, then C, then A, giving "A B C A" although "A C A" is
    // shorter. A group is on a loop only if the way leads back to itself: X reaches A and B, but
    // neither reaches X.
    const Case cases[] = {
        {"two groups listing each other", {"A: B", "B: A"}, {"A", "B"}, {"A=A B A", "B=B A B"}},
        {"a group listing itself", {"G: G DIRECT"}, {"G"}, {"G=G G"}},
        {"proxies and policies are leaves", {"A: P DIRECT GLOBAL", "B: A"}, {}, {"A=-", "B=-"}},
        {"the first loop in member order, not the shortest", {"A: B C", "B: C", "C: A"}, {"A", "B", "C"},
         {"A=A B C A"}},
        {"a group leading into a loop is not on it", {"X: A", "A: B", "B: A"}, {"A", "B"}, {"X=-", "A=A B A"}},
        {"a name that is no group", {"A: B", "B: A"}, {"A", "B"}, {"Z=-"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MembershipGraph graph = graphOf(c.graph);
        EXPECT_EQ(namesIn(_namesOnLoops(graph)), c.looping);
        for (const QString &ask : c.loops) {
            const QString name = ask.section(u'=', 0, 0);
            const std::optional<QList<QString>> loop = _loopFrom(name, graph);
            // The loop found is joined with spaces to match the text after the equals sign, and no
            // loop becomes "-".
            EXPECT_EQ(loop ? QStringList(*loop).join(u' ') : QStringLiteral("-"), ask.section(u'=', 1)) << ask.toStdString();
        }
    }
}

TEST(ProxyLoops, AnEditedGroupReplacesTheStoredOneOfItsId)
{
    const QList<ProxyGroup> stored{groupNamed(1, "A", {"B"}), groupNamed(2, "B", {"DIRECT"})};
    // As stored, A leads to B and B ends at DIRECT. The next line gives B the member A under the
    // same id 2, so its members count in place of DIRECT and close the loop B, A, B.
    EXPECT_EQ(proxyGroupLoop(stored.at(1), stored), std::nullopt);
    EXPECT_EQ(proxyGroupLoop(groupNamed(2, "B", {"A"}), stored), (QList<QString>{"B", "A", "B"}));
    // Renamed under edit: the stored name no longer exists, so A leads nowhere.
    EXPECT_EQ(proxyGroupLoop(groupNamed(2, "C", {"A"}), stored), std::nullopt);
    // A new group that takes the name of a stored one stands in for it.
    EXPECT_EQ(proxyGroupLoop(groupNamed(9, "B", {"A"}), stored), (QList<QString>{"B", "A", "B"}));
}

TEST(ProxyLoops, ARingOfAHundredThousandGroupsIsFound)
{
    // One search path runs through all the groups here, a depth at which a search that called
    // itself once per group could run out of stack.
    const int n = 100000;
    const QList<ProxyGroup> groups = ringOf(n);
    MembershipGraph graph;
    for (const ProxyGroup &group : groups)
        graph.insert(group.name, *group.proxies);
    EXPECT_EQ(_namesOnLoops(graph).size(), n);
    const std::optional<QList<QString>> loop = proxyGroupLoop(groups.first(), groups);
    ASSERT_TRUE(loop);
    // The starting group appears at both ends of the loop, hence one name more than there are
    // groups.
    EXPECT_EQ(loop->size(), n + 1);
    EXPECT_EQ(loop->at(1), QStringLiteral("G1"));
    EXPECT_EQ(loop->last(), QStringLiteral("G0"));

    // The same ring as a dial chain: P, listed by the last group, dials G0.
    QList<ProxyGroup> dialed = groups;
    // The last group keeps its id and name but lists P in place of G0, so the membership ring is
    // open. Only P dialing G0 closes it again.
    dialed.last() = groupNamed(n, QStringLiteral("G%1").arg(n - 1), {"P"});
    const DialLoops loops(dialed, dialersOf({"P>G0"}));
    EXPECT_EQ(namesIn(loops.loopingProxies), QStringList{"P"});
    EXPECT_EQ(loops.issuesByGroup.size(), n);
    // The dialer map is empty because the question is what choosing G0 for P would do. The path
    // starts at the candidate and stops before P, so it has n names and not n + 1.
    EXPECT_EQ(dialerLoop("G0", dialed, {}, "P").size(), n);
}

TEST(ProxyLoops, DialLoopsOfProxiesAndTheGroupsTheyPassThrough)
{
    struct Case
    {
        const char *name;
        QStringList groups;
        QStringList dialers;
        QStringList looping;
        QString issues;
    };
    const QString pg = QStringLiteral("CustomIssue.dialerLoop(proxy: P, target: G)");
    // A loop that touches no group still marks the proxy, but leaves no issue by group, as when P
    // dials itself. In the case with A, B and C, P dials B, B lists A and A lists P, so both A and
    // B get the issue. Its target is B in both, because the target is what P dials and not the
    // group that carries the issue. C is off the loop and gets none.
    const Case cases[] = {
        {"a proxy dialing its own group", {"G: P"}, {"P>G"}, {"P"}, "G=" + pg},
        {"a proxy dialing itself reaches no group", {"G: P"}, {"P>P"}, {"P"}, ""},
        {"two proxies dialing each other", {"G: P Q"}, {"P>Q", "Q>P"}, {"P", "Q"}, ""},
        {"a dialer that leads elsewhere", {"G: P", "H: Q"}, {"P>H"}, {}, ""},
        {"the loop passes through every group on it", {"B: A", "A: P", "C: DIRECT"}, {"P>B"}, {"P"},
         "B=CustomIssue.dialerLoop(proxy: P, target: B) A=CustomIssue.dialerLoop(proxy: P, target: B)"},
        {"a proxy no group lists is ignored", {"G: P"}, {"X>G", "P>DIRECT"}, {}, ""},
        {"no dialers", {"G: P"}, {}, {}, ""},
        {"a dialer that names nothing", {"G: P"}, {"P>nowhere"}, {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DialLoops loops(groupsOf(c.groups), dialersOf(c.dialers));
        EXPECT_EQ(namesIn(loops.loopingProxies), c.looping);
        EXPECT_EQ(byGroupText(loops.issuesByGroup), c.issues);
    }
}

TEST(ProxyLoops, AGroupTakingInEveryProxyLoopsUnlessNarrowed)
{
    struct Case
    {
        const char *name;
        ProxyGroup all;
        bool loops;
    };
    ProxyGroup includeAll = groupNamed(2, "All");
    includeAll.includeAll = true;
    ProxyGroup includeProxies = groupNamed(2, "All");
    includeProxies.includeAllProxies = true;
    // P dials All, so there is a loop only if All is taken to hold P. An exclude filter "x" does
    // not occur in the name P, yet that case expects no loop: a filter that is not empty is
    // enough, whatever it matches. An empty filter counts as none.
    const Case cases[] = {
        {"include-all", includeAll, true},
        {"include-all-proxies", includeProxies, true},
        {"with an empty filter", includeAll.copyWith([](ProxyGroup &g) { g.filter = QString(); }), true},
        {"with a filter", includeAll.copyWith([](ProxyGroup &g) { g.filter = QStringLiteral("HK"); }), false},
        {"with an exclude filter", includeAll.copyWith([](ProxyGroup &g) { g.excludeFilter = QStringLiteral("x"); }),
         false},
        {"with an excluded type", includeAll.copyWith([](ProxyGroup &g) { g.excludeType = QStringLiteral("ss"); }),
         false},
        {"providers only", groupNamed(2, "All").copyWith([](ProxyGroup &g) { g.includeAllProviders = true; }), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // G lists P by name, so P is a listed proxy in each case, whatever is decided about All.
        const QList<ProxyGroup> groups{groupNamed(1, "G", {"P"}), c.all};
        const DialLoops loops(groups, dialersOf({"P>All"}));
        EXPECT_EQ(loops.loopingProxies.contains("P"), c.loops);
        EXPECT_EQ(loops.issuesByGroup.contains("All"), c.loops);
    }
}

TEST(ProxyLoops, TheDialerPickerSeesWhichCandidatesCloseALoop)
{
    ProxyGroup all = groupNamed(3, "All");
    all.includeAll = true;
    const QList<ProxyGroup> groups{groupNamed(1, "G", {"P", "Q"}), groupNamed(2, "Relay", {"Q"}), all};
    struct Case
    {
        const char *proxy;
        OrderedMap<QString, QString> dialers;
        const char *candidate;
        QStringList loop;
    };
    // The expected path starts at the candidate and ends before the proxy itself, except that P
    // chosen for P gives just P. An empty path means the choice closes no loop. Relay lists only
    // Q, so it is free for P until Q dials P.
    const Case cases[] = {
        {"P", {}, "P", {"P"}},
        {"P", {}, "G", {"G"}},
        {"P", {}, "All", {"All"}},
        {"P", {}, "DIRECT", {}},
        {"P", {}, "Relay", {}},
        // Q dials P: choosing Relay for P leads Relay > Q > P.
        {"P", dialersOf({"Q>P"}), "Relay", {"Relay", "Q"}},
        {"X", {}, "G", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 through %2").arg(c.proxy, c.candidate).toStdString());
        EXPECT_EQ(namesIn(dialerLoop(c.candidate, groups, c.dialers, c.proxy)), c.loop);
    }
    // The returned check is bound to P and the dialers, so one such object can answer for many
    // candidates.
    const auto check = dialerLoopsOf(groups, {}, "P");
    EXPECT_FALSE(check("G").isEmpty());
    EXPECT_TRUE(check("DIRECT").isEmpty());
}

TEST(ProxyLoops, ThePayloadDropsLoopingDialersAndUnlistedProxies)
{
    const QList<ProxyGroup> groups{groupNamed(1, "G", {"P", "Q", "R"})};
    const QList<CustomProxy> proxies{
        customProxy(1, "P", {{"dialer-proxy", "stale"}}),
        customProxy(2, "Q"),
        customProxy(3, "U"),
        customProxy(4, "R", {{"Dialer-Proxy", "G"}}),
    };
    // The dialers are keyed by proxy id. G leads back to P, so P loses its dialer, Q keeps DIRECT,
    // and R has no entry at all. U has an entry but is in no group, so it is left out and three of
    // the four proxies remain.
    const OrderedMap<qint64, QString> dialers{{1, "G"}, {2, "DIRECT"}, {3, "G"}};
    LogCapture console;
    QStringList log;
    commonPrint().attach([&](LogLevel level, const QString &line) { log.append(enumName(level) + u' ' + line); });
    const QList<JsonMap> payload = appProxiesPayload(proxies, dialers, groups);
    ASSERT_EQ(payload.size(), 3);
    EXPECT_EQ(payload.at(0).json().at("name"), "P");
    EXPECT_FALSE(payload.at(0).json().contains("dialer-proxy"));
    EXPECT_EQ(payload.at(1).json().at("name"), "Q");
    EXPECT_EQ(payload.at(1).json().at("dialer-proxy"), "DIRECT");
    // A dialer under another spelling would reach the core past the table.
    EXPECT_EQ(payload.at(2).json().at("name"), "R");
    EXPECT_FALSE(payload.at(2).json().contains("Dialer-Proxy"));
    EXPECT_FALSE(payload.at(2).json().contains("dialer-proxy"));
    commonPrint().detach();
    // Only the looping dialer is reported. Leaving out U and removing the keys written in the
    // definitions of P and R log nothing.
    EXPECT_EQ(log, QStringList{"warning [APP] Dropped the dialer of P: G leads back to it"});
}

TEST(ProxyLoops, SummariesAreMadeOncePerDataValue)
{
    const CustomProfileData data =
        profileData({groupNamed(1, "A", {"B", "P"}), groupNamed(2, "B", {"A"})}, {customProxy(1, "P")}, {"P>B"});
    // The addresses are compared, not the contents: asking again for the same data value must give
    // the very same summary object.
    const StoredGroups &first = _storedGroupsOf(data);
    EXPECT_EQ(&first, &_storedGroupsOf(data));
    EXPECT_EQ(&_dialLoopsIn(data), &_dialLoopsIn(data));
    EXPECT_TRUE(first.holds(data.proxyGroups.at(1)));
    const ProxyGroup copy = data.proxyGroups.at(1);
    // holds() goes by identity, not equality: the copy has the same content as the stored group
    // but is a different object.
    EXPECT_FALSE(first.holds(copy));
    EXPECT_EQ(namesIn(first.looping), (QStringList{"A", "B"}));
    // P dials B, B lists A and A lists P. The entries come in the order of the groups, A before B,
    // although the path starts at B.
    EXPECT_EQ(byGroupText(first.dialerLoops),
              "A=CustomIssue.dialerLoop(proxy: P, target: B) B=CustomIssue.dialerLoop(proxy: P, target: B)");
    // A copy starts its own summary, equal in content.
    const CustomProfileData other = data;
    EXPECT_NE(&_storedGroupsOf(other), &first);
    EXPECT_EQ(namesIn(_storedGroupsOf(other).looping), namesIn(first.looping));
}
