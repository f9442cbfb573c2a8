/*
 * Follows a popup route from its push to its removal, with the morph's geometry checked first on
 * plain values. While it opens, the route paints a surface that grows out of the anchor; the live
 * popup widget replaces it once the content has faded in or the popup unfolds, and closing paints
 * the morph again. The scenes use a driven clock, so a test can stop at a chosen point of the 750
 * ms opening. The input tests cover what a modal and a non-modal popup let through to the page
 * below.
 */
#include "app/widgets/popups/popup.h"
#include "app/widgets/popups/popup_menu.h"
#include "platform/ui/motion/curved_animation.h"
#include "platform/ui/motion/popup_springs.h"

#include "tests/widgets/popups/popup_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>

namespace popuproutetest {

using namespace std::chrono_literals;
using popuptestsupport::Card;
using popuptestsupport::PopupScene;

CommonPopupRoute::Builder card(QSize size = QSize(200, 120))
{
    return [size] { return new Card(size); };
}

TEST(PopupMorph, APointAnchorGrowsIntoThePopupWithItsCornersRounding)
{
    // The anchor is given relative to the popup's top-left corner, so the finished surface is at
    // the origin. With grow and both moves at their initial 0 the surface is the anchor itself.
    PopupMorphFrame f;
    f.anchor = QRectF(50, 40, 0, 0);
    f.popup = QSizeF(200, 120);
    EXPECT_EQ(popupmorph::surfaceRect(f), QRectF(50, 40, 0, 0));
    EXPECT_EQ(popupmorph::cornerRadius(f), 0);
    // Size and radius follow grow alone: half of 200 x 120 is 100 x 60, and half of the final
    // radius of 24 is 12.
    f.grow = 0.5;
    EXPECT_EQ(popupmorph::surfaceRect(f).size(), QSizeF(100, 60));
    EXPECT_EQ(popupmorph::cornerRadius(f), 12);
    f.grow = f.moveX = f.moveY = 1;
    EXPECT_EQ(popupmorph::surfaceRect(f), QRectF(0, 0, 200, 120));
    EXPECT_EQ(popupmorph::cornerRadius(f), 24);
    // Overshoot: past the popup's size, never a negative radius or size.
    f.grow = 1.1;
    EXPECT_EQ(popupmorph::surfaceRect(f).size(), QSizeF(220, 132));
    // From a 10 x 10 anchor, 10 - 0.5 * (200 - 10) = -85 would be the width, so the size is held
    // at 0.
    f.grow = -0.5;
    f.anchor = QRectF(0, 0, 10, 10);
    EXPECT_EQ(popupmorph::surfaceRect(f).size(), QSizeF(0, 0));
    EXPECT_EQ(popupmorph::cornerRadius(f), 0);
}

TEST(PopupMorph, TheContentFitsWhileClosingAndCoversWhileOpening)
{
    const QRectF r(10, 10, 100, 30);
    const QSizeF popup(200, 120);
    // Fitting takes the smaller scale, min(100 / 200, 30 / 120) = 0.25, which gives 50 x 30 inside
    // the surface. Covering takes the larger, 0.5, which gives 100 x 60 and runs 15 over at top
    // and bottom. Both keep the centres together.
    const QTransform fit = popupmorph::contentTransform(r, popup, true);
    const QTransform cover = popupmorph::contentTransform(r, popup, false);
    EXPECT_EQ(fit.map(QPointF(100, 60)), r.center());
    EXPECT_EQ(cover.map(QPointF(100, 60)), r.center());
    EXPECT_EQ(fit.mapRect(QRectF(QPointF(), popup)), QRectF(35, 10, 50, 30));
    EXPECT_EQ(cover.mapRect(QRectF(QPointF(), popup)), QRectF(10, -5, 100, 60));
}

TEST(CommonPopupRoute, RunsLinearly750In400OutAlongTheSharedCurves)
{
    PopupScene scene;
    CommonPopupRoute *route = scene.push(card());
    EXPECT_EQ(route->transitionDuration(), 750ms);
    EXPECT_EQ(route->reverseTransitionDuration(), 400ms);
    scene.advance(375ms);
    // The run starts with the first frame after the push.
    const double t = route->animation()->value();
    // Half of 750 ms, with a tolerance for the frame on which the run starts. The curves are then
    // checked at the value actually reached, so they can be compared closely.
    EXPECT_NEAR(t, 0.5, 0.05);
    EXPECT_DOUBLE_EQ(route->grow().value(), ui::popupsprings::growCurve()(t));
    EXPECT_DOUBLE_EQ(route->moveX().value(), ui::popupsprings::moveXCurve()(t));
    EXPECT_DOUBLE_EQ(route->moveY().value(), ui::popupsprings::moveYCurve()(t));
    EXPECT_EQ(route->contentFade().value(), 1);
}

TEST(CommonPopupRoute, ShowsTheLivePopupOnceTheContentHasFadedInOrUnfolded)
{
    PopupScene scene;
    CommonPopupRoute *route = scene.push(card());
    // 300 ms is 0.4 of the run, short of the 0.45 at which the live popup takes over.
    scene.advance(300ms);
    EXPECT_TRUE(route->paintsMorph());
    EXPECT_FALSE(route->popup()->isVisible());
    // c reaches 1 at 0.45 of the progress, 337.5 ms in.
    scene.advance(100ms);
    EXPECT_FALSE(route->paintsMorph());
    EXPECT_TRUE(route->popup()->isVisible());
    EXPECT_EQ(route->popup()->geometry(), QRect(148, 92, 200, 120));

    PopupScene unfolding;
    CommonPopupRoute *early = unfolding.push(card());
    unfolding.advance(100ms);
    ASSERT_TRUE(early->paintsMorph());
    // At about 0.13 of the run the fade is far from done, so it is the unfold notice alone that
    // ends the morph, without a further frame.
    notifyPopupUnfold(early->popup());
    EXPECT_TRUE(early->unfolded());
    EXPECT_FALSE(early->paintsMorph());
}

TEST(CommonPopupRoute, AModalPopupClosesOnAClickOutsideThatReachesNothingBelow)
{
    PopupScene scene;
    CommonPopupRoute *route = scene.push(card());
    scene.settle();
    // Inside the popup: it stays.
    scene.click(QPoint(250, 150));
    scene.settle();
    EXPECT_TRUE(route->isCurrent());
    // A press alone outside does not close it.
    scene.click(QPoint(50, 600), false);
    // A modal popup waits for the whole click, unlike the non-modal one, which closes on the
    // press.
    EXPECT_TRUE(route->isCurrent());
    scene.click(QPoint(50, 600));
    EXPECT_FALSE(route->isActive());
    // Counts the lone press as well as the click: neither reached the page.
    EXPECT_EQ(scene.page->presses, 0);
}

TEST(CommonPopupRoute, ANonModalPopupClosesOnAPressOrWheelOutsideAndLetsItThrough)
{
    enum class Input { press, wheel, pressOnShadow };
    // Each input closes its popup, so each one gets a fresh scene.
    for (const Input input : {Input::press, Input::wheel, Input::pressOnShadow}) {
        PopupScene scene;
        QWidget *field = new QWidget(scene.page);
        field->setFocusPolicy(Qt::StrongFocus);
        field->setGeometry(0, 0, 10, 10);
        field->show();
        QApplication::setActiveWindow(&scene.window);
        field->setFocus();
        // Has to hold before the push; otherwise the later focus check would say nothing about the
        // popup.
        ASSERT_EQ(QApplication::focusWidget(), field);
        // A menu paints its shadow in the room around its box.
        CommonPopupRoute *route = scene.push(
            [] { return new CommonPopupMenu({{.label = QStringLiteral("Copy"), .onPressed = [] {}}}); },
            {.modal = false});
        scene.settle();
        ASSERT_TRUE(route->isCurrent());
        // The page below keeps the keyboard.
        EXPECT_EQ(QApplication::focusWidget(), field);
        // The shadow's room beside the popup belongs to the popup's page.
        const QPoint at = input == Input::pressOnShadow ? route->popupRect().toRect().topLeft() + QPoint(-20, 20)
                                                        : QPoint(50, 600);
        if (input == Input::pressOnShadow)
            ASSERT_TRUE(route->page()->isAncestorOf(scene.window.childAt(at)));
        else
            ASSERT_FALSE(route->page()->isAncestorOf(scene.window.childAt(at)));
        if (input == Input::wheel) {
            QWidget *target = scene.window.childAt(at);
            // The event is sent straight to the widget under the point, so its position has to be
            // in that widget's own coordinates. The angle of -120 is one notch of a common wheel.
            QWheelEvent wheel(target->mapFrom(&scene.window, at), scene.window.mapToGlobal(at), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
            EXPECT_EQ(scene.page->wheels, 1);
        } else {
            scene.click(at);
            EXPECT_EQ(scene.page->presses, 1);
        }
        EXPECT_FALSE(route->isActive());
    }
}

TEST(CommonPopupRoute, APopupThatPushedAnotherRouteStays)
{
    PopupScene scene;
    CommonPopupRoute *below = scene.push(card(QSize(100, 100)), {.modal = false});
    scene.settle();
    CommonPopupRoute *above = scene.push(card(QSize(100, 100)), {}, QRectF(300, 500, 48, 48));
    scene.settle();
    // Outside both popups. Only the upper one reacts, and being modal it keeps the click, so
    // neither the non-modal popup below nor the page sees a press.
    scene.click(QPoint(40, 300));
    EXPECT_FALSE(above->isActive());
    scene.settle();
    EXPECT_TRUE(below->isCurrent());
    EXPECT_EQ(scene.page->presses, 0);
}

TEST(CommonPopupRoute, ClosingWhileOpeningRunsBackWithTheOpeningCurvesAndTheClosingPaint)
{
    PopupScene scene;
    CommonPopupRoute *route = scene.push(card());
    scene.advance(200ms);
    const double reached = route->animation()->value();
    ASSERT_GT(reached, 0.2);
    // The opening is cut short at about a quarter of its run. Keeping the opening curves lets the
    // values run back along the path they came, where a change of curve would make them jump.
    scene.navigator->pop();
    scene.advance(50ms);
    EXPECT_LT(route->animation()->value(), reached);
    EXPECT_TRUE(route->isClosing());
    // grow() is cast down to reach usesReverseCurve(), which holds only as long as the route
    // builds it as a CurvedAnimation.
    auto &grow = static_cast<ui::CurvedAnimation &>(route->grow());
    EXPECT_FALSE(grow.usesReverseCurve());
    EXPECT_DOUBLE_EQ(grow.value(), ui::popupsprings::growCurve()(route->animation()->value()));
    EXPECT_TRUE(route->paintsMorph());
    EXPECT_TRUE(route->stage()->morphFrame().closing);
    // The page no longer takes the pointer.
    EXPECT_TRUE(route->page()->testAttribute(Qt::WA_TransparentForMouseEvents));
    scene.settle();
    EXPECT_FALSE(scene.navigator->holds(route));
}

TEST(CommonPopupRoute, FollowsItsAnchorWhenTheWindowIsResizedAndNotWhenItMovesOtherwise)
{
    PopupScene scene;
    double scrolled = 0;
    // Built by hand because the anchor must be a callback that answers from the window's current
    // width and the scroll value.
    auto route = std::make_unique<CommonPopupRoute>(
        [&scene, &scrolled] { return std::optional<QRectF>(QRectF(scene.window.width() - 100, 100 + scrolled, 48, 48)); },
        ui::ModalBarrierLabels{}, card());
    // The unique_ptr is moved into the navigator, so the returned pointer is the one left to use.
    auto *raw = static_cast<CommonPopupRoute *>(scene.navigator->pushRoute(std::move(route)));
    scene.settle();
    EXPECT_EQ(raw->popupRect(), QRectF(148, 92, 200, 120));
    // An anchor that scrolls away is not followed: nothing reads it per frame.
    scrolled = 40;
    scene.advance(200ms);
    EXPECT_EQ(raw->popupRect(), QRectF(148, 92, 200, 120));
    scene.window.resize(600, 800);
    // The test resizes the window and the navigator in turn, and both must have the new size
    // before the layout settles.
    scene.navigator->resize(600, 800);
    scene.settle();
    // The new read picks up both changes: the anchor's right edge is 500 + 48 = 548, less 200 is
    // 348, and the top is 100 + 40 - 8 = 132.
    EXPECT_EQ(raw->popupRect(), QRectF(348, 132, 200, 120));
    EXPECT_EQ(raw->popup()->geometry(), QRect(348, 132, 200, 120));
}

TEST(CommonPopupRoute, PaintsNothingUntilTheAnchorSnapshotIsSettled)
{
    PopupScene scene;
    auto source = std::make_shared<PopupSourceImage>();
    CommonPopupRoute *route = scene.push(card(), {.sourceColor = Qt::red, .sourceImage = source});
    // Past the 337.5 ms at which the popup would otherwise be shown, so only the unsettled image
    // can be holding it back.
    scene.advance(400ms);
    const auto painted = [route] {
        QImage image(route->stage()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Drawing without the window background leaves the image transparent unless the stage or a
        // child paints something. Checking every second pixel each way is enough to find a
        // surface.
        route->stage()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                if (qAlpha(image.pixel(x, y)) != 0)
                    return true;
        return false;
    };
    EXPECT_FALSE(painted());
    EXPECT_FALSE(route->popup()->isVisible());
    // Settled without an image (the anchor could not be captured): the
    // popup shows all the same.
    source->settleWithout();
    EXPECT_TRUE(painted());
    EXPECT_TRUE(route->popup()->isVisible());
}

} // namespace popuproutetest
