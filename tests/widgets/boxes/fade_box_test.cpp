/*
 * Drives boxes that bring in, swap, shrink or lift a child, with time moved on by hand, and checks
 * what they show at exact milliseconds. A MotionScene supplies the window and the frames, and each
 * test builds a box, shows the window and then calls advance. Results are read from getters such
 * as isEntering and from pixels that pixelOf and pictureOf render off screen. The last tests put
 * cards inside a Navigator, where the page's own arrival decides whether an entrance plays.
 */
#include "app/widgets/boxes/effect.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/scaffold/inherited.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/feedback/null_status.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/ui_navigation.h"

#include "tests/platform/ui/ui_test_support.h"

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A plain block of one colour.
QWidget *block(const QColor &colour, QSize size = QSize(40, 20))
{
    auto *widget = new QWidget;
    // A plain child widget leaves its background to its parent. With auto fill it paints its
    // palette's Window colour; without it the pixel checks would find nothing.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setFixedSize(size);
    return widget;
}

// Has no Q_OBJECT, so its metaObject() is QWidget's, the same as that of a block. A switcher that
// sees another type here must compare the C++ type and not the meta-object.
class Blue final : public QWidget
{
};

// A pixel of what `widget` and its shown children paint now, over nothing.
QColor pixelOf(QWidget *widget, QPoint at)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawWindowBackground is left out because it would fill in the widget's own background. With
    // DrawChildren alone a pixel that no child covers keeps the transparent fill, so alpha 0 means
    // nothing was painted there.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(at);
}

// The run is the 160 ms delay plus 300 ms of motion, 460 ms in all. After the first 1 ms frame the
// steps add up to 80, 160, 170, 235, 459 and 460 ms: the middle and end of the delay, 10 and 75 ms
// into the motion, and both sides of the end.
TEST(FadeSlideEnterBox, WaitsInvisibleAtItsStartThenSlidesInOverTheLast300Ms)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *box = new FadeSlideEnterBox(160ms, 20, Qt::Horizontal, &scene.window);
    box->setChild(block(Qt::red));
    box->setGeometry(0, 0, 40, 20);
    scene.window.show();
    ASSERT_TRUE(box->hasStarted());
    EXPECT_EQ(box->controller().duration(), 460ms);
    scene.advance(1ms); // the first frame starts the run's time

    scene.advance(80ms);
    EXPECT_EQ(pixelOf(box, QPoint(10, 10)).alpha(), 0) << "invisible through the delay";
    scene.advance(80ms);
    EXPECT_EQ(pixelOf(box, QPoint(10, 10)).alpha(), 0);
    scene.advance(10ms);
    // Barely moved from one offset to the left: the right end is still empty.
    EXPECT_GT(pixelOf(box, QPoint(5, 10)).alpha(), 0);
    // The child is as wide as the box, 40 px, so a shift to the left leaves a strip empty at the
    // right. Pixel 36 stays empty until about 3 px of the shift remain.
    EXPECT_EQ(pixelOf(box, QPoint(36, 10)).alpha(), 0);
    scene.advance(65ms);
    EXPECT_EQ(pixelOf(box, QPoint(10, 10)), QColor(Qt::red)) << "opaque 75 ms after the delay";
    scene.advance(224ms);
    EXPECT_TRUE(box->isEntering());
    scene.advance(1ms);
    EXPECT_FALSE(box->isEntering());
    EXPECT_TRUE(box->child()->isVisible()) << "the live child at the end";
}

TEST(EnterBoxes, PlayOncePerBoxAndNotAgainForNewContent)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *box = new FadeScaleEnterBox(&scene.window);
    box->setChild(block(Qt::red));
    box->setGeometry(0, 0, 40, 20);
    scene.window.show();
    EXPECT_TRUE(box->isEntering());
    scene.advance(400ms);
    EXPECT_FALSE(box->isEntering());
    box->setChild(block(Qt::green));
    EXPECT_FALSE(box->isEntering());
    EXPECT_TRUE(box->child()->isVisible());
    box->hide();
    box->show();
    EXPECT_FALSE(box->isEntering()) << "a second show is no first show";
}

TEST(EnterBoxes, ShowTheChildAtOnceWhileMotionIsReduced)
{
    MotionScene scene(ui::FrameTime(1000));
    // Has to be in force before the window is shown, since the show starts the entrance. No time
    // is advanced here, so the end state must be there at once.
    ui::MotionScope reduced(true);
    auto *box = new FadeSlideEnterBox(160ms, 20, Qt::Horizontal, &scene.window);
    box->setChild(block(Qt::red));
    box->setGeometry(0, 0, 40, 20);
    scene.window.show();
    EXPECT_FALSE(box->isEntering());
    EXPECT_TRUE(box->child()->isVisible());
}

// Gives a new box its first child under the key "first" before it is shown. Callers depend on that
// key: with a child of the same type, the same key replaces in place and another key starts a
// switch.
template <class Box>
Box *switcherWith(MotionScene &scene, QWidget *first)
{
    auto *box = new Box(&scene.window);
    box->setChild(first, QStringLiteral("first"));
    box->setGeometry(0, 0, 40, 20);
    scene.window.show();
    // On a later call for the same scene the window is already visible, and Qt keeps a child added
    // to a visible parent hidden until it is shown itself.
    box->show();
    return box;
}

TEST(Switchers, WithMotionReducedTheFadesSwitchAtOnceAndTheScaleBoxKeeps300Ms)
{
    MotionScene scene(ui::FrameTime(1000));
    ui::MotionScope reduced(true);

    auto *fade = switcherWith<FadeBox>(scene, block(Qt::red));
    fade->setChild(block(Qt::green), QStringLiteral("second"));
    EXPECT_FALSE(fade->isSwitching());
    EXPECT_TRUE(fade->child()->isVisible());

    auto *through = switcherWith<FadeThroughBox>(scene, block(Qt::red));
    through->setChild(block(Qt::green), QStringLiteral("second"));
    EXPECT_FALSE(through->isSwitching());

    auto *scale = switcherWith<FadeScaleBox>(scene, block(Qt::red));
    scale->setChild(block(Qt::green), QStringLiteral("second"));
    EXPECT_TRUE(scale->isSwitching());
    scene.advance(300ms);
    EXPECT_TRUE(scale->isSwitching());
    scene.advance(1ms);
    EXPECT_FALSE(scale->isSwitching());
    EXPECT_TRUE(scale->child()->isVisible());
}

TEST(Switchers, OnlyAnotherIdentityAnimates)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *box = switcherWith<FadeBox>(scene, block(Qt::red));
    // A QPointer turns null when its widget is deleted, so the check below proves that the
    // replaced child is gone by the time setChild returns, without a turn of the event loop.
    QPointer<QWidget> first = box->child();
    box->setChild(block(Qt::green), QStringLiteral("first"));
    EXPECT_FALSE(box->isSwitching()) << "same type, same key: swapped in place";
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(pixelOf(box, QPoint(20, 10)), QColor(Qt::green));

    box->setChild(new Blue, QStringLiteral("first"));
    EXPECT_TRUE(box->isSwitching()) << "another type";
    scene.advance(400ms);
    box->setChild(block(Qt::red), QStringLiteral("other"));
    EXPECT_TRUE(box->isSwitching()) << "another key";
}

TEST(Switchers, TheOutgoingChildFadesOnTheOutCurveAndTheIncomingOnTheInCurve)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *box = switcherWith<FadeBox>(scene, block(Qt::red));
    box->setChild(block(Qt::blue), QStringLiteral("second"));
    scene.advance(1ms);
    scene.advance(150ms);
    const QColor mixed = pixelOf(box, QPoint(20, 10));
    // Half way: the old one on ease-in at 1 - 0.5 and the new one on
    // ease-out at 0.5, both partly there.
    EXPECT_GT(mixed.red(), 0);
    // At its middle an ease-in curve is still below one half and an ease-out curve already above
    // it, so the new blue must outweigh the old red.
    EXPECT_GT(mixed.blue(), mixed.red());
    EXPECT_FALSE(box->child()->isVisible()) << "painted from snapshots while it runs";

    // A second switch starts from what is painted.
    box->setChild(block(Qt::green), QStringLiteral("third"));
    scene.advance(1ms);
    const QColor start = pixelOf(box, QPoint(20, 10));
    // Right after the new switch begins the picture must still be the mixed colour. A box that
    // began again from the full blue child would show no red; the 12 of 255 leaves room for
    // rounding and the first step.
    EXPECT_NEAR(start.red(), mixed.red(), 12);
    EXPECT_NEAR(start.blue(), mixed.blue(), 12);
    scene.advance(400ms);
    EXPECT_EQ(pixelOf(box, QPoint(20, 10)), QColor(Qt::green));
}

TEST(EffectGestureDetector, ALongPressShrinksTheChildAndReleaseRestoresIt)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *detector = new EffectGestureDetector(&scene.window);
    auto *button = new QPushButton(QStringLiteral("Swatch"));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, button, [&] { ++clicks; });
    detector->setChild(button);
    int longPresses = 0;
    int secondary = 0;
    detector->setOnLongPress([&] { ++longPresses; });
    detector->setOnSecondaryTap([&] { ++secondary; });
    detector->setGeometry(0, 0, 100, 40);
    scene.window.show();

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1) << "plain clicks reach the child";
    EXPECT_EQ(detector->scale(), 1);

    // The press is held while time moves on: 499 ms is no long press yet, 500 ms is. The shrink to
    // 0.95 is complete 250 ms later, and so is the way back to 1 after the release.
    QTest::mousePress(button, Qt::LeftButton);
    scene.advance(499ms);
    EXPECT_EQ(longPresses, 0);
    scene.advance(1ms);
    EXPECT_EQ(longPresses, 1);
    scene.advance(250ms);
    EXPECT_DOUBLE_EQ(detector->scale(), 0.95);
    QTest::mouseRelease(button, Qt::LeftButton);
    scene.advance(250ms);
    EXPECT_DOUBLE_EQ(detector->scale(), 1);

    QTest::mouseClick(button, Qt::RightButton);
    EXPECT_EQ(secondary, 1);
    // 600 ms is past the 500 ms of a long press, so a press started by the right button would show
    // up here.
    scene.advance(600ms);
    EXPECT_EQ(detector->scale(), 1) << "a right click does not shrink";
    EXPECT_EQ(detector->targetScale(), 1);
}

TEST(CommonProxyDecorator, CarriesTheEasedLiftToTheRowBelow)
{
    MotionScene scene(ui::FrameTime(1000));
    ui::AnimationController lift(scene.frames, 200ms);
    auto *row = new QWidget;
    auto *inner = new QWidget(row);
    ui::View *decorated = commonProxyDecorator(row, lift, &scene.window);
    decorated->resize(100, 40);
    scene.window.show();
    ProxyDecoratorProvider *provider = ProxyDecoratorProvider::of(inner);
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->progress(), 0);
    lift.setValue(0.5);
    EXPECT_DOUBLE_EQ(provider->progress(), 0.5) << "ease-in-out is symmetric about its middle";
    lift.setValue(1);
    EXPECT_DOUBLE_EQ(provider->progress(), 1);
    // Only the decorator was given a size, so this shows that it lays the row out over its whole
    // rect.
    EXPECT_EQ(row->geometry(), decorated->rect());
}

// A row in one colour with a white stripe along its first 10 px.
class StripedRow final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::darkCyan);
        painter.fillRect(QRect(0, 0, 10, height()), Qt::white);
    }
};

QtMessageHandler previousHandler = nullptr;
QStringList qtWarnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        qtWarnings.append(message);
    // Passing the message on keeps it in the test's output. This needs previousHandler to be set,
    // so the handler has to be installed through that assignment.
    previousHandler(type, context, message);
}

TEST(CommonProxyDecorator, ALiftedRowIsPaintedScaledAlsoInAGrab)
{
    MotionScene scene(ui::FrameTime(1000));
    ui::AnimationController lift(scene.frames, 200ms);
    ui::View *decorated = commonProxyDecorator(new StripedRow, lift, &scene.window);
    decorated->setGeometry(20, 20, 100, 40);
    scene.window.show();
    lift.setValue(1);
    qtWarnings.clear();
    // Installed just around the grab and put back before the checks, so only messages from
    // painting the lifted row are collected.
    previousHandler = qInstallMessageHandler(collectWarnings);
    const QImage image = scene.window.grab().toImage();
    qInstallMessageHandler(previousHandler);
    EXPECT_TRUE(qtWarnings.isEmpty()) << qtWarnings.join(u'\n').toStdString();
    // The grab is in device pixels, the points in window coordinates. The row starts at (20, 20)
    // and measures 100 by 40, so (70, 40) is its centre, which scaling leaves in place, and x = 29
    // is its pixel 9.
    const qreal ratio = image.devicePixelRatio();
    EXPECT_EQ(image.pixelColor((QPointF(70, 40) * ratio).toPoint()), QColor(Qt::darkCyan));
    // Grown by 2 % about its centre, the stripe ends at 9.2 px instead of 10:
    // the pixel at 9 is mostly the row's colour.
    EXPECT_LT(image.pixelColor((QPointF(29, 40) * ratio).toPoint()).red(), 128);
    // At rest pixel 9 lies wholly in the stripe and is white. Lifted, it was about 0.2 white and
    // 0.8 dark cyan, which has no red: about 51 of 255, well under 128.
    lift.setValue(0);
    const QImage atRest = scene.window.grab().toImage();
    EXPECT_EQ(atRest.pixelColor((QPointF(29, 40) * ratio).toPoint()), QColor(Qt::white));
}

// What `widget` and its shown children paint now.
QImage pictureOf(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(EnterBoxes, ACardAndAnEmptyStateOnAnArrivingPageShowTheirEndAndNeverPlay)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *navigator = new ui::Navigator(&scene.window);
    navigator->resize(400, 300);
    scene.window.show();
    navigator->add(std::make_unique<TestRoute>(new QWidget));
    scene.advance(500ms);
    auto *page = new QWidget;
    QWidget *card = CommonCard::create({.enterAnimation = true}, block(Qt::red, QSize(80, 40)), page);
    card->setGeometry(10, 10, 80, 40);
    auto *empty = new NullStatus({.title = QStringLiteral("Nothing here")}, nullptr, page);
    empty->setGeometry(0, 60, 400, 240);
    navigator->pushRoute(std::make_unique<TestRoute>(page));
    auto *box = dynamic_cast<FadeScaleEnterBox *>(card);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->hasStarted());
    const QImage end = pictureOf(box);
    for (auto step : {0ms, 150ms, 150ms}) {
        scene.advance(step);
        EXPECT_FALSE(box->isEntering());
        EXPECT_EQ(pictureOf(box), end) << "the card's end state while the page slides in";
        for (NullStatusEnterItem *item : empty->items()) {
            // skipped() is optional, so comparing with an engaged true fails both when it is empty
            // and when it holds false.
            EXPECT_EQ(item->skipped(), std::optional<bool>(true));
            EXPECT_EQ(item->progress(), 1.0);
        }
    }
    // Time goes on past the slide to catch an entrance that was merely put off until the page
    // stood still.
    scene.advance(300ms);
    EXPECT_FALSE(box->isEntering()) << "no entrance once the page has settled";
    box->setChild(block(Qt::green, QSize(80, 40)));
    EXPECT_FALSE(box->isEntering()) << "nor for a new child";
    EXPECT_TRUE(box->child()->isVisible());
}

TEST(EnterBoxes, ACardFirstShownOnASettledPagePlaysItsEntrance)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *navigator = new ui::Navigator(&scene.window);
    navigator->resize(400, 300);
    scene.window.show();
    auto *page = new QWidget;
    navigator->add(std::make_unique<TestRoute>(page));
    scene.advance(500ms);
    ASSERT_FALSE(ui::isRouteArriving(page));
    QWidget *card = CommonCard::create({.enterAnimation = true}, block(Qt::red, QSize(80, 40)), page);
    card->setGeometry(10, 10, 80, 40);
    // The page is already visible, so the new card stays hidden until this call, its first show,
    // starts the entrance.
    card->show();
    auto *box = dynamic_cast<FadeScaleEnterBox *>(card);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEntering());
    scene.advance(1ms); // the first frame starts the run's time
    const QImage at0 = pictureOf(box);
    scene.advance(150ms);
    const QImage at150 = pictureOf(box);
    scene.advance(150ms);
    const QImage at300 = pictureOf(box);
    // Unequal neighbours show that the picture moves in both halves of the run; a box that jumped
    // to its end would make two of them equal.
    EXPECT_NE(at0, at150);
    EXPECT_NE(at150, at300);
    EXPECT_FALSE(box->isEntering());
    EXPECT_EQ(at300, pictureOf(box)) << "the last frame is the end state";
}

} // namespace
