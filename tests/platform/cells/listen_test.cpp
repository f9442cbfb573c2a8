/*
 * Checks what listeners and effects hear, how often and in which order. A write goes through the
 * notifier, the cells built on the changed one follow, and the callbacks record what they are
 * given before setValue returns, so most tests here need no turn of the event loop. Equal values
 * are not delivered. Effects run like builds, with watches found anew on each run, whereas
 * listeners stay on the one cell or selection they were given.
 */
#include "tests/platform/cells/cells_test_support.h"

#include <gtest/gtest.h>

namespace {

using cells::ProviderContainer;
using cells::Ref;

// Writes one delivery as previous>next, such as 0>1, with none when there is no earlier value.
QString pair(const std::optional<int> &previous, int next)
{
    return (previous ? QString::number(*previous) : QStringLiteral("none")) + u'>' + QString::number(next);
}

TEST(Listen, HearsPreviousAndNextAndFiresAtOnceWhenAsked)
{
    struct Case
    {
        const char *name;
        bool fireImmediately;
        QList<int> writes;
        QStringList heard;
    };
    // The cell starts at 0. The second 1 in the first case equals the current value and is not
    // heard, and neither is the 0 written in the last case.
    const Case cases[] = {
        {"later changes only", false, {1, 1, 2}, {"0>1", "1>2"}},
        {"at once, then changes", true, {1}, {"none>0", "0>1"}},
        {"at once, nothing more", true, {0}, {"none>0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SettableProvider<int> source{"source"};
        ProviderContainer container;
        QStringList heard;
        // A callback with two arguments also gets the value before the change. When it fires at
        // once there is no such value and the optional is empty, which gives none>0.
        auto subscription = container.listen(
            source, [&](const std::optional<int> &previous, int next) { heard.append(pair(previous, next)); },
            {.fireImmediately = c.fireImmediately});
        for (int w : c.writes)
            container.notifier(source).setValue(w);
        EXPECT_EQ(heard, c.heard);
    }
}

TEST(Listen, ASelectionFiresOnlyWhenThePartChanges)
{
    const SettableProvider<QString> status{"status"};
    ProviderContainer container;
    QList<bool> heard;
    // The listener gets the selected bool, and it is compared with the last one. Five writes
    // select false, true, true, false, false, so only the turn to true and the turn back to false
    // are heard.
    auto subscription = container.listen(status.select([](const QString &s) { return s == "connected"; }),
                                         [&](bool connected) { heard.append(connected); });
    for (const char *s : {"connecting", "connected", "connected", "disconnected", "connecting"})
        container.notifier(status).setValue(s);
    EXPECT_EQ(heard, (QList<bool>{true, false}));
}

// Listeners hear a change in one fixed order, whether they listen to the
// changed cell itself, to cells derived from it or to the end of a chain:
// screens and their parts see the same sequence on every change.
TEST(Listen, ListenersHearEachChangeInTheSameOrder)
{
    const SettableProvider<int> source{"source"};
    const cells::Provider<int> left{"left", [&](Ref &ref) { return ref.watch(source) + 1; }};
    const cells::Provider<int> right{"right", [&](Ref &ref) { return ref.watch(source) + 2; }};
    const cells::Provider<int> further{"further", [&](Ref &ref) { return ref.watch(left) * 10; }};
    // Two paths lead here from source, yet each change is heard once, with both sides already new:
    // for source = 1 that is 2 + 3 = 5, not a mix of old and new.
    const cells::Provider<int> both{"both", [&](Ref &ref) { return ref.watch(left) + ref.watch(right); }};
    ProviderContainer container;
    QStringList heard;
    // Makes a listener that writes its name and the value. The name is copied into it because the
    // listener outlives the call to record.
    const auto record = [&](const char *name) {
        return [&heard, name](int v) { heard.append(QString::fromLatin1(name) + u'=' + QString::number(v)); };
    };
    std::vector<cells::Subscription> subscriptions;
    subscriptions.push_back(container.listen(source, record("source")));
    subscriptions.push_back(container.listen(left, record("left")));
    subscriptions.push_back(container.listen(further, record("further")));
    subscriptions.push_back(container.listen(right, record("right")));
    subscriptions.push_back(container.listen(both, record("both")));
    // Listening to source again at the end shows that the order goes by cell first: this one is
    // called right after the first listener of source, ahead of those of the other cells.
    subscriptions.push_back(container.listen(source, record("source again")));

    container.notifier(source).setValue(1);
    // Copied before heard is cleared, so that the second change can be checked on its own.
    const QStringList first = heard;
    heard.clear();
    container.notifier(source).setValue(2);
    // The order is neither that of listening nor that of declaration: listeners of both come
    // before those of left, although both is built on left. Code that relies on the sequence
    // breaks if the delivery order changes.
    EXPECT_EQ(first, (QStringList{"source=1", "source again=1", "right=3", "both=5", "left=2", "further=20"}));
    EXPECT_EQ(heard, (QStringList{"source=2", "source again=2", "right=4", "both=7", "left=3", "further=30"}));
}

TEST(Listen, ClosingEndsIt)
{
    const SettableProvider<int> source{"source"};
    ProviderContainer container;
    int calls = 0;
    auto subscription = container.listen(source, [&](int) { ++calls; });
    container.notifier(source).setValue(1);
    subscription.close();
    EXPECT_FALSE(subscription.isActive());
    container.notifier(source).setValue(2);
    EXPECT_EQ(calls, 1);
}

// A listener may change cells; a listener closed by another's callback is
// not called again.
TEST(Listen, ListenersMayChangeCellsAndCloseEachOther)
{
    const SettableProvider<int> source{"source"};
    const SettableProvider<int> mirror{"mirror"};
    ProviderContainer container;
    // Declared before first, whose callback closes it, and filled in only afterwards; no write
    // happens in between.
    cells::Subscription second;
    QList<int> mirrored;
    int secondCalls = 0;
    auto first = container.listen(source, [&](int v) {
        // A write inside a listener starts a second change while the first is still being
        // delivered, and the listener of mirror must hear it each time.
        container.notifier(mirror).setValue(v);
        // first was registered earlier, so it is called earlier and closes second before its turn.
        // On the next write it closes the same subscription again, which must do no harm.
        second.close();
    });
    second = container.listen(source, [&](int) { ++secondCalls; });
    auto watchMirror = container.listen(mirror, [&](int v) { mirrored.append(v); });
    container.notifier(source).setValue(4);
    container.notifier(source).setValue(5);
    EXPECT_EQ(mirrored, (QList<int>{4, 5}));
    EXPECT_EQ(secondCalls, 0);
}

TEST(Listen, AListenerMadeInABuildFiresAtOnceAfterTheBuild)
{
    const SettableProvider<int> status{"status", cells::Lifetime::keepAlive};
    QList<int> heard;
    const cells::Provider<int> manager{"manager",
                                       [&](Ref &ref) {
                                           // Fires once for the current 0 without waiting for a
                                           // change, then goes on for as long as the cell lives.
                                           // Nothing subscribes to manager, so the listener
                                           // belongs to the cell and not to a reader.
                                           ref.listen(status, [&](int v) { heard.append(v); }, {.fireImmediately = true});
                                           return 0;
                                       },
                                       cells::Lifetime::keepAlive};
    ProviderContainer container;
    EXPECT_EQ(container.read(manager), 0);
    container.notifier(status).setValue(1);
    EXPECT_EQ(heard, (QList<int>{0, 1}));
}

TEST(Effect, APartRunsAgainWithTheWatchesOfItsLastRun)
{
    const SettableProvider<bool> showDetail{"showDetail"};
    const SettableProvider<QString> title{"title"};
    const SettableProvider<QString> detail{"detail"};
    ProviderContainer container;
    QStringList shown;
    // The part runs once right away, while showDetail is false, so detail is not among the watches
    // of that run.
    auto part = container.effect([&](Ref &ref) {
        QString text = ref.watch(title);
        if (ref.watch(showDetail))
            text += u'/' + ref.watch(detail);
        shown.append(text);
    });
    // Nothing watches detail yet, so this write causes no run. The value is kept, as the event
    // loop does not turn in this test, and it appears as t/d1 once showDetail is set.
    container.notifier(detail).setValue("d1");
    container.notifier(title).setValue("t");
    container.notifier(showDetail).setValue(true);
    container.notifier(detail).setValue("d2");
    EXPECT_EQ(shown, (QStringList{"", "t", "t/d1", "t/d2"}));
}

// A part may end its own subscription while it runs (a screen closing
// itself): the watches of that run, new ones included, end with it, and a
// watch after the end fails that run only.
TEST(Effect, APartThatEndsItselfWhileRunningWatchesNothingAfterwards)
{
    const SettableProvider<int> source{"source", cells::Lifetime::keepAlive};
    const SettableProvider<int> other{"other", cells::Lifetime::keepAlive};
    const SettableProvider<int> late{"late", cells::Lifetime::keepAlive};
    ProviderContainer container;
    const ReportCapture reports;
    // Still empty during the first run, since effect has not returned yet. The part therefore
    // closes itself only in its second run, when source is 1.
    cells::Subscription part;
    int runs = 0;
    part = container.effect([&](Ref &ref) {
        ++runs;
        if (ref.watch(source) == 1) {
            (void)ref.watch(other);
            // Ends the watches on source and other, though other was watched only a line earlier.
            // The watch of late then throws, which is reported and does not reach the code that
            // wrote source.
            part.close();
            (void)ref.watch(late);
        }
    });
    for (int value : {1, 2, 3})
        container.notifier(source).setValue(value);
    turnEventLoop();
    // Neither write may start a run: the watch on other ended with the part, and the one on late
    // was never made. The two runs are those for source 0 and 1.
    container.notifier(other).setValue(1);
    container.notifier(late).setValue(1);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(part.isActive());
    EXPECT_EQ(reports.reports(),
              QStringList{QStringLiteral("watching part: a cell was used after it rebuilt or was disposed")});
}

} // namespace
