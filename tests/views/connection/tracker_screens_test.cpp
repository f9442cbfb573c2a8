/*
 * Draws the live connection list, the requests page, the detail view and the empty states, and
 * checks each against a named look, mostly at a narrow and a wide size and in light and dark. The
 * records come from one index-driven builder, and reach the widgets either directly through
 * setInfos or through the requests provider. The fixture loads English texts and installs a
 * stepped timer source before a test body runs. Tests about movement advance the scene's clock by
 * hand, so the order of input, clock steps and pictures is part of what they check.
 */
#include "app/core/core_handler_provider.h"
#include "app/icons/tracker_glyphs.h"
#include "app/widgets/lists/tracker_info_detail_view.h"
#include "app/widgets/lists/tracker_info_list.h"
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/runtime.h"
#include "app/views/connection/connections_content.h"
#include "app/views/connection/connections_view.h"
#include "app/views/connection/requests_view.h"
#include "app/widgets/scroll/floating_scroll_bar.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/scroll/scroll_bar.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/scroll/scroll_position.h"
#include "tests/ui_services/service_test_support.h"
#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace trackerscreens {

using namespace std::chrono_literals;

// Set in local time, so a screen that formats times locally shows the same hour and date in
// whichever zone the test runs.
const QDateTime kBase(QDate(2026, 5, 1), QTime(9, 30, 5), Qt::LocalTime);
const QSize kNarrow(400, 720);
const QSize kWide(1000, 720);

// The index picks the variation: 1 is a udp record with no host, no rule and a single DIRECT hop,
// 2 has no process, 3 has a non-zero uid. Hosts repeat after four, so 4 has the host of 0 under
// the id c4. Callers stay within 0 to 4, since a negative index would read outside the host table
// and one above 4 would give a negative download speed.
TrackerInfoPtr connection(int i, const QDateTime &start)
{
    static const char *hosts[] = {"api.example.org", "", "cdn.static-assets.example.net", "mail.example.com"};
    TrackerInfo info;
    info.id = QStringLiteral("c%1").arg(i);
    info.start = start;
    // Grows with the index: 0 gives 1024 * 1 * 37 = 37888 bytes up and 2 MiB down, 3 gives 151552
    // bytes up and 5 MiB down.
    info.upload = 1024 * (i + 1) * 37;
    info.download = 1024 * 1024 * (i + 2);
    info.metadata.network = i == 1 ? QStringLiteral("udp") : QStringLiteral("tcp");
    info.metadata.host = QString::fromLatin1(hosts[i % 4]);
    info.metadata.destinationIP = QStringLiteral("93.184.216.%1").arg(30 + i);
    info.metadata.destinationPort = i == 1 ? QStringLiteral("53") : QStringLiteral("443");
    info.metadata.sourceIP = QStringLiteral("192.168.1.20");
    info.metadata.sourcePort = QString::number(51000 + i);
    info.metadata.process = i == 2 ? QString() : QStringLiteral("firefox");
    info.metadata.uid = i == 3 ? 1000 : 0;
    info.chains = i == 1 ? QList<QString>{QStringLiteral("DIRECT")}
                         : QList<QString>{QStringLiteral("hk-01"), QStringLiteral("Auto"), QStringLiteral("Proxies")};
    info.rule = i == 1 ? QString() : QStringLiteral("DomainSuffix");
    info.rulePayload = i == 1 ? QString() : QStringLiteral("example.org");
    info.uploadSpeed = 512 * i;
    // Falls as the index rises, from 393216 for 0 to 98304 for 3 and 0 for 4, while the upload
    // speed rises from 0 in steps of 512.
    info.downloadSpeed = 1024 * 96 * (4 - i);
    return std::make_shared<const TrackerInfo>(info);
}

// `name-400-light`, then the same in the dark look, back to light after.
void expectLightAndDark(ScreenScene &scene, const QString &name)
{
    scene.expectLooksLike(name + QStringLiteral("-light"));
    scene.setBrightness(colour::Brightness::dark);
    scene.expectLooksLike(name + QStringLiteral("-dark"));
    // The detail test takes two pairs of pictures from one scene, and the second pair would start
    // dark without this reset.
    scene.setBrightness(colour::Brightness::light);
}

// The width alone goes into the name: "live-rows" at 400 by 720 becomes "live-rows-400", to which
// the light or dark suffix is added.
QString sized(const char *name, QSize size)
{
    return QString::fromLatin1(name) + QLatin1Char('-') + QString::number(size.width());
}

class TrackerScreens : public ::testing::Test
{
protected:
    void SetUp() override { AppLocalizations::load(Locale(QStringLiteral("en"))); }

    // The live rows in a frame titled like the connections page.
    QWidget *liveRows()
    {
        // Gives each row a block button whose tap does nothing, since these tests are about how
        // the rows look.
        auto *list = new TrackerInfoAnimatedList(nullptr, [](const TrackerInfoPtr &) {
            return std::make_optional(connections::blockTarget(currentAppLocalizations(), [] {}));
        });
        // Read once and used both for the starts and as the time handed to setInfos, so the ages
        // are the same on each run: 8 seconds, 20 seconds, 2 hours and 6 minutes 40 seconds.
        const QDateTime now = QDateTime::currentDateTime();
        list->setInfos({connection(0, now.addSecs(-8)), connection(1, now.addSecs(-20)),
                        connection(2, now.addSecs(-7200)), connection(3, now.addSecs(-400))},
                       now);
        IconButtonData closeAll;
        closeAll.glyph = trackerglyphs::clearAll();
        closeAll.tooltip = QStringLiteral("Close connections");
        return new CommonScaffold(nullptr, list,
                                  {.title = QStringLiteral("Live connections"),
                                   .barActions = {closeAll},
                                   .searchState = AppBarSearchState{}});
    }

    SteppedTimerSource timers;
    // Declared after the source it refers to, so it is constructed later and destroyed earlier.
    // Swapping the two members would leave the scope referring to a source that is not there.
    ScopedTimerSource timerScope{timers};
};

TEST_F(TrackerScreens, LiveRowsWithSpeedsChipsAndTheBlockButton)
{
    for (const QSize size : {kNarrow, kWide}) {
        ScreenScene scene(QStringLiteral("trackers"));
        scene.mount(liveRows(), size);
        expectLightAndDark(scene, sized("live-rows", size));
    }
}

TEST_F(TrackerScreens, LiveRowsThroughAPoll)
{
    ScreenScene scene(QStringLiteral("trackers"));
    QWidget *frame = scene.mount(liveRows(), kNarrow);
    // value(0) yields a null pointer when the frame holds no such list, which the assertion below
    // turns into a plain failure instead of an out-of-range access.
    TrackerInfoAnimatedList *list = servicetest::descendantsOf<TrackerInfoAnimatedList>(frame).value(0);
    ASSERT_NE(list, nullptr);
    const ui::MotionScope motion(false);
    // c1 was blocked and leaves, c4 arrives, c3 got busier and moves up.
    const QDateTime now = QDateTime::currentDateTime();
    list->setInfos({connection(0, now.addSecs(-8)), connection(3, now.addSecs(-400)), connection(4, now.addSecs(-2)),
                    connection(2, now.addSecs(-7200))},
                   now);
    // Taken before the clock moves, so it holds the state straight after the new rows were set.
    // The next picture comes one clock interval and 150 ms later, the last another 400 ms after
    // that.
    kittest::expectFrameLooksLike(scene, QStringLiteral("live-poll-000"));
    scene.clock().advance(scene.clock().interval());
    scene.clock().advance(150ms);
    kittest::expectFrameLooksLike(scene, QStringLiteral("live-poll-050"));
    scene.clock().advance(400ms);
    kittest::expectFrameLooksLike(scene, QStringLiteral("live-poll-100"));
}

TEST_F(TrackerScreens, RequestRowsOnTheRequestsPage)
{
    for (const QSize size : {kNarrow, kWide}) {
        ScreenScene scene(QStringLiteral("trackers"));
        // Listened to before the requests are added and held until the scene's turn ends, so the
        // feed has a listener even before the page is mounted.
        const cells::Subscription feed =
            scene.container().listen(requestsProvider, [](const FixedList<TrackerInfoPtr> &) {});
        QList<TrackerInfoPtr> entries;
        // Each group of four uses the variations 0, 1, 3, 3, so the one without a process does not
        // occur. Starts are 7 seconds apart, the last at 77 seconds after the base, 09:31:22.
        for (int i = 0; i < 12; ++i)
            entries.append(connection(i % 4 == 2 ? 3 : i % 4, kBase.addSecs(i * 7)));
        QList<TrackerInfoPtr> unique;
        for (int i = 0; i < entries.size(); ++i) {
            TrackerInfo info = *entries[i];
            // The builder repeats its ids within these twelve entries, so each is copied and
            // renamed from r0 to r11.
            info.id = QStringLiteral("r%1").arg(i);
            unique.append(std::make_shared<const TrackerInfo>(info));
        }
        scene.container().notifier(requestsProvider).addRequests(unique);
        scene.mount(makeScreen<RequestsView>(&scene.window()), size);
        expectLightAndDark(scene, sized("requests", size));
    }
}

TEST_F(TrackerScreens, TheRequestsListWithTheHintPill)
{
    ScreenScene scene(QStringLiteral("trackers"));
    const cells::Subscription feed =
        scene.container().listen(requestsProvider, [](const FixedList<TrackerInfoPtr> &) {});
    QList<TrackerInfoPtr> entries;
    // Two hundred entries 30 seconds apart end 5970 seconds after the base, at 11:09:35. They stay
    // on one date, so the date check on the pill holds wherever the drag ends.
    for (int i = 0; i < 200; ++i) {
        TrackerInfo info = *connection(i % 4, kBase.addSecs(i * 30));
        info.id = QStringLiteral("r%1").arg(i);
        entries.append(std::make_shared<const TrackerInfo>(info));
    }
    scene.container().notifier(requestsProvider).addRequests(entries);
    auto *page = scene.mount(makeScreen<RequestsView>(&scene.window()), kWide);
    CommonScrollBar *bar = page->scrollbar()->bar();
    ASSERT_NE(bar, nullptr);
    // Follows Qt's rules for mouse events: a move names no changing button but reports the left
    // one as held, and a release names the left button but reports none as held. A move without
    // the held button would not look like a drag.
    const auto send = [bar](QEvent::Type type, QPointF at) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, bar->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    // The press lands in the middle of the thumb, so that the moves drag it rather than start from
    // the empty track.
    QPointF at(bar->width() / 2.0, bar->thumb().center());
    send(QEvent::MouseButtonPress, at);
    // Ten moves of 25 pixels upwards, 16 ms apart, make a drag of 250 pixels in 160 ms.
    for (int i = 0; i < 10; ++i) {
        scene.clock().advance(16ms);
        at.ry() -= 25;
        send(QEvent::MouseMove, at);
    }
    // The button is still down here. The hint and its label are checked and drawn during the drag,
    // and the release follows only after the picture.
    scene.clock().advance(200ms);
    EXPECT_TRUE(page->scrollbar()->hintShown());
    ASSERT_TRUE(page->scrollbar()->pill()->label().has_value());
    EXPECT_TRUE(page->scrollbar()->pill()->label()->startsWith(QStringLiteral("2026-05-01 ")));
    scene.expectLooksLike(QStringLiteral("requests-hint-1000-light"));
    send(QEvent::MouseButtonRelease, at);
}

TEST_F(TrackerScreens, TheDetailView)
{
    TrackerInfo info = *connection(0, kBase);
    info.metadata.destinationGeoIP = {QStringLiteral("US")};
    info.metadata.destinationIPASN = QStringLiteral("AS15133 Edgecast");
    info.metadata.remoteDestination = QStringLiteral("93.184.216.30");
    // Four hops in place of the builder's three, with the node first and the outermost group last.
    info.chains = {QStringLiteral("hk-01"), QStringLiteral("Auto"), QStringLiteral("Streaming"),
                   QStringLiteral("Proxies")};
    for (const QSize size : {kNarrow, kWide}) {
        ScreenScene scene(QStringLiteral("trackers"));
        auto *view = new TrackerInfoDetailView(trackerDetailContent(info, currentAppLocalizations()), nullptr);
        scene.mount(new CommonScaffold(nullptr, view, {.title = QStringLiteral("Connection details")}), size);
        expectLightAndDark(scene, sized("detail", size));
        // The proxies section at the end, the chain row always there.
        ui::ScrubbableScrollPosition *position = view->scrollView()->position();
        ASSERT_NE(position, nullptr);
        // Jumps straight to the largest scroll offset, without an animation to wait for, so the
        // next pair shows the end of the content. This relies on the view being mounted and laid
        // out, since the extent comes from its metrics.
        position->jumpTo(position->metrics().maxScrollExtent);
        expectLightAndDark(scene, sized("detail-end", size));
    }
}

TEST_F(TrackerScreens, BothEmptyStates)
{
    // The inner blocks end the first scene, with its overridden provider, before the second one is
    // made.
    for (const QSize size : {kNarrow, kWide}) {
        {
            // No core: nothing to read, the empty state stays.
            ScreenScene scene(QStringLiteral("trackers"),
                              {.overrides = {coreHandlerProvider.overrideWithValue(nullptr)}});
            scene.mount(makeScreen<ConnectionsView>(&scene.window()), size);
            expectLightAndDark(scene, sized("connections-empty", size));
        }
        {
            ScreenScene scene(QStringLiteral("trackers"));
            // Nothing was added to the feed of this new scene, so the page has no requests to
            // show.
            scene.mount(makeScreen<RequestsView>(&scene.window()), size);
            expectLightAndDark(scene, sized("requests-empty", size));
        }
    }
}

} // namespace trackerscreens
