/*
 * Checks the cells that hold run-time state in memory: bounded feeds, counters and pages, external
 * providers, delay results and the keys being updated. A test builds its own ProviderContainer,
 * works through a notifier, then reads the value back and often counts the publications with a
 * Heard watcher. Two rules recur: an operation that alters nothing publishes nothing, and a value
 * read earlier stays as it was when the cell moves on. Where a watcher is created matters, since
 * it counts only what is published after it. The external provider sync also runs through a
 * CoreController over a fake core that is told in advance to answer or fail.
 */
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/providers/app_state_cells.h"
#include "tests/core/fake_core_handler.h"

#include "tests/providers/providers_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using cells::ProviderContainer;

// The id is the number as text, so the first and last ids of a feed reveal which requests were
// dropped.
TrackerInfoPtr requestNumbered(int i)
{
    return std::make_shared<const TrackerInfo>(TrackerInfo{.id = QString::number(i)});
}

TEST(BoundedFeeds, The2001stRequestDropsTheOldest)
{
    ProviderContainer container;
    Heard watching(container, requestsProvider);
    auto &requests = container.notifier(requestsProvider);
    // Ids 0 to 2000 make 2001 appends against a bound of 2000, so exactly id 0 falls out and "1"
    // becomes the first.
    for (int i = 0; i <= 2000; ++i)
        requests.addRequest(requestNumbered(i));

    const auto list = container.read(requestsProvider).list();
    ASSERT_EQ(list.size(), 2000);
    EXPECT_EQ(list.first()->id, QStringLiteral("1"));
    EXPECT_EQ(list.last()->id, QStringLiteral("2000"));
    EXPECT_EQ(watching.count(), 2001) << "every append is a new value";
}

// Each feed holds its own capacity and drops beyond it.
TEST(BoundedFeeds, EachFeedKeepsItsCapacity)
{
    // The feeds differ in item type and in the name of their append method, so each case wraps
    // both operations in functions that need just the container.
    struct Case
    {
        const char *name;
        qsizetype capacity;
        std::function<void(ProviderContainer &)> append;
        std::function<qsizetype(ProviderContainer &)> size;
    };
    const Case cases[] = {
        {"logs", 5000,
         [](ProviderContainer &c) {
             c.notifier(logsProvider).add(std::make_shared<const Log>(Log{.payload = QStringLiteral("line")}));
         },
         [](ProviderContainer &c) { return c.read(logsProvider).size(); }},
        {"dns queries", 3000,
         [](ProviderContainer &c) {
             c.notifier(dnsQueriesProvider).addQuery(std::make_shared<const DnsQuery>(DnsQuery{.domain = "a.example"}));
         },
         [](ProviderContainer &c) { return c.read(dnsQueriesProvider).size(); }},
        {"traffics", 30, [](ProviderContainer &c) { c.notifier(trafficsProvider).addTraffic(Traffic{}); },
         [](ProviderContainer &c) { return c.read(trafficsProvider).size(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProviderContainer container;
        // Five appends beyond the bound: for traffics 35 go in and 30 must remain.
        for (qsizetype i = 0; i < c.capacity + 5; ++i)
            c.append(container);
        EXPECT_EQ(c.size(container), c.capacity);
    }
}

// A batch enters a feed in order as one new value, and the feed's bound
// holds for it as for single appends: a batch larger than the bound keeps
// its newest items.
template <class P, class Make, class Add, class Text>
void checkBatches(const P &provider, qsizetype capacity, Make make, Add addAll, Text textOf)
{
    ProviderContainer container;
    Heard watching(container, provider);
    // The range is half open, so append(3, 3) hands over an empty batch. The item type is taken
    // from what make returns, which lets one helper serve shared pointers and plain values.
    const auto append = [&](int from, int to) {
        QList<decltype(make(0))> items;
        for (int i = from; i < to; ++i)
            items.append(make(i));
        addAll(container.notifier(provider), std::move(items));
    };
    const auto texts = [&] {
        QStringList out;
        // Held in a local for the length of the loop; were list() to return a reference, calling
        // it on a temporary in the loop header would leave it dangling.
        const auto value = container.read(provider);
        for (const auto &item : value.list())
            out.append(textOf(item));
        return out;
    };
    const auto cap = int(capacity);

    append(0, 3);
    EXPECT_EQ(texts(), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(watching.count(), 1);
    append(3, 3);
    EXPECT_EQ(watching.count(), 1) << "an empty batch is no new value";

    // Numbers 0 to 2 are held already, and this batch brings 3 to cap + 9. Of those cap + 10 items
    // the ten oldest go: with a bound of 30 the feed then shows 10 to 39.
    append(3, cap + 10);
    QStringList shown = texts();
    ASSERT_EQ(shown.size(), cap);
    EXPECT_EQ(shown.first(), QString::number(10));
    EXPECT_EQ(shown.last(), QString::number(cap + 9));
    EXPECT_EQ(watching.count(), 2);

    // The batch alone is twice the bound, so its own first half is lost as well: with 30, the
    // numbers 0 to 59 go in and 30 to 59 stay.
    append(0, 2 * cap);
    shown = texts();
    ASSERT_EQ(shown.size(), cap) << "a batch beyond the bound";
    EXPECT_EQ(shown.first(), QString::number(cap));
    EXPECT_EQ(shown.last(), QString::number(2 * cap - 1));
    EXPECT_EQ(watching.count(), 3);
    // The version rises once for each batch that was not empty, in step with the publications:
    // three here, with the empty batch left out.
    EXPECT_EQ(container.read(provider).version(), 3);
}

TEST(BoundedFeeds, ABatchIsOneValueInOrderWithinTheBound)
{
    {
        SCOPED_TRACE("logs");
        checkBatches(
            logsProvider, 5000, [](int i) { return std::make_shared<const Log>(Log{.payload = QString::number(i)}); },
            [](Logs &logs, QList<LogPtr> items) { logs.addAll(std::move(items)); },
            [](const LogPtr &log) { return log->payload; });
    }
    {
        SCOPED_TRACE("requests");
        checkBatches(
            requestsProvider, 2000, requestNumbered,
            [](Requests &requests, QList<TrackerInfoPtr> items) { requests.addRequests(std::move(items)); },
            [](const TrackerInfoPtr &request) { return request->id; });
    }
    {
        SCOPED_TRACE("dns queries");
        checkBatches(
            dnsQueriesProvider, 3000,
            [](int i) { return std::make_shared<const DnsQuery>(DnsQuery{.domain = QString::number(i)}); },
            [](DnsQueries &queries, QList<DnsQueryPtr> items) { queries.addQueries(std::move(items)); },
            [](const DnsQueryPtr &query) { return query->domain; });
    }
    {
        SCOPED_TRACE("traffics");
        // A traffic item has no text of its own, so the number travels in its up field and is
        // turned back into text for the comparison.
        checkBatches(
            trafficsProvider, 30, [](int i) { return Traffic{.up = i}; },
            [](Traffics &traffics, QList<Traffic> items) { traffics.addTraffics(std::move(items)); },
            [](const Traffic &traffic) { return QString::number(traffic.up.toInteger()); });
    }
}

// An operation that awaited may come back after the container is gone.
TEST(BoundedFeeds, AnAppendAfterTheCellIsGoneIsDropped)
{
    // Declared outside the block so that the notifier outlives its container. Without this owner
    // the raw pointer below would refer to a destroyed object by the time the append is tried.
    std::shared_ptr<cells::detail::NotifierBase> kept;
    Requests *requests = nullptr;
    {
        ProviderContainer container;
        requests = &container.notifier(requestsProvider);
        kept = requests->retain();
    }
    // Being unmounted is the state the late append has to notice; it must neither throw nor need
    // the container.
    EXPECT_FALSE(requests->mounted());
    EXPECT_NO_THROW(requests->addRequest(requestNumbered(1)));
}

TEST(BoundedFeeds, ClearingTrafficsLeavesTheEarlierValueItsItems)
{
    ProviderContainer container;
    auto &traffics = container.notifier(trafficsProvider);
    traffics.addTraffic(Traffic{});
    traffics.addTraffic(Traffic{});
    // Taken before the clear, to show that clearing gives the cell a new value and does not empty
    // the one already handed out.
    const auto before = container.read(trafficsProvider);

    traffics.clear();
    const auto after = container.read(trafficsProvider);
    EXPECT_TRUE(after.isEmpty());
    // Clearing removes the items but keeps the bound, so later appends are still limited to 30.
    EXPECT_EQ(after.maxLength(), 30);
    EXPECT_EQ(before.size(), 2);
}

TEST(SmallOperations, CountersAndPages)
{
    ProviderContainer container;
    // The call returns the number from before the increment: it gives 0, and the cell then reads
    // 1.
    EXPECT_EQ(container.notifier(sortNumProvider).add(), 0);
    EXPECT_EQ(container.read(sortNumProvider), 1);

    container.notifier(currentPageLabelProvider).toProfiles();
    EXPECT_EQ(container.read(currentPageLabelProvider), PageLabel::profiles);

    auto &groups = container.notifier(delayTestingGroupsProvider);
    EXPECT_TRUE(groups.start(QStringLiteral("g")));
    // A second start of a running group returns false, which tells the caller that the group is
    // already being tested.
    EXPECT_FALSE(groups.start(QStringLiteral("g")));
    // Created after the starts, so the count covers the stops alone; stopping a group that is not
    // running must leave it at 0.
    Heard watching(container, delayTestingGroupsProvider);
    groups.stop(QStringLiteral("other"));
    EXPECT_EQ(watching.count(), 0);
    groups.stop(QStringLiteral("g"));
    EXPECT_TRUE(container.read(delayTestingGroupsProvider).isEmpty());
}

// The type is the same for each provider made here, so comparisons between them turn on name and
// count.
ExternalProvider externalProvider(const QString &name, qint64 count)
{
    return ExternalProvider{.name = name, .type = QStringLiteral("Proxy"), .count = count};
}

TEST(Providers, SyncProvidersReloadsTheListOrKeepsItWhenTheCoreFails)
{
    auto core = std::make_shared<coretest::FakeCoreHandler>();
    // The one fake fills both constructor arguments, so the test can queue replies and read what
    // was sent in a single place.
    CoreController controller(core, core);
    const QList<ExternalProvider> start{externalProvider("old", 1)};
    ProviderContainer container(
        {providersProvider.overrideWithValue(start), coreHandlerProvider.overrideWithValue(&controller)});

    ExternalProvider loaded = externalProvider("a", 3);
    loaded.updateAt = QDateTime::fromString(QStringLiteral("2026-01-01T00:00:00Z"), Qt::ISODate);
    // The reply is written with the type's own toJson and wrapped in brackets, because the core
    // answers with a list.
    const std::string fresh = "[" + loaded.toJson().dump() + "]";
    core->answer(fresh.c_str());
    awaitTask(container.notifier(providersProvider).syncProviders());
    ASSERT_EQ(container.read(providersProvider).size(), 1);
    EXPECT_EQ(container.read(providersProvider).at(0).name, QStringLiteral("a"));
    EXPECT_EQ(container.read(providersProvider).at(0).count, 3);
    EXPECT_TRUE(core->sent.value(0).startsWith(QLatin1String("getExternalProviders")));

    const QList<ExternalProvider> before = container.read(providersProvider);
    // The failure must do two things: reach whoever awaits the sync, and leave the list from the
    // earlier successful sync in place.
    core->fail(std::make_exception_ptr(std::runtime_error("core gone")));
    EXPECT_THROW(awaitTask(container.notifier(providersProvider).syncProviders()), std::runtime_error);
    EXPECT_EQ(container.read(providersProvider), before);
}

TEST(Providers, SetProviderReplacesOnlyAProviderOfTheSameName)
{
    // The notified field is the number of publications expected. A provider with an unknown name
    // is not appended, so that case expects the starting list and 0, just like an absent provider.
    struct Case
    {
        const char *name;
        std::optional<ExternalProvider> given;
        QList<ExternalProvider> expected;
        int notified;
    };
    const QList<ExternalProvider> start{externalProvider("a", 1), externalProvider("b", 2)};
    const Case cases[] = {
        {"same name", externalProvider("b", 9), {externalProvider("a", 1), externalProvider("b", 9)}, 1},
        {"name not in the list", externalProvider("z", 9), start, 0},
        {"none", std::nullopt, start, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProviderContainer container({providersProvider.overrideWithValue(start)});
        Heard watching(container, providersProvider);
        container.notifier(providersProvider).setProvider(c.given);
        EXPECT_EQ(container.read(providersProvider), c.expected);
        EXPECT_EQ(watching.count(), c.notified);
    }
}

// Results are filed by test address first and proxy name second, so the same proxy can hold a
// separate result under each of these.
const QString urlA = QStringLiteral("https://a.example/generate_204");
const QString urlB = QStringLiteral("https://b.example/generate_204");

// An empty value stands for a proxy without a result, as opposed to -1, which is stored like any
// other number.
Delay delayOf(const QString &url, const QString &name, std::optional<qint64> value)
{
    return Delay{.name = name, .url = url, .value = value};
}

TEST(DelayTable, OnlyChangedResultsArePublished)
{
    ProviderContainer container;
    Heard watching(container, delayDataSourceProvider);
    auto &delays = container.notifier(delayDataSourceProvider);

    // Three results under two addresses go in together and are published once.
    delays.setDelays({delayOf(urlA, "p1", 120), delayOf(urlA, "p2", 80), delayOf(urlB, "p1", -1)});
    EXPECT_EQ(watching.count(), 1) << "one batch, one publication";
    const DelayMap first = container.read(delayDataSourceProvider);
    EXPECT_EQ(first.keys(), QList<QString>({urlA, urlB}));
    EXPECT_EQ(first.value(urlA).value("p1"), 120);

    // This batch repeats two of the three results and leaves out p2. Nothing is published, so a
    // proxy missing from a batch keeps its entry.
    delays.setDelays({delayOf(urlA, "p1", 120), delayOf(urlB, "p1", -1)});
    // An empty result for a proxy without an entry must not create one, or the table would change
    // with nothing to show.
    delays.setDelays({delayOf(urlA, "never-tested", std::nullopt)});
    EXPECT_EQ(watching.count(), 1) << "equal results, and none for a proxy without an entry";
    EXPECT_FALSE(container.read(delayDataSourceProvider).value(urlA).contains("never-tested"));

    delays.setDelays({delayOf(urlA, "p2", 95)});
    EXPECT_EQ(watching.count(), 2);
    EXPECT_EQ(container.read(delayDataSourceProvider).value(urlA).value("p2"), 95);
    EXPECT_EQ(first.value(urlA).value("p2"), 80) << "an earlier value stays what it was";
}

TEST(DelayTable, AMapAssignedFromOutsideIsNeverWrittenInto)
{
    ProviderContainer container;
    auto &delays = container.notifier(delayDataSourceProvider);
    const DelayMap assigned{{urlA, {{"p1", 100}}}};
    // From here the cell and the local map may share storage, so an update made in place could
    // show through in assigned.
    delays.setValue(assigned);

    // Changes an existing entry and adds a new one within the same inner map, so the copy has to
    // reach the inner level and not just the outer one.
    delays.setDelays({delayOf(urlA, "p1", 200), delayOf(urlA, "p2", 50)});
    EXPECT_EQ(assigned, (DelayMap{{urlA, {{"p1", 100}}}}));
    EXPECT_EQ(container.read(delayDataSourceProvider), (DelayMap{{urlA, {{"p1", 200}, {"p2", 50}}}}));
}

TEST(UpdatingKeys, AKeyStaysUntilItsLastTokenCloses)
{
    ProviderContainer container;
    auto &keys = container.notifier(updatingKeysProvider);
    // Each start hands out the next token, and a key stays in the set while one of its tokens is
    // open. Here "a" is held twice, by t and t + 1, so closing t alone must not remove it.
    const qint64 t = keys.start(QStringLiteral("a"));
    EXPECT_EQ(keys.start(QStringLiteral("a")), t + 1);

    keys.stop(QStringLiteral("a"), t);
    EXPECT_TRUE(container.read(updatingKeysProvider).contains(QStringLiteral("a")));
    keys.stop(QStringLiteral("a"), t + 1);
    EXPECT_FALSE(container.read(updatingKeysProvider).contains(QStringLiteral("a")));
    // The count runs on after the key is gone. If t were given out again, a late stop from the
    // first start would close this new one.
    EXPECT_EQ(keys.start(QStringLiteral("a")), t + 2) << "tokens are not reused";
}

TEST(UpdatingKeys, StoppingWhatIsNotHeldChangesNothing)
{
    // Each act receives the token of the one open start, of key "a". The token t + 7 was never
    // handed out, so it must not close that start although the key matches.
    struct Case
    {
        const char *name;
        std::function<void(UpdatingKeys &, qint64 token)> act;
    };
    const Case cases[] = {
        {"stop of a key never started", [](UpdatingKeys &k, qint64 t) { k.stop(QStringLiteral("never"), t); }},
        {"stop with a token of no start", [](UpdatingKeys &k, qint64 t) { k.stop(QStringLiteral("a"), t + 7); }},
        {"stopKeys of keys not held", [](UpdatingKeys &k, qint64) { k.stopKeys({QStringLiteral("x"), QStringLiteral("y")}); }},
        {"stopKeys of no keys", [](UpdatingKeys &k, qint64) { k.stopKeys({}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProviderContainer container;
        auto &keys = container.notifier(updatingKeysProvider);
        const qint64 token = keys.start(QStringLiteral("a"));
        // Watching begins after the start, so a single publication from the act would already fail
        // the case.
        Heard watching(container, updatingKeysProvider);
        c.act(keys, token);
        EXPECT_EQ(watching.count(), 0);
        EXPECT_EQ(container.read(updatingKeysProvider), QSet<QString>({QStringLiteral("a")}));
    }
}

TEST(UpdatingKeys, CoreKeysGoWhenTheCoreLeavesConnected)
{
    // Connecting counts as leaving too: the core keys go on any of these steps away from
    // connected, not just on a full disconnect.
    const CoreStatus leaving[] = {CoreStatus::disconnected, CoreStatus::connecting};
    for (const CoreStatus next : leaving) {
        SCOPED_TRACE(enumName(next).toStdString());
        ProviderContainer container({coreStatusProvider.overrideWithValue(CoreStatus::connected)});
        auto &keys = container.notifier(updatingKeysProvider);
        keys.start(QStringLiteral("geo"), UpdatingScope::core);
        // Started without a scope, which means local, as the last check of the loop confirms; that
        // is why it survives the status change.
        keys.start(QStringLiteral("profile"));
        EXPECT_EQ(keys.scopeOf(QStringLiteral("geo")), UpdatingScope::core);

        container.notifier(coreStatusProvider).setValue(next);
        EXPECT_EQ(container.read(updatingKeysProvider), QSet<QString>({QStringLiteral("profile")}));
        // The scope is forgotten along with the key, so it cannot carry over to a later start of
        // the same name.
        EXPECT_EQ(keys.scopeOf(QStringLiteral("geo")), std::nullopt);
        EXPECT_EQ(keys.scopeOf(QStringLiteral("profile")), UpdatingScope::local);
    }
}

TEST(UpdatingKeys, ALaterStartReplacesTheScope)
{
    ProviderContainer container({coreStatusProvider.overrideWithValue(CoreStatus::connected)});
    auto &keys = container.notifier(updatingKeysProvider);
    keys.start(QStringLiteral("geo"), UpdatingScope::core);
    // The key now has two open tokens but a single scope, the one given last. Had core remained,
    // the disconnect below would remove the key.
    keys.start(QStringLiteral("geo"), UpdatingScope::local);
    container.notifier(coreStatusProvider).setValue(CoreStatus::disconnected);
    EXPECT_TRUE(container.read(updatingKeysProvider).contains(QStringLiteral("geo")));
}

} // namespace
