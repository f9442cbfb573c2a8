/*
 * Fills the requests feed by hand, with no core behind it, and checks when the page refreshes and
 * where its list stands. Entries go into requestsProvider; an open page takes them in at the end
 * of a 300 ms window on the stepped timer source, and refreshCount() tells how often it did. With
 * a page mounted, a test therefore adds, steps the timers and settles the scene before it looks at
 * rows or scroll offsets. Other tests cover opening in sheets, the empty texts and the time hint
 * for the scroll thumb.
 */
#include "app/foundation/text/date_helpers.h"
#include "app/common/tasks/timer_source.h"
#include "app/widgets/lists/tracker_info_list.h"
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/runtime.h"
#include "app/views/connection/connection_pages.h"
#include "app/views/connection/requests_content.h"
#include "app/views/connection/requests_view.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "platform/cells/task.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/scroll/scroll_position.h"
#include "tests/ui_services/service_test_support.h"
#include "tests/support/screen_scene.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace requestspagetest {

using namespace std::chrono_literals;

const QDateTime kBase(QDate(2026, 5, 1), QTime(9, 0), Qt::LocalTime);

// Id, start and host all follow from `i`: request(3) is "r3", started at 09:00:03, to host-3.test.
// Calling it twice gives equal values in two objects, so tests compare ids and not pointers.
TrackerInfoPtr request(int i)
{
    TrackerInfo info;
    info.id = QStringLiteral("r%1").arg(i);
    info.start = kBase.addSecs(i);
    info.metadata.network = QStringLiteral("tcp");
    info.metadata.host = QStringLiteral("host-%1.test").arg(i);
    info.metadata.destinationPort = QStringLiteral("443");
    info.chains = {QStringLiteral("DIRECT")};
    info.rule = QStringLiteral("Match");
    return std::make_shared<const TrackerInfo>(info);
}

// `to` is left out: requests(0, 300) ends with r299, and batches join without overlap when one
// starts where the last stopped. With `from` at or above `to` the list is empty.
QList<TrackerInfoPtr> requests(int from, int to)
{
    QList<TrackerInfoPtr> out;
    for (int i = from; i < to; ++i)
        out.append(request(i));
    return out;
}

// A scene whose requests feed is kept alive by the test, the throttle on a
// stepped clock.
class RequestsPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppLocalizations::load(Locale(QStringLiteral("en")));
        // Several tests add requests before a page listens, so the fixture's own subscription has
        // to hold the feed; the callback has nothing to do.
        feedWatch = scene.container().listen(requestsProvider, [](const FixedList<TrackerInfoPtr> &) {});
    }

    void add(const QList<TrackerInfoPtr> &items) { scene.container().notifier(requestsProvider).addRequests(items); }

    RequestsView *mount(ScrollController *controller = nullptr, QSize size = QSize(1000, 700))
    {
        return scene.mount(makeScreen<RequestsView>(&scene.window(), controller), size);
    }

    [[nodiscard]] static ui::ScrubbableScrollPosition &positionOf(RequestsView *page)
    {
        return *page->scrollController()->position();
    }
    [[nodiscard]] static QStringList ids(const QList<TrackerInfoPtr> &list)
    {
        QStringList out;
        for (const TrackerInfoPtr &info : list)
            out.append(info->id);
        return out;
    }

    // The order of the members matters: the timer source is swapped in before the scene is built,
    // and on the way out the subscription ends first, then the scene, then the swap, and the
    // timers last.
    SteppedTimerSource timers;
    ScopedTimerSource timerScope{timers};
    ScreenScene scene{QStringLiteral("requests")};
    cells::Subscription feedWatch;
};

TEST_F(RequestsPage, OpensAtTheNewestEntryAsAPageAndWithASheetsController)
{
    add(requests(0, 300));
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "the opener's controller" : "its own controller");
        ScrollController opener;
        RequestsView *page = mount(given ? &opener : nullptr);
        EXPECT_EQ(page->scrollController() == &opener, given);
        const ui::ScrollMetrics metrics = positionOf(page).metrics();
        // Rules out a list that fits the view, where both offsets would be 0 and the next check
        // would pass without scrolling.
        EXPECT_GT(metrics.maxScrollExtent, 0);
        EXPECT_DOUBLE_EQ(metrics.pixels, metrics.maxScrollExtent);
        const RowExtentIndex::Range inView = page->list()->list()->rowsInView();
        EXPECT_EQ(inView.last, 299) << "the newest request is on screen";
        // Puts the page away while `opener` still exists; the controller is gone at the end of the
        // pass.
        scene.mount(new QWidget, QSize(1000, 700));
        scene.settle();
    }
}

TEST_F(RequestsPage, OpensAtTheNewestEntryInASheet)
{
    add(requests(0, 300));
    auto *navigator = scene.mount(new ui::Navigator(&scene.window()), QSize(400, 720));
    auto *first = new QWidget;
    navigator->add(std::make_unique<ui::PageRoute>(first));
    scene.settle();
    ScrollController *given = nullptr;
    PagedSheetBuilder builder = [&given](QWidget *parent, ScrollController *controller) {
        given = controller;
        return buildRequestsPage(parent, controller);
    };
    // Started and left running: the page is checked while the sheet is open, so the test cannot
    // wait for the sheet's result.
    cells::spawn(showInSheet<bool>(first, std::move(builder)), QStringLiteral("requests sheet"));
    scene.settle();
    const QList<RequestsView *> pages = servicetest::descendantsOf<RequestsView>(&scene.window());
    ASSERT_EQ(pages.size(), 1);
    RequestsView *page = pages[0];
    if (given)
        EXPECT_EQ(page->scrollController(), given) << "the sheet's controller";
    const ui::ScrollMetrics metrics = positionOf(page).metrics();
    EXPECT_GT(metrics.maxScrollExtent, 0);
    EXPECT_DOUBLE_EQ(metrics.pixels, metrics.maxScrollExtent);
    EXPECT_EQ(page->list()->list()->rowsInView().last, 299);
    EXPECT_GT(page->height(), 400) << "the sheet takes the list's height";
    scene.expectLooksLike(QStringLiteral("sheet-400-light"));
    scene.setBrightness(colour::Brightness::dark);
    scene.expectLooksLike(QStringLiteral("sheet-400-dark"));
}

TEST_F(RequestsPage, ReadingUpKeepsTheRowsOnScreenAndTheEndFollowsAgainWithTheCurrentFeed)
{
    // The feed holds 2,000, so 1,990 leaves room for ten. The next 50 make 2,040 and push out r0
    // to r39 while the user reads further up.
    add(requests(0, 1990));
    RequestsView *page = mount();
    ui::ScrubbableScrollPosition &position = positionOf(page);
    // A negative drag leads away from the end, and leaving the end is what turns autoScrollToEnd
    // off.
    position.dragStart();
    position.dragUpdate(-3000);
    position.dragEnd(0);
    scene.settle();
    ASSERT_FALSE(page->listState().state().autoScrollToEnd);
    PaintedList *list = page->list()->list();
    const int top = list->rowsInView().first;
    const QString topKey = list->keyOf(top);
    const QRectF topRect = list->drawnRect(top);

    // 50 more: the feed drops its 40 oldest; the list keeps them in front.
    add(requests(1990, 2040));
    timers.advance(300ms);
    scene.settle();
    EXPECT_EQ(page->refreshCount(), 1);
    ASSERT_EQ(page->listState().state().trackerInfos.size(), 2040);
    EXPECT_EQ(page->listState().state().trackerInfos.first()->id, "r0") << "the dropped head stays in front";
    EXPECT_EQ(list->keyOf(list->rowsInView().first), topKey);
    EXPECT_EQ(list->drawnRect(list->rowsInView().first), topRect) << "no row on screen moved";

    // Down to the very end: rows measured on the way move the end, so the
    // user keeps dragging until the list stops there.
    for (int i = 0; i < 20 && !page->listState().state().autoScrollToEnd; ++i) {
        position.dragStart();
        position.dragUpdate(position.metrics().maxScrollExtent - position.metrics().pixels);
        position.dragEnd(0);
        scene.settle();
    }
    EXPECT_TRUE(page->listState().state().autoScrollToEnd);
    // Reaching the end swaps the kept rows for the feed itself: r0 to r39 go and 2,000 remain.
    // Comparing inside EXPECT_TRUE keeps a failure from printing both long lists.
    EXPECT_TRUE(ids(page->listState().state().trackerInfos) == ids(requests(40, 2040))) << "the current feed, whole";
    EXPECT_DOUBLE_EQ(position.metrics().pixels, position.metrics().maxScrollExtent);

    // Following again: the end stays pinned as requests arrive.
    add(requests(2040, 2045));
    timers.advance(300ms);
    scene.settle();
    EXPECT_EQ(list->keyOf(list->rowsInView().last), "r2044");
    EXPECT_DOUBLE_EQ(position.metrics().pixels, position.metrics().maxScrollExtent);
}

TEST_F(RequestsPage, ABurstWithinOneWindowMakesOneRefreshAtTheWindowsEnd)
{
    RequestsView *page = mount();
    for (int i = 0; i < 100; ++i)
        scene.container().notifier(requestsProvider).addRequest(request(i));
    scene.settle();
    EXPECT_EQ(page->refreshCount(), 0);
    EXPECT_TRUE(page->listState().state().trackerInfos.isEmpty());
    // 299 ms and then 1 ms test the edge of the window: nothing before 300 ms, and the refresh
    // exactly then with all 100.
    timers.advance(299ms);
    EXPECT_EQ(page->refreshCount(), 0);
    timers.advance(1ms);
    EXPECT_EQ(page->refreshCount(), 1);
    EXPECT_EQ(page->listState().state().trackerInfos.size(), 100);
    timers.advance(1000ms);
    EXPECT_EQ(page->refreshCount(), 1);
}

// Under a page of the shell that is not the active one, requests arriving
// refresh nothing; the page catches up once, with the feed as it is then,
// when it is active again.
TEST_F(RequestsPage, AnInactivePageRefreshesNothingAndCatchesUpOnceWhenActive)
{
    auto *host = new ui::View;
    auto *activity = new ui::PageActivityScope(host, true);
    scene.mount(host, QSize(1000, 700));
    auto *page = makeScreen<RequestsView>(host);
    // Only the host is placed by the scene, so the page gets its size and is shown by hand.
    page->setGeometry(host->rect());
    page->show();
    scene.settle();
    activity->setValue(false);
    for (int batch = 0; batch < 3; ++batch) {
        add(requests(batch * 10, batch * 10 + 10));
        // A whole window passes for each batch, so an active page would have refreshed three
        // times.
        timers.advance(300ms);
        scene.settle();
    }
    EXPECT_EQ(page->refreshCount(), 0);
    EXPECT_TRUE(page->listState().state().trackerInfos.isEmpty());
    activity->setValue(true);
    scene.settle();
    // The timers have not moved since the page became active, so the catch-up does not wait for a
    // window to end.
    EXPECT_EQ(page->refreshCount(), 1);
    EXPECT_TRUE(ids(page->listState().state().trackerInfos) == ids(requests(0, 30))) << "the feed as it is now";
    timers.advance(1000ms);
    EXPECT_EQ(page->refreshCount(), 1);
}

TEST_F(RequestsPage, TwoPagesOpenTogetherBothRefresh)
{
    auto *row = new QWidget(&scene.window());
    auto *layout = new QHBoxLayout(row);
    auto *navigationPage = makeScreen<RequestsView>(row);
    auto *sheetPage = makeScreen<RequestsView>(row);
    layout->addWidget(navigationPage);
    layout->addWidget(sheetPage);
    scene.mount(row, QSize(1000, 600));
    add(requests(0, 3));
    timers.advance(300ms);
    for (RequestsView *page : {navigationPage, sheetPage}) {
        // Both listen to the same feed. A count of 1 on each shows that one page's throttle does
        // not swallow the other's refresh.
        EXPECT_EQ(page->refreshCount(), 1);
        EXPECT_EQ(ids(page->listState().state().trackerInfos), (QStringList{"r0", "r1", "r2"}));
    }
}

TEST_F(RequestsPage, TheEmptyTexts)
{
    RequestsView *page = mount();
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::empty);
    EXPECT_EQ(page->switcher()->nullStatus()->content().title, "No Requests yet");

    add(requests(0, 2));
    // Unlike the connections page, which keeps its empty state for 400 ms, this one shows content
    // right after the refresh.
    timers.advance(300ms);
    scene.settle();
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::content) << "no hold on this page";

    page->scaffold()->handleToSearch();
    scene.settle();
    QLineEdit *field = page->scaffold()->titleSearchField();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, "no-such-host");
    scene.settle();
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::noResults);
    EXPECT_EQ(page->switcher()->noResults()->content().title, "No matching results");
}

TEST(RequestsContent, TheHintShowsTheEntryAtTheThumbsPlace)
{
    const QList<TrackerInfoPtr> one = requests(0, 1);
    for (const double f : {0.0, 0.25, 0.5, 0.999, 1.0})
        EXPECT_EQ(requests::hintAt(one, f), DateTimeExtension::showFull(kBase)) << "one entry at " << f;

    const QList<TrackerInfoPtr> five = requests(0, 5);
    // The expected indexes are f * 4 rounded to the nearest, halves upwards: 0.124 gives 0.496 and
    // so 0, 0.125 gives 0.5 and so 1, 0.875 gives 3.5 and so 4. Values outside 0 to 1 are held at
    // the ends.
    const std::pair<double, int> cases[] = {{0, 0}, {0.124, 0}, {0.125, 1}, {0.375, 2}, {0.5, 2}, {0.875, 4},
                                            {1, 4}, {-0.5, 0}, {1.5, 4}};
    for (const auto &[f, index] : cases)
        EXPECT_EQ(requests::hintAt(five, f), DateTimeExtension::showFull(kBase.addSecs(index))) << f;
    EXPECT_EQ(requests::hintAt({}, 0.5), std::nullopt);
}

} // namespace requestspagetest

namespace requestspagetest {

// The dashboard's requests card opens the page in a snap sheet at its end:
// a side sheet on the wide layout, as tall as the window, whose rows start
// right under the page's header however few there are.
TEST_F(RequestsPage, InTheCardsSideSheetTheRowsStartUnderTheHeader)
{
    // The feed lives on through both passes, so the second adds only r4 to r299. The counts 4 and
    // 300 cover a list shorter than the sheet and one that must scroll.
    int added = 0;
    for (const int count : {4, 300}) {
        SCOPED_TRACE(count);
        add(requests(added, count));
        added = count;
        const QSize size(789, 605);
        auto *navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        auto *first = new QWidget;
        navigator->add(std::make_unique<ui::PageRoute>(first));
        scene.settle();
        SnapSheetBuilder builder = [](QWidget *parent, ScrollController *controller) -> QWidget * {
            // The nested sheet can hand down a controller of its own; if it does not, the snap
            // sheet's is used, so the page is given whichever one is at hand.
            return new NestedPagedSheet(parent, [controller](QWidget *p, ScrollController *own) {
                return buildRequestsPage(p, own ? own : controller);
            });
        };
        cells::spawn(
            showSnapSheet<bool>(first, std::move(builder), {0.5625, 0.9}, std::numeric_limits<double>::max()),
            QStringLiteral("requests sheet"));
        scene.settle();
        const QList<RequestsView *> pages = servicetest::descendantsOf<RequestsView>(&scene.window());
        ASSERT_EQ(pages.size(), 1);
        RequestsView *page = pages[0];
        const QRect inWindow(page->mapTo(&scene.window(), QPoint(0, 0)), page->size());
        EXPECT_EQ(inWindow.top(), 0) << "the page starts at the sheet's top";
        EXPECT_EQ(inWindow.height(), size.height()) << "and takes the sheet's height";
        PaintedList *list = page->list()->list();
        const QRect listInWindow(list->mapTo(&scene.window(), QPoint(0, 0)), list->size());
        // A short list aligned to the bottom of the 605 high sheet would begin far below this
        // bound.
        EXPECT_LT(listInWindow.top(), 120) << "the rows begin under the header";
        EXPECT_EQ(list->rowsInView().last, count - 1) << "the newest request is on screen";
        if (count == 4)
            EXPECT_EQ(list->rowsInView().first, 0) << "a short feed shows whole";
        // Replaces the navigator and its open sheet, so that the next pass finds a single
        // RequestsView under the window.
        scene.mount(new QWidget, size);
        scene.settle();
    }
}

} // namespace requestspagetest
