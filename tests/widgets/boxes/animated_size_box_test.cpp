#include "app/widgets/boxes/animated_size_box.h"

#include "tests/platform/ui/ui_test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// A child of the height a test sets.
class Block final : public QWidget
{
public:
    explicit Block(int h)
        : _height(h)
    {
    }
    void setHeight(int h)
    {
        _height = h;
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return _height; }
    QSize sizeHint() const override { return {100, _height}; }

private:
    int _height;
};

struct SizeScene : MotionScene
{
    SizeScene()
        : MotionScene(ui::FrameTime(1000))
    {
        box->setChild(child);
        box->setGeometry(0, 0, 200, box->heightForWidth(200));
        window.show();
    }
    // A frame later, with the box given the height it asks for, as a layout
    // would.
    void frame(std::chrono::milliseconds by)
    {
        advance(by);
        QCoreApplication::sendPostedEvents();
        box->resize(200, box->heightForWidth(200));
    }

    AnimatedSizeBox *box = new AnimatedSizeBox(&window);
    Block *child = new Block(100);
};

TEST(AnimatedSizeBox, FollowsItsChildsHeightOver300MsAnchoredAtTheTop)
{
    SizeScene scene;
    ASSERT_EQ(scene.box->height(), 100);
    scene.child->setHeight(200);
    scene.frame(0ms);
    EXPECT_TRUE(scene.box->isAnimating());
    scene.frame(1ms); // the first frame starts the run's time
    const int early = scene.box->height();
    scene.frame(150ms);
    const int half = scene.box->height();
    EXPECT_GE(early, 100);
    EXPECT_GT(half, early);
    EXPECT_LT(half, 200);
    // The standard curve is past its middle at half time.
    EXPECT_GT(half, 150);
    EXPECT_EQ(scene.child->geometry().top(), 0);
    EXPECT_EQ(scene.child->height(), 200) << "the child keeps its full height, uncovered from the top";
    scene.frame(150ms);
    EXPECT_FALSE(scene.box->isAnimating());
    EXPECT_EQ(scene.box->height(), 200);

    // Shrinking back runs the other way; a change during a run starts from
    // the height shown.
    scene.child->setHeight(100);
    scene.frame(0ms);
    scene.frame(101ms);
    const int shrinking = scene.box->height();
    EXPECT_LT(shrinking, 200);
    scene.child->setHeight(300);
    scene.frame(0ms);
    scene.frame(1ms);
    EXPECT_NEAR(scene.box->height(), shrinking, 2);
    scene.frame(300ms);
    EXPECT_EQ(scene.box->height(), 300);
}

TEST(AnimatedSizeBox, ChangesAtOnceWhileMotionIsReducedOrTheWidthChanges)
{
    SizeScene scene;
    {
        ui::MotionScope reduced(true);
        scene.child->setHeight(180);
        scene.frame(0ms);
        EXPECT_FALSE(scene.box->isAnimating());
        EXPECT_EQ(scene.box->height(), 180);
    }
    scene.child->setHeight(60);
    scene.box->resize(150, scene.box->height());
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(scene.box->isAnimating());
    EXPECT_EQ(scene.box->heightForWidth(150), 60);
}

} // namespace
