/*
 * Opens a card into a full page with ui::OpenContainer, closes it again, and checks geometry,
 * fades, corners, hit testing and the result handed back. ContainerScene lays the card in the
 * first page of a navigator, keeps pointers to the newest card and page its builders made, and
 * records what onClosed receives. stepTo brings the route to a share of its animation, after which
 * the tests recompute the expected curve from the value really reached. Colours are sampled from a
 * grabbed window, so Card, Page and the fill are each painted in a colour that can be told apart.
 */
#include "platform/ui/route/open_container.h"

#include "platform/ui/route/navigator.h"

#include "tests/platform/ui/drag_pointer.h"
#include "tests/platform/ui/ui_test_support.h"

#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// These three lie much further apart than the tolerance of near(), so one sampled pixel shows
// which layer is on top.
const QColor kCardColour(30, 90, 200);
const QColor kClosedColour(250, 200, 40);
const QColor kPageInk(200, 30, 30);

// A card painted in one colour with a button that opens it.
class Card final : public QWidget
{
public:
    explicit Card(std::function<void()> open)
        : button(new QPushButton(QStringLiteral("Open"), this))
    {
        // The card is the context object, so the connection and the callback it holds go with the
        // card.
        QObject::connect(button, &QPushButton::clicked, this, [open = std::move(open)] { open(); });
        button->setGeometry(8, 8, 60, 24);
    }

    QPushButton *button;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), kCardColour); }
};

// The open page: transparent but for an ink strip at the top and a button
// that closes it with 42.
class Page final : public QWidget
{
public:
    explicit Page(ui::OpenContainer::Close close)
        : done(new QPushButton(QStringLiteral("Done"), this))
    {
        // The result travels as a std::any holding an int, which is why the tests read it back
        // with any_cast<int>.
        QObject::connect(done, &QPushButton::clicked, this, [close = std::move(close)] { close(42); });
        // Its centre is (200, 120) from the page's corner, the offset the hit tests press at.
        done->setGeometry(150, 100, 100, 40);
    }

    QPushButton *done;

protected:
    // The rest stays unpainted, so the container's fill and the navigator's background show
    // through where the tests sample.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(0, 0, width(), 20), kPageInk); }
};

// A 400 × 600 navigator on a clock of 1 ms frames whose first page holds a
// card at (24, 200), 352 × 80.
struct ContainerScene : MotionScene
{
    // A nullopt shape stands for a card without rounded corners, and the geometry can be
    // overridden to try a card without width.
    explicit ContainerScene(std::optional<ui::BorderRadius> shape = ui::BorderRadius{20, 20, 20, 20},
                            QRect cardGeometry = QRect(24, 200, 352, 80))
        : MotionScene(ui::FrameTime(1000))
    {
        window.resize(400, 600);
        navigator->resize(400, 600);
        QPalette palette = navigator->palette();
        // Gives the navigator's background the same surface colour that the expected blends are
        // computed with.
        palette.setColor(QPalette::Window, ui::Look().color(&colour::ColorScheme::surface));
        navigator->setPalette(palette);
        auto *list = new QWidget;
        container = new ui::OpenContainer(
            [this](std::function<void()> open) {
                // Overwritten whenever the container builds its card, so the pointer follows the
                // newest one. The page pointer below works the same way.
                card = new Card(std::move(open));
                return card;
            },
            [this](ui::OpenContainer::Close close) {
                page = new Page(std::move(close));
                return page;
            },
            {.closedColor = kClosedColour,
             .closedShape = shape,
             .onClosed = [this](const std::any &result) { closedWith = result; }},
            list);
        container->setGeometry(cardGeometry);
        navigator->add(std::make_unique<TestRoute>(list));
        window.show();
    }

    // The routes still open complete; what awaits them runs.
    ~ContainerScene()
    {
        // Done in the destructor's body, while the members still exist: onClosed writes to
        // closedWith through the captured scene.
        delete navigator;
        runPosted();
    }

    ui::OpenContainerRoute *open()
    {
        container->openContainer();
        return container->route();
    }
    // Steps frame by frame until the route's raw value has reached `share`
    // on its way (up when opening, down when closing).
    void stepTo(double share)
    {
        ui::OpenContainerRoute *route = container->route();
        // Read once at the start, so the direction must be settled before the call: pop first,
        // then step.
        const bool up = route->controller()->status() != ui::AnimationStatus::reverse;
        // A bound in place of an endless loop: 1000 frames of 1 ms are more than a transition
        // needs.
        for (int i = 0; i < 1000; ++i) {
            const double v = route->animation()->value();
            if (up ? v >= share : v <= share)
                return;
            advance(1ms);
        }
        // A fatal failure in a helper ends just the helper, so the calling test runs on after it.
        FAIL() << "never reached " << share;
    }
    [[nodiscard]] QImage render() { return window.grab().toImage(); }
    // Needs a live route that has a current rectangle; both are dereferenced without a check.
    [[nodiscard]] QRectF rect() const { return *container->route()->currentRect(QRectF(navigator->rect())); }

    ui::Navigator *navigator = new ui::Navigator(&window);
    ui::OpenContainer *container = nullptr;
    Card *card = nullptr;
    Page *page = nullptr;
    std::any closedWith;
};

// Compares channel by channel, with 6 of 255 steps allowed for rounding in blending and scaling.
bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Linear blend per channel: t = 0 gives `a`, t = 1 gives `b`.
QColor mixed(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// During the first fifth the growing surface shows the card's picture and takes no presses for the
// page. From 0.2 to 0.4 the page fades in, and the expected pixel colours are computed from the
// same share.
TEST(OpenContainer, TheCardWaitsBehindAPlaceholderAndThePageFadesInAfterAFifth)
{
    ContainerScene scene;
    QTest::mouseClick(scene.card->button, Qt::LeftButton);
    ui::OpenContainerRoute *route = scene.container->route();
    ASSERT_NE(route, nullptr) << "the card's own button opens it";
    EXPECT_EQ(route->closedRect(), QRectF(24, 200, 352, 80));
    EXPECT_FALSE(scene.container->showsCard()) << "a placeholder of its size holds its place";
    EXPECT_EQ(scene.container->sizeHint(), QSize(352, 80));

    scene.stepTo(0.15);
    const QRectF early = scene.rect();
    EXPECT_EQ(route->fade(), 0);
    const QImage frame = scene.render();
    // Four pixels below the top edge lies inside the page's 20 pixel ink strip, so a page shown
    // too early would give red here. The horizontal centre stays clear of the card's button.
    EXPECT_TRUE(near(frame.pixelColor(early.center().toPoint().x(), int(early.top()) + 4), kCardColour))
        << "the card's snapshot, not the page's ink";
    scene.stepTo(0.19);
    EXPECT_EQ(route->fade(), 0);
    // The centre of the page's Done button, which must already lie within the grown outline for
    // the press to prove anything.
    const QPointF done = scene.rect().topLeft() + QPointF(200, 120);
    ASSERT_TRUE(scene.rect().contains(done));
    QWidget *surface = scene.navigator->childAt(done.toPoint());
    QTest::mouseClick(surface, Qt::LeftButton, {}, done.toPoint());
    EXPECT_FALSE(scene.closedWith.has_value());
    EXPECT_TRUE(scene.navigator->canPop()) << "nothing of the page is hit before a fifth";

    for (const double share : {0.25, 0.3, 0.35}) {
        scene.stepTo(share);
        const double v = route->animation()->value();
        // The window is a fifth wide and starts at a fifth: 0.25 gives 0.25, 0.3 gives 0.5 and
        // 0.35 gives 0.75.
        const double expected = std::clamp((v - 0.2) / 0.2, 0.0, 1.0);
        EXPECT_NEAR(route->fade(), expected, 1e-9) << share;
        const QRectF r = scene.rect();
        const QColor fill = scene.render().pixelColor(int(r.center().x()), int(r.bottom()) - 6);
        const QColor surfaceColour = static_cast<ui::View *>(route->page())->look().color(&colour::ColorScheme::surface);
        // The page's snapshot carries the navigator's surface background, faded in over the fill.
        const QColor underPage = mixed(kClosedColour, surfaceColour, expected);
        // The surface colour enters twice, once in the fill and once in the snapshot over it. At a
        // share of 0.3 both blends are half, which leaves a quarter of the closed colour and three
        // quarters of the surface.
        EXPECT_TRUE(near(fill, mixed(underPage, surfaceColour, expected))) << "fill at " << share;
    }
    scene.stepTo(0.4);
    EXPECT_EQ(route->fade(), 1);
}

// A pop before the page has settled runs the opening backwards, so size and fade do not jump at
// the turn. A pop from rest is a real close with its own curve and fade window.
TEST(OpenContainer, ABackPressWhileOpeningReversesOnTheOpeningCurve)
{
    ContainerScene scene;
    ui::OpenContainerRoute *route = scene.open();
    scene.stepTo(0.5);
    scene.navigator->pop();
    scene.stepTo(0.3);
    const double v = route->animation()->value();
    EXPECT_TRUE(route->transitionWasInterrupted());
    EXPECT_FALSE(route->closing());
    // The same function of the value as on the way up, so each value gives the same outline in
    // both directions.
    EXPECT_NEAR(route->progress(), ui::openContainerCurve()(v), 1e-9);
    EXPECT_NEAR(route->fade(), std::clamp((v - 0.2) / 0.2, 0.0, 1.0), 1e-9);

    ContainerScene fresh;
    ui::OpenContainerRoute *opened = fresh.open();
    fresh.advance(400ms);
    ASSERT_TRUE(opened->settled());
    fresh.navigator->pop();
    // The second scene had settled first, so its value now falls from 1.
    fresh.stepTo(0.7);
    const double w = opened->animation()->value();
    EXPECT_TRUE(opened->closing());
    EXPECT_NEAR(opened->progress(), 1 - ui::openContainerCurve()(1 - w), 1e-9) << "a close runs the curve turned round";
    // The page fades out between 0.8 and 0.6 here, so 0.7 is the middle with about 0.5. The
    // opening window would still give 1 at that value.
    EXPECT_NEAR(opened->fade(), std::clamp((w - 0.6) / 0.2, 0.0, 1.0), 1e-9);
}

TEST(OpenContainer, CornersShrinkWithProgressAndAShapelessCardGrowsSquare)
{
    ContainerScene rounded;
    ui::OpenContainerRoute *route = rounded.open();
    rounded.stepTo(0.1);
    ASSERT_TRUE(route->currentRadius());
    // The radius goes from the card's 20 towards 0 as the page fills the navigator; halfway
    // through it would be 10.
    EXPECT_NEAR(route->currentRadius()->topLeft, 20 * (1 - route->progress()), 1e-9);
    // One pixel in from the corner of the bounding rectangle, which a radius still close to 20
    // cuts off and a square outline covers.
    const QPoint corner = rounded.rect().topLeft().toPoint() + QPoint(1, 1);
    EXPECT_FALSE(near(rounded.render().pixelColor(corner), kCardColour)) << "outside a rounded corner";

    ContainerScene square(std::nullopt);
    ui::OpenContainerRoute *plain = square.open();
    square.stepTo(0.1);
    EXPECT_FALSE(plain->currentRadius());
    const QPoint squareCorner = square.rect().topLeft().toPoint() + QPoint(1, 1);
    EXPECT_TRUE(near(square.render().pixelColor(squareCorner), kCardColour)) << "a square corner is filled";
}

TEST(OpenContainer, ClosesIntoTheCardsNewPlaceAndGivesTheResult)
{
    ContainerScene scene;
    ui::OpenContainerRoute *route = scene.open();
    scene.advance(400ms);
    ASSERT_TRUE(route->settled());
    // Moved while hidden under the open page, so the rectangle stored at opening is out of date
    // when the close starts.
    scene.container->move(24, 320);
    QTest::mouseClick(scene.page->done, Qt::LeftButton);
    // The card's place is measured after a frame has run, so the new rectangle cannot be expected
    // right after the click.
    scene.advance(2ms);
    EXPECT_EQ(route->closedRect(), QRectF(24, 320, 352, 80)) << "measured again after the frame";
    scene.advance(400ms);
    runPosted();
    EXPECT_TRUE(scene.container->showsCard());
    ASSERT_TRUE(scene.closedWith.has_value());
    EXPECT_EQ(std::any_cast<int>(scene.closedWith), 42);
}

TEST(OpenContainer, ARouteRemovedWithoutItsExitGivesTheCardBackAfterTheFrame)
{
    ContainerScene scene;
    scene.open();
    scene.advance(400ms);
    // Covers the open page, so that popUntil drops the container's route without an exit animation
    // to end on.
    scene.navigator->pushRoute(std::make_unique<TestRoute>(new QWidget, 300ms));
    scene.advance(400ms);
    scene.navigator->popUntil([](const ui::Route &route) { return route.isFirst(); });
    runPosted();
    // Posted events have run but no frame has; the card's return waits for the clock.
    EXPECT_FALSE(scene.container->showsCard()) << "not inside the navigator's own bookkeeping";
    scene.advance(400ms);
    EXPECT_TRUE(scene.container->showsCard());
    EXPECT_EQ(scene.container->route(), nullptr);
}

// Moved to a navigator its card does not lie in, the page no longer
// measures itself from the card: the card shows in its place again, the
// page closes where it stands and still gives its result.
TEST(OpenContainer, APageMovedAwayFromItsCardClosesWhereItIs)
{
    ContainerScene scene;
    auto *other = new ui::Navigator(&scene.window);
    other->resize(400, 600);
    other->add(std::make_unique<TestRoute>(new QWidget));
    other->show();
    ui::OpenContainerRoute *route = scene.open();
    scene.advance(400ms);
    ASSERT_TRUE(route->closedRect());
    ASSERT_FALSE(scene.container->showsCard());

    scene.navigator->moveRoutes({route}, *other);
    EXPECT_TRUE(scene.container->showsCard());
    EXPECT_FALSE(route->closedRect());
    // The page is the same widget in its new navigator, so its close callback must still work
    // there.
    QTest::mouseClick(scene.page->done, Qt::LeftButton);
    scene.advance(2ms);
    EXPECT_FALSE(route->closedRect()) << "measured from a card outside its navigator";
    // With no card to shrink into, the outline stays at the whole navigator during the close.
    EXPECT_EQ(route->currentRect(QRectF(other->rect())), QRectF(other->rect()));
    scene.advance(400ms);
    runPosted();
    EXPECT_EQ(other->routes().size(), 1u);
    ASSERT_TRUE(scene.closedWith.has_value());
    EXPECT_EQ(std::any_cast<int>(scene.closedWith), 42);
}

// A card without width has no picture to enlarge, so the surface must show its closed fill alone
// while the page is still at fade 0.
TEST(OpenContainer, AZeroWidthCardPaintsNoCard)
{
    ContainerScene scene(ui::BorderRadius{20, 20, 20, 20}, QRect(24, 200, 0, 80));
    ui::OpenContainerRoute *route = scene.open();
    scene.stepTo(0.1);
    const QRectF r = scene.rect();
    // The outline has to have grown for its centre pixel to mean anything, as it starts with a
    // width of 0.
    ASSERT_GT(r.width(), 10);
    EXPECT_TRUE(near(scene.render().pixelColor(r.center().toPoint()), kClosedColour));
    EXPECT_EQ(route->fade(), 0);
}

TEST(OpenContainer, PressesOutsideTheOutlineAreNotTakenAndInsideReachThePage)
{
    ContainerScene scene;
    ui::OpenContainerRoute *route = scene.open();
    scene.stepTo(0.3);
    ASSERT_GT(route->fade(), 0);
    const QRectF r = scene.rect();
    int below = 0;
    auto *under = new QPushButton(scene.navigator->firstRoute()->page());
    under->setGeometry(0, 0, 20, 20);
    QObject::connect(under, &QPushButton::clicked, [&below] { ++below; });
    const QPoint outside(2, 2);
    ASSERT_FALSE(r.contains(outside));
    QTest::mouseClick(scene.navigator->childAt(outside), Qt::LeftButton, {}, outside);
    EXPECT_EQ(below, 0);
    EXPECT_TRUE(scene.navigator->canPop());

    const QPoint done = (r.topLeft() + QPointF(200, 120)).toPoint();
    ASSERT_TRUE(r.contains(done));
    QTest::mouseClick(scene.navigator->childAt(done), Qt::LeftButton, {}, done);
    // Asks for the direction rather than the end: the press started a close while the entrance was
    // still running.
    EXPECT_EQ(route->controller()->status(), ui::AnimationStatus::reverse) << "the page's button closed it";
}

// A drag uncovers the card beneath the page, so the card has to be back in place while the route
// still counts as open. Letting go without closing must hide it again.
TEST(OpenContainer, ADragBackGivesTheCardBackAtOnceAndACancelledOneHidesIt)
{
    ContainerScene scene;
    ui::OpenContainerRoute *route = scene.open();
    scene.advance(400ms);
    DragPointer pointer;
    pointer.press(route->page(), QPoint(200, 400));
    // Four moves of 12 pixels make 48 of the 400 across, enough to start a drag but far from a
    // completed one.
    for (int i = 0; i < 4; ++i) {
        scene.advance(20ms);
        pointer.move(12);
    }
    ASSERT_TRUE(route->isDraggingBack());
    EXPECT_TRUE(scene.container->showsCard()) << "the card shows in its place under the page";
    EXPECT_FALSE(route->closedHosted());
    EXPECT_TRUE(route->settled());
    // The pause before the release lets the drag's speed die down, so the distance alone decides.
    scene.advance(200ms);
    pointer.release();
    scene.advance(500ms);
    ASSERT_FALSE(route->isDraggingBack());
    ASSERT_TRUE(scene.navigator->canPop()) << "a short slow drag springs back";
    EXPECT_FALSE(scene.container->showsCard()) << "hidden while the page is open again";

    scene.navigator->pop();
    scene.advance(2ms);
    // Unlike the drag, an ordinary pop hosts the closed card in the route while it shrinks, and
    // the container shows it after the end.
    EXPECT_TRUE(route->closedHosted());
    scene.advance(400ms);
    EXPECT_TRUE(scene.container->showsCard());
}

} // namespace
