/*
 * Flies a card's picture from a global rectangle to a slot that is looked up through a callback,
 * and watches it on the window overlay. A flight does nothing until start(); from then on the
 * manual clock moves it, and a second callback counts landings. The cases cover a normal landing,
 * a slot that moves or vanishes, destruction before and during landing, and reduced motion.
 */
#include "app/widgets/grid/super_grid_flight.h"

#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/route/window_overlay.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace supergridflighttest {

// A grid filling a window, with a 100 × 60 slot at (250, 300); the card starts at (20, 20)
// at half the slot's size. The clock ticks every millisecond.
class FlightTest : public ::testing::Test
{
protected:
    FlightTest()
    {
        new ui::FrameTickerScope(&window, &frames);
        window.resize(500, 500);
        grid = new QWidget(&window);
        grid->setGeometry(0, 0, 500, 500);
        slot = new QWidget(grid);
        slot->setGeometry(250, 300, 100, 60);
        window.show();
        QCoreApplication::sendPostedEvents();
    }

    // Builds the flight without starting it, so a test can choose the moment. Rectangles passed in
    // and returned by the target callback are in global coordinates.
    std::unique_ptr<supergrid::Flight> fly()
    {
        QPixmap card(100, 60);
        card.fill(Qt::red);
        const QRectF from(window.mapToGlobal(QPointF(20, 20)), QSizeF(50, 30));
        return std::make_unique<supergrid::Flight>(
            grid, card, from,
            [this]() -> std::optional<QRectF> {
                // An empty result tells the flight that there is no slot to aim at now.
                if (!slot)
                    return std::nullopt;
                return QRectF(slot->mapToGlobal(QPointF(0, 0)), QSizeF(slot->size()));
            },
            [this] { ++landings; });
    }

    // Turns a global rectangle into window coordinates, so the expected numbers hold wherever the
    // window is placed.
    QRectF local(const QRectF &global) const
    {
        return QRectF(window.mapFromGlobal(global.topLeft()), global.size());
    }

    void wait(std::chrono::milliseconds by) { clock.advance(ui::FrameTime(by)); }

    ui::MotionScope motion{false};
    ui::ManualFrameClock clock{ui::FrameTime(1000)};
    ui::FrameTicker frames{clock};
    QWidget window;
    QWidget *grid = nullptr;
    // A QPointer, because one test deletes the slot mid-flight and the target callback must
    // notice.
    QPointer<QWidget> slot;
    int landings = 0;
};

TEST_F(FlightTest, CardFliesOnTheOverlayAndLandsOnceInItsSlot)
{
    auto flight = fly();
    flight->start();
    QPointer<QWidget> entry = flight->entry();
    ASSERT_TRUE(entry);
    EXPECT_TRUE(ui::WindowOverlay::of(&window).contains(entry));
    // The overlay entry lies above the grid, so clicks have to pass through it.
    EXPECT_TRUE(entry->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(local(*flight->shownRect()), QRectF(20, 20, 50, 30));

    wait(100ms);
    const QRectF mid = local(*flight->shownRect());
    EXPECT_GT(mid.left(), 20);
    EXPECT_LT(mid.left(), 250);
    // Laid out at the slot's size and scaled uniformly.
    EXPECT_NEAR(mid.width() / mid.height(), 100.0 / 60.0, 1e-9);
    EXPECT_TRUE(entry->geometry().contains(mid.toRect()));

    // The spring overshoots: the card passes its slot before settling.
    wait(220ms);
    // At 320 ms the progress is past 1, yet the landing is not reported: it waits for the spring
    // to settle, not for the first crossing.
    EXPECT_GT(flight->progress(), 1.0);
    EXPECT_EQ(landings, 0);

    clock.settle();
    EXPECT_EQ(landings, 1);
    EXPECT_FALSE(entry);
    EXPECT_DOUBLE_EQ(flight->progress(), 1);
    EXPECT_EQ(local(*flight->shownRect()), QRectF(250, 300, 100, 60));
}

TEST_F(FlightTest, CardFollowsAMovingSlotAndKeepsTheLastOneSeen)
{
    auto flight = fly();
    flight->start();
    wait(100ms);
    // The flight asks for its target again while it runs, so one further frame is enough to pick
    // up the move.
    slot->move(100, 120);
    wait(1ms);
    EXPECT_EQ(local(*flight->target()), QRectF(100, 120, 100, 60));
    // With the slot gone the callback returns nothing, and the flight goes on to the last
    // rectangle it got.
    delete slot.data();
    clock.settle();
    EXPECT_EQ(landings, 1);
    EXPECT_EQ(local(*flight->shownRect()), QRectF(100, 120, 100, 60));
}

TEST_F(FlightTest, DestroyingAFlightEndsItQuietly)
{
    auto flight = fly();
    flight->start();
    wait(100ms);
    QPointer<QWidget> entry = flight->entry();
    flight.reset();
    // The entry goes together with the flight, with no event pass needed, and later ticks must not
    // call the landing callback.
    EXPECT_FALSE(entry);
    clock.settle();
    EXPECT_EQ(landings, 0);
}

TEST_F(FlightTest, OwnerMayDestroyTheFlightWhenItLands)
{
    QPixmap card(10, 10);
    card.fill(Qt::red);
    // Declared empty first because the landing callback captures it by reference.
    std::unique_ptr<supergrid::Flight> flight;
    flight = std::make_unique<supergrid::Flight>(
        grid, card, QRectF(0, 0, 10, 10),
        [this] { return std::optional<QRectF>(QRectF(slot->mapToGlobal(QPointF(0, 0)), QSizeF(slot->size()))); },
        [this, &flight] {
            // This destroys the flight while it is still calling the callback, so the flight must
            // not touch its own members after that call.
            ++landings;
            flight.reset();
        });
    flight->start();
    clock.settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(landings, 1);
    EXPECT_FALSE(flight);
}

TEST_F(FlightTest, WithoutMotionTheCardLandsAtOnce)
{
    // The inner scope overrides the fixture's for this test. The landing comes within start()
    // itself, with no tick of the clock, so a caller must be ready for the callback before start()
    // returns.
    ui::MotionScope instant{true};
    auto flight = fly();
    flight->start();
    EXPECT_EQ(landings, 1);
    EXPECT_FALSE(flight->entry());
}

} // namespace supergridflighttest
