#include "app/shell/screen.h"

#include "app/common/tasks/timer_source.h"
#include "app/core/core_event_manager.h"
#include "app/manager/core_container_state.h"
#include "app/models/log.h"
#include "app/providers/app_state_cells.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/scope/scopes.h"
#include "tests/manager/recording_core_manager_actions.h"
#include "tests/platform/cells/cells_test_support.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace screentest {

using namespace std::chrono_literals;

// A window with a frame ticker on a clock the test moves and a state
// container, both provided to everything placed in it.
struct ScreenScene
{
    ScreenScene()
    {
        new ui::FrameTickerScope(&window, &frames);
        cells::provideContainer(&window, container);
    }

    void nextFrame() { clock.advance(clock.interval()); }

    ui::ManualFrameClock clock;
    ui::FrameTicker frames{clock};
    cells::ProviderContainer container;
    QWidget window;
};

// A screen showing how many log lines there are, refreshed at most once a
// frame; it notes the frame of each run.
class LogCountScreen : public Screen
{
public:
    explicit LogCountScreen(QWidget *parent, ui::FrameTicker &frames)
        : Screen(parent)
    {
        watch().part(
            [this, &frames](cells::Ref &ref) {
                _shown = ref.watch(logsProvider).size();
                _label->setText(QString::number(_shown));
                runFrames.push_back(frames.frameCount());
            },
            PartRate::perFrame, QStringLiteral("log count"));
    }

    [[nodiscard]] int runs() const { return int(runFrames.size()); }
    [[nodiscard]] qsizetype shown() const { return _shown; }

    std::vector<std::int64_t> runFrames;

private:
    QLabel *_label = new QLabel(this);
    qsizetype _shown = -1;
};

CoreEvent logEvent(int number)
{
    return CoreEvent{.type = CoreEventType::log,
                     .data = JsonValue(Log{.payload = QString::number(number)}.toJson())};
}

// The core's log events come through the core's listener, which hands them
// to the log list on its tick; a perFrame part sees each batch in the next
// frame, once, and the list keeps its bound.
TEST(ScreenFeeds, APerFramePartTakesAThousandLogEventsInOneFrameAsOneRunWithinTheBound)
{
    SteppedTimerSource timers;
    ScopedTimerSource scopedTimers{timers};
    ScreenScene scene;
    CoreEventManager events;
    auto state = CoreContainerState::create(scene.container, std::make_shared<RecordingCoreManagerActions>(),
                                            [] { return true; });
    state->setUp(events);
    auto *screen = makeScreen<LogCountScreen>(&scene.window, scene.frames);
    ASSERT_EQ(screen->runs(), 1) << "the first run is at once";
    EXPECT_EQ(screen->shown(), 0);

    struct Burst
    {
        int events;
        qsizetype listed;
    };
    int sent = 0;
    for (const Burst burst : {Burst{1000, 1000}, Burst{6000, 5000}}) {
        SCOPED_TRACE(burst.events);
        const int runsBefore = screen->runs();
        // All within one frame: the frame clock stands still meanwhile.
        for (int i = 0; i < burst.events; ++i)
            events.sendEvent(logEvent(sent++));
        QCoreApplication::sendPostedEvents();
        timers.advance(CoreContainerState::feedTick);
        EXPECT_EQ(screen->runs(), runsBefore) << "no run before the frame";
        ASSERT_EQ(scene.container.read(logsProvider).size(), burst.listed);

        scene.nextFrame();
        EXPECT_EQ(screen->runs(), runsBefore + 1);
        EXPECT_EQ(screen->shown(), burst.listed);
        EXPECT_EQ(scene.container.read(logsProvider).list().last()->payload, QString::number(sent - 1));
        scene.nextFrame();
        EXPECT_EQ(screen->runs(), runsBefore + 1) << "nothing more to show";
    }
    EXPECT_EQ(scene.container.read(logsProvider).list().first()->payload, QString::number(sent - 5000));
    delete screen;
    state->dispose();
}

// The part alone coalesces too: a value per event, thousands in one frame,
// make one run; a steady stream makes at most one run a frame.
TEST(ScreenFeeds, APerFramePartRunsAtMostOnceAFrame)
{
    ScreenScene scene;
    auto *screen = makeScreen<LogCountScreen>(&scene.window, scene.frames);
    auto &logs = scene.container.notifier(logsProvider);
    for (int i = 0; i < 6000; ++i)
        logs.add(std::make_shared<const Log>(Log{.payload = QString::number(i)}));
    scene.nextFrame();
    EXPECT_EQ(screen->runs(), 2);
    EXPECT_EQ(screen->shown(), 5000);

    // A line every millisecond for half a second.
    const std::int64_t firstFrame = scene.frames.frameCount();
    for (int ms = 0; ms < 500; ++ms) {
        logs.add(std::make_shared<const Log>(Log{.payload = QStringLiteral("steady")}));
        scene.clock.advance(1ms);
    }
    scene.nextFrame();
    const std::vector<std::int64_t> frames(screen->runFrames.begin() + 2, screen->runFrames.end());
    ASSERT_FALSE(frames.empty());
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_LT(frames[i - 1], frames[i]) << "two runs in one frame";
    EXPECT_EQ(qint64(frames.size()), scene.frames.frameCount() - firstFrame) << "every frame with a change ran it";
    delete screen;
}

TEST(Screen, ImmediatePartsRunInTheDeliveryAndEverythingEndsLastMadeFirst)
{
    const SettableProvider<int> source{"source"};
    ScreenScene scene;
    QStringList ended;
    int immediateRuns = 0;
    int bound = -1;
    auto *screen = makeScreen<Screen>(&scene.window);
    const auto ends = [&ended](cells::Ref &ref, QString name) {
        ref.onDispose([&ended, name] { ended.append(name); });
    };
    screen->watch().part([&](cells::Ref &ref) {
        ++immediateRuns;
        ref.watch(source);
        ends(ref, QStringLiteral("first"));
    });
    screen->watch().bind(source, [&](int value) { bound = value; });
    screen->watch().part(
        [&](cells::Ref &ref) {
            ref.watch(source);
            ends(ref, QStringLiteral("framed"));
        },
        PartRate::perFrame);
    screen->watch().part([&](cells::Ref &ref) { ends(ref, QStringLiteral("last")); });

    scene.container.notifier(source).setValue(1);
    scene.container.notifier(source).setValue(2);
    EXPECT_EQ(immediateRuns, 3) << "an immediate part runs at each change";
    EXPECT_EQ(bound, 2);
    EXPECT_EQ(ended, (QStringList{"first", "first"})) << "a rerun ends what the run before set up";

    ended.clear();
    delete screen;
    EXPECT_EQ(ended, (QStringList{"last", "framed", "first"}));
    scene.nextFrame();
    EXPECT_EQ(ended.size(), 3) << "the framed part's waiting run never comes";
}

// A screen with a label its parts write to, and a way to change the cell
// they watch while it is destroyed.
class LabelScreen : public Screen
{
public:
    enum class Trigger {
        // A child made after the label changes the cell as Qt deletes it.
        childDestructor,
        // A clean-up of the view's lifetime changes the cell.
        lifetimeCleanUp,
        // The cell changed before; the part's frame comes after.
        pendingFrame,
    };

    struct Probe
    {
        int runs = 0;
        // Runs that came once the screen's destruction had begun, and runs
        // that found the label gone.
        int runsWhileDestroyed = 0;
        int runsWithoutLabel = 0;
        bool destroying = false;
    };

    LabelScreen(QWidget *parent, PartRate rate, Trigger trigger, const SettableProvider<int> &source, Probe &probe)
        : Screen(parent)
        , _probe(probe)
    {
        auto *label = new QLabel(this);
        watch().part(
            [label = QPointer<QLabel>(label), &source, &probe](cells::Ref &ref) {
                const int value = ref.watch(source);
                ++probe.runs;
                if (probe.destroying)
                    ++probe.runsWhileDestroyed;
                if (!label) {
                    ++probe.runsWithoutLabel;
                    return;
                }
                label->setText(QString::number(value));
            },
            rate);
        cells::ProviderContainer &cells = container();
        const auto change = [&cells, &source] { cells.notifier(source).setValue(cells.read(source) + 1); };
        if (trigger == Trigger::childDestructor) {
            auto *child = new QObject(this);
            QObject::connect(child, &QObject::destroyed, [change] { change(); });
        } else if (trigger == Trigger::lifetimeCleanUp) {
            lifetime().add(change);
        }
    }

    ~LabelScreen() override { _probe.destroying = true; }

private:
    Probe &_probe;
};

TEST(Screen, APartSetOffDuringTheScreensDestructionReachesNoDestroyedChild)
{
    struct Case
    {
        const char *name;
        PartRate rate;
        LabelScreen::Trigger trigger;
    };
    const Case cases[] = {
        {"immediate, child destructor", PartRate::immediate, LabelScreen::Trigger::childDestructor},
        {"immediate, lifetime clean-up", PartRate::immediate, LabelScreen::Trigger::lifetimeCleanUp},
        {"per frame, child destructor", PartRate::perFrame, LabelScreen::Trigger::childDestructor},
        {"per frame, lifetime clean-up", PartRate::perFrame, LabelScreen::Trigger::lifetimeCleanUp},
        {"per frame, frame pending", PartRate::perFrame, LabelScreen::Trigger::pendingFrame},
    };
    const SettableProvider<int> source{"source", cells::Lifetime::keepAlive};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScreenScene scene;
        LabelScreen::Probe probe;
        auto *screen = makeScreen<LabelScreen>(&scene.window, c.rate, c.trigger, source, probe);
        ASSERT_EQ(probe.runs, 1);
        const int before = scene.container.read(source);
        if (c.trigger == LabelScreen::Trigger::pendingFrame)
            scene.container.notifier(source).setValue(before + 1);
        delete screen;
        scene.nextFrame();
        scene.nextFrame();
        EXPECT_EQ(scene.container.read(source), before + 1) << "the cell did change";
        EXPECT_EQ(probe.runsWhileDestroyed, 0);
        EXPECT_EQ(probe.runsWithoutLabel, 0);
        EXPECT_EQ(probe.runs, 1);
    }
}

// A screen whose own member writes the watched cell as it goes, and whose
// part reads another member: made through makeScreen, the watch ends before
// either member goes, so the write reaches no part (ASan would report the
// part reading the freed member).
class MemberWritesScreen : public Screen
{
public:
    struct Writer
    {
        cells::ProviderContainer *cells = nullptr;
        const SettableProvider<int> *source = nullptr;
        ~Writer() { cells->notifier(*source).setValue(cells->read(*source) + 1); }
    };

    MemberWritesScreen(QWidget *parent, const SettableProvider<int> &source, int &runs)
        : Screen(parent)
    {
        _writer.cells = &container();
        _writer.source = &source;
        watch().part([this, &source, &runs](cells::Ref &ref) {
            _seen.push_back(ref.watch(source));
            ++runs;
        });
    }

private:
    std::vector<int> _seen;
    Writer _writer;
};

TEST(Screen, AMemberWhoseDestructorWritesACellTearsDownWithoutRunningAPart)
{
    const SettableProvider<int> source{"source", cells::Lifetime::keepAlive};
    ScreenScene scene;
    int runs = 0;
    auto *screen = makeScreen<MemberWritesScreen>(&scene.window, source, runs);
    scene.container.notifier(source).setValue(1);
    ASSERT_EQ(runs, 2);
    delete screen;
    EXPECT_EQ(scene.container.read(source), 2) << "the member did write";
    EXPECT_EQ(runs, 2);
}

// A screen whose child, as it goes, uses a member of the screen (a list
// it reads, a controller it scrolls on): the base deletes the children
// before any member goes, so the screen needs no destructor (ASan would
// report the child reaching the freed member).
class ChildUsesMemberScreen : public Screen
{
public:
    struct Seen
    {
        int membersAlive = -1;
    };

    ChildUsesMemberScreen(QWidget *parent, Seen &seen)
        : Screen(parent)
    {
        auto *child = new QWidget(new QWidget(this));
        QObject::connect(child, &QObject::destroyed,
                         [&seen, members = _members.get()] { seen.membersAlive = *members; });
    }

private:
    std::unique_ptr<int> _members = std::make_unique<int>(1);
};

TEST(Screen, TheChildrenGoBeforeAnyMember)
{
    ScreenScene scene;
    ChildUsesMemberScreen::Seen seen;
    delete makeScreen<ChildUsesMemberScreen>(&scene.window, seen);
    EXPECT_EQ(seen.membersAlive, 1);
}

// A screen counting its leaving and whether its children were whole then.
class LeavingScreen : public Screen
{
public:
    struct Count
    {
        int leaves = 0;
        int withChild = 0;
    };

    LeavingScreen(QWidget *parent, Count &count)
        : Screen(parent)
        , _count(count)
        , _child(new QLabel(this))
    {
    }

protected:
    void leaving() override
    {
        ++_count.leaves;
        if (_child)
            ++_count.withChild;
    }

private:
    Count &_count;
    QPointer<QLabel> _child;
};

// Leaving runs once, with the screen whole, however often its page is
// told; a screen destroyed without being left (the program's end) runs
// none.
TEST(Screen, LeavingRunsOnceAndNotAtTheEnd)
{
    ScreenScene scene;
    LeavingScreen::Count count;
    auto *page = new QWidget(&scene.window);
    auto *screen = makeScreen<LeavingScreen>(page, count);
    ui::leavePage(page);
    ui::leavePage(screen);
    EXPECT_EQ(count.leaves, 1);
    EXPECT_EQ(count.withChild, 1);
    delete page;
    EXPECT_EQ(count.leaves, 1);

    LeavingScreen::Count never;
    delete makeScreen<LeavingScreen>(&scene.window, never);
    EXPECT_EQ(never.leaves, 0);
}

TEST(ScreenDeathTest, AScreenNotMadeThroughMakeScreenFailsWhenDestroyed)
{
#ifdef QT_NO_DEBUG
    GTEST_SKIP() << "the check is an assertion";
#else
    EXPECT_DEATH(
        {
            ScreenScene scene;
            delete new Screen(&scene.window);
        },
        "makeScreen");
#endif
}

// One part per key: parts open for new keys and end for keys gone, and a
// change reaches the key's part once, at the next frame.
TEST(Screen, KeyedPartsFollowTheKeysAndRunOnceAFrame)
{
    const SettableProvider<std::vector<int>> keys{"keys", cells::Lifetime::keepAlive};
    const SettableProvider<int> tick{"tick", cells::Lifetime::keepAlive};
    ScreenScene scene;
    scene.container.notifier(keys).setValue({1, 2});
    std::map<int, int> runs;
    QStringList ended;
    auto *screen = makeScreen<Screen>(&scene.window);
    screen->watch().keyed<int>([&](cells::Ref &ref) { return ref.watch(keys); },
                               [&](const int &key, cells::Ref &ref) {
                                   ref.watch(tick);
                                   ++runs[key];
                                   ref.onDispose([&ended, key] { ended.append(QString::number(key)); });
                               });
    EXPECT_EQ(runs, (std::map<int, int>{{1, 1}, {2, 1}})) << "each part runs when it opens";

    scene.container.notifier(tick).setValue(1);
    scene.container.notifier(tick).setValue(2);
    EXPECT_EQ(runs[1], 1) << "not in the delivery";
    scene.nextFrame();
    EXPECT_EQ(runs, (std::map<int, int>{{1, 2}, {2, 2}})) << "once at the next frame";

    ended.clear();
    scene.container.notifier(keys).setValue({2, 3});
    EXPECT_EQ(ended, QStringList{"1"});
    EXPECT_EQ(runs[3], 1);
    EXPECT_EQ(runs[2], 2) << "a kept key's part does not run again";

    ended.clear();
    scene.container.notifier(tick).setValue(3);
    delete screen;
    scene.nextFrame();
    ended.sort();
    EXPECT_EQ(ended, (QStringList{"2", "3"}));
    EXPECT_EQ(runs[2], 2) << "the pending frame finds the parts gone";
}

} // namespace screentest
