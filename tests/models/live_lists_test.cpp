/*
 * Pins the live lists of connections, log lines and DNS queries: what a state shows under its
 * keywords and search text, and how a controller takes in new lists. Rows are shared pointers to
 * constant objects, so the tests check both equal content and whether it is the very same object.
 * While a controller follows the end it takes each new list as given; after that is switched off
 * it merges new rows into those it holds, up to a limit. The change signal is expected only when
 * the state really differs.
 */
#include "app/models/live_lists.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each call makes a new object, so two calls with the same arguments give rows that are equal in
// content but differ as pointers. The merge tests depend on that.
TrackerInfoPtr connection(const QString &id, const QString &host = {}, const QString &process = {},
                          const QList<QString> &chains = {})
{
    return std::make_shared<const TrackerInfo>(
        TrackerInfo{.id = id, .metadata = {.host = host, .process = process}, .chains = chains});
}

LogPtr logLine(LogLevel level, const QString &payload)
{
    return std::make_shared<const Log>(Log{.logLevel = level, .payload = payload, .dateTime = "2024-05-01 07:03:09"});
}

DnsQueryPtr dnsQuery(const QString &domain, const QString &type, const QString &rcode = QStringLiteral("NOERROR"))
{
    return std::make_shared<const DnsQuery>(DnsQuery{.domain = domain, .type = type, .rcode = rcode});
}

// Reduces rows to one readable text each: id, payload or domain. The type is chosen at compile
// time, and anything but a connection or log line is read as a DNS query.
template <class Item>
QList<QString> idsOf(const QList<Item> &items)
{
    QList<QString> out;
    for (const Item &item : items) {
        if constexpr (std::is_same_v<Item, TrackerInfoPtr>)
            out.append(item->id);
        else if constexpr (std::is_same_v<Item, LogPtr>)
            out.append(item->payload);
        else
            out.append(item->domain);
    }
    return out;
}

TEST(LiveLists, WithoutFilterTheHeldListIsShownUncopied)
{
    // A search text of blanks only counts as no search. isSharedWith is true only when both lists
    // use the same storage, so a copy with equal rows would fail here.
    const TrackerInfosState connections{.trackerInfos = {connection("a"), connection("b")}, .query = " \t "};
    const DnsQueriesState queries{.dnsQueries = {dnsQuery("d", "A")}};
    const LogsState logs{.logs = {logLine(LogLevel::info, "x")}, .query = "  "};
    EXPECT_FALSE(connections.isSearching());
    EXPECT_FALSE(queries.isSearching());
    EXPECT_FALSE(logs.isSearching());
    EXPECT_TRUE(connections.list().isSharedWith(connections.trackerInfos));
    EXPECT_TRUE(queries.list().isSharedWith(queries.dnsQueries));
    EXPECT_TRUE(logs.list().isSharedWith(logs.logs));

    EXPECT_TRUE((TrackerInfosState{.keywords = {"x"}}).isSearching());
    EXPECT_TRUE((LogsState{.query = " x "}).isSearching());
}

TEST(LiveLists, ConnectionsByKeywordsAndSearch)
{
    const QList<TrackerInfoPtr> all{
        connection("1", "alpha.example", "Beta"),
        connection("2", "alpha.example", "curl"),
        connection("3", "other", "Safari", {"Proxy-A", "Group"}),
        connection("4", "other", "Firefox", {"Proxy-A"}),
        connection("5", "other", "curl", {"Safari", "Proxy-A"}),
        connection("6", "other", "Safari", {"proxy-a"}),
    };
    struct Case
    {
        QList<QString> keywords;
        const char *query;
        QList<QString> shown;
    };
    // Search words are compared without case, and each must occur somewhere in the row: "Alpha
    // beta" finds host and process together. Fields are not run together, so "examplebeta" finds
    // nothing. Keywords must equal a process or chain name exactly, case included, and all must be
    // present. Row 5 passes for "Safari" through its chains, and row 6 fails "Proxy-A" because it
    // has "proxy-a".
    const Case cases[] = {
        {{}, "Alpha beta", {"1"}},
        {{}, "ALPHA", {"1", "2"}},
        {{}, "examplebeta", {}},
        {{}, "proxy-a group", {"3"}},
        {{"Safari", "Proxy-A"}, "", {"3", "5"}},
        {{"Safari"}, "", {"3", "5", "6"}},
        {{"safari"}, "", {}},
        {{"Safari", "Proxy-A"}, "group", {"3"}},
    };
    for (const Case &c : cases) {
        const TrackerInfosState state{.trackerInfos = all, .keywords = c.keywords, .query = QLatin1String(c.query)};
        EXPECT_EQ(idsOf(state.list()), c.shown) << c.query << " " << c.keywords.join(u',').toStdString();
        EXPECT_TRUE(state.isSearching());
    }
}

TEST(LiveLists, LogsByLevelAndSearch)
{
    const QList<LogPtr> all{logLine(LogLevel::error, "e1"), logLine(LogLevel::warning, "w1"),
                            logLine(LogLevel::info, "Dial error"), logLine(LogLevel::error, "e2")};
    struct Case
    {
        QList<QString> keywords;
        const char *query;
        QList<QString> shown;
    };
    // A keyword must equal the level name. A line has a single level, so asking for two shows
    // nothing. The search text looks at level and payload: "error" finds e1 and e2 by level and
    // "Dial error" by its text, and part of a level name such as "warn" is enough.
    const Case cases[] = {
        {{"error"}, "", {"e1", "e2"}}, {{"error", "warning"}, "", {}},
        {{"Error"}, "", {}},           {{}, "error", {"e1", "Dial error", "e2"}},
        {{}, "warn", {"w1"}},          {{"info"}, "dial", {"Dial error"}},
    };
    for (const Case &c : cases) {
        const LogsState state{.logs = all, .keywords = c.keywords, .query = QLatin1String(c.query)};
        EXPECT_EQ(idsOf(state.list()), c.shown) << c.query << " " << c.keywords.join(u',').toStdString();
    }
}

TEST(LiveLists, DnsQueriesByTagsAndSearch)
{
    const QList<DnsQueryPtr> all{dnsQuery("a.example", "A"), dnsQuery("b.example", "AAAA"),
                                 dnsQuery("c.example", "A", "SERVFAIL"), dnsQuery("d.test", "HTTPS")};
    struct Case
    {
        QList<QString> keywords;
        const char *query;
        QList<QString> shown;
    };
    // Keywords match the query type exactly, so "A" leaves out "AAAA". A failure code such as
    // SERVFAIL works as a keyword too, but NOERROR finds nothing although three rows carry it.
    const Case cases[] = {
        {{"A"}, "", {"a.example", "c.example"}},
        {{"A", "SERVFAIL"}, "", {"c.example"}},
        {{"NOERROR"}, "", {}},
        {{}, "example servfail", {"c.example"}},
        {{}, "https", {"d.test"}},
        {{"AAAA"}, "test", {}},
    };
    for (const Case &c : cases) {
        const DnsQueriesState state{.dnsQueries = all, .keywords = c.keywords, .query = QLatin1String(c.query)};
        EXPECT_EQ(idsOf(state.list()), c.shown) << c.query << " " << c.keywords.join(u',').toStdString();
    }
}

TEST(LiveLists, SearchTextsFollowTheirObjectsAndKeepNoneAlive)
{
    std::weak_ptr<const TrackerInfo> gone;
    {
        const TrackerInfosState state{.trackerInfos = {connection("old", "first.example")}, .query = "first"};
        EXPECT_EQ(idsOf(state.list()), QList<QString>{"old"});
        // A weak pointer does not keep the object alive. Once the state goes out of scope it must
        // be expired; if the search had kept an owner of the row, it would not be.
        gone = state.trackerInfos.first();
    }
    EXPECT_TRUE(gone.expired());

    // Objects made after others are gone often reuse their addresses; each
    // must be searched by its own text.
    for (int round = 0; round < 50; ++round) {
        const QString host = QStringLiteral("host%1.example").arg(round);
        const TrackerInfosState state{.trackerInfos = {connection("c", host)}, .query = host};
        ASSERT_EQ(state.list().size(), 1) << round;
        const LogsState logs{.logs = {logLine(LogLevel::info, host)}, .query = host};
        ASSERT_EQ(logs.list().size(), 1) << round;
    }
}

// Gives each test a fresh controller and counts its change signals in notices. Sender and receiver
// are the same object on one thread, so the count is already right when a setter returns.
class TrackerInfoListControllerTest : public ::testing::Test
{
protected:
    TrackerInfoListControllerTest()
    {
        QObject::connect(&controller, &LiveListSignals::changed, &controller, [this] { ++notices; });
    }

    TrackerInfoListController controller;
    int notices = 0;
};

TEST_F(TrackerInfoListControllerTest, MergesByIdentityWhileNotFollowingTheEnd)
{
    const auto a = connection("a"), b = connection("b"), c = connection("c"), d = connection("d");
    const auto x = connection("x"), y = connection("y"), bCopy = connection("b");
    struct Case
    {
        const char *name;
        QList<TrackerInfoPtr> next;
        QList<QString> stored;
    };
    // The merge looks for the new list's first row among the held ones by pointer. With a, b, c
    // held, the list b, c, d overlaps from b and adds only d. bCopy equals b in content but is not
    // held, so its whole list is appended. An empty list clears the rows.
    const Case cases[] = {
        {"overlap", {b, c, d}, {"a", "b", "c", "d"}},
        {"same head", {a, b, c, d}, {"a", "b", "c", "d"}},
        {"not held", {x, y}, {"a", "b", "c", "x", "y"}},
        {"equal but another object", {bCopy, c}, {"a", "b", "c", "b", "c"}},
        {"empty", {}, {}},
    };
    for (const Case &cs : cases) {
        // A new controller for each case, since a merge depends on the rows already held.
        TrackerInfoListController list;
        list.setTrackerInfos({a, b, c});
        // Despite having no argument, this call switches following off. Before it, a new list
        // would replace the held one and nothing would be merged.
        list.setAutoScrollToEnd();
        list.setTrackerInfos(cs.next);
        EXPECT_EQ(idsOf(list.state().trackerInfos), cs.stored) << cs.name;
        EXPECT_FALSE(list.state().autoScrollToEnd) << cs.name;
    }

    QList<TrackerInfoPtr> many;
    for (int i = 0; i < 4500; ++i)
        many.append(connection(QString::number(i)));
    controller.setTrackerInfos({x});
    controller.setAutoScrollToEnd();
    controller.setTrackerInfos(many);
    // x plus 4500 new rows is over the limit. The cut falls on the newest rows: x stays first,
    // followed by many 0 to 3998, which makes 4000.
    ASSERT_EQ(controller.state().trackerInfos.size(), TrackerInfoListController::maxTrackerInfos);
    EXPECT_EQ(controller.state().trackerInfos.first(), x);
    EXPECT_EQ(controller.state().trackerInfos.last(), many.at(3998));
}

TEST_F(TrackerInfoListControllerTest, FollowingTheEndStoresEveryListUnchanged)
{
    QList<TrackerInfoPtr> many;
    for (int i = 0; i < 6000; ++i)
        many.append(connection(QString::number(i)));
    controller.setTrackerInfos({connection("a")});
    controller.setTrackerInfos(many);
    // While following, the limit is not applied: 6000 rows are stored, and in the caller's own
    // storage.
    EXPECT_TRUE(controller.state().trackerInfos.isSharedWith(many));

    controller.setAutoScrollToEnd();
    // Resuming replaces the rows instead of merging them and sets the flag again. The ten repeated
    // rows are kept, giving 6010.
    controller.resumeAutoScrollToEnd(many + many.mid(0, 10));
    EXPECT_TRUE(controller.state().autoScrollToEnd);
    EXPECT_EQ(controller.state().trackerInfos.size(), 6010);
}

TEST_F(TrackerInfoListControllerTest, FilterChangesKeepTheRestAndEqualStatesTellNobody)
{
    const auto a = connection("a", "h", "Safari");
    controller.setTrackerInfos({a});
    controller.updateKeywords({"Safari"});
    controller.search(QStringLiteral("h"));
    EXPECT_EQ(notices, 3);
    EXPECT_EQ(controller.state(),
              (TrackerInfosState{.trackerInfos = {a}, .keywords = {"Safari"}, .query = "h", .autoScrollToEnd = true}));

    // Equal content in another object. States are compared by content, so nothing is sent and the
    // controller keeps the object it already had.
    controller.setTrackerInfos({connection("a", "h", "Safari")});
    controller.updateKeywords({"Safari"});
    controller.search(QStringLiteral("h"));
    controller.resumeAutoScrollToEnd({a});
    EXPECT_EQ(notices, 3);
    EXPECT_EQ(controller.state().trackerInfos.first(), a);

    controller.setAutoScrollToEnd();
    // The first call changes the flag and gives the fourth notice; the second finds it already off
    // and gives none.
    controller.setAutoScrollToEnd();
    EXPECT_EQ(notices, 4);
}

TEST(LiveLists, AnswersKeepTheRowsThatDidNotChange)
{
    const auto row = [](const QString &id, qint64 upload) {
        return TrackerInfo{.id = id, .upload = upload, .metadata = {.host = id + QStringLiteral(".example")}};
    };
    // With no earlier rows each one becomes a new object. These three are the rows later answers
    // may reuse.
    const QList<TrackerInfoPtr> previous = keepUnchangedRows({}, {row("a", 1), row("b", 1), row("c", 1)});
    struct Case
    {
        const char *name;
        QList<TrackerInfo> answer;
        // For each row of the answer, the place of the earlier row it must
        // be, or -1 for a new object.
        QList<int> sameAs;
    };
    const Case cases[] = {
        {"one row changed", {row("a", 1), row("b", 2), row("c", 1)}, {0, -1, 2}},
        {"reordered, one gone, one new", {row("c", 1), row("d", 1), row("a", 1)}, {2, -1, 0}},
        {"same id, other content", {row("a", 5)}, {-1}},
        {"all new", {row("x", 1), row("y", 1)}, {-1, -1}},
        {"empty", {}, {}},
    };
    // Rows are paired by id, not by position, and reused only if the whole content is equal. In
    // the reordered case c and a keep their old objects at new places, while d gets a new one.
    for (const Case &cs : cases) {
        const QList<TrackerInfoPtr> rows = keepUnchangedRows(previous, cs.answer);
        ASSERT_EQ(rows.size(), cs.answer.size()) << cs.name;
        EXPECT_FALSE(rows.isSharedWith(previous)) << cs.name;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // This compares content, through the dereferenced pointer; the checks below compare
            // the pointers themselves.
            EXPECT_EQ(*rows.at(i), cs.answer.at(i)) << cs.name << " row " << i;
            if (cs.sameAs.at(i) >= 0)
                EXPECT_EQ(rows.at(i), previous.at(cs.sameAs.at(i))) << cs.name << " row " << i;
            else
                EXPECT_TRUE(std::none_of(previous.cbegin(), previous.cend(),
                                         [&](const TrackerInfoPtr &old) { return old == rows.at(i); }))
                    << cs.name << " row " << i;
        }
    }

    // An answer equal to the rows held is those rows, storage and all.
    EXPECT_TRUE(keepUnchangedRows(previous, {row("a", 1), row("b", 1), row("c", 1)}).isSharedWith(previous));
    // Both rows can be reused, but the answer is shorter than the list held, so the list itself
    // has to be a new one.
    EXPECT_FALSE(keepUnchangedRows(previous, {row("a", 1), row("b", 1)}).isSharedWith(previous));
}

TEST_F(TrackerInfoListControllerTest, AnEqualAnswerTellsNobody)
{
    const auto row = [](const QString &id, qint64 upload) { return TrackerInfo{.id = id, .upload = upload}; };
    controller.setAnswer({row("a", 1), row("b", 1)});
    // This copy shares storage with the controller's list, which lets the next check prove that an
    // equal answer left that list in place.
    const QList<TrackerInfoPtr> first = controller.state().trackerInfos;
    EXPECT_EQ(notices, 1);

    controller.setAnswer({row("a", 1), row("b", 1)});
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(controller.state().trackerInfos.isSharedWith(first));

    controller.setAnswer({row("a", 1), row("b", 9)});
    EXPECT_EQ(notices, 2);
    // Only the changed row gets a new object. The unchanged one must be the same pointer as
    // before, not merely equal.
    EXPECT_EQ(controller.state().trackerInfos.at(0), first.at(0));
    EXPECT_NE(controller.state().trackerInfos.at(1), first.at(1));
    EXPECT_EQ(controller.state().trackerInfos.at(1)->upload, 9);
}

TEST(LiveListHolders, LogAndDnsCaps)
{
    LogListController logs;
    DnsQueryListController queries;
    EXPECT_EQ(logs.maxLength(), 10000);
    EXPECT_EQ(queries.maxLength(), 6000);

    QList<LogPtr> lines;
    for (int i = 0; i < 10005; ++i)
        lines.append(logLine(LogLevel::info, QString::number(i)));
    logs.setLogs({logLine(LogLevel::error, "first")});
    logs.setAutoScrollToEnd();
    logs.setLogs(lines);
    // One held line and 10005 new ones make 10006, six over the limit. The line held first has to
    // survive the cut.
    EXPECT_EQ(logs.state().logs.size(), 10000);
    EXPECT_EQ(logs.state().logs.first()->payload, QStringLiteral("first"));

    const auto a = dnsQuery("a", "A"), b = dnsQuery("b", "A");
    queries.setDnsQueries({a});
    queries.setAutoScrollToEnd();
    // b is not among the held rows, so with following off it is appended after a instead of
    // replacing it.
    queries.setDnsQueries({b});
    EXPECT_EQ(idsOf(queries.state().dnsQueries), (QList<QString>{"a", "b"}));
}

} // namespace
