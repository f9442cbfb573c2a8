#include "platform/ui/route/navigator_resizable.h"

#include "platform/ui/motion/curves.h"
#include "platform/ui/route/drag_back.h"
#include "platform/ui/route/navigator.h"

#include "tests/platform/ui/drag_pointer.h"
#include "tests/platform/ui/ui_test_support.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace {

// Content of a given height at any width; it counts the times it is laid out.
class Content final : public QWidget
{
public:
    explicit Content(int height)
        : _height(height)
    {
    }

    void setContentHeight(int height)
    {
        _height = height;
        updateGeometry();
    }
    int heightForWidth(int) const override { return _height; }

    int layouts = 0;

protected:
    void resizeEvent(QResizeEvent *) override { ++layouts; }

private:
    int _height;
};

class SheetPage final : public ui::ResizableNavigatorRoute<ui::DragBack<ui::PageRoute>>
{
public:
    explicit SheetPage(int height)
        : ResizableNavigatorRoute(nullptr)
        , content(new Content(height))
    {
    }

    [[nodiscard]] std::chrono::milliseconds transitionDuration() const override { return 450ms; }

    Content *content;

protected:
    QWidget *buildPage() override { return resizableContent(content); }
};

// A 400 × 600 box on the scene's clock with a first page of height 200.
struct ResizableScene : MotionScene
{
    ResizableScene()
    {
        window.resize(400, 600);
        box->setGeometry(0, 0, 400, 600);
        window.show();
        QObject::connect(&box->sizes(), &ui::RouteSizes::changed, [this] { ++notices; });
    }

    SheetPage *addFirst()
    {
        first = static_cast<SheetPage *>(box->navigator().add(std::make_unique<SheetPage>(200)));
        frame();
        return first;
    }
    SheetPage *push(int height, bool offstage = false)
    {
        auto route = std::make_unique<SheetPage>(height);
        route->setOffstage(offstage);
        return static_cast<SheetPage *>(box->navigator().pushRoute(std::move(route)));
    }
    void frame()
    {
        clock.advance(clock.interval());
        runPosted();
    }
    [[nodiscard]] double height() const { return box->currentSize().height(); }

    ui::NavigatorResizable *box = new ui::NavigatorResizable(&window);
    SheetPage *first = nullptr;
    int notices = 0;
};

double ease(double t)
{
    return ui::curves::easeInOutCubic()(t);
}

TEST(NavigatorResizable, TakesTheLargestSizeUntilMeasuredAndFollowsContentInTheNextFrame)
{
    ResizableScene scene;
    EXPECT_EQ(scene.box->currentSize(), QSizeF(400, 600));
    scene.box->navigator().add(std::make_unique<SheetPage>(200));
    // Measured while the page is laid out: shown with the next frame.
    EXPECT_EQ(scene.height(), 600);
    scene.frame();
    EXPECT_EQ(scene.box->currentSize(), QSizeF(400, 200));
    EXPECT_EQ(scene.box->sizeHint(), QSize(400, 200));

    auto *content = static_cast<SheetPage *>(scene.box->navigator().currentRoute())->content;
    content->setContentHeight(260);
    runPosted();
    EXPECT_EQ(scene.height(), 200);
    scene.frame();
    EXPECT_EQ(scene.height(), 260);

    // Laid out again at the same size: no notice.
    const int notices = scene.notices;
    QCoreApplication::postEvent(content->parentWidget(), new QEvent(QEvent::LayoutRequest));
    runPosted();
    scene.frame();
    EXPECT_EQ(scene.notices, notices);
}

TEST(NavigatorResizable, PushesAndPopsMoveBetweenThePageSizes)
{
    // A push eases from the old size to the new one; the pages are laid out
    // once, not at each size in between.
    {
        ResizableScene scene;
        scene.addFirst();
        SheetPage *second = scene.push(400);
        scene.frame();
        const int firstLayouts = scene.first->content->layouts;
        const int secondLayouts = second->content->layouts;
        for (int i = 0; i < 10; ++i) {
            scene.frame();
            EXPECT_NEAR(scene.height(), 200 + 200 * ease(second->animation()->value()), 1e-6);
        }
        scene.clock.settle();
        EXPECT_EQ(scene.height(), 400);
        EXPECT_EQ(scene.first->content->layouts, firstLayouts);
        EXPECT_EQ(second->content->layouts, secondLayouts);

        // A pop from a fully shown page eases back with the popping page.
        scene.box->navigator().pop();
        for (int i = 0; i < 10; ++i) {
            scene.frame();
            EXPECT_NEAR(scene.height(), 200 + 200 * ease(second->animation()->value()), 1e-6);
        }
        scene.clock.settle();
        EXPECT_EQ(scene.height(), 200);
    }
    // A pop at 60 % of a push runs linearly from the size on screen and
    // arrives as the pop ends.
    {
        ResizableScene scene;
        scene.addFirst();
        SheetPage *second = scene.push(400);
        while (second->animation()->value() < 0.6)
            scene.frame();
        scene.frame();
        const double a = second->animation()->value();
        const double from = scene.height();
        scene.box->navigator().pop();
        while (!second->animation()->isDismissed()) {
            // Frames without the posted deletions: the page goes once dismissed.
            scene.clock.advance(scene.clock.interval());
            const double v = second->animation()->value();
            EXPECT_NEAR(scene.height(), 200 + (from - 200) * v / a, 1e-6);
        }
        EXPECT_EQ(scene.height(), 200);
    }
    // An unmeasured page keeps the old size, then eases in once measured.
    {
        ResizableScene scene;
        scene.addFirst();
        SheetPage *second = scene.push(400, true);
        for (int i = 0; i < 5; ++i) {
            scene.frame();
            EXPECT_EQ(scene.height(), 200);
        }
        second->setOffstage(false);
        scene.frame();
        scene.frame();
        EXPECT_GT(scene.height(), 200);
        EXPECT_NEAR(scene.height(), 200 + 200 * ease(second->animation()->value()), 1e-6);
        scene.clock.settle();
        EXPECT_EQ(scene.height(), 400);
    }
}

TEST(NavigatorResizable, APushAlreadyCompleteChangesSizeAtOnce)
{
    ResizableScene scene;
    scene.addFirst();
    ui::MotionScope reduced(true);
    scene.push(400);
    scene.frame();
    EXPECT_EQ(scene.height(), 400);
}

TEST(NavigatorResizable, ADragBackMovesTheSizeBetweenTheTwoPages)
{
    struct Case
    {
        const char *name;
        int releaseAt; // pixels dragged
        double endHeight;
    };
    for (const Case c : {Case{"cancelled", 196, 400}, Case{"completed", 240, 200}}) {
        ResizableScene scene;
        scene.addFirst();
        SheetPage *second = scene.push(400);
        scene.clock.settle();
        DragPointer pointer;
        pointer.press(second->page(), QPoint(200, 100));
        for (int i = 0; i < 10; ++i) {
            scene.clock.advance(20ms);
            pointer.move(20);
        }
        EXPECT_NEAR(scene.height(), 300, 1e-6) << c.name;
        scene.clock.advance(20ms);
        pointer.move(c.releaseAt - 200);
        scene.clock.advance(50ms);
        const int notices = scene.notices;
        pointer.release();
        // Only the drag's own animation: the size follows the route's value.
        while (second->isDraggingBack()) {
            scene.clock.advance(scene.clock.interval());
            if (second->isDraggingBack()) {
                EXPECT_NEAR(scene.height(), 200 + 200 * second->animation()->value(), 1e-6) << c.name;
            }
        }
        EXPECT_GT(scene.notices, notices) << c.name;
        scene.clock.settle();
        runPosted();
        EXPECT_EQ(scene.height(), c.endHeight) << c.name;
    }
}

TEST(NavigatorResizable, AnUncoverWithNothingLeftOfTheCoveringRouteSettlesAtOnce)
{
    ResizableScene scene;
    scene.addFirst();
    SheetPage *second = scene.push(400);
    scene.clock.settle();
    // A pop of a page all but gone that still runs: no end size to aim at
    // through so little of it.
    second->controller()->setValue(1e-7);
    second->controller()->setReverseDuration(std::chrono::hours(10));
    scene.box->navigator().pop();
    ASSERT_EQ(second->animation()->status(), ui::AnimationStatus::reverse);
    EXPECT_EQ(scene.box->sizes().value(), QSizeF(400, 200));
    scene.frame();
    EXPECT_EQ(scene.height(), 200);
}

// A navigator of its own kind, made through the box's hook.
class OwnNavigator final : public ui::Navigator
{
public:
    using Navigator::Navigator;
};

class OwnBox final : public ui::NavigatorResizable
{
public:
    using NavigatorResizable::NavigatorResizable;

protected:
    ui::Navigator *createNavigator(QWidget *parent) override { return new OwnNavigator(parent); }
};

TEST(NavigatorResizable, ASubclassMakesTheNavigatorAndOnlyItsOwnRoutesTakePart)
{
    MotionScene scene;
    auto *box = new OwnBox(&scene.window);
    box->setGeometry(0, 0, 400, 300);
    scene.window.show();
    EXPECT_NE(dynamic_cast<OwnNavigator *>(&box->navigator()), nullptr);
    EXPECT_EQ(ui::NavigatorResizable::sizesOf(&box->navigator()), &box->sizes());
    // A navigator nested in a page of the box has no registry.
    auto *nested = new ui::Navigator(box->navigator().parentWidget());
    EXPECT_EQ(ui::NavigatorResizable::sizesOf(nested), nullptr);
}

} // namespace
