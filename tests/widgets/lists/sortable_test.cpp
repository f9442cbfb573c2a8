/*
 * Checks how a row's trailing slot trades its trailing widget for a sort handle when the page
 * enters sort mode, and trades back when it leaves. The timeline tests build a SortScene, switch
 * the page's mode, run the clock to chosen times and read the slot's width, handle and progress.
 * Entering takes the slot's value from 0 to 1 in 650 ms, leaving takes it back in 420 ms along a
 * different table. The last tests cover the index and sorting state a row finds through its item,
 * and the app bar action.
 */
#include "app/widgets/lists/sort_handle.h"
#include "app/widgets/lists/sortable.h"

#include "tests/platform/ui/ui_test_support.h"

#include <QHBoxLayout>

#include <gtest/gtest.h>

namespace sortabletest {
namespace {

class Box final : public QWidget
{
public:
    explicit Box(int width)
        : _width(width)
    {
    }
    [[nodiscard]] QSize sizeHint() const override { return {_width, 24}; }

private:
    int _width;
};

// A 300 × 56 row in a sortable item under a page's sort mode, on a clock
// that ticks every millisecond, so each time of the timeline is a frame.
struct SortScene : MotionScene
{
    explicit SortScene(int trailingWidth = 24, bool sortingAtStart = false, bool withTrailing = true)
        : MotionScene(ui::FrameTime(1000))
        , mode(new SortModeScope(&window, sortingAtStart))
    {
        window.resize(300, 56);
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        // The stretch takes the spare width and pushes the slot to the row's trailing edge: right,
        // or left in a right-to-left window.
        layout->addStretch();
        trailing = withTrailing ? new Box(trailingWidth) : nullptr;
        slot = new SortableTrailing(trailing);
        layout->addWidget(slot);
        item = new SortableItem(3, row, &window);
        item->resize(300, 56);
        window.show();
        runPosted();
    }

    // Switches sort mode and runs the first frame, where the timeline starts.
    void setSorting(bool sorting)
    {
        mode->setValue(sorting);
        // At one frame per millisecond this is a single frame. Setting elapsed back to zero makes
        // runTo() count from the start of this transition, not the previous one.
        advance(1ms);
        elapsed = 0ms;
    }
    // Takes a time on the transition's timeline and advances by the difference: runTo(65ms) and
    // then runTo(130ms) move 65 ms each, so times must not go backwards. Posted events run last,
    // so that a layout the frames asked for is done before a width is read.
    void runTo(std::chrono::milliseconds at)
    {
        advance(at - elapsed);
        elapsed = at;
        runPosted();
    }
    [[nodiscard]] int handleX() const { return slot->handle()->x(); }

    SortModeScope *mode;
    SortableItem *item = nullptr;
    SortableTrailing *slot = nullptr;
    QWidget *trailing = nullptr;
    std::chrono::milliseconds elapsed{0};
};

TEST(SortableTrailing, EnteringSortMode)
{
    SortScene scene;
    EXPECT_EQ(scene.slot->handle(), nullptr);
    EXPECT_EQ(scene.slot->sizeHint().width(), 24);
    scene.setSorting(true);
    ASSERT_NE(scene.slot->handle(), nullptr);
    scene.runTo(65ms);
    EXPECT_GT(scene.slot->progress().trailingScale, 0);
    EXPECT_TRUE(scene.slot->trailingFromSnapshot());
    EXPECT_FALSE(scene.trailing->isVisible());
    // The trailing widget is gone after 130 ms.
    scene.runTo(130ms);
    EXPECT_NEAR(scene.slot->progress().trailingScale, 0, 1e-9);
    EXPECT_LT(scene.slot->sizeHint().width(), 48);
    // The width reaches the handle's at 325 ms.
    double peakBefore = 0;
    // Sampling every 10 ms finds the spring's peak without knowing its exact time; progress above
    // 1 means the handle has gone past its place.
    for (int t = 140; t <= 320; t += 10) {
        scene.runTo(std::chrono::milliseconds(t));
        peakBefore = std::max(peakBefore, scene.slot->progress().handle);
    }
    EXPECT_GT(peakBefore, 1.15);
    scene.runTo(325ms);
    EXPECT_EQ(scene.slot->sizeHint().width(), 48);
    EXPECT_EQ(scene.slot->width(), 48);
    // The spring carries the handle past its place on the way.
    double peak = 0;
    for (int t = 335; t <= 650; t += 10) {
        scene.runTo(std::chrono::milliseconds(t));
        peak = std::max(peak, scene.slot->progress().handle);
    }
    EXPECT_LT(peak, peakBefore);
    scene.runTo(650ms);
    EXPECT_DOUBLE_EQ(scene.slot->value(), 1);
    EXPECT_DOUBLE_EQ(scene.slot->progress().handle, 1);
    EXPECT_EQ(scene.handleX(), 0);
    EXPECT_EQ(scene.slot->handle()->index(), 3);
}

TEST(SortableTrailing, LeavingSortMode)
{
    SortScene scene(24, true);
    ASSERT_NE(scene.slot->handle(), nullptr);
    scene.setSorting(false);
    // The handle slides out in the first 189 ms and takes hits meanwhile.
    scene.runTo(100ms);
    SortHandle *handle = scene.slot->handle();
    ASSERT_NE(handle, nullptr);
    EXPECT_GT(scene.handleX(), 0);
    // The handle slides out to the right, so a point 4 px from its left edge is still inside the
    // slot.
    EXPECT_EQ(scene.window.childAt(handle->mapTo(&scene.window, QPoint(4, 24))), handle);
    scene.runTo(189ms);
    EXPECT_NEAR(scene.slot->progress().handle, 0, 1e-9);
    EXPECT_EQ(scene.handleX(), scene.slot->width());
    EXPECT_LT(scene.slot->sizeHint().width(), 48);
    // The width held for the first 84 ms, then morphs until 336 ms.
    EXPECT_NEAR(SortableTrailing::progressAt(1 - 84 / 420.0, false).width, 1, 1e-9);
    scene.runTo(336ms);
    EXPECT_EQ(scene.slot->sizeHint().width(), 24);
    // The trailing widget grows back over the last 252 ms, past full size.
    double peak = 0;
    // progressAt() is static and needs no clock, so the curve can be sampled at times the scene
    // has not reached; t ms into leaving is value 1 - t / 420.
    for (int t = 170; t <= 410; t += 10)
        peak = std::max(peak, SortableTrailing::progressAt(1 - t / 420.0, false).trailingScale);
    EXPECT_GT(peak, 1.05);
    // 420 - 252 = 168 ms, or value 0.6: the trailing widget is still at nothing when it starts to
    // grow.
    EXPECT_NEAR(SortableTrailing::progressAt(1 - 168 / 420.0, false).trailingScale, 0, 1e-9);
    scene.runTo(420ms);
    runPosted();
    EXPECT_EQ(scene.slot->handle(), nullptr);
    EXPECT_TRUE(scene.trailing->isVisible());
    EXPECT_FALSE(scene.slot->trailingFromSnapshot());
}

TEST(SortableTrailing, ProgressTableAtItsBreakpoints)
{
    struct Case
    {
        double v;
        bool sorting;
        // Width, trailing scale and handle, in that order; NaN marks a part the case leaves
        // unchecked.
        SortableTrailing::Progress expected;
    };
    // The values are times as fractions. Entering, 0.2 is 130 of 650 ms and 0.5 is 325 ms. Leaving
    // runs down from 1, so 0.8 is 84 of 420 ms, 0.55 is 189 ms and 0.2 is 336 ms.
    const Case cases[] = {
        {0, true, {0, 1, 0}},   {0.2, true, {std::nan(""), 0, std::nan("")}},
        {0.5, true, {1, 0, std::nan("")}}, {1, true, {1, 0, 1}},
        {1, false, {1, 0, 1}},  {0.8, false, {1, 0, std::nan("")}},
        {0.55, false, {std::nan(""), std::nan(""), 0}}, {0.2, false, {0, std::nan(""), 0}},
        {0, false, {0, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "v " << c.v << (c.sorting ? " entering" : " leaving"));
        const SortableTrailing::Progress p = SortableTrailing::progressAt(c.v, c.sorting);
        if (!std::isnan(c.expected.width)) {
            EXPECT_NEAR(p.width, c.expected.width, 1e-9);
        }
        if (!std::isnan(c.expected.trailingScale)) {
            EXPECT_NEAR(p.trailingScale, c.expected.trailingScale, 1e-9);
        }
        if (!std::isnan(c.expected.handle)) {
            EXPECT_NEAR(p.handle, c.expected.handle, 1e-9);
        }
    }
}

TEST(SortableTrailing, ARowBuiltInSortModeShowsTheHandleAtOnce)
{
    SortScene scene(24, true);
    ASSERT_NE(scene.slot->handle(), nullptr);
    EXPECT_DOUBLE_EQ(scene.slot->value(), 1);
    EXPECT_EQ(scene.slot->width(), 48);
    EXPECT_EQ(scene.handleX(), 0);
    EXPECT_FALSE(scene.trailing->isVisible());
    // No frame is asked for: the row was built in its final state, not animated there.
    EXPECT_FALSE(scene.clock.framesWanted());
}

TEST(SortableTrailing, ATrailingWidgetAsWideAsTheHandleNeverRelaysTheSlotOut)
{
    SortScene scene(48);
    scene.setSorting(true);
    scene.runTo(650ms);
    scene.setSorting(false);
    scene.runTo(420ms);
    EXPECT_EQ(scene.slot->relayoutCount(), 0);
    // A narrower one asks for a layout while its width moves.
    SortScene narrow(24);
    narrow.setSorting(true);
    narrow.runTo(650ms);
    EXPECT_GT(narrow.slot->relayoutCount(), 5);
    // The width moves over hundreds of 1 ms frames, so asking for a layout in each of them would
    // break this bound.
    EXPECT_LT(narrow.slot->relayoutCount(), 40);
}

TEST(SortableTrailing, WithoutATrailingWidgetTheSlotGrowsFromNothing)
{
    SortScene scene(0, false, false);
    EXPECT_EQ(scene.slot->sizeHint().width(), 0);
    scene.setSorting(true);
    scene.runTo(100ms);
    const int midway = scene.slot->sizeHint().width();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 48);
    scene.runTo(650ms);
    EXPECT_EQ(scene.slot->width(), 48);
    scene.setSorting(false);
    scene.runTo(420ms);
    runPosted();
    EXPECT_EQ(scene.slot->sizeHint().width(), 0);
}

TEST(SortableTrailing, RightToLeftPutsBothOnTheLeft)
{
    SortScene scene;
    // The direction changes after the scene was laid out, so the posted events have to run before
    // positions are read.
    scene.window.setLayoutDirection(Qt::RightToLeft);
    runPosted();
    EXPECT_EQ(scene.slot->x(), 0);
    EXPECT_EQ(scene.trailing->x(), 0);
    scene.setSorting(true);
    // Sampled early, before the spring carries the handle past its place and x changes sign.
    scene.runTo(20ms);
    // The handle comes in from the left.
    EXPECT_LT(scene.handleX(), 0);
    scene.runTo(650ms);
    EXPECT_EQ(scene.handleX(), 0);
    EXPECT_EQ(scene.slot->x(), 0);
}

TEST(SortableTrailing, WithMotionReducedBothTransitionsAreImmediate)
{
    SortScene scene;
    ui::MotionScope reduced(true);
    // Set directly, since setSorting() would also run a frame; the change has to be complete when
    // setValue() returns.
    scene.mode->setValue(true);
    EXPECT_DOUBLE_EQ(scene.slot->value(), 1);
    EXPECT_NE(scene.slot->handle(), nullptr);
    scene.mode->setValue(false);
    EXPECT_DOUBLE_EQ(scene.slot->value(), 0);
    EXPECT_EQ(scene.slot->handle(), nullptr);
    EXPECT_TRUE(scene.trailing->isVisible());
}

TEST(SortableItem, RecordsInsideAndOutsideASortableList)
{
    QWidget loose;
    auto *inside = new QWidget(&loose);
    EXPECT_FALSE(SortableItem::maybeOf(inside).has_value());
    EXPECT_FALSE(SortableItem::isSorting(inside));
    // An item outside a page that can sort never sorts.
    auto *row = new QWidget;
    SortableItem item(2, row);
    EXPECT_EQ(SortableItem::maybeOf(row), (SortableItemRecord{2, false}));
    // Under a page in sort mode it does, and follows the page.
    QWidget page;
    auto *mode = new SortModeScope(&page, true);
    // Reparenting is enough for the item to pick up the page's mode, although it was built outside
    // the page.
    item.setParent(&page);
    EXPECT_EQ(SortableItem::maybeOf(row), (SortableItemRecord{2, true}));
    EXPECT_TRUE(SortableItem::isSorting(row));
    mode->setValue(false);
    EXPECT_FALSE(SortableItem::isSorting(row));
    // The page is declared after the item, so it is destroyed first and deletes its children.
    // Detaching keeps it from deleting an item that lives on the stack.
    item.setParent(nullptr);
}

TEST(SortModeAction, TheAppBarActionSwitchesSortMode)
{
    int pressed = 0;
    const IconButtonData data = sortModeAction([&pressed] { ++pressed; }, true);
    EXPECT_EQ(data.glyph, sortGlyph());
    EXPECT_TRUE(data.glyph.mirrorInRtl());
    EXPECT_EQ(data.tooltip, "Sort");
    EXPECT_FALSE(data.isLoading);
    // An empty optional would not compare equal, so this needs a value and needs it to be true.
    EXPECT_EQ(data.isSelected, std::optional(true));
    data.onPressed();
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(SortHandle::glyph().mirrorInRtl());
    EXPECT_TRUE(DisclosureIndicator::glyph().mirrorInRtl());
    EXPECT_EQ(DisclosureIndicator().sizeHint(), QSize(48, 48));
}

} // namespace
} // namespace sortabletest
