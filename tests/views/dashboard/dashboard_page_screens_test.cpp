#include "app/providers/app_state_cells.h"
#include "app/views/dashboard/dashboard_card.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/grid/super_grid_flight.h"

#include "tests/support/await_task.h"
#include "tests/views/dashboard/dashboard_page_support.h"

#include <gtest/gtest.h>

namespace dashboardpagescreenstest {

using dashboardpagetest::PageScene;
using W = DashboardWidget;
using namespace std::chrono_literals;

// What the default cards show on a running proxy.
void fillLive(ScreenScene &scene)
{
    for (int i = 0; i < 30; ++i)
        scene.container().notifier(trafficsProvider).addTraffic(
            Traffic{.up = 8'000 + (i % 7) * 3'000, .down = 40'000 + (i % 5) * 25'000});
    scene.container().notifier(totalTrafficProvider).setValue(Traffic{.up = 52'000'000, .down = 730'000'000});
    scene.container().notifier(localIpProvider).setValue(QString("192.168.31.204"));
    scene.container().notifier(runTimeProvider).setValue(qint64(2 * 3'600'000 + 14 * 60'000 + 9'000));
}

const QList<W> kDefaults{W::networkSpeed, W::systemProxyButton, W::tunButton, W::outboundMode,
                         W::networkDetection, W::trafficUsage, W::intranetIp};

void expectFrame(ScreenScene &scene, const QString &name)
{
    QImage image = scene.window().grab().toImage().convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    const GoldenCheck check = checkGolden(image, scene.filesOf(name));
    EXPECT_TRUE(check.passed) << check.message.toStdString();
}

// In edit mode, with motion reduced, the grid paints each card from a
// snapshot taken again at the end of the frame after a paint that did not
// follow the last snapshot: two renders let the cards paint, the frame takes
// the snapshots, and the compared render shows them.
void expectSettledLooksLike(ScreenScene &scene, const QString &name)
{
    for (int i = 0; i < 2; ++i) {
        (void)scene.render();
        scene.clock().advance(16ms);
        scene.settle();
    }
    scene.expectLooksLike(name);
}

// The test clock a millisecond at a time up to the next frame, as a
// screen's refresh would come, then the work that frame posted. False when
// no frame is wanted.
[[nodiscard]] bool untilNextFrame(ScreenScene &scene)
{
    if (!scene.clock().framesWanted())
        return false;
    const std::int64_t before = scene.frames().frameCount();
    while (scene.frames().frameCount() == before)
        scene.clock().advance(1ms);
    return settlePosted();
}

void shoot(PageScene &s, const QString &name)
{
    s.scene.setBrightness(colour::Brightness::light);
    expectSettledLooksLike(s.scene, name);
    s.scene.setBrightness(colour::Brightness::dark);
    expectSettledLooksLike(s.scene, name + "-dark");
    s.scene.setBrightness(colour::Brightness::light);
}

TEST(DashboardPageScreens, TheDefaultCardsAtThreeWidths)
{
    for (const int width : {1200, 800, 400}) {
        SCOPED_TRACE(width);
        PageScene s(kDefaults, QSize(width, width == 400 ? 1100 : 760));
        fillLive(s.scene);
        s.scene.settle();
        shoot(s, QString("page-%1").arg(width));
    }
}

TEST(DashboardPageScreens, EditModeAndTheAddSheet)
{
    PageScene s(kDefaults, QSize(800, 760));
    fillLive(s.scene);
    s.enterEdit();
    shoot(s, "page-edit");
    s.view->_showAddWidgetsModal();
    s.scene.settle();
    shoot(s, "page-add-sheet");
}

TEST(DashboardPageScreens, AnAddedCardFliesFromTheSheetIntoItsSlot)
{
    PageScene s({W::networkSpeed, W::tunButton, W::systemProxyButton}, QSize(400, 900));
    s.enterEdit();
    s.view->_showAddWidgetsModal();
    s.scene.settle();
    CornerBadgeButton *badge = nullptr;
    for (QObject *child : s.scene.window().findChildren<QObject *>()) {
        if (auto *b = dynamic_cast<CornerBadgeButton *>(child); b && b->isVisible()
                                                                && b->button()->accessibleName() == "Add") {
            badge = b;
            break;
        }
    }
    ASSERT_TRUE(badge);
    {
        // Motion on, so that the flight runs on the manual clock; frames
        // are grabbed as they are, without settling.
        ui::MotionScope motion(false);
        QTest::mouseClick(badge->button(), Qt::LeftButton, {}, badge->button()->rect().center());
        // The sheet hands the card over and the card takes off at the end
        // of a later frame; frames run while the sheet goes, so a card that
        // never takes off fails once they stop.
        QString key;
        supergrid::Flight *flight = nullptr;
        while (!flight) {
            ASSERT_TRUE(untilNextFrame(s.scene));
            key = s.keysShown().last();
            flight = s.view->grid()->flightOf(key);
        }
        EXPECT_LT(flight->progress(), 0.1);
        expectFrame(s.scene, "page-add-flight-0");
        // Frame by frame to the first past half way; a flight that lands
        // before goes, and fails the check.
        while (flight && flight->progress() < 0.5) {
            ASSERT_TRUE(untilNextFrame(s.scene));
            flight = s.view->grid()->flightOf(key);
        }
        ASSERT_TRUE(flight);
        EXPECT_LT(flight->progress(), 0.6);
        expectFrame(s.scene, "page-add-flight-50");
    }
    s.scene.settle();
    s.scene.expectLooksLike("page-add-flight-100");
}

} // namespace dashboardpagescreenstest
