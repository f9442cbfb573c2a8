/*
 * Checks how ui::VStack places its children below one another and moves them when one is toggled,
 * hidden, deleted, inserted or resized. The expected positions come from one sum: the top padding,
 * the heights of the visible children with the spacing between them, and the bottom padding.
 * Paragraph's height depends on its width, so a wrong inner width also shows as a wrong height.
 */
#include "platform/ui/controls/vstack.h"

#include "tests/platform/ui/ui_test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace vstacktest {

// A view whose height is a fixed area over its width.
class Paragraph final : public ui::View
{
public:
    Paragraph(int area, QWidget *parent = nullptr)
        : View(parent)
        , _area(area)
    {
    }
    // Integer division, with 0 for a width that is not positive so that nothing is divided by
    // zero. An area of 4000 at width 200 gives 20.
    int heightForWidth(int width) const override { return width > 0 ? _area / width : 0; }

private:
    int _area;
};

struct Stack
{
    Stack()
    {
        stack = new ui::VStack(&scene.window, {.padding = QMargins(10, 4, 10, 6), .spacing = 8});
        first = stack->add(new Paragraph(4000));
        fixed = new QWidget;
        fixed->setFixedHeight(30);
        stack->add(fixed);
        last = stack->add(new Paragraph(2000));
        scene.window.show();
        stack->resizeToWidth(220);
    }

    MotionScene scene;
    ui::VStack *stack = nullptr;
    QWidget *first = nullptr;
    QWidget *fixed = nullptr;
    QWidget *last = nullptr;
};

} // namespace vstacktest

using namespace vstacktest;

TEST(VStack, StacksHeightsForTheInnerWidthInsideThePadding)
{
    Stack s;
    // Inner width 200: 20, 30 and 10 high, 8 apart, padding 4 above and 6 below.
    EXPECT_EQ(s.stack->heightForWidth(220), 4 + 20 + 8 + 30 + 8 + 10 + 6);
    EXPECT_EQ(s.stack->height(), 86);
    // Each top is the previous top plus height plus spacing: 4, then 4 + 20 + 8 = 32, then 32 + 30
    // + 8 = 70.
    EXPECT_EQ(s.first->geometry(), QRect(10, 4, 200, 20));
    EXPECT_EQ(s.fixed->geometry(), QRect(10, 32, 200, 30));
    EXPECT_EQ(s.last->geometry(), QRect(10, 70, 200, 10));
    // The inner width doubles to 400, which halves the paragraphs to 10 and 5 and puts the last
    // one at 4 + 10 + 8 + 30 + 8 = 60.
    s.stack->resizeToWidth(420);
    EXPECT_EQ(s.first->geometry(), QRect(10, 4, 400, 10));
    EXPECT_EQ(s.last->geometry(), QRect(10, 60, 400, 5));
}

TEST(VStack, ToggledChildTakesNoRoomAndComesBackInItsPlace)
{
    for (const ui::Anim anim : {ui::Anim::instant, ui::Anim::animated}) {
        Stack s;
        // A view fades from a snapshot; a plain widget shows or hides at once.
        s.stack->toggle(s.first, false, anim);
        s.stack->toggle(s.fixed, false, anim);
        EXPECT_FALSE(s.first->isVisible());
        EXPECT_FALSE(s.fixed->isVisible());
        // A hidden child gives up its spacing as well as its height. This holds at once in the
        // animated round too, as no time has been advanced.
        EXPECT_EQ(s.stack->heightForWidth(220), 4 + 10 + 6);
        EXPECT_EQ(s.last->y(), 4) << "the next child moves up";
        s.stack->toggle(s.first, true, anim);
        s.stack->toggle(s.fixed, true, anim);
        EXPECT_TRUE(s.first->isVisible());
        EXPECT_EQ(s.first->geometry(), QRect(10, 4, 200, 20));
        EXPECT_EQ(s.fixed->geometry(), QRect(10, 32, 200, 30));
        EXPECT_EQ(s.last->y(), 70);
        s.scene.advance(400ms);
    }
}

TEST(VStack, ReflowsWhenAChildHidesItselfOrLeaves)
{
    Stack s;
    s.first->hide();
    // No events are run between the call and the check, so the stack must reflow within hide()
    // itself.
    EXPECT_EQ(s.fixed->y(), 4);
    s.first->show();
    EXPECT_EQ(s.fixed->y(), 32);
    // The stack has to notice the deletion by itself. The pointer dangles from here on and must
    // not be used again.
    delete s.fixed;
    EXPECT_EQ(s.stack->children().size(), 2u);
    EXPECT_EQ(s.last->y(), 32);
    EXPECT_EQ(s.stack->heightForWidth(220), 4 + 20 + 8 + 10 + 6);
}

TEST(VStack, PaddingSpacingAndInsertReflow)
{
    Stack s;
    s.stack->setSpacing(0);
    s.stack->setPadding(QMargins());
    s.stack->resizeToWidth(200);
    // Without padding or spacing the top is simply 20 + 30 = 50.
    EXPECT_EQ(s.last->geometry(), QRect(0, 50, 200, 10));
    auto *label = new QLabel(QStringLiteral("between"));
    label->setFixedHeight(12);
    s.stack->insert(1, label);
    EXPECT_EQ(label->geometry(), QRect(0, 20, 200, 12));
    EXPECT_EQ(s.fixed->y(), 32);
    // Qt keeps a child added to a visible parent hidden until it is shown, so insert has to show
    // it.
    EXPECT_TRUE(label->isVisible());
}

// A child that grows while its stack is hidden (rows filled before a page
// shows) posts no layout request to it: the stack lays out again when shown.
TEST(VStack, AChildThatGrewWhileHiddenIsPlacedWhenTheStackShows)
{
    Stack s;
    s.stack->hide();
    s.fixed->setFixedHeight(50);
    // Posted events are run while the stack is still hidden, so the new placement has to come from
    // showing it.
    runPosted();
    s.stack->show();
    runPosted();
    EXPECT_EQ(s.fixed->geometry(), QRect(10, 32, 200, 50));
    EXPECT_EQ(s.last->y(), 90);
}
