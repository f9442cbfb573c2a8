/*
 * Checks how computed cells follow the cells they watch: when they build again, what their
 * listeners hear, and which watches hold after a rebuild. Tests write to Settable sources through
 * the container's notifier, then compare build counters captured by reference with the values that
 * reached a listener. A provider just describes a cell and the container holds its state, so a new
 * container starts from the first values again even when the providers are shared. Where rebuilds
 * should follow the writes, a subscription stays in scope, because a cell nobody listens to waits
 * for the next read.
 */
#include "tests/platform/cells/cells_test_support.h"

#include "app/foundation/records/record.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using cells::ProviderContainer;
using cells::Ref;

// Passes itself to Record as the template argument, which lets the base reach fields() and
// typeName. The number, the string and the list allow a change in one field while another stays
// equal.
struct Endpoint : Record<Endpoint>
{
    QString host;
    qint64 port = 0;
    QList<QString> tags;
    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&Endpoint::host, "host"), field(&Endpoint::port, "port"),
                              field(&Endpoint::tags, "tags")};
    }
    static constexpr std::string_view typeName = "Endpoint";
};

TEST(DerivedCell, RecomputesOncePerChangeAndNeverForAnEqualValue)
{
    struct Case
    {
        const char *name;
        QList<int> writes;
        // Counts the first build, made when the listener subscribes, so a case without any change
        // expects 1.
        int builds;
        // Holds the doubled values. The first one, 0, is missing because subscribing does not
        // report the current value.
        QList<int> heard;
    };
    // Equality is judged against the value held just before, not the one at the start: from 0, the
    // writes 1 and 0 are two changes, giving 3 builds and the values 2 and 0.
    const Case cases[] = {
        {"no write", {}, 1, {}},
        {"one change", {5}, 2, {10}},
        {"the value it holds", {0}, 1, {}},
        {"a change, then the same value", {5, 5}, 2, {10}},
        {"three changes", {1, 2, 3}, 4, {2, 4, 6}},
        {"there and back", {1, 0}, 3, {2, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SettableProvider<int> source{"source"};
        int builds = 0;
        const cells::Provider<int> doubled{"doubled", [&](Ref &ref) {
                                               ++builds;
                                               return ref.watch(source) * 2;
                                           }};
        ProviderContainer container;
        QList<int> heard;
        auto subscription = container.listen(doubled, [&](int v) { heard.append(v); });
        // Outside a batch each write is delivered before the next one, so three different values
        // cost three rebuilds.
        for (int w : c.writes)
            container.notifier(source).setValue(w);
        EXPECT_EQ(builds, c.builds);
        EXPECT_EQ(heard, c.heard);
    }
}

// However its build is given (a lambda kept as its own type, a std::function,
// a mutable lambda, an override, a family member watched by a key made anew
// in each build), a cell rebuilds once per change and tells its listener
// only of new values.
TEST(DerivedCell, EveryFormOfBuildRebuildsAlike)
{
    // Shared by all cases, yet it starts at 0 in each, as its state belongs to the case's own
    // container.
    const SettableProvider<int> source{"source"};
    int builds = 0;
    // Integer division makes neighbouring inputs give equal results: 2 and 3 both give 1, a
    // rebuild the listener must not hear of.
    const auto half = [&](Ref &ref) {
        ++builds;
        return ref.watch(source) / 2;
    };
    const cells::Provider<int> direct{"direct", half};
    const cells::Provider<int> wrapped{"wrapped", std::function<int(Ref &)>(half)};
    // Changing its own captured counter makes the call operator non-const, so the cell must be
    // able to hold and call a build that changes.
    const cells::Provider<int> counting{"counting", [&, runs = 0](Ref &ref) mutable {
                                            ++runs;
                                            return half(ref);
                                        }};
    // Its own build gives -1, so an override that did not take effect would show in the values
    // heard and read.
    const cells::Provider<int> replaced{"replaced", [](Ref &) { return -1; }};
    const cells::ProviderFamily<int, int> members{"members", [&](Ref &ref, const int &) { return half(ref); }};
    // The key is made again in each build and must lead to the same member cell. The counter sits
    // in half, so for this case it counts builds of the member, not of viaMember.
    const cells::Provider<int> viaMember{"viaMember", [&](Ref &ref) { return ref.watch(members(3)); }};
    struct Case
    {
        const char *name;
        const cells::Provider<int> *cell;
        QList<cells::Override> overrides;
    };
    const Case cases[] = {
        {"a lambda", &direct, {}},
        {"a std::function", &wrapped, {}},
        {"a mutable lambda", &counting, {}},
        {"an override", &replaced, {replaced.overrideWith(half)}},
        {"a family member watched by a new key each time", &viaMember, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The providers outlive the loop and share this counter, so each case has to start it
        // again.
        builds = 0;
        ProviderContainer container(c.overrides);
        QList<int> heard;
        auto subscription = container.listen(*c.cell, [&](int v) { heard.append(v); });
        // From 0, the halves are 1, 1, 2, 2 and 3. The second 4 equals the value held and builds
        // nothing, which leaves four rebuilds after the first build; the repeated 1 is built but
        // not heard.
        for (int w : {2, 3, 4, 4, 6})
            container.notifier(source).setValue(w);
        EXPECT_EQ(builds, 5) << "the first build and one per new source value";
        EXPECT_EQ(heard, (QList<int>{1, 2, 3}));
        EXPECT_EQ(container.read(*c.cell), 3);
    }
}

// A recomputed cell that comes out equal stops the change: what watches it
// does not recompute.
TEST(DerivedCell, AnEqualResultStopsTheChangeDownstream)
{
    const SettableProvider<int> source{"source"};
    // Rebuilt for each new source value, but its result changes just when the parity does.
    const cells::Provider<bool> odd{"odd", [&](Ref &ref) { return ref.watch(source) % 2 != 0; }};
    int labelBuilds = 0;
    const cells::Provider<QString> label{"label", [&](Ref &ref) {
                                             ++labelBuilds;
                                             return ref.watch(odd) ? QStringLiteral("odd") : QStringLiteral("even");
                                         }};
    ProviderContainer container;
    QStringList heard;
    auto subscription = container.listen(label, [&](const QString &v) { heard.append(v); });
    // The start is even, so 2 and 4 stop at odd. 5 turns the label to "odd", 7 and 9 stop again,
    // and 10 turns it back: two rebuilds after the first build.
    for (int w : {2, 4, 5, 7, 9, 10})
        container.notifier(source).setValue(w);
    EXPECT_EQ(labelBuilds, 3);
    EXPECT_EQ(heard, (QStringList{"odd", "even"}));
}

TEST(DerivedCell, ADiamondRecomputesOnceAndSeesOneConsistentState)
{
    const SettableProvider<int> source{"source"};
    const cells::Provider<int> plusOne{"plusOne", [&](Ref &ref) { return ref.watch(source) + 1; }};
    const cells::Provider<int> twice{"twice", [&](Ref &ref) { return ref.watch(source) * 2; }};
    int builds = 0;
    // Keeps both inputs of each build, so a build that mixed a new value with an old one would
    // show up as a pair.
    QList<std::pair<int, int>> seen;
    const cells::Provider<int> sum{"sum", [&](Ref &ref) {
                                       ++builds;
                                       const int a = ref.watch(plusOne);
                                       const int b = ref.watch(twice);
                                       seen.append({a, b});
                                       return a + b;
                                   }};
    ProviderContainer container;
    QList<int> heard;
    auto subscription = container.listen(sum, [&](int v) { heard.append(v); });
    // Both branches must be up to date before sum builds: 3 gives 4 and 6, hence 10. Building as
    // soon as plusOne changed would add a pair {4, 0} and a third build.
    container.notifier(source).setValue(3);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(seen, (QList<std::pair<int, int>>{{1, 0}, {4, 6}}));
    EXPECT_EQ(heard, QList<int>{10});
}

TEST(DerivedCell, ABatchDeliversSeveralWritesOnce)
{
    const SettableProvider<int> x{"x"};
    const SettableProvider<int> y{"y"};
    int builds = 0;
    const cells::Provider<int> sum{"sum", [&](Ref &ref) {
                                       ++builds;
                                       return ref.watch(x) + ref.watch(y);
                                   }};
    ProviderContainer container;
    QList<int> heard;
    auto subscription = container.listen(sum, [&](int v) { heard.append(v); });
    // Delivery waits for the end of the batch. Written one by one, x and y would make sum 1 and
    // then 3, with one build more.
    container.batch([&] {
        container.notifier(x).setValue(1);
        container.notifier(y).setValue(2);
    });
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(heard, QList<int>{3});
}

TEST(DerivedCell, ASelectionRecomputesOnlyWhenThePartChanges)
{
    struct Case
    {
        const char *name;
        Endpoint write;
        int builds;
    };
    const Endpoint start{.host = "a", .port = 80};
    // copyWith changes a copy and start stays as it is, so each case differs from it by its own
    // edit alone.
    const Case cases[] = {
        {"another field changes", start.copyWith([](Endpoint &e) { e.host = "b"; }), 1},
        {"an equal record", start.copyWith([](Endpoint &e) { e.port = 80; }), 1},
        {"the selected field changes", start.copyWith([](Endpoint &e) { e.port = 81; }), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SettableProvider<Endpoint> endpoint{"endpoint"};
        int builds = 0;
        const cells::Provider<QString> portText{"portText", [&](Ref &ref) {
                                                    ++builds;
                                                    // Watches the port alone, so a write that changes
                                                    // just the host does not reach this cell.
                                                    return QString::number(ref.watch(endpoint.select(&Endpoint::port)));
                                                }};
        // Without the override the cell would start from a default Endpoint with port 0, and
        // writing port 80 would already count as a change.
        ProviderContainer container({endpoint.overrideWithValue(start)});
        auto subscription = container.listen(portText, [](const QString &) {});
        container.notifier(endpoint).setValue(c.write);
        EXPECT_EQ(builds, c.builds);
    }
}

TEST(DerivedCell, NothingRecomputesWhileNobodyNeedsIt)
{
    // Both cells are kept alive because no listener holds them; by default an unwatched cell is
    // disposed at a turn of the event loop.
    const SettableProvider<int> source{"source", cells::Lifetime::keepAlive};
    int builds = 0;
    const cells::Provider<int> doubled{"doubled",
                                       [&](Ref &ref) {
                                           ++builds;
                                           return ref.watch(source) * 2;
                                       },
                                       cells::Lifetime::keepAlive};
    ProviderContainer container;
    EXPECT_EQ(container.read(doubled), 0);
    // These writes leave doubled out of date without building it. The read below builds it once,
    // from the last value: 3 * 2 is 6.
    for (int w : {1, 2, 3})
        container.notifier(source).setValue(w);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(container.read(doubled), 6);
    EXPECT_EQ(builds, 2);
}

TEST(DerivedCell, WatchesFollowTheLatestBuild)
{
    const SettableProvider<bool> useLeft{"useLeft"};
    const SettableProvider<int> left{"left"};
    const SettableProvider<int> right{"right"};
    int builds = 0;
    const cells::Provider<int> chosen{"chosen", [&](Ref &ref) {
                                          ++builds;
                                          return ref.watch(useLeft) ? ref.watch(left) : ref.watch(right);
                                      }};
    ProviderContainer container;
    auto subscription = container.listen(chosen, [](int) {});
    // useLeft starts as false, so the first build watched right and this write passes it by.
    container.notifier(left).setValue(1);
    EXPECT_EQ(builds, 1);
    // The rebuild watches left in place of right, so the write to right on the next line causes no
    // build.
    container.notifier(useLeft).setValue(true);
    container.notifier(right).setValue(2);
    EXPECT_EQ(builds, 2);
    container.notifier(left).setValue(3);
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(container.read(chosen), 3);
}

// A rebuild that watches other cells than the build before it: afterwards
// exactly the cells it watches now reach it, once per change, and it reads
// them in its new order.
TEST(DerivedCell, WatchesThatChangeBetweenBuildsReachItExactly)
{
    struct Case
    {
        const char *name;
        // Indexes into sources, in the order in which the build watches them; after replaces this
        // list through the plan cell.
        QList<int> before;
        QList<int> after;
    };
    const Case cases[] = {
        {"the same watches", {0, 1, 2}, {0, 1, 2}},
        {"the last one dropped", {0, 1, 2}, {0, 1}},
        {"one more at the end", {0, 1}, {0, 1, 2}},
        {"another one in the middle", {0, 1, 2}, {0, 3, 2}},
        {"the same ones reordered", {0, 1, 2}, {2, 1, 0}},
        {"one watched twice", {0, 1}, {1, 1, 4}},
        {"none left", {0, 1, 2}, {}},
        {"all new", {0, 1}, {2, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list of watches is itself a watched cell, so writing it sets off the rebuild that
        // changes the others.
        const SettableProvider<QList<int>> plan{"plan"};
        const std::vector<SettableProvider<int>> sources{SettableProvider<int>("s0"), SettableProvider<int>("s1"),
                                                         SettableProvider<int>("s2"), SettableProvider<int>("s3"),
                                                         SettableProvider<int>("s4")};
        int builds = 0;
        // Each watch weighs its place, so a wrong order shows in the sum.
        const cells::Provider<int> weighed{"weighed", [&](Ref &ref) {
                                               ++builds;
                                               int sum = 0;
                                               int place = 1;
                                               for (const int i : ref.watch(plan))
                                                   sum += place++ * ref.watch(sources[size_t(i)]);
                                               return sum;
                                           }};
        ProviderContainer container({plan.overrideWithValue(c.before)});
        auto subscription = container.listen(weighed, [](int) {});
        // Mirrors what the sources hold, so the expected sum can be worked out without the cells.
        // It must change together with each write.
        QList<int> values{1, 2, 3, 4, 5};
        for (int i = 0; i < 5; ++i)
            container.notifier(sources[size_t(i)]).setValue(values[i]);
        // For "the same watches" the new plan equals the old one, so no rebuild happens and the
        // old watches must go on working.
        container.notifier(plan).setValue(c.after);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            // Taken anew for each source, so the builds from the setup and from the plan change do
            // not count.
            const int before = builds;
            values[i] += 10;
            container.notifier(sources[size_t(i)]).setValue(values[i]);
            // A source watched twice still causes one build: in {1, 1, 4} a write to source 1
            // counts once, though it enters the sum at places 1 and 2.
            EXPECT_EQ(builds - before, c.after.contains(i) ? 1 : 0);
            int expected = 0;
            int place = 1;
            // Repeats the weighing of the build on the mirrored values; an empty plan gives 0 on
            // both sides.
            for (const int j : c.after)
                expected += place++ * values[j];
            EXPECT_EQ(container.read(weighed), expected);
        }
    }
}

// Watchers leave a cell and come back in two groups, the later group
// subscribed after the first: the cell's list of watchers fills with gaps,
// is squeezed (moving the later group's entries), and every change still
// reaches exactly the watchers of that moment, once.
TEST(DerivedCell, WatchersLeavingAndComingBackAreEachToldOnce)
{
    // One switch per group, so a whole group changes sides with a single write.
    const SettableProvider<bool> firstOnLeft{"firstOnLeft", cells::Lifetime::keepAlive};
    const SettableProvider<bool> laterOnLeft{"laterOnLeft", cells::Lifetime::keepAlive};
    const SettableProvider<int> left{"left", cells::Lifetime::keepAlive};
    const SettableProvider<int> right{"right", cells::Lifetime::keepAlive};
    constexpr size_t firstGroup = 30;
    constexpr size_t laterGroup = 10;
    std::vector<int> builds(firstGroup + laterGroup, 0);
    std::vector<cells::Provider<int>> watchers;
    watchers.reserve(builds.size());
    for (size_t i = 0; i < builds.size(); ++i) {
        // The index is captured by value, as the build runs long after this loop has moved on; the
        // rest are references to locals that outlive the container.
        watchers.emplace_back(QStringLiteral("watcher%1").arg(i), [&, i](Ref &ref) {
            ++builds[i];
            const bool toLeft = ref.watch(i < firstGroup ? firstOnLeft : laterOnLeft);
            return ref.watch(toLeft ? left : right);
        });
    }
    ProviderContainer container;
    // Set before anyone subscribes, so the first builds already put all forty watchers on left.
    container.notifier(firstOnLeft).setValue(true);
    container.notifier(laterOnLeft).setValue(true);
    // Holding the subscriptions keeps the watchers listened to, so a change rebuilds them at once.
    // The loop below subscribes them by index, which puts the first group ahead of the later one.
    std::vector<cells::Subscription> subscriptions;
    for (const auto &watcher : watchers)
        subscriptions.push_back(container.listen(watcher, [](int) {}));
    // From everyone on left: the first group leaves, comes back, then the later group leaves, the
    // first follows so that left is empty, and at last all return.
    const std::pair<bool, bool> sides[] = {{false, true}, {true, true}, {true, false}, {false, false}, {true, true}};
    for (const auto &[first, later] : sides) {
        SCOPED_TRACE(testing::Message() << first << later);
        container.notifier(firstOnLeft).setValue(first);
        container.notifier(laterOnLeft).setValue(later);
        // Both sides change in each round, so a watcher is checked for hearing its own side and
        // for not hearing the one it left.
        for (const auto *changed : {&left, &right}) {
            // Copied after the switches were written, so the rebuilds that moved the watchers are
            // not counted.
            const std::vector<int> before = builds;
            container.notifier(*changed).update([](int v) { return v + 1; });
            for (size_t i = 0; i < builds.size(); ++i) {
                const bool watchesLeft = i < firstGroup ? first : later;
                // True when the watcher's side is the changed one, for right as well as left. In
                // the first round a change of left must rebuild watcher 30 once and watcher 0 not
                // at all.
                EXPECT_EQ(builds[i] - before[i], watchesLeft == (changed == &left) ? 1 : 0) << "watcher " << i;
            }
        }
    }
}

// The container tells watchers only about a new value that differs (==)
// from the old one; records compare field by field.
TEST(Notifier, ValueAndUpdateNotifyOnlyForAnUnequalState)
{
    struct Case
    {
        const char *name;
        std::function<void(Settable<Endpoint> &)> change;
        int notifications;
    };
    const Endpoint start{.host = "a", .port = 80, .tags = {"x"}};
    const Case cases[] = {
        {"update to a copy with a field set to its own value",
         [](Settable<Endpoint> &n) { n.update([](const Endpoint &e) { return e.copyWith([](Endpoint &c) { c.port = 80; }); }); },
         0},
        {"assigning the value it holds", [](Settable<Endpoint> &n) { n.setValue(n.value()); }, 0},
        {"a new list of the same elements",
         [](Settable<Endpoint> &n) { n.update([](const Endpoint &e) { return e.copyWith([](Endpoint &c) { c.tags = {"x"}; }); }); },
         0},
        {"a changed field",
         [](Settable<Endpoint> &n) { n.update([](const Endpoint &e) { return e.copyWith([](Endpoint &c) { c.port = 81; }); }); },
         1},
        {"a changed list",
         [](Settable<Endpoint> &n) { n.update([](const Endpoint &e) { return e.copyWith([](Endpoint &c) { c.tags.append("y"); }); }); },
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SettableProvider<Endpoint> endpoint{"endpoint"};
        // Starts at -1 because the first build, made by the subscription, is no notification;
        // after it the count is 0.
        int notifications = -1;
        const cells::Provider<qint64> watcher{"watcher", [&](Ref &ref) {
                                                  ++notifications;
                                                  // Watches the whole record though it returns the
                                                  // port. A changed tag list therefore rebuilds it
                                                  // while its result stays equal, which is why the
                                                  // test counts builds and not calls of the listener.
                                                  return ref.watch(endpoint).port;
                                              }};
        ProviderContainer container({endpoint.overrideWithValue(start)});
        auto subscription = container.listen(watcher, [](qint64) {});
        c.change(container.notifier(endpoint));
        EXPECT_EQ(notifications, c.notifications);
    }
}

} // namespace
