/*
 * Checks the packing arithmetic of the grid on plain numbers first, then the Grid widget that
 * applies it to real children. The table tests call the free functions directly, and the expected
 * pixel positions further down follow from the same sums. Tile counts its measurements, which lets
 * the widget tests prove that a layout ran or was skipped. Since Grid lays out on posted events,
 * the tests call runPosted between a change and the check of its geometry.
 */
#include "app/widgets/grid/grid.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace gridtest {

// Heights run parallel to spans, one of each per child. The expected geometry lists a column and
// an offset for each child, then the total height.
struct PackCase
{
    const char *name;
    std::vector<int> spans;
    int columns;
    std::vector<double> heights;
    double spacing;
    GridGeometry expected;
};

TEST(PackGridSlots, PacksIntoTheLowestLeftmostRun)
{
    // In "mixed spans" the first three children leave the columns at 100, 100, 50 and 80. The last
    // one needs two neighbours: column 2 is lowest but column 3 is higher, so it starts at 80 and
    // ends at 120. Spacing is added under each child, and the last one is taken off the total: 15
    // + 30 + 5 - 5 = 45.
    const std::vector<PackCase> cases = {
        {"no children", {}, 3, {}, 12, {{}, 0}},
        {"one child leaves out the trailing spacing", {1}, 3, {70}, 12, {{{0, 0}}, 70}},
        {"mixed spans", {2, 1, 1, 2}, 4, {100, 50, 80, 40}, 0, {{{0, 0}, {2, 0}, {3, 0}, {2, 80}}, 120}},
        {"spacing under every child of a column", {1, 1, 1}, 2, {10, 20, 30}, 5, {{{0, 0}, {1, 0}, {0, 15}}, 45}},
        {"a span above the count fills the width", {1, 5}, 3, {40, 10}, 0, {{{0, 0}, {0, 40}}, 50}},
        {"a span below one counts as one", {0, -2}, 2, {10, 10}, 0, {{{0, 0}, {1, 0}}, 10}},
        {"a count below one counts as one", {1, 1}, 0, {10, 20}, 2, {{{0, 0}, {0, 12}}, 32}},
    };
    for (const PackCase &c : cases)
        EXPECT_EQ(grid::packGridSlots(c.spans, c.columns, c.heights, c.spacing), c.expected) << c.name;
}

// The heights are where each column ends so far; the expected slot is where a child of the given
// span goes next.
struct OriginCase
{
    const char *name;
    std::vector<double> heights;
    int span;
    GridSlot expected;
};

TEST(PackGridSlots, OriginOfOneChild)
{
    // The last three cases bracket the tolerance: differences of 1e-11 and 5e-11 count as equal,
    // 1e-9 does not. Without it, rounding errors in summed heights could push a child out of a run
    // that is level in effect.
    const std::vector<OriginCase> cases = {
        {"leftmost of the lowest", {10, 0, 0, 10}, 1, {1, 0}},
        {"a higher column breaks the run", {0, 5, 0, 0}, 2, {2, 0}},
        {"no run at the lowest height", {5, 0, 5}, 2, {0, 5}},
        {"a nearly equal lower candidate does not replace the first", {1e-11, 0, 7}, 1, {0, 1e-11}},
        {"a nearly equal higher column joins the run", {0, 5e-11, 7}, 2, {0, 0}},
        {"a column higher by more than the tolerance breaks the run", {0, 1e-9, 7}, 2, {0, 1e-9}},
    };
    for (const OriginCase &c : cases) {
        const GridSlot slot = grid::_getOrigin(c.heights, c.span);
        EXPECT_EQ(slot.column, c.expected.column) << c.name;
        // EXPECT_DOUBLE_EQ allows only a few units in the last place, so 0, 1e-11 and 1e-9 are
        // still told apart.
        EXPECT_DOUBLE_EQ(slot.offset, c.expected.offset) << c.name;
    }
}

TEST(PackGridSlots, CellPitchAndChildWidths)
{
    // The pitch is a column with its spacing, (300 + 12) / 3 = 104. A child covers its span of
    // pitches less one spacing, so two columns give 2 * 104 - 12 = 196.
    const double cell = grid::cellPitch(300, 3, 12);
    EXPECT_DOUBLE_EQ(cell, 104);
    EXPECT_DOUBLE_EQ(grid::childWidth(1, cell, 12), 92);
    EXPECT_DOUBLE_EQ(grid::childWidth(2, cell, 12), 196);
    EXPECT_DOUBLE_EQ(grid::childWidth(3, cell, 12), 300);
    // Never a division by zero, never a negative width.
    EXPECT_DOUBLE_EQ(grid::cellPitch(-50, 0, 12), 12);
    // The pitch is (0 + 12) / 3 = 4, and 4 - 12 would be -8, so the width is held at 0.
    EXPECT_DOUBLE_EQ(grid::childWidth(1, grid::cellPitch(0, 3, 12), 12), 0);
}

// A child of a fixed height that counts how often it is measured.
class Tile final : public QWidget
{
public:
    explicit Tile(int height, QColor colour = Qt::red)
        : _height(height)
        , _colour(colour)
    {
    }

    // Without updateGeometry() the parent would not learn of the new height and the old packing
    // would stay.
    void setTileHeight(int height)
    {
        _height = height;
        updateGeometry();
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int) const override
    {
        ++measured;
        return _height;
    }

    // Mutable because heightForWidth is const. Tests compare it before and after a change instead
    // of relying on an absolute count.
    mutable int measured = 0;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), _colour); }

private:
    int _height;
    QColor _colour;
};

void runPosted()
{
    QCoreApplication::sendPostedEvents();
}

class GridTest : public ::testing::Test
{
protected:
    // The tiles exist already, since member initialisers run before this body. The grid starts at
    // height 0 and takes its packed height once the posted layout has run.
    GridTest()
    {
        window.resize(300, 400);
        grid = new Grid({{a, "a", 1}, {b, "b", 2}, {c, "c", 1}}, 3, 10, 12, &window);
        grid->resize(300, 0);
        window.show();
        runPosted();
    }

    QWidget window;
    Tile *a = new Tile(50);
    Tile *b = new Tile(80);
    Tile *c = new Tile(30);
    Grid *grid = nullptr;
};

TEST_F(GridTest, PlacesChildrenAtTheCellPitchAndTakesThePackedHeight)
{
    // "c" fits under "a", at 50 + 10 = 60, because "b" ends lower, at 80 + 10 = 90. It ends at 90,
    // which becomes the grid's height as no spacing follows the last child.
    EXPECT_EQ(a->geometry(), QRect(0, 0, 92, 50));
    EXPECT_EQ(b->geometry(), QRect(104, 0, 196, 80));
    EXPECT_EQ(c->geometry(), QRect(0, 60, 92, 30));
    EXPECT_EQ(grid->height(), 90);
    EXPECT_EQ(grid->heightForWidth(300), 90);
    EXPECT_FALSE(grid->overflowing());
    EXPECT_EQ(grid->slotRect("b"), QRect(104, 0, 196, 80));
}

TEST_F(GridTest, ASetterGivenItsCurrentValueRequestsNoLayout)
{
    const int before = a->measured;
    grid->setCrossAxisCount(3);
    grid->setCrossAxisSpacing(12);
    grid->setMainAxisSpacing(10);
    // A new list, but with equal widgets, keys and spans, so it counts as no change.
    grid->setItems({{a, "a", 1}, {b, "b", 2}, {c, "c", 1}});
    runPosted();
    EXPECT_EQ(a->measured, before);

    grid->setMainAxisSpacing(20);
    runPosted();
    // Exactly one more measurement: a real change costs a single layout pass. "c" then starts at
    // 50 + 20 = 70.
    EXPECT_EQ(a->measured, before + 1);
    EXPECT_EQ(c->geometry().top(), 70);
}

TEST_F(GridTest, AChangedSpanRelaysTheGridOut)
{
    grid->setItems({{a, "a", 1}, {b, "b", 1}, {c, "c", 1}});
    runPosted();
    EXPECT_EQ(b->geometry(), QRect(104, 0, 92, 80));
    EXPECT_EQ(c->geometry(), QRect(208, 0, 92, 30));
    EXPECT_EQ(grid->height(), 80);
}

TEST_F(GridTest, AChildThatChangesItsHeightRelaysTheGridOut)
{
    a->setTileHeight(20);
    runPosted();
    // "c" moves up to 20 + 10 and ends at 60, so "b" with its 80 now sets the height.
    EXPECT_EQ(c->geometry().top(), 30);
    EXPECT_EQ(grid->height(), 80);
}

TEST_F(GridTest, ChildrenLeftOutGoAndDeletedChildrenLeave)
{
    QPointer<Tile> gone = c;
    grid->setItems({{a, "a", 1}, {b, "b", 2}});
    // The tile is deleted within setItems, before any event runs, so the fixture's pointer c must
    // not be used after this.
    EXPECT_TRUE(gone.isNull());
    delete b;
    // A child deleted from outside leaves the list at once too; only the height waits for the
    // posted layout.
    ASSERT_EQ(grid->items().size(), 1U);
    EXPECT_EQ(grid->items().front().key, "a");
    runPosted();
    EXPECT_EQ(grid->height(), 50);
}

TEST_F(GridTest, WrapKeepsKeyAndSpan)
{
    QWidget *frame = nullptr;
    const GridItem wrapped = GridItem{b, "b", 2}.wrap([&frame](QWidget *child) {
        frame = new QWidget;
        child->setParent(frame);
        return frame;
    });
    EXPECT_EQ(wrapped, (GridItem{frame, "b", 2}));
    EXPECT_EQ(b->parentWidget(), frame);
    // The frame has no parent, so the test deletes it, and "b" goes with it as its child.
    delete frame;
}

TEST_F(GridTest, ForcedSmallerConstraintsClipTheChildren)
{
    grid->setMaximumHeight(40);
    runPosted();
    EXPECT_EQ(grid->height(), 40);
    EXPECT_TRUE(grid->overflowing());
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    const QImage image = window.grab().toImage();
    // Row 39 is the last inside the clipped grid, and x 150 lies within "b", which begins at 104.
    // The white window set above makes anything painted beyond the grid show up.
    EXPECT_EQ(QColor(image.pixel(150, 39)), QColor(Qt::red));
    // b reaches down to 80 but the grid ends at 40.
    EXPECT_EQ(QColor(image.pixel(150, 45)), QColor(Qt::white));
}

TEST(GridLayout, NoWidthLaysOutAtZeroWithoutFailing)
{
    QWidget window;
    auto *tile = new Tile(25);
    auto *grid = new Grid({{tile, "t", 2}}, 0, 8, 8, &window);
    grid->resize(0, 0);
    window.show();
    runPosted();
    // A count of 0 becomes 1 and the span of 2 is cut to fit it. With no width the tile is 0 wide
    // but keeps its height, so the grid is still 25 high.
    EXPECT_EQ(grid->crossAxisCount(), 1);
    EXPECT_EQ(tile->geometry(), QRect(0, 0, 0, 25));
    EXPECT_EQ(grid->height(), 25);
}

} // namespace gridtest
