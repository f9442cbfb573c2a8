/*
 * Tests a route that lies over the page below with a coloured barrier: how the barrier fades, how
 * the route is dismissed and where the keyboard focus goes. TestModalRoute supplies content with a
 * chosen number of line edits, and ModalScene supplies a window with a navigator and a first page.
 * The tests push a route, step or settle the manual clock, then look at the route or the
 * navigator. After a dismissal they also run posted events before asking whether the route is
 * still held.
 */
#include "platform/ui/route/modal_route.h"

#include "platform/ui/controls/control.h"
#include "platform/ui/route/navigator.h"

#include "tests/platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

class TestModalRoute final : public ui::ModalRoute
{
public:
    // With `fields`, the content holds that many line edits.
    explicit TestModalRoute(QColor barrier, int fields = 0)
        : ModalRoute(barrier, {QStringLiteral("Dismiss"), QStringLiteral("Scrim"), QStringLiteral("Dialog")},
                     ui::curves::linear)
        , _fields(fields)
    {
    }

    // Filled by buildContent, so it is empty until the route has built its page.
    std::vector<QLineEdit *> fields;

protected:
    QWidget *buildContent() override
    {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        for (int i = 0; i < _fields; ++i)
            column->addWidget(fields.emplace_back(new QLineEdit));
        return content;
    }

private:
    int _fields;
};

struct ModalScene : MotionScene
{
    ModalScene()
    {
        navigator->resize(400, 300);
        // The first page is put in place with add before the window is shown, so the tests start
        // from a navigator that already has a page.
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
    // The checks for strictly between 0 and 1 make sure the fade is caught halfway. At either end
    // the next comparison would prove little.
    ASSERT_GT(t, 0);
    ASSERT_LT(t, 1);
    // The colour's alpha of 100 out of 255 is scaled by progress: at t = 0.5 it would be about
    // 0.196.
    EXPECT_NEAR(route->currentBarrierColor().alphaF(), 100 / 255.0 * t, 1e-3);
    // No snapshots: both pages are shown live, the modal one on top.
    EXPECT_FALSE(scene.navigator->inMotion());
    EXPECT_TRUE(below->page()->isVisible());
    EXPECT_TRUE(route->page()->isVisible());
    route->setOffstage(true);
    EXPECT_TRUE(route->plainBarrier());
    // Offstage, the barrier is fully transparent even though its animation is partway. Going back
    // onstage lets it run on to its full colour.
    EXPECT_EQ(route->currentBarrierColor().alpha(), 0);
    route->setOffstage(false);
    scene.clock.settle();
    EXPECT_EQ(route->currentBarrierColor(), QColor(0, 0, 0, 100));
    EXPECT_EQ(route->page()->accessibleName(), QStringLiteral("Dismiss"));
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
        // The route may already be destroyed, so its pointer is only passed to the navigator and
        // not followed.
        EXPECT_FALSE(scene.navigator->holds(route)) << escape;
    }
}

// The keyboard goes into a modal route when it opens, Tab walks round its
// content only, and when it closes the keyboard is back where it was, with
// its focus ring only when the opener showed one.
TEST(ModalRoute, FocusGoesInStaysInsideAndComesBackOnClose)
{
    for (const Qt::FocusReason reason : {Qt::TabFocusReason, Qt::MouseFocusReason}) {
        ModalScene scene;
        auto *below = new QWidget;
        auto *opener = new ui::Control(below);
        opener->resize(80, 30);
        scene.navigator->pushRoute(std::make_unique<TestRoute>(below, 0ms));
        scene.clock.settle();
        scene.window.activateWindow();
        // Qt reports a focus widget only for the active window, so the checks below would fail
        // without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.window));
        // The page may have focused it already, for another reason.
        opener->clearFocus();
        // Focusing a widget that already has the focus sends no event, and the new reason would go
        // unnoticed.
        opener->setFocus(reason);
        ASSERT_EQ(QApplication::focusWidget(), opener);
        const bool ring = opener->state().focusVisible;
        EXPECT_EQ(ring, reason == Qt::TabFocusReason);

        auto *route = static_cast<TestModalRoute *>(
            scene.navigator->pushRoute(std::make_unique<TestModalRoute>(QColor(0, 0, 0, 100), 2)));
        scene.clock.settle();
        // The fields must exist before they are indexed, hence the assertion that ends the test.
        ASSERT_EQ(route->fields.size(), 2u);
        EXPECT_EQ(QApplication::focusWidget(), route->fields[0]);
        // Focus starts in field 0. The first Tab goes to 1, the second wraps to 0 and does not
        // escape to the opener below, the third goes to 1 again.
        for (const int expected : {1, 0, 1}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), route->fields[std::size_t(expected)]);
        }

        QTest::keyClick(route->page(), Qt::Key_Escape);
        scene.clock.settle();
        runPosted();
        EXPECT_FALSE(scene.navigator->holds(route));
        EXPECT_EQ(QApplication::focusWidget(), opener) << reason;
        // Tab and Escape were pressed in the meantime, yet an opener focused by mouse comes back
        // without a ring: what counts is its state before the route opened.
        EXPECT_EQ(opener->state().focusVisible, ring) << reason;
    }
}

} // namespace
