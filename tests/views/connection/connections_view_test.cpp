/*
 * Drives the connections page with a real core and uploads held open through it, and checks what
 * polling, ranking, closing, searching and a moving route leave in the list state and on screen.
 * Bytes go from the test's sockets into the core, come back in the page's read, are ranked, and
 * then reach the list and its rows. A test waits for the first read before it looks at rows; later
 * polls fall due when it steps the timer source. The fixture's own reads are left out of reads(),
 * so counts can be compared exactly.
 */
#include "app/widgets/lists/tracker_info_list.h"
#include "app/icons/tracker_glyphs.h"
#include "app/widgets/popups/tooltip.h"
#include "app/views/connection/connections_view.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/scaffold/app_bar_action_button.h"
#include "app/widgets/scaffold/scaffold.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/route/navigator.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/providers/providers_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/views/connection/connections_test_support.h"

#include <QAccessible>
#include <QScopeGuard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace connectionspagetest {

using connectionstest::ConnectionsCoreTest;
using namespace std::chrono_literals;

using ConnectionsPage = ConnectionsCoreTest;

// Presses a part of the row shown at `row` the way a click does.
void activate(ConnectionsView *page, int row, int part)
{
    // The part goes straight to the painter, with no mouse event. `row` is a position in the
    // current order, so take the id you need before the call.
    PaintedList *list = page->list()->list();
    list->painter()->activate(list->model()->index(row, 0), part);
}

// A speed is the growth between two reads, so the first read can only show 0 and has to order by
// totals: 20,000 before 1,000. Then `late` grows by 200,000 within one stepped second, which gives
// a speed of about 200,000 against 0 for `early`.
TEST_F(ConnectionsPage, OpenConnectionsAppearBusiestFirstOnceTrafficFlows)
{
    QTcpSocket *early = openUpload(20'000);
    QTcpSocket *late = openUpload(1'000);
    mount();
    waitForRead(0);
    ASSERT_EQ(shown().size(), 2);
    const QString earlyId = shown()[0]->id;
    const QString lateId = shown()[1]->id;
    EXPECT_GE(shown()[0]->upload, 20'000) << "the first read orders by bytes";
    EXPECT_EQ(shown()[0]->uploadSpeed, 0);
    EXPECT_EQ(shown()[1]->uploadSpeed, 0);

    // send() returns once the core has counted the bytes, so the poll that follows is certain to
    // see them. Polling first would race the upload.
    send(late, 200'000);
    nextPoll();
    EXPECT_EQ(shownIds(), (QStringList{lateId, earlyId})) << "the busier one goes first";
    EXPECT_GE(shown()[0]->uploadSpeed.value_or(0), 200'000);
    EXPECT_LT(shown()[0]->uploadSpeed.value_or(0), 210'000);
    EXPECT_EQ(shown()[1]->uploadSpeed, 0);
    // The rows on screen follow the list, each with its block button.
    const KeyedAnimatedList<TrackerRow> *rows = page->list()->keyedList();
    ASSERT_EQ(rows->entries().size(), 2u);
    EXPECT_EQ(rows->entries()[0].key, lateId);
    EXPECT_EQ(page->list()->list()->painter()->toolTip(rows->model()->index(0, 0), RecordPart::trailing),
              "Block connection");
    (void)early;
}

// The timer source is not stepped here, so no poll can fall due: whatever removes the row has to
// come from the close and the refresh after it.
TEST_F(ConnectionsPage, TheBlockButtonEndsOneAndItsRowLeavesWithoutWaitingForAPoll)
{
    openUpload(5'000);
    openUpload(1'000);
    mount();
    waitForRead(0);
    ASSERT_EQ(shown().size(), 2);
    const QString blocked = shown()[0]->id;
    const QString kept = shown()[1]->id;
    const qsizetype readsBefore = reads();

    activate(page, 0, RecordPart::trailing);
    ASSERT_TRUE(spinUntil([&] { return shownIds() == QStringList{kept}; }));
    EXPECT_EQ(core.relay->calls(QStringLiteral("closeConnection")).size(), 1);
    EXPECT_TRUE(core.relay->calls(QStringLiteral("closeConnection"))[0].arguments.contains(blocked));
    EXPECT_EQ(reads(), readsBefore + 1) << "one refresh after the close, no poll";
    EXPECT_EQ(coreCount(), 1);
    // The list state is already right at this point, but the rows follow it with motion, which has
    // to end before the entries are counted.
    scene->settle();
    ASSERT_EQ(page->list()->keyedList()->entries().size(), 1u);
    EXPECT_EQ(page->list()->keyedList()->entries()[0].key, kept);
}

TEST_F(ConnectionsPage, CloseConnectionsEmptiesTheList)
{
    openUpload(1'000);
    openUpload(1'000);
    mount();
    waitForRead(0);
    ASSERT_EQ(shown().size(), 2);
    AppBarActionButton *button = nullptr;
    for (AppBarActionButton *candidate : page->scaffold()->findChildren<AppBarActionButton *>()) {
        if (candidate->data().tooltip == u"Close connections")
            button = candidate;
    }
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    ASSERT_TRUE(spinUntil([&] { return shown().isEmpty(); }));
    EXPECT_EQ(core.relay->count(QStringLiteral("closeConnections")), 1);
    EXPECT_EQ(coreCount(), 0);
    scene->settle();
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::empty);
}

// The clear-all glyph alone reads like a sort button: it carries its name
// to accessibility and shows it as a tooltip when the mouse rests on it.
TEST_F(ConnectionsPage, TheCloseAllButtonIsNamedAndShowsItsTooltipOnHover)
{
    mount();
    waitForRead(0);
    AppBarActionButton *button = nullptr;
    for (AppBarActionButton *candidate : page->scaffold()->findChildren<AppBarActionButton *>()) {
        // Found by its glyph, since the name and the tooltip are what this test checks.
        if (candidate->data().glyph == trackerglyphs::clearAll())
            button = candidate;
    }
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Close connections"));

    ASSERT_NE(button->tooltip(), nullptr);
    EXPECT_FALSE(button->tooltip()->isOpen());
    QTest::mouseMove(&scene->window(), QPoint(1, 1));
    QTest::mouseMove(button, button->rect().center());
    scene->settle();
    scene->clock().advance(defaultTooltip.hoverDelay);
    scene->settle();
    ASSERT_TRUE(button->tooltip()->isOpen());
    EXPECT_EQ(button->tooltip()->message(), QStringLiteral("Close connections"));
    const QRect tip(button->tooltip()->popup()->mapTo(&scene->window(), QPoint(0, 0)),
                    button->tooltip()->popup()->size());
    EXPECT_TRUE(scene->window().rect().contains(tip)) << "the tooltip lies inside the window";
    EXPECT_EQ(core.relay->count(QStringLiteral("closeConnections")), 0) << "hovering closes nothing";
}

TEST_F(ConnectionsPage, AnEmptyPageShowsTheEmptyStateForAtLeast400msWhenTheFirstPollFillsIt)
{
    openUpload(1'000);
    mount();
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::empty);
    EXPECT_EQ(page->switcher()->nullStatus()->content().title, "No Connections yet");
    waitForRead(0);
    // List state and switcher part ways here: the row has arrived, but the slot keeps the empty
    // state until its 400 ms are over. The steps below reach 300 ms, still held, and then 450 ms.
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::empty) << "held";
    scene->clock().advance(300ms);
    scene->settle();
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::empty) << "still held";
    scene->clock().advance(150ms);
    scene->settle();
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::content);
}

TEST_F(ConnectionsPage, ASearchWithoutMatchesAndItsClearingMakeNoRead)
{
    openUpload(1'000);
    mount();
    waitForRead(0);
    // 500 ms outlasts the 400 ms hold of the empty state; without this step the slot would not be
    // content yet when the search begins.
    scene->clock().advance(500ms);
    scene->settle();
    ASSERT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::content);
    const qsizetype readsBefore = reads();

    page->scaffold()->handleToSearch();
    scene->settle();
    QLineEdit *field = page->scaffold()->titleSearchField();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, "nothing-matches-this");
    scene->settle();
    EXPECT_EQ(page->listState().state().query, "nothing-matches-this");
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::noResults);
    ASSERT_NE(page->switcher()->noResults(), nullptr);
    EXPECT_EQ(page->switcher()->noResults()->content().title, "No matching results");

    page->scaffold()->handleClear();
    scene->settle();
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::content);
    EXPECT_EQ(shown().size(), 1);
    EXPECT_EQ(reads(), readsBefore);
}

TEST_F(ConnectionsPage, AChainChipAddsItsNameAsAKeyword)
{
    openUpload(1'000);
    mount();
    waitForRead(0);
    // The core's only rule sends traffic to DIRECT, so that is the name on the row's first chip.
    // The keyword has to arrive both in the scaffold and in the list state.
    activate(page, 0, RecordPart::firstChip);
    scene->settle();
    EXPECT_EQ(page->scaffold()->keywords(), QStringList{"DIRECT"});
    EXPECT_EQ(page->listState().state().keywords, QList<QString>{"DIRECT"});
    EXPECT_EQ(shown().size(), 1) << "the row's own chain matches";
}

TEST_F(ConnectionsPage, InTheBackgroundNoReadIsMadeAndBackInFrontOneIsMadeAtOnce)
{
    openUpload(1'000);
    mount();
    waitForRead(0);
    const QList<TrackerInfoPtr> before = shown();
    ui::AppLifecycle::instance().setState(Qt::ApplicationHidden);
    // Polling stops asynchronously. The count is taken only afterwards, or a read still going out
    // could be mistaken for one made in the background.
    ASSERT_TRUE(spinUntil([&] { return !cell().isPolling(); })) << "the page's wish did not end";
    const qsizetype readsBefore = reads();
    for (int i = 0; i < 3; ++i) {
        timers.advance(1000ms);
        scene->clock().advance(1000ms);
        scene->settle();
    }
    EXPECT_EQ(reads(), readsBefore);
    EXPECT_EQ(shown(), before) << "the list stays while nothing is read";

    ui::AppLifecycle::instance().setState(Qt::ApplicationActive);
    scene->settle();
    // The timer source has not moved since the page came back, so this read cannot be the poll of
    // the next second.
    waitForRead(readsBefore);
    EXPECT_EQ(reads(), readsBefore + 1);
}

TEST_F(ConnectionsPage, AFailedReadKeepsTheListAndLogsTheLine)
{
    openUpload(1'000);
    mount();
    waitForRead(0);
    ASSERT_EQ(shown().size(), 1);
    const QList<TrackerInfoPtr> before = shown();
    LogCapture log;
    // Set right before the poll: the fixture's uploadedTotal() calls the same method, so a send()
    // in between would use up the single failure.
    core.relay->failOnce.insert(CoreMethod::getConnections);
    nextPoll();
    EXPECT_EQ(shown(), before);
    EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(),
                            [](const QString &line) { return line.contains("updateConnections error: "); }))
        << log.lines().join('\n').toStdString();
}

TEST_F(ConnectionsPage, PollsDuringARouteTransitionApplyOnceWhenItSettlesAndOnlyTheNewest)
{
    ui::MotionScope motion(false);
    auto *navigator = scene->mount(new ui::Navigator(&scene->window()), QSize(800, 600));
    navigator->add(std::make_unique<TestRoute>(new QWidget, 300ms));
    openUpload(1'000);
    page = makeScreen<ConnectionsView>();
    QSignalSpy changes(&page->listState(), &LiveListSignals::changed);
    // The push lasts 5,000 ms of scene time. The two reads come at about 100 ms and 1,100 ms, well
    // inside it, and the 4,000 ms further down bring the total to 5,100 ms, just past its end.
    navigator->pushRoute(std::make_unique<TestRoute>(page, 5000ms));
    scene->clock().advance(100ms);
    // Without settling, as that would run the transition on and release the held update.
    waitForRead(0, false);
    ASSERT_TRUE(page->routeHold().isRouteMoving());
    EXPECT_TRUE(page->routeHold().hasHeldUpdate());
    EXPECT_TRUE(shown().isEmpty()) << "held while the route moves";

    // A second connection makes the answers differ: the first read holds one row, this one two, so
    // the size at the end tells which was applied.
    openUpload(1'000);
    const qsizetype readsBefore = reads();
    timers.advance(1000ms);
    scene->clock().advance(1000ms);
    waitForRead(readsBefore, false);
    EXPECT_TRUE(page->routeHold().isRouteMoving());
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(changes.count(), 0);

    // No further polls: only what was held is applied when the route settles.
    ui::AppLifecycle::instance().setState(Qt::ApplicationHidden);
    scene->clock().advance(4000ms);
    scene->settle();
    EXPECT_FALSE(page->routeHold().isRouteMoving());
    EXPECT_EQ(changes.count(), 1) << "applied once";
    EXPECT_EQ(shown().size(), 2) << "the newest read";
}

// Each answer is ranked off the UI thread; what reaches the list state is
// the diff: rows that did not change stay the objects they were, and an
// answer with nothing new tells nobody.
TEST_F(ConnectionsPage, OnlyChangedRowsAreNewObjectsAndAnUnchangedAnswerTellsNobody)
{
    // `busy` starts with 1,000 bytes against 2,000, which is how its row is recognised further
    // down, since openUpload() returns a socket and no id.
    QTcpSocket *busy = openUpload(1'000);
    openUpload(2'000);
    mount();
    waitForRead(0);
    ASSERT_EQ(shown().size(), 2);
    // Keeps the first objects alive for the whole test. Had they been freed, a new row could take
    // over an old address and pass as unchanged.
    const QList<TrackerInfoPtr> first = shown();

    QSignalSpy changes(&page->listState(), &LiveListSignals::changed);
    nextPoll();
    EXPECT_EQ(changes.count(), 0);
    ASSERT_EQ(shown().size(), 2);
    EXPECT_EQ(shown()[0].get(), first[0].get());
    EXPECT_EQ(shown()[1].get(), first[1].get());

    const QString busyId = first[1]->upload < first[0]->upload ? first[1]->id : first[0]->id;
    send(busy, 50'000);
    nextPoll();
    EXPECT_EQ(changes.count(), 1);
    ASSERT_EQ(shown().size(), 2);
    for (const TrackerInfoPtr &row : shown()) {
        const TrackerInfoPtr &before = row->id == first[0]->id ? first[0] : first[1];
        if (row->id == busyId) {
            EXPECT_NE(row.get(), before.get()) << "its bytes changed";
            EXPECT_GE(row->upload, 51'000);
        } else {
            EXPECT_EQ(row.get(), before.get()) << "unchanged";
        }
    }
    EXPECT_EQ(page->list()->keyedList()->entries().size(), 2u);
}

// A core slow to answer: the seconds that pass while a read is out start no
// second read, and the next one comes a second after the slow one ended.
// The read's answer waits at a gate until the test opens it, so nothing can
// end the read before then.
TEST_F(ConnectionsPage, OnePollIsInFlightAtATime)
{
    openUpload(1'000);
    mount();
    waitForRead(0);
    providertest::Gate gate;
    // Installed after the first read has ended, or waitForRead(0) would wait for an answer held at
    // the gate.
    core.relay->holds[CoreMethod::getConnections] = &gate;
    // A failed assertion leaves the test early, and the held read must still be let go. The guard
    // is declared after the gate, so it runs while the gate exists and takes the relay's pointer
    // to it away.
    const auto release = qScopeGuard([&] {
        core.relay->holds.erase(CoreMethod::getConnections);
        gate.open();
    });
    const qsizetype before = reads();
    // nextPoll() cannot be used here: it waits for the read to end, and the gate keeps it out.
    timers.advance(1000ms);
    ASSERT_TRUE(spinUntil([&] { return reads() == before + 1; })) << "the next poll's read never went out";
    for (int i = 0; i < 3; ++i) {
        timers.advance(1000ms);
        scene->clock().advance(1000ms);
        scene->settle();
    }
    EXPECT_TRUE(cell().isReadOut());
    EXPECT_EQ(reads(), before + 1);
    EXPECT_EQ(core.relay->waiting(QStringLiteral("getConnections")), 1);

    core.relay->holds.erase(CoreMethod::getConnections);
    gate.open();
    waitForRead(before);
    // The seconds spent at the gate are not made up for: four steps, one read.
    EXPECT_EQ(reads(), before + 1);
    EXPECT_EQ(shown().size(), 1);
    nextPoll();
    EXPECT_EQ(reads(), before + 2);
    EXPECT_EQ(core.relay->mostWaiting(QStringLiteral("getConnections")), 1) << "two reads were out at once";
}

} // namespace connectionspagetest
