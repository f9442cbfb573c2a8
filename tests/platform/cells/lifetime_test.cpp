/*
 * Checks when cells, subscriptions, links and build contexts end, and in which order their
 * clean-ups run. Disposal of an unwatched cell waits for the event loop, so the tests call
 * turnEventLoop wherever a cell is expected to go, while a rebuild or the end of a container runs
 * clean-ups at once. Builders and clean-ups write into counters and lists local to the test; these
 * are declared before the container, because its destructor may still run clean-ups that use them.
 */
#include "tests/platform/cells/cells_test_support.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

using cells::ProviderContainer;
using cells::Ref;

// An unwatched auto-dispose cell goes at the next turn of the event loop,
// with everything it set up: its clean-up runs, its own listeners stop, and
// the cells only it watched go too.
TEST(Lifetime, AutoDisposeFreesAnUnwatchedCellAndItsSubscriptions)
{
    const SettableProvider<int> source{"source"};
    // Kept alive, so it is still the same cell when it is written after derived has gone; a
    // listener left behind would then be heard.
    const SettableProvider<int> events{"events", cells::Lifetime::keepAlive};
    int builds = 0;
    int disposed = 0;
    int heardEvents = 0;
    const cells::Provider<int> derived{"derived", [&](Ref &ref) {
                                           ++builds;
                                           ref.onDispose([&] { ++disposed; });
                                           ref.listen(events, [&](int) { ++heardEvents; });
                                           return ref.watch(source) + 1;
                                       }};
    ProviderContainer container;
    {
        auto watching = container.listen(derived, [](int) {});
        // This rebuilds derived: the second build begins after the first one's clean-up has run
        // and its listener on events has ended. Had that listener stayed, the next write to events
        // would be heard twice.
        container.notifier(source).setValue(5);
        container.notifier(events).setValue(1);
        EXPECT_EQ(heardEvents, 1);
        EXPECT_EQ(disposed, 1) << "the clean-up of the first build ran when it rebuilt";
        turnEventLoop();
        EXPECT_TRUE(container.exists(derived));
    }
    EXPECT_TRUE(container.exists(derived)) << "disposal waits for the event loop";
    turnEventLoop();
    EXPECT_FALSE(container.exists(derived));
    // Only derived watched source, so source goes in the same turn.
    EXPECT_FALSE(container.exists(source));
    EXPECT_EQ(disposed, 2);

    container.notifier(events).setValue(2);
    EXPECT_EQ(heardEvents, 1);

    // The 5 written earlier went with the old source cell. The new one starts at 0, and 0 + 1
    // gives 1. This is the third build, after the one for the listener and the one for the write.
    EXPECT_EQ(container.read(derived), 1) << "built again from the start";
    // Checks that the builds were one for the listener, one for the write and one for this read.
    EXPECT_EQ(builds, 3);
}

TEST(Lifetime, WhatHoldsACellAlive)
{
    // Each case reads the cell once without subscribing, so that only its lifetime or a link can
    // hold it. closeLink has a meaning only together with takeLink.
    struct Case
    {
        const char *name;
        cells::Lifetime lifetime;
        bool takeLink;
        bool closeLink;
        bool alive;
    };
    const Case cases[] = {
        {"auto-dispose, read once", cells::Lifetime::autoDispose, false, false, false},
        {"kept alive", cells::Lifetime::keepAlive, false, false, true},
        {"open keep-alive link", cells::Lifetime::autoDispose, true, false, true},
        {"closed keep-alive link", cells::Lifetime::autoDispose, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the builder, which stores its link here; the link stays open after the
        // build until it is closed.
        cells::KeepAliveLink link;
        const cells::Provider<int> cell{"cell",
                                        [&](Ref &ref) {
                                            if (c.takeLink)
                                                link = ref.keepAlive();
                                            return 1;
                                        },
                                        c.lifetime};
        ProviderContainer container;
        EXPECT_EQ(container.read(cell), 1);
        turnEventLoop();
        if (c.closeLink) {
            link.close();
            // Closing the link only makes the cell free to go, so another turn is needed before it
            // is gone.
            turnEventLoop();
        }
        EXPECT_EQ(container.exists(cell), c.alive);
    }
}

TEST(Lifetime, ReadsInOneTurnShareOneBuild)
{
    int builds = 0;
    // The value is the number of the build, so a repeated 1 means a shared cell and a 2 means a
    // new one. Nothing subscribes, so the cell lasts just until the loop turns.
    const cells::Provider<int> cell{"cell", [&](Ref &) { return ++builds; }};
    ProviderContainer container;
    EXPECT_EQ(container.read(cell), 1);
    EXPECT_EQ(container.read(cell), 1);
    turnEventLoop();
    EXPECT_EQ(container.read(cell), 2);
}

// Qt connections made with the cell's context end when it rebuilds.
TEST(Lifetime, ConnectionsMadeWithTheContextEndWithTheBuild)
{
    QObject source;
    int tick = 0;
    // Qt emits objectNameChanged only when the name differs, so each tick sets a new number.
    const auto emitTick = [&] { source.setObjectName(QString::number(++tick)); };
    const SettableProvider<int> generation{"generation"};
    QList<int> heard;
    const cells::Provider<int> cell{"cell", [&](Ref &ref) {
                                        const int g = ref.watch(generation);
                                        // With the build's context as receiver the connection ends
                                        // with that build. The second tick is therefore heard
                                        // once, with g = 1, and not again by the connection of the
                                        // first build with g = 0.
                                        QObject::connect(&source, &QObject::objectNameChanged, ref.context(),
                                                         [&heard, g] { heard.append(g); });
                                        return g;
                                    }};
    ProviderContainer container;
    auto watching = container.listen(cell, [](int) {});
    emitTick();
    container.notifier(generation).setValue(1);
    emitTick();
    watching.close();
    // The closed cell is disposed in this turn, so the third tick finds no connection.
    turnEventLoop();
    emitTick();
    EXPECT_EQ(heard, (QList<int>{0, 1}));
}

TEST(Lifetime, AListenerEndsWithItsOwner)
{
    const SettableProvider<int> source{"source", cells::Lifetime::keepAlive};
    ProviderContainer container;
    QList<int> heard;
    auto *owner = new QObject;
    // The returned subscription is not kept: with an owner given, the listener lives until that
    // QObject is destroyed.
    container.listen(owner, source, [&](int v) { heard.append(v); });
    container.notifier(source).setValue(1);
    delete owner;
    container.notifier(source).setValue(2);
    EXPECT_EQ(heard, QList<int>{1});
}

TEST(Lifetime, SubscriptionsAndLinksOutlivingTheirContainerAreInert)
{
    const SettableProvider<int> source{"source"};
    // Both handles are declared outside the container's block and so outlive it, together with the
    // cell that fills link.
    cells::Subscription subscription;
    cells::KeepAliveLink link;
    const cells::Provider<int> cell{"cell", [&](Ref &ref) {
                                        link = ref.keepAlive();
                                        return ref.watch(source);
                                    }};
    {
        ProviderContainer container;
        subscription = container.listen(cell, [](int) {});
        EXPECT_TRUE(subscription.isActive());
    }
    EXPECT_FALSE(subscription.isActive());
    EXPECT_FALSE(link.isOpen());
    // Closing either handle after its container has gone must do nothing, so owners need not care
    // which goes first.
    subscription.close();
    link.close();
}

// A container that goes ends each cell before the cells it watches, so a
// clean-up still finds what it relied on in place; where nothing decides,
// the newest goes first; a cell's own clean-ups run backwards.
TEST(Lifetime, TearingDownRunsEveryCleanUpWatchersFirst)
{
    QStringList ended;
    // Registers a clean-up that adds its text to ended. The text is moved into the callback, which
    // runs long after this call, and ended is taken by reference, so it must outlive the
    // container.
    const auto endsWith = [&ended](Ref &ref, QString what) {
        ref.onDispose([&ended, what = std::move(what)] { ended.append(what); });
    };
    // A part over a diamond: top watches left, then right; both watch bottom.
    const cells::Provider<int> bottom{"bottom", [&](Ref &ref) {
                                          endsWith(ref, "bottom");
                                          return 1;
                                      }};
    const cells::Provider<int> left{"left", [&](Ref &ref) {
                                        endsWith(ref, "left");
                                        return ref.watch(bottom);
                                    }};
    const cells::Provider<int> right{"right", [&](Ref &ref) {
                                         endsWith(ref, "right");
                                         return ref.watch(bottom);
                                     }};
    const cells::Provider<int> top{"top",
                                   [&](Ref &ref) {
                                       // Both clean-ups are registered before top watches
                                       // anything; even so, top ends before left and right,
                                       // because the watches decide the order between cells.
                                       endsWith(ref, "top, set up first");
                                       endsWith(ref, "top, set up last");
                                       return ref.watch(left) + ref.watch(right);
                                   },
                                   cells::Lifetime::keepAlive};
    const cells::Provider<int> lone{"lone",
                                    [&](Ref &ref) {
                                        endsWith(ref, "lone");
                                        return 0;
                                    },
                                    cells::Lifetime::keepAlive};
    // Held outside the block, so that the end of the container, and not the closing of this
    // subscription, ends the part.
    cells::Subscription part;
    {
        ProviderContainer container;
        // Built before the others and tied to none of them, lone is the oldest cell, so it goes
        // last.
        EXPECT_EQ(container.read(lone), 0);
        part = container.effect([&](Ref &ref) {
            endsWith(ref, "part");
            EXPECT_EQ(ref.watch(top), 2);
        });
    }
    // The part goes first, since it watches top, and top follows with its clean-ups backwards.
    // Nothing orders left and right, so the newer right goes first. bottom must wait for both of
    // them.
    EXPECT_EQ(ended, (QStringList{"part", "top, set up last", "top, set up first", "right", "left", "bottom", "lone"}));
}

// A sheet's scope ends before the container it was opened in, even when
// that container goes first.
TEST(Lifetime, ANestedScopeEndsBeforeItsParent)
{
    QStringList ended;
    const cells::Provider<int> shared{"shared",
                                      [&](Ref &ref) {
                                          ref.onDispose([&] { ended.append("shared"); });
                                          return 1;
                                      },
                                      cells::Lifetime::keepAlive};
    const cells::Provider<int> draft{"draft", [&](Ref &ref) {
                                         ref.onDispose([&] { ended.append("draft"); });
                                         return ref.watch(shared) + 1;
                                     }};
    auto root = std::make_unique<ProviderContainer>();
    EXPECT_EQ(root->read(shared), 1);
    // Listing draft with inScope puts its cell in this scope, while shared, which is not listed,
    // is still the root's. One watch thus crosses from the scope to the root.
    ProviderContainer scope(*root, {draft.inScope()});
    auto watching = scope.listen(draft, [](int) {});
    // The root goes while the scope object still exists. The scope's cells must end here as well,
    // since draft watches a cell of the root; the scope's own destructor runs only at the end of
    // the test.
    root.reset();
    EXPECT_EQ(ended, (QStringList{"draft", "shared"}));
    EXPECT_FALSE(watching.isActive());
}

// At a rebuild, what the last build set up ends backwards: a clean-up still
// has the connection made before it, not the one made after it.
TEST(Lifetime, ABuildsCleanUpsRunBackwards)
{
    QObject source;
    // Adds a dot each time so that the name really changes; setting an equal name would emit
    // nothing.
    const auto ping = [&] { source.setObjectName(source.objectName() + u'.'); };
    const SettableProvider<int> generation{"generation"};
    QStringList log;
    const cells::Provider<int> cell{"cell", [&](Ref &ref) {
                                        const int g = ref.watch(generation);
                                        // Runs last, when the connection set up after it has
                                        // already ended, so its ping adds no line. g is captured
                                        // by value, so the line carries the number of the build
                                        // that registered it.
                                        ref.onDispose([&, g] {
                                            ping();
                                            log.append(QStringLiteral("%1: set up first").arg(g));
                                        });
                                        QObject::connect(&source, &QObject::objectNameChanged, ref.context(),
                                                         [&, g] { log.append(QStringLiteral("%1: connection").arg(g)); });
                                        // Runs first, while the connection made before it still
                                        // works: its ping logs "0: connection" before it adds its
                                        // own line.
                                        ref.onDispose([&, g] {
                                            ping();
                                            log.append(QStringLiteral("%1: set up last").arg(g));
                                        });
                                        return g;
                                    }};
    ProviderContainer container;
    auto watching = container.listen(cell, [](int) {});
    container.notifier(generation).setValue(1);
    EXPECT_EQ(log, (QStringList{"0: connection", "0: set up last", "0: set up first"}));
}

// A build context kept past its build (by work that goes on after it) stops
// being current when the cell rebuilds, whatever the builds in between set
// up: a kept context, a clean-up, or nothing at all.
TEST(Lifetime, AKeptBuildContextEndsWithItsBuild)
{
    enum class Plan { keepContext, cleanUp, nothing };
    // The source value is the index of the plan for that build, so the values written must stay
    // within 0 to 7.
    const Plan plans[] = {Plan::keepContext, Plan::nothing,     Plan::nothing,     Plan::keepContext,
                          Plan::cleanUp,     Plan::keepContext, Plan::keepContext, Plan::nothing};
    const SettableProvider<int> source{"source"};
    // Holds copies of the Ref, since the one passed in belongs to the build. A deque does not move
    // its elements when it grows at the end.
    std::deque<Ref> kept;
    int cleanUps = 0;
    const cells::Provider<int> cell{"cell", [&](Ref &ref) {
                                        const int value = ref.watch(source);
                                        if (plans[value] == Plan::keepContext)
                                            kept.emplace_back(ref);
                                        else if (plans[value] == Plan::cleanUp)
                                            ref.onDispose([&] { ++cleanUps; });
                                        return value;
                                    }};
    ProviderContainer container;
    auto listening = container.listen(cell, [](int) {});
    // Starts at 1 because listening already ran the build for value 0.
    for (int value = 1; value < int(std::size(plans)); ++value) {
        SCOPED_TRACE(value);
        container.notifier(source).setValue(value);
        // Only the newest kept context may be current, and only if this build kept it. At value 3
        // there are two: the one from build 0 has ended and the one from build 3 is mounted. At
        // value 4 neither is.
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(kept[i].mounted(), plans[value] == Plan::keepContext && i + 1 == kept.size()) << "context " << i;
        EXPECT_EQ(cleanUps, value > 4 ? 1 : 0) << "the clean-up runs at the rebuild after its own";
    }
    // Builds 0, 3, 5 and 6 kept their context.
    EXPECT_EQ(kept.size(), 4U);
}

} // namespace
