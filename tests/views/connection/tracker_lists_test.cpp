/*
 * Exercises the tracker list and its detail sheet, the builders of the connections and requests
 * pages, and the content those pages are fed with. The widget tests put real widgets into a
 * ScreenScene, drive them through a row activation or mouse clicks, and then search the widget
 * tree or the clipboard for the effect. The content tests need no window: they compare plain
 * values, or read a provider from a container after adding to the request feed. A single fixed
 * record supplies the data, and tests that need a second entry copy it and change its id.
 */
#include "app/screen_support/status_messages.h"
#include "app/widgets/lists/tracker_info_detail_view.h"
#include "app/widgets/lists/tracker_info_list.h"
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/runtime.h"
#include "app/icons/tracker_glyphs.h"
#include "app/views/connection/connection_pages.h"
#include "app/views/connection/connections_content.h"
#include "app/views/connection/requests_content.h"
#include "app/views/connection/connections_view.h"
#include "app/views/connection/requests_view.h"
#include "app/widgets/lists/record_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "platform/cells/cells.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"
#include "tests/ui_services/service_test_support.h"
#include "tests/support/screen_scene.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

namespace trackerliststest {

// The chain is stored with the node first and the outer group last, the reverse of how the detail
// view shows it. The result points to a const object, so a test that wants a variation has to copy
// the value, as the feed test does for its second id.
TrackerInfoPtr record()
{
    TrackerInfo info;
    info.id = QStringLiteral("c7");
    info.start = QDateTime(QDate(2026, 5, 1), QTime(9, 0), Qt::LocalTime);
    info.metadata.network = QStringLiteral("tcp");
    info.metadata.host = QStringLiteral("api.example.org");
    info.metadata.destinationPort = QStringLiteral("443");
    info.chains = {QStringLiteral("hk-01"), QStringLiteral("Proxies")};
    info.rule = QStringLiteral("Match");
    return std::make_shared<const TrackerInfo>(info);
}

TEST(TrackerLists, ARowTapOpensItsDetailsInASheet)
{
    AppLocalizations::load(Locale(QStringLiteral("en")));
    ScreenScene scene(QStringLiteral("trackers"));
    auto *navigator = scene.mount(new ui::Navigator(&scene.window()), QSize(1000, 700));
    auto *list = new TrackerInfoList(nullptr, nullptr);
    list->setDetailTitle(QStringLiteral("Request details"));
    list->setInfos({record()});
    navigator->add(std::make_unique<ui::PageRoute>(new CommonScaffold(nullptr, list, {.title = QStringLiteral("R")})));
    scene.settle();

    // Activation goes through the list's painter with a model index and a part, so this checks
    // what a row tap leads to and not the hit testing of a mouse position.
    list->list()->painter()->activate(list->list()->model()->index(0, 0), RecordPart::row);
    scene.settle();
    const QList<TrackerInfoDetailView *> details = servicetest::descendantsOf<TrackerInfoDetailView>(&scene.window());
    ASSERT_EQ(details.size(), 1);
    // The stored chain {hk-01, Proxies} comes out reversed, outer group first and node last.
    EXPECT_EQ(details[0]->content().chain, (QList<QString>{"Proxies", "hk-01"}));
    CommonScaffold *scaffold = CommonScaffold::of(details[0]);
    ASSERT_NE(scaffold, nullptr);
    EXPECT_TRUE(scaffold->isVisible());
}

TEST(TrackerLists, EveryDetailValueCopiesItself)
{
    AppLocalizations::load(Locale(QStringLiteral("en")));
    ScreenScene scene(QStringLiteral("trackers"));
    QStringList notices;
    // The scope is set on the window before the view is mounted and clicked, and it collects the
    // text of each status message, which is counted at the end.
    new StatusMessagesScope(&scene.window(), [&](const StatusMessage &message) { notices.append(message.text); });
    auto *view = new TrackerInfoDetailView(trackerDetailContent(*record(), currentAppLocalizations()), nullptr);
    scene.mount(view, QSize(400, 1400));
    struct Case
    {
        const char *label;
        QString copied;
    };
    const Case cases[] = {
        {"Host", "api.example.org"},
        {"Rule", "Match"},
        {"Proxy chain", "Proxies → hk-01"},
    };
    const QList<DetailRow *> rows = servicetest::descendantsOf<DetailRow>(view);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        DetailRow *row = nullptr;
        for (DetailRow *candidate : rows) {
            // The row is found by the value it would copy, since the label serves only as trace
            // text. A row without a copy text equals none of the expected strings and is passed
            // over.
            if (candidate->copyText() == c.copied)
                row = candidate;
        }
        ASSERT_NE(row, nullptr);
        // Resetting the clipboard makes each click prove itself: a click that copies nothing
        // leaves "before" behind and fails the comparison below.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        const QPoint centre = row->item()->rect().center();
        // A mouse event sent straight to a widget is not passed down to its children, so the click
        // has to go to the child under the centre, or to the item itself when there is none. The
        // centre is in the item's coordinates and is mapped into those of the target.
        QWidget *target = row->item()->childAt(centre) ? row->item()->childAt(centre) : row->item();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(row->item(), centre));
        EXPECT_EQ(QApplication::clipboard()->text(), c.copied);
    }
    // Three cases make three clicks, so three messages mean one notice for each copy.
    EXPECT_EQ(notices.size(), 3);
    for (DetailRow *row : rows)
        EXPECT_TRUE(row->copyText().has_value() && !row->copyText()->isEmpty()) << "no empty value is shown";
}

TEST(TrackerLists, TheBuildersMakeBothPagesInBothForms)
{
    ScreenScene scene(QStringLiteral("trackers"));
    // The page form scrolls with a controller of its own.
    auto *connections = dynamic_cast<ConnectionsView *>(buildConnectionsPage(&scene.window()));
    auto *requests = dynamic_cast<RequestsView *>(buildRequestsPage(&scene.window()));
    ASSERT_NE(connections, nullptr);
    ASSERT_NE(requests, nullptr);
    EXPECT_NE(connections->scrollController(), nullptr);
    EXPECT_NE(requests->scrollController(), nullptr);
    // The pages are deleted by hand while the window they were built with still exists.
    delete connections;
    delete requests;

    // The sheet form, as the dashboard's counter cards open it, scrolls with
    // the opener's controller and leaves it.
    ScrollController opener;
    // The controller belongs to the caller, so the page must use this very object instead of
    // making one, and deleting the page must not take it along. It is declared before both pages
    // and outlives them.
    auto *page = dynamic_cast<ConnectionsView *>(buildConnectionsPage(&scene.window(), &opener));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->scrollController(), &opener);
    delete page;
    auto *feed = dynamic_cast<RequestsView *>(buildRequestsPage(&scene.window(), &opener));
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->scrollController(), &opener);
    delete feed;
    // Checked only after both deletes, because a page that is still alive may keep a position
    // attached.
    EXPECT_TRUE(opener.positions().empty()) << "the pages' positions left the opener's controller";
}

} // namespace trackerliststest

namespace trackerliststest {

TEST(ConnectionsContent, TheTextsAndTheBlockTarget)
{
    const AppLocalizations &texts = currentAppLocalizations();
    EXPECT_EQ(connections::pageTexts(texts),
              (TrackerPageTexts{.title = "Live connections",
                                .detailTitle = "Connection details",
                                .empty = {.title = "No Connections yet",
                                          .illustration = NullStatusIllustration::connections}}));
    EXPECT_EQ(requests::pageTexts(texts),
              (TrackerPageTexts{.title = "Recent requests",
                                .detailTitle = "Request details",
                                .empty = {.title = "No Requests yet", .illustration = NullStatusIllustration::requests}}));
    int taps = 0;
    // The callback only counts, so calling onTap directly shows that the target hands on the given
    // function: taps goes from 0 to 1.
    const RecordTrailingTarget target = connections::blockTarget(texts, [&taps] { ++taps; });
    EXPECT_EQ(target.glyph, trackerglyphs::noEntry());
    EXPECT_EQ(target.toolTip, "Block connection");
    EXPECT_EQ(target.accessibleName, "Block connection");
    EXPECT_EQ(target.extent, 28);
    EXPECT_EQ(target.glyphExtent, 16);
    target.onTap();
    EXPECT_EQ(taps, 1);
}

// Wraps the plain function requestsContent in a provider, so that a container can evaluate it and
// follow what it reads through the ref.
const cells::Provider<RequestsContent> requestsCell{"requestsContentTest",
                                                  [](cells::Ref &ref) { return requestsContent(ref); }};

TEST(RequestsContent, TheFeedOldestFirstWithTheVersionOfEachBatch)
{
    cells::ProviderContainer container;
    // The subscription is kept until the test ends, so the cell has a listener across all the
    // reads and both batches.
    const auto sub = container.listen(requestsCell, [](const RequestsContent &) {});
    EXPECT_EQ(container.read(requestsCell), RequestsContent{});

    const TrackerInfoPtr first = record();
    TrackerInfo later = *first;
    later.id = QStringLiteral("c8");
    const auto second = std::make_shared<const TrackerInfo>(later);
    // A separate object with the same id c8 as the second. Both are expected in the feed, which
    // shows that entries are not merged by id.
    const auto third = std::make_shared<const TrackerInfo>(later);
    container.notifier(requestsProvider).addRequests({first});
    EXPECT_EQ(container.read(requestsCell), (RequestsContent{.requests = {first}, .version = 1}));
    // Two entries in one call move the version from 1 to 2, not to 3: it counts calls that add,
    // not entries.
    container.notifier(requestsProvider).addRequests({second, third});
    EXPECT_EQ(container.read(requestsCell), (RequestsContent{.requests = {first, second, third}, .version = 2}))
        << "one batch is one version";
}

} // namespace trackerliststest
