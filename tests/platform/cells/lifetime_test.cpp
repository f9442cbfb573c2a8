#include "tests/platform/cells/cells_test_support.h"


#include <gtest/gtest.h>

namespace {

using cells::ProviderContainer;
using cells::Ref;

// An unwatched auto-dispose cell goes at the next turn of the event loop,
// with everything it set up: its clean-up runs, its own listeners stop, and
// the cells only it watched go too.
TEST(Lifetime, AutoDisposeFreesAnUnwatchedCellAndItsSubscriptions)
{
    const SettableProvider<int> source{"source"};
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
    EXPECT_FALSE(container.exists(source));
    EXPECT_EQ(disposed, 2);

    container.notifier(events).setValue(2);
    EXPECT_EQ(heardEvents, 1);

    EXPECT_EQ(container.read(derived), 1) << "built again from the start";
    EXPECT_EQ(builds, 3);
}

TEST(Lifetime, WhatHoldsACellAlive)
{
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
            turnEventLoop();
        }
        EXPECT_EQ(container.exists(cell), c.alive);
    }
}

TEST(Lifetime, ReadsInOneTurnShareOneBuild)
{
    int builds = 0;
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
    const auto emitTick = [&] { source.setObjectName(QString::number(++tick)); };
    const SettableProvider<int> generation{"generation"};
    QList<int> heard;
    const cells::Provider<int> cell{"cell", [&](Ref &ref) {
                                        const int g = ref.watch(generation);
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
    container.listen(owner, source, [&](int v) { heard.append(v); });
    container.notifier(source).setValue(1);
    delete owner;
    container.notifier(source).setValue(2);
    EXPECT_EQ(heard, QList<int>{1});
}

TEST(Lifetime, SubscriptionsAndLinksOutlivingTheirContainerAreInert)
{
    const SettableProvider<int> source{"source"};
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
    subscription.close();
    link.close();
}

TEST(Lifetime, TearingDownRunsEveryCleanUp)
{
    QStringList disposed;
    const cells::Provider<int> inner{"inner", [&](Ref &ref) {
                                         ref.onDispose([&] { disposed.append("inner"); });
                                         return 1;
                                     }};
    const cells::Provider<int> outer{"outer",
                                     [&](Ref &ref) {
                                         ref.onDispose([&] { disposed.append("outer"); });
                                         return ref.watch(inner);
                                     },
                                     cells::Lifetime::keepAlive};
    {
        ProviderContainer container;
        EXPECT_EQ(container.read(outer), 1);
    }
    disposed.sort();
    EXPECT_EQ(disposed, (QStringList{"inner", "outer"}));
}

} // namespace
