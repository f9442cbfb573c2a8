/*
 * Checks the functions that work out which proxy a name leads to, what delay it has, and how a
 * group's members are sorted or hidden by delay. The tests build groups, a map of delays per test
 * URL and a map of stored picks, pass them in as plain values and compare the results. Name
 * resolution underlies the rest: a member that is itself a group is judged by the proxy it leads
 * to, at the test URL found on the way. The tests share only the small builders below.
 */
#include "app/common/proxies/proxy_delay.h"

#include <gtest/gtest.h>

namespace {

// The type is plain text here, so an entry that stands for another group has to be given that
// group's type by hand, as with "B" and "URLTest".
Proxy member(const char *name, const char *type = "Shadowsocks")
{
    return Proxy{.name = QString::fromLatin1(name), .type = QString::fromLatin1(type)};
}

// Leaving out `now` or `testUrl` means that the group has none, which the resolution treats as a
// case of its own.
Group group(const char *name, GroupType type, QList<Proxy> all, std::optional<QString> now = std::nullopt,
            std::optional<QString> testUrl = std::nullopt)
{
    return Group{.type = type, .all = std::move(all), .now = std::move(now), .testUrl = std::move(testUrl),
                 .name = QString::fromLatin1(name)};
}

// Keeps the order, so comparing the result checks the sorting as well as which members are left.
QStringList namesOf(const QList<Proxy> &members)
{
    QStringList names;
    for (const Proxy &m : members)
        names.append(m.name);
    return names;
}

TEST(ProxyDelay, ResolutionFollowsSelectionsThroughNestedGroups)
{
    const QList<Group> groups{
        group("A", GroupType::Selector, {member("B", "URLTest"), member("P")}, QStringLiteral("P"),
              QStringLiteral("http://a")),
        group("B", GroupType::URLTest, {member("C"), member("D")}, QStringLiteral("C"), QStringLiteral("http://b")),
        group("S", GroupType::Selector, {member("T", "Selector")}, QStringLiteral("T")),
        group("T", GroupType::Selector, {member("Q")}, QStringLiteral("Q")),
        group("E", GroupType::Selector, {member("x")}),
        // A stale selection map that loops.
        group("X", GroupType::Selector, {member("Y", "Selector")}, std::nullopt, QStringLiteral("http://x")),
        group("Y", GroupType::Selector, {member("X", "Selector")}, std::nullopt, QStringLiteral("http://y")),
        group("Z", GroupType::Selector, {member("Z", "Selector")}),
    };
    // Stored picks, separate from each group's `now`: "A" picks "B" here while its `now` is "P".
    // "X" and "Y" pick each other and "Z" picks itself, so following picks without noticing a
    // repeat would never end.
    const OrderedMap<QString, QString> selected{{"A", "B"}, {"X", "Y"}, {"Y", "X"}, {"Z", "Z"}};
    struct Case
    {
        const char *name;
        SelectedProxyState expected;
    };
    const Case cases[] = {
        {"", SelectedProxyState{}},
        {"plain", SelectedProxyState{.proxyName = "plain", .group = true}},
        // The stored pick of a Selector wins over its `now`; the URLTest's `now` wins.
        {"A", SelectedProxyState{.proxyName = "C", .group = true, .testUrl = "http://b"}},
        // Not in the map: the group's `now`; no test URL on the way.
        {"S", SelectedProxyState{.proxyName = "Q", .group = true}},
        {"E", SelectedProxyState{.proxyName = "E", .group = true}},
        {"X", SelectedProxyState{.proxyName = "X", .group = true, .testUrl = "http://y"}},
        {"Z", SelectedProxyState{.proxyName = "Z", .group = true}},
    };
    // "A" leads to "B" and on to "C", ending with B's URL and not A's. "X" goes to "Y" and back,
    // so it ends at "X" with the URL of "Y", the last group that added one. "E" has neither a pick
    // nor a `now` and stands for itself.
    for (const Case &c : cases) {
        EXPECT_EQ(computeRealSelectedProxyState(QString::fromLatin1(c.name), groups, selected), c.expected)
            << c.name;
    }
    EXPECT_EQ(getRealSelectedProxyState(SelectedProxyState{.proxyName = "T", .testUrl = "http://keep"}, groups,
                                        selected),
              (SelectedProxyState{.proxyName = "Q", .group = true, .testUrl = std::nullopt}));
}

TEST(ProxyDelay, DelayOfANameIsThatOfWhereItLeads)
{
    const QList<Group> groups{
        group("G", GroupType::Selector, {member("H", "Selector")}, QStringLiteral("H")),
        group("H", GroupType::Selector, {member("p")}, QStringLiteral("p"), QStringLiteral(" http://h ")),
    };
    // "p" has a different delay under each URL, so the result tells which one was used: 42 by way
    // of "H", 7 by the default URL when "p" is asked for directly.
    const DelayMap delays{{"http://h", {{"p", 42}}}, {"http://d", {{"p", 7}, {"q", std::nullopt}}}};
    struct Case
    {
        const char *name;
        DelayState expected;
    };
    // A stored null ("q") and a name without an entry ("unknown") both read as 0; only the empty
    // name also clears `group`.
    const Case cases[] = {
        {"G", DelayState{.delay = 42, .group = true}},
        {"p", DelayState{.delay = 7, .group = true}},
        {"q", DelayState{.delay = 0, .group = true}},
        {"unknown", DelayState{.delay = 0, .group = true}},
        {"", DelayState{.delay = 0, .group = false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(computeProxyDelayState(delays, groups, QString::fromLatin1(c.name), {}, "http://d"), c.expected)
            << c.name;
}

TEST(ProxyDelay, SortsMembersByDelayOrName)
{
    const QList<Group> groups{
        group("G", GroupType::Selector,
              {member("untested"), member("fail"), member("b120"), member("timeout"), member("a35"), member("c80"),
               member("null")},
              std::nullopt, QStringLiteral("http://own")),
        group("N", GroupType::Selector, {member("b"), member("a"), member("B")}),
    };
    // "untested" has a delay of 5 under the default URL only. The group has a URL of its own, so
    // that 5 must not count; otherwise the member would come first.
    const DelayMap delays{
        {"http://own", {{"fail", -2}, {"b120", 120}, {"timeout", -1}, {"a35", 35}, {"c80", 80}, {"null", {}}}},
        {"http://default", {{"untested", 5}}},
    };
    // Measured delays come first, 35, 80, 120, then the members without a result, then the timeout
    // (-1) and last the failure (-2). Sorting by the bare numbers would put the negative ones in
    // front.
    const auto byDelay = computeSort("http://default", delays, groups, {}, ProxiesSortType::delay);
    EXPECT_EQ(namesOf(byDelay[0].all),
              (QStringList{"a35", "c80", "b120", "untested", "null", "timeout", "fail"}));
    // Names compare by character code, not by alphabet: "B" is 66, "a" 97 and "b" 98.
    const auto byName = computeSort("http://default", delays, groups, {}, ProxiesSortType::name);
    EXPECT_EQ(namesOf(byName[1].all), (QStringList{"B", "a", "b"}));
    EXPECT_EQ(computeSort("http://default", delays, groups, {}, ProxiesSortType::none), groups);
    EXPECT_EQ(byDelay[0].testUrl, groups[0].testUrl);
}

TEST(ProxyDelay, HidesMembersWhoseLastTestFailed)
{
    const QList<Group> groups{
        group("G", GroupType::Selector,
              {member("ok"), member("timeout"), member("failed"), member("zero"), member("untested"),
               member("picked"), member("REJECT", "Reject"), member("Via", "Selector")},
              std::nullopt, QStringLiteral("http://g")),
        group("Via", GroupType::Selector, {member("inner")}, QStringLiteral("inner"), QStringLiteral("http://via")),
        group("Dead", GroupType::Selector, {member("timeout"), member("failed")}, std::nullopt,
              QStringLiteral("http://g")),
    };
    // "inner" has 80 at G's URL but -1 at Via's. As "Via" is judged at its own URL, it is hidden
    // from "G" in spite of the 80.
    const DelayMap delays{
        {"http://g",
         {{"ok", 90}, {"timeout", -1}, {"failed", -2}, {"zero", 0}, {"picked", -1}, {"REJECT", -1}, {"inner", 80}}},
        {"http://via", {{"inner", -1}}},
    };
    const OrderedMap<QString, QString> selected{{"G", "picked"}};
    // Both "timeout" and "zero" are hidden, so a 0 stored as a result counts as failed, while no
    // entry at all does not. "picked" stays as G's stored pick, and "REJECT" stays in spite of its
    // -1.
    const auto shown = computeHideTimeout(groups, "http://default", delays, groups, selected);
    ASSERT_EQ(shown.size(), 3);
    // "Via" leads to "inner", whose delay at Via's own URL is a timeout.
    EXPECT_EQ(namesOf(shown[0].all), (QStringList{"ok", "untested", "picked", "REJECT"}));
    EXPECT_EQ(namesOf(shown[1].all), (QStringList{"inner"})) << "the current selection stays";
    EXPECT_EQ(namesOf(shown[2].all), (QStringList{"timeout", "failed"})) << "a group left empty keeps all";

    // The result follows the fourth argument, the groups to show: one comes back although the
    // first argument holds three.
    const auto onlyVisible = computeHideTimeout(groups, "http://default", delays, {groups[2]}, selected);
    ASSERT_EQ(onlyVisible.size(), 1);
    EXPECT_EQ(onlyVisible[0].name, "Dead");
}

TEST(ProxyDelay, TestKeyHoldsOneSeparator)
{
    const QString key = delayTestKey("http://t", "p");
    // The URL has 8 characters, so the key has 10: the URL, one null character and "p".
    EXPECT_EQ(key.size(), QString("http://t").size() + 2);
    EXPECT_EQ(key.count(QChar(u'\0')), 1);
    EXPECT_EQ(key, QStringLiteral("http://t") + QChar(u'\0') + QStringLiteral("p"));
}

} // namespace
