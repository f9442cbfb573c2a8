#include "platform/ui/route/modal_route.h"

#include "platform/ui/route/navigator.h"

#include "tests/platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

class TestModalRoute final : public ui::ModalRoute
{
public:
    explicit TestModalRoute(QColor barrier)
        : ModalRoute(barrier, {QStringLiteral("Dismiss"), QStringLiteral("Scrim"), QStringLiteral("Dialog")},
                     ui::curves::linear)
    {
    }

protected:
    QWidget *buildContent() override { return new QWidget; }
};

struct ModalScene : MotionScene
{
    ModalScene()
    {
        navigator->resize(400, 300);
        navigator->add(std::make_unique<TestRoute>(new QWidget));
        window.show();
    }

    ui::Navigator *navigator = new ui::Navigator(&window);
};

TEST(ModalRoute, TheBarrierFadesInAlongItsCurveWhileThePagesStayLive)
{
    ModalScene scene;
    ui::Route *below = scene.navigator->currentRoute();
    auto *route = static_cast<TestModalRoute *>(
        scene.navigator->pushRoute(std::make_unique<TestModalRoute>(QColor(0, 0, 0, 100))));
    scene.advance(150ms);
    const double t = route->animation()->value();
    ASSERT_GT(t, 0);
    ASSERT_LT(t, 1);
    EXPECT_NEAR(route->currentBarrierColor().alphaF(), 100 / 255.0 * t, 1e-3);
    // No snapshots: both pages are shown live, the modal one on top.
    EXPECT_FALSE(scene.navigator->inMotion());
    EXPECT_TRUE(below->page()->isVisible());
    EXPECT_TRUE(route->page()->isVisible());
    route->setOffstage(true);
    EXPECT_TRUE(route->plainBarrier());
    EXPECT_EQ(route->currentBarrierColor().alpha(), 0);
    route->setOffstage(false);
    scene.clock.settle();
    EXPECT_EQ(route->currentBarrierColor(), QColor(0, 0, 0, 100));
    EXPECT_EQ(route->page()->accessibleName(), QStringLiteral("Scrim"));
    EXPECT_EQ(static_cast<ui::ModalPage *>(route->page())->content()->accessibleName(), QStringLiteral("Dialog"));
}

TEST(ModalRoute, ABarrierTapAndEscapeAreBackRequests)
{
    for (const bool escape : {false, true}) {
        ModalScene scene;
        ui::Route *route = scene.navigator->pushRoute(std::make_unique<TestModalRoute>(QColor(0, 0, 0, 100)));
        scene.clock.settle();
        auto *page = static_cast<ui::ModalPage *>(route->page());
        if (escape)
            QTest::keyClick(page, Qt::Key_Escape);
        else
            QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(20, 20));
        scene.clock.settle();
        runPosted();
        EXPECT_FALSE(scene.navigator->holds(route)) << escape;
    }
}

} // namespace
