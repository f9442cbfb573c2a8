/*
 * Tests the dashboard's memory card, its detail sheet and the helpers that turn raw readings into
 * rows, shares and notices. FakeMemory holds the readings and failure switches, and
 * FakeMemoryAction feeds them to the real MemoryAction logic in place of the process and the core.
 * MemoryScene puts the card on a page with stepped timers, so a test sets values, moves time with
 * after() and then reads the card or the sheet. Animations are looked at halfway by moving the
 * scene's clock alone with frameAfter(), under a MotionScope that turns motion on. Image checks
 * close the file.
 */
#include "app/screen_support/status_messages.h"
#include "app/actions/memory_action.h"
#include "app/common/tasks/timer_source.h"
#include "app/providers/app_state_cells.h"
#include "app/views/dashboard/setup/memory_content.h"
#include "app/views/dashboard/setup/memory_info.h"
#include "app/widgets/boxes/animated_size_box.h"
#include "app/widgets/boxes/fade_box.h"
#include "tests/support/golden_check.h"

#include "tests/support/log_capture.h"
#include "tests/support/await_task.h"
#include "tests/views/dashboard/card_binding_host.h"
#include "tests/views/dashboard/setup/setup_test_support.h"

#include "platform/ui/scope/app_lifecycle.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QTest>

#include <stdexcept>

namespace memoryinfotest {

using namespace std::chrono_literals;
using setuptest::CardOnPage;

constexpr qint64 kMiB = 1024 * 1024;

// The first argument is the core's whole resident size; the other four are parts of it, and what
// they leave uncovered becomes the "Other" row.
CoreMemoryStats stats(qint64 rss, qint64 inuse, qint64 idle, qint64 stack, qint64 runtime)
{
    return {.rss = rss, .heapInuse = inuse, .heapIdle = idle, .stackInuse = stack, .runtimeOther = runtime};
}

TEST(MemoryContent, SharesWithOneDecimalAndNothingOfNothing)
{
    struct Case
    {
        qint64 bytes, total;
        const char *text;
    };
    // A whole result drops its decimal ("100%", not "100.0%"), a third is rounded to 33.3%, and a
    // total of zero gives "0%" instead of a division by zero.
    const Case cases[] = {{125, 1000, "12.5%"}, {1, 1, "100%"}, {0, 0, "0%"}, {5, 0, "0%"}, {1, 3, "33.3%"},
                          {0, 7, "0%"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(memoryShareText(c.bytes, c.total), QString::fromLatin1(c.text));
    }
}

TEST(MemoryContent, OtherOnlyWhenThePartsSumBelowRss)
{
    struct Case
    {
        CoreMemoryStats stats;
        qint64 other;
        qsizetype rows;
    };
    // Other is rss less the four parts, never below zero: 100 - 90 = 10 adds a fifth row, 100 -
    // 100 = 0 adds none, and 100 - 120 is held at 0.
    const Case cases[] = {
        {stats(100, 40, 30, 10, 10), 10, 5},
        {stats(100, 40, 30, 20, 10), 0, 4},
        {stats(100, 60, 30, 20, 10), 0, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.other);
        const MemorySnapshot snapshot = MemorySnapshot::resolve(c.stats, 50);
        EXPECT_EQ(snapshot.core, 100);
        EXPECT_EQ(snapshot.total(), 150);
        EXPECT_EQ(snapshot.coreOther(), c.other);
        const QList<MemoryRow> rows = coreMemoryRowsOf(snapshot);
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.first(), (MemoryRow{"Heap in use", c.stats.heapInuse, 100}));
        if (c.rows == 5) {
            EXPECT_EQ(rows.last(), (MemoryRow{"Other", c.other, 100}));
        }
    }
    // With no core stats the snapshot holds the app alone. The core then has no rows at all rather
    // than rows of zero, and the app's row is the whole of its own total, 50 of 50.
    const MemorySnapshot without = MemorySnapshot::resolve(std::nullopt, 50);
    EXPECT_EQ(without, (MemorySnapshot{.app = 50}));
    EXPECT_TRUE(coreMemoryRowsOf(without).isEmpty());
    EXPECT_EQ(appMemoryRowsOf(without), (QList<MemoryRow>{{"Resident memory", 50, 50}}));
}

TEST(MemoryContent, ResidentPagesOfAStatmText)
{
    struct Case
    {
        QByteArray text;
        qint64 pageSize;
        std::optional<qint64> bytes;
    };
    // The second field counts resident pages: 1200 pages of 4096 bytes are 4915200 bytes. A text
    // without that field, a field that is not a number or is negative, and a page size of zero
    // give nullopt, not 0.
    const Case cases[] = {
        {"5000 1200 300 10 0 900 0\n", 4096, 1200 * 4096},
        {"5000\n", 4096, std::nullopt},
        {"", 4096, std::nullopt},
        {"5000 x 300", 4096, std::nullopt},
        {"5000 -3 300", 4096, std::nullopt},
        {"5000 12 300", 0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(residentMemoryOf(c.text, c.pageSize), c.bytes);
    }
    // Reads the real process running the test, so only a positive size can be expected.
    EXPECT_GT(currentResidentMemory(), 0);
}

TEST(MemoryContent, ReleaseNotices)
{
    struct Case
    {
        std::optional<qint64> released;
        MemoryNotice notice;
    };
    // An empty optional means that the release failed, while 0 means that it worked but freed
    // nothing measurable. 1536 * 1024 bytes are shown as 1.5MB.
    const Case cases[] = {
        {1536 * 1024, {"Released 1.5MB", MessageLevel::success}},
        {0, {"Memory released", MessageLevel::success}},
        {std::nullopt, {"Failed to release memory", MessageLevel::error}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notice.text.toStdString());
        EXPECT_EQ(memoryReleaseNotice(c.released), c.notice);
    }
    // Compares the total before with app plus core after: 100 to 120 grew and counts as 0, not
    // -20; 100 to 40 + 20 frees 40.
    EXPECT_EQ(releasedBytesOf(100, MemorySnapshot{.app = 120}), 0);
    EXPECT_EQ(releasedBytesOf(100, MemorySnapshot{.app = 40, .core = 20}), 40);
}

// Readings as a test sets them; counts the core's calls.
struct FakeMemory
{
    qint64 app = 40 * kMiB;
    // The full qualification is needed because the member hides the function of the same name. The
    // parts add up to 35 of 60 MiB, and with the app's 40 MiB the card's total is 100 MiB.
    std::optional<CoreMemoryStats> stats = ::memoryinfotest::stats(60 * kMiB, 20 * kMiB, 10 * kMiB, kMiB, 4 * kMiB);
    // What the core reads after a collection.
    std::optional<CoreMemoryStats> afterGc;
    bool failStats = false;
    bool failGc = false;
    int statsCalls = 0;
    int gcCalls = 0;

    // The memory action reading these instead of this process and the core.
    [[nodiscard]] cells::Override action();
};

// Replaces just the three sources of the memory action, so the handling of readings, errors and
// releases under test stays that of the base class.
class FakeMemoryAction final : public MemoryAction
{
public:
    FakeMemoryAction(cells::ProviderContainer &container, FakeMemory &memory)
        : MemoryAction(container)
        , _memory(memory)
    {
    }

protected:
    qint64 appResidentMemory() override { return _memory.app; }
    QCoro::Task<std::optional<CoreMemoryStats>> coreMemoryStats() override
    {
        // Counted before the failure switch, so a failing read counts as a call too. The throw
        // happens inside a coroutine and reaches whoever awaits the task.
        ++_memory.statsCalls;
        if (_memory.failStats)
            throw std::runtime_error("stats unavailable");
        co_return _memory.stats;
    }
    QCoro::Task<> requestCoreGc() override
    {
        ++_memory.gcCalls;
        if (_memory.failGc)
            throw std::runtime_error("gc refused");
        // Swaps the reading during the collection, so the next stats call sees the new numbers.
        // When afterGc is empty the old reading stays.
        if (_memory.afterGc)
            _memory.stats = _memory.afterGc;
        // Without this the body would not be a coroutine, and a function returning a Task has to
        // be one here.
        co_return;
    }

private:
    // Held by reference, so values a test changes later take effect at the next reading. The
    // FakeMemory must outlive the container that owns the action.
    FakeMemory &_memory;
};

cells::Override FakeMemory::action()
{
    // The override keeps a pointer to this object, which therefore must not be moved or destroyed
    // while a scene uses it.
    return memoryActionProvider.overrideWith([this](cells::Ref &ref) -> std::shared_ptr<MemoryAction> {
        return std::make_shared<FakeMemoryAction>(ref.container(), *this);
    });
}

const auto boundMemoryCard = dashboardtest::boundCard<MemoryInfo>(memoryInfoCard);

struct MemoryScene
{
    explicit MemoryScene(QSize size = {1200, 800})
        : page(scene, size, 4, boundMemoryCard)
    {
        new StatusMessagesScope(&scene.window(), [this](const StatusMessage &message) { notices.append(message); });
    }
    // Runs before any member is destroyed, so open sheets go while the scene, the readings and the
    // timers still exist.
    ~MemoryScene() { setuptest::closeSheets<MemoryDetailSheet>(scene); }

    // The frames and the live memory cell's rhythm move together.
    void after(std::chrono::milliseconds time)
    {
        // Both clocks take the full step before the one settle, so a long step is a single jump
        // and not a series of frames.
        scene.clock().advance(time);
        timers.advance(time);
        scene.settle();
    }
    // Only sets the status; nothing is settled. The card and the sheet catch up at the next
    // after() or frameAfter(), which lets a test look at the very first frame.
    void connect(bool connected)
    {
        scene.container().notifier(coreStatusProvider).setValue(connected ? CoreStatus::connected
                                                                          : CoreStatus::disconnected);
    }
    MemoryDetailSheet *openSheet()
    {
        page.card->frame()->card()->click();
        scene.settle();
        // Returns null unless exactly one sheet is open, so a click that opens none or a second
        // one fails the caller's assertion.
        const QList<MemoryDetailSheet *> sheets = setuptest::descendantsOf<MemoryDetailSheet>(&scene.window());
        return sheets.size() == 1 ? sheets.first() : nullptr;
    }

    // Before the scene: the cell's timers go after every widget.
    SteppedTimerSource timers;
    ScopedTimerSource installed{timers};
    // Declared before the scene, whose override refers to it, and the page comes after the scene
    // it is mounted in. Reordering these members would leave references to dead objects on
    // teardown.
    FakeMemory memory;
    QList<StatusMessage> notices;
    ScreenScene scene{"dashboard_setup", {.overrides = {memory.action()}}};
    CardOnPage<MemoryInfo> page;
};

TEST(MemoryInfo, ZeroBeforeTheFirstReadingThenTheAppAloneWhileTheCoreIsNotConnected)
{
    FakeMemory memory;
    ScreenScene scene("dashboard_setup", {.overrides = {memory.action()}});
    auto *host = scene.mount(new dashboardtest::ActivityHost(&scene.window()), QSize(300, 120));
    MemoryInfo *card = boundMemoryCard(host);
    // No time has passed on this first scene, so the card still shows its starting value.
    EXPECT_EQ(card->totalLine()->text(), "0 B");
    EXPECT_EQ(card->snapshot(), MemorySnapshot{});

    MemoryScene s;
    s.after(5s);
    // Five seconds are ample for a reading, as two suffice below; zero calls show that a
    // disconnected core is not asked at all.
    EXPECT_EQ(s.memory.statsCalls, 0);
    EXPECT_EQ(s.page.card->snapshot(), (MemorySnapshot{.app = 40 * kMiB}));
    EXPECT_EQ(s.page.card->totalLine()->text(), "40 MB");

    s.connect(true);
    s.after(2s);
    EXPECT_GE(s.memory.statsCalls, 1);
    EXPECT_EQ(s.page.card->snapshot().total(), 100 * kMiB);
    EXPECT_EQ(s.page.card->totalLine()->text(), "100 MB");
}

TEST(MemoryInfo, AFailedReadingKeepsTheLastSnapshotAndIsLogged)
{
    MemoryScene s;
    s.connect(true);
    s.after(2s);
    const MemorySnapshot shown = s.page.card->snapshot();
    LogCapture log;
    s.memory.failStats = true;
    // The app's value changes as well, so a snapshot that mixed the new app reading with the old
    // core stats would be caught.
    s.memory.app = 1;
    s.after(2s);
    EXPECT_EQ(s.page.card->snapshot(), shown);
    EXPECT_TRUE(log.lines().join('\n').contains("updateMemory error: ")) << log.lines().join('\n').toStdString();
}

TEST(MemoryInfo, NoReadingWhileTheWindowIsHidden)
{
    MemoryScene s;
    s.connect(true);
    s.after(2s);
    // Taken before the window is hidden, so a reading set off by the hiding itself would also
    // break the equality below.
    const int calls = s.memory.statsCalls;
    ASSERT_GE(calls, 1);
    s.scene.container().notifier(appVisibleProvider).setValue(false);
    s.scene.settle();
    // Three times the two seconds that are enough for a reading while the window is visible.
    s.after(6s);
    EXPECT_EQ(s.memory.statsCalls, calls);
    s.scene.container().notifier(appVisibleProvider).setValue(true);
    s.after(2s);
    EXPECT_GT(s.memory.statsCalls, calls);
}

// One frame later on the scene's clock, with the work it posts (the
// layouts among it) done, unsettled.
void frameAfter(MemoryScene &s, std::chrono::milliseconds time)
{
    // The stepped timers stand still here, unlike in after(), so a reading that shows up in this
    // step was not brought by their interval.
    s.scene.clock().advance(time);
    // A failed ASSERT leaves only this helper; the calling test carries on, so it has to check for
    // itself whatever it relies on.
    ASSERT_TRUE(settlePosted());
}

TEST(MemoryDetailSheet, ListsTheFourCoreRowsAndOtherThenFadesToNotRunningWhenTheCoreStops)
{
    MemoryScene s;
    s.connect(true);
    s.after(2s);
    MemoryDetailSheet *sheet = s.openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->showsCoreStats());
    QStringList labels;
    for (const MemoryRow &row : sheet->coreRows())
        labels << row.label;
    // 20 + 10 + 1 + 4 of 60 MiB: 25 MiB other.
    EXPECT_EQ(labels, (QStringList{"Heap in use", "Heap idle", "Goroutine stacks", "Runtime overhead", "Other"}));
    EXPECT_EQ(sheet->coreRows().last().bytes, 25 * kMiB);
    EXPECT_EQ(sheet->appRows(), (QList<MemoryRow>{{"Resident memory", 40 * kMiB, 40 * kMiB}}));

    // Now 40 + 10 + 6 + 4 covers all 60 MiB, so the "Other" row goes and four rows stay.
    s.memory.stats = stats(60 * kMiB, 40 * kMiB, 10 * kMiB, 6 * kMiB, 4 * kMiB);
    s.after(2s);
    EXPECT_EQ(sheet->coreRows().size(), 4);

    QWidget *detailed = sheet->coreSection()->child();
    {
        // Scenes run with motion reduced; passing false turns it on until the end of the block,
        // without which there would be no switch to catch halfway.
        ui::MotionScope motion(false);
        // The reading is taken again at once as the core goes.
        s.connect(false);
        frameAfter(s, 16ms);
        EXPECT_FALSE(sheet->showsCoreStats());
        EXPECT_TRUE(sheet->coreSection()->isSwitching());
        EXPECT_NE(sheet->coreSection()->child(), detailed);
        s.scene.settle();
    }
    EXPECT_FALSE(sheet->coreSection()->isSwitching());
    EXPECT_TRUE(sheet->coreRows().isEmpty());
    EXPECT_EQ(s.page.card->snapshot().core, 0);
}

// The box that sizes the core section of an open sheet.
AnimatedSizeBox *coreSizeOf(MemoryDetailSheet *sheet)
{
    // Gives null if the section's parent is of another type, so callers check it before use.
    return dynamic_cast<AnimatedSizeBox *>(sheet->coreSection()->parentWidget());
}

// The core has stopped: in the next frame the reading taken at once turns
// the sheet to "Core is not running" and the section starts to change.
void untilCoreStops(MemoryScene &s, MemoryDetailSheet *sheet)
{
    frameAfter(s, 16ms);
    ASSERT_FALSE(sheet->showsCoreStats());
}

TEST(MemoryDetailSheet, TheCoreSectionsHeightFollowsItsRowsWhileItCrossFades)
{
    MemoryScene s;
    s.connect(true);
    s.after(2s);
    MemoryDetailSheet *sheet = s.openSheet();
    ASSERT_TRUE(sheet);
    s.after(1s);
    AnimatedSizeBox *box = coreSizeOf(sheet);
    ASSERT_TRUE(box);
    // Measured a second after opening, so height and top edge are those of a sheet at rest. They
    // are the reference for the whole test.
    const int detailed = box->height();
    const int top = box->mapTo(&s.scene.window(), QPoint()).y();
    {
        ui::MotionScope motion(false);
        s.connect(false);
        untilCoreStops(s, sheet);
        ASSERT_FALSE(sheet->showsCoreStats());
        // The height one frame after the stop. The next two readings follow 150 ms and 300 ms
        // later on the same clock.
        const int at0 = box->height();
        frameAfter(s, 150ms);
        const int at150 = box->height();
        EXPECT_TRUE(sheet->coreSection()->isSwitching()) << "the cross-fade runs with it";
        frameAfter(s, 150ms);
        const int at300 = box->height();
        EXPECT_EQ(box->mapTo(&s.scene.window(), QPoint()).y(), top) << "anchored at its top edge";
        s.scene.settle();
        const int notRunning = box->height();
        EXPECT_LT(notRunning, detailed);
        // The first frame may still have the full height, so equality is allowed here. By 150 ms
        // the height must lie strictly between both ends, and by 300 ms it may differ from the
        // final one by a pixel at most.
        EXPECT_LE(at0, detailed);
        EXPECT_GT(at0, at150);
        EXPECT_LT(at150, detailed);
        EXPECT_GT(at150, notRunning);
        EXPECT_LE(std::abs(at300 - notRunning), 1);
    }
    EXPECT_FALSE(box->isAnimating());

    // With motion reduced the height changes at once.
    s.connect(true);
    frameAfter(s, 2s);
    ASSERT_TRUE(sheet->showsCoreStats());
    EXPECT_FALSE(box->isAnimating());
    s.scene.settle();
    EXPECT_EQ(box->height(), detailed);
}

TEST(MemoryInfo, AReadingRepaintsOnlyTheTotalLine)
{
    // Every paint of the card and its children, in the card's coordinates.
    struct PaintRecorder final : QObject
    {
        QWidget *card = nullptr;
        QList<QRect> painted;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) {
                auto *widget = static_cast<QWidget *>(watched);
                const QRect rect = static_cast<QPaintEvent *>(event)->rect();
                // Paint rectangles come in the coordinates of the painted widget; mapping them to
                // the card makes them comparable. This needs card to be set before the first event
                // and to be the widget itself or one of its ancestors.
                painted.append(QRect(widget->mapTo(card, rect.topLeft()), rect.size()));
            }
            // Returning false lets the paint go on; true would swallow it and leave the widget
            // undrawn.
            return false;
        }
    };
    MemoryScene s;
    s.connect(true);
    s.after(2s);
    // Flushes paints that are still due, so the recorder, installed afterwards, sees only what the
    // next reading causes.
    s.scene.paintNow();
    QWidget *card = s.page.card;
    PaintRecorder recorder;
    recorder.card = card;
    card->installEventFilter(&recorder);
    // A filter sees the events of the one object it is installed on, so each descendant needs its
    // own.
    for (QWidget *child : card->findChildren<QWidget *>())
        child->installEventFilter(&recorder);
    // One MiB more for the app moves the total from 100 to 101 MB, which makes sure the line has
    // something new to draw.
    s.memory.app = 41 * kMiB;
    s.after(2s);
    s.scene.paintNow();
    ASSERT_EQ(s.page.card->totalLine()->text(), "101 MB");
    MemoryTotalLine *line = s.page.card->totalLine();
    const QRect lineRect(line->mapTo(card, QPoint()), line->size());
    // Without this check the loop below would pass when nothing was painted at all.
    ASSERT_FALSE(recorder.painted.isEmpty());
    for (const QRect &rect : recorder.painted)
        EXPECT_TRUE(lineRect.contains(rect)) << rect.x() << "," << rect.y() << " " << rect.width() << "x"
                                             << rect.height();
}

TEST(MemoryDetailSheet, ReleaseNoticesForFreedBytesNothingFreedAndAFailingCollection)
{
    struct Case
    {
        const char *name;
        std::optional<CoreMemoryStats> afterGc;
        bool failGc;
        StatusMessage notice;
    };
    // From 60 MiB the first case drops by 1.5 MiB, the second rises to 61 MiB, which counts as
    // nothing freed, and in the third the collection throws.
    const Case cases[] = {
        {"freed", stats(60 * kMiB - 1536 * 1024, 20 * kMiB, 10 * kMiB, kMiB, 4 * kMiB), false,
         {"Released 1.5MB", MessageLevel::success}},
        {"grew", stats(61 * kMiB, 20 * kMiB, 10 * kMiB, kMiB, 4 * kMiB), false, {"Memory released", MessageLevel::success}},
        {"failed", std::nullopt, true, {"Failed to release memory", MessageLevel::error}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryScene s;
        s.connect(true);
        s.after(2s);
        s.memory.afterGc = c.afterGc;
        s.memory.failGc = c.failGc;
        MemoryDetailSheet *sheet = s.openSheet();
        ASSERT_TRUE(sheet);
        LogCapture log;
        sheet->handleRelease();
        s.scene.settle();
        // Busy for at least 500 ms, even though the release has ended.
        EXPECT_TRUE(sheet->isReleasing());
        EXPECT_TRUE(s.notices.isEmpty());
        // 499 ms plus 1 ms lands exactly on the 500 ms minimum, and the notice must wait for that
        // moment too.
        s.after(499ms);
        EXPECT_TRUE(sheet->isReleasing());
        s.after(1ms);
        EXPECT_FALSE(sheet->isReleasing());
        ASSERT_EQ(s.notices.size(), 1);
        EXPECT_EQ(s.notices.first().text, c.notice.text);
        EXPECT_EQ(s.notices.first().level, c.notice.level);
        if (c.failGc) {
            EXPECT_TRUE(log.lines().join('\n').contains("releaseMemory error: ")) << log.lines().join('\n').toStdString();
        }
    }
}

TEST(MemoryDetailSheet, TwoQuickPressesReleaseOnceAndAFailedReReadCountsAsNothingReleased)
{
    MemoryScene s;
    s.connect(true);
    s.after(2s);
    MemoryDetailSheet *sheet = s.openSheet();
    ASSERT_TRUE(sheet);
    // Set once the sheet is open, so the reading before the release exists and only the one after
    // the collection fails. The collection itself succeeds, so the notice reports a release and no
    // error.
    s.memory.failStats = true;
    LogCapture log;
    sheet->handleRelease();
    // The second press comes while the first release is still busy and must not start another
    // collection; 600 ms then take the test past the minimum busy time.
    sheet->handleRelease();
    s.after(600ms);
    EXPECT_EQ(s.memory.gcCalls, 1);
    ASSERT_EQ(s.notices.size(), 1);
    EXPECT_EQ(s.notices.first().text, "Memory released");
    EXPECT_TRUE(log.lines().join('\n').contains("releaseMemory: memory was not read again"));
}

TEST(MemoryBar, EmptyTrackBelowOneByteAndAGapOnlyBetweenFilledSegments)
{
    ScreenScene scene("dashboard_setup");
    auto *bar = scene.mount(new MemoryBar(&scene.window()), QSize(202, 8));
    bar->setSegments({{0, &colour::ColorScheme::primary}, {0, &colour::ColorScheme::tertiary}});
    EXPECT_TRUE(bar->showsEmptyTrack());
    EXPECT_TRUE(bar->segmentRects().empty());

    // The bar is 202 wide: less a gap of 2, two equal weights get 100 each, and the second starts
    // at 102.
    bar->setSegments({{100, &colour::ColorScheme::primary}, {100, &colour::ColorScheme::tertiary}});
    scene.settle();
    std::vector<QRectF> rects = bar->segmentRects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_DOUBLE_EQ(rects[0].width(), 100);
    EXPECT_DOUBLE_EQ(rects[1].left(), 102);

    // An empty segment takes no gap, so the first fills all 202. It still keeps its entry, with
    // zero width, so indices match the segments.
    bar->setSegments({{100, &colour::ColorScheme::primary}, {0, &colour::ColorScheme::tertiary}});
    scene.settle();
    rects = bar->segmentRects();
    EXPECT_DOUBLE_EQ(rects[0].width(), 202);
    EXPECT_DOUBLE_EQ(rects[1].width(), 0);

    // The tween: half way (by time) the weights lie between.
    ui::MotionScope motion(false);
    bar->setSegments({{100, &colour::ColorScheme::primary}, {100, &colour::ColorScheme::tertiary}});
    EXPECT_TRUE(bar->isAnimating());
    scene.clock().advance(150ms);
    // Delivers the posted work without settling the scene, which keeps the animation at this point
    // in time.
    QCoreApplication::sendPostedEvents();
    rects = bar->segmentRects();
    // The first segment shrinks from 202 to 100, so at 150 ms it lies between; after 350 ms in all
    // it has arrived.
    EXPECT_GT(rects[0].width(), 100);
    EXPECT_LT(rects[0].width(), 202);
    scene.clock().advance(200ms);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(bar->isAnimating());
    EXPECT_DOUBLE_EQ(bar->segmentRects()[0].width(), 100);
}

TEST(MemoryScreens, CardAndSheetLightAndDarkWideAndNarrow)
{
    for (const setuptest::Width &width : setuptest::kWidths) {
        for (const bool reading : {false, true}) {
            // The lifecycle object is shared by the whole process, so the state forced here is
            // cleared again at the end of each pass, before other tests can meet it.
            ui::AppLifecycle::instance().setState(Qt::ApplicationActive);
            FakeMemory memory;
            ScreenScene scene("dashboard_setup", {.overrides = {memory.action()}});
            dashboardtest::mountCard<MemoryInfo>(scene, 4, width.grid, boundMemoryCard);
            // Without a connection and without any time passing the card is shown in its state
            // before the first reading.
            if (reading) {
                scene.container().notifier(coreStatusProvider).setValue(CoreStatus::connected);
                scene.clock().advance(2s);
                scene.settle();
            }
            dashboardtest::expectLightAndDark(
                scene, QStringLiteral("memory-card-%1-%2").arg(reading ? "reading" : "empty", width.name));
            ui::AppLifecycle::instance().setState(std::nullopt);
        }
        const QSize size = QString(width.name) == "wide" ? QSize(1200, 800) : QSize(400, 800);
        for (const bool core : {true, false}) {
            MemoryScene s(size);
            s.connect(core);
            s.after(2s);
            ASSERT_TRUE(s.openSheet());
            s.after(1s);
            dashboardtest::expectLightAndDark(
                s.scene, QStringLiteral("memory-sheet-%1-%2").arg(core ? "core" : "no-core", width.name));
        }
        // Halfway through the core section's change of height as the core
        // stops.
        for (const bool dark : {false, true}) {
            // A new scene for each brightness, because a frame in the middle of an animation
            // cannot be settled and taken a second time.
            MemoryScene s(size);
            s.connect(true);
            s.after(2s);
            MemoryDetailSheet *sheet = s.openSheet();
            ASSERT_TRUE(sheet);
            s.after(1s);
            if (dark)
                s.scene.setBrightness(colour::Brightness::dark);
            // The change of brightness is finished before motion is turned on, so the core
            // section's change is what the frame catches.
            s.scene.settle();
            ui::MotionScope motion(false);
            s.connect(false);
            untilCoreStops(s, sheet);
            frameAfter(s, 150ms);
            QImage frame = s.scene.window().grab().toImage().convertToFormat(QImage::Format_ARGB32);
            // Alters only the image's scale factor, not its pixels.
            frame.setDevicePixelRatio(1);
            const QString name =
                QStringLiteral("memory-sheet-core-stopping-%1%2").arg(width.name, dark ? "-dark" : "");
            const GoldenCheck check = checkGolden(frame, s.scene.filesOf(name));
            EXPECT_TRUE(check.passed) << check.message.toStdString();
            // Lets the running animation end before the sheet is closed and the scene is torn
            // down.
            s.scene.settle();
        }
    }
}

} // namespace memoryinfotest
