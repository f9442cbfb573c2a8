#pragma once

// The masonry grid: children span a whole number of equal columns and each
// drops into the lowest place where that many adjacent columns are free,
// top to bottom and left to right. The packing is a pure function of the
// spans and heights (`grid::packGridSlots`); `Grid` measures its children
// (width fixed by the cell pitch, height for that width), packs them and
// places them by hand.
//
//   auto *grid = new Grid(page);
//   grid->setCrossAxisCount(8);
//   grid->setSpacing(16);
//   grid->setItems({{speedCard, "speed", 4}, {memoryCard, "memory", 2}, ...});
//   grid->resizeToWidth(page->width());        // the grid answers its height
//
// The grid's width is given from outside; its height is the packed height,
// kept within its minimum and maximum height. Outside a parent layout the
// grid sizes itself after each layout; inside one it asks the layout again
// (updateGeometry). When the packed height exceeds the height it was given,
// the children below are clipped to the grid (`overflowing()`).

#include "platform/ui/controls/view.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

// Where packing put one child: its leftmost column and its top.
struct GridSlot
{
    int column = 0;
    double offset = 0;

    bool operator==(const GridSlot &) const = default;
};

// Where packing put every child, in child order, and the total height.
struct GridGeometry
{
    std::vector<GridSlot> gridSlots;
    double total = 0;

    bool operator==(const GridGeometry &) const = default;
};

namespace grid {

// Heights and offsets closer than this count as equal.
inline constexpr double kEpsilon = 1e-10;

// The slot of a child spanning `span` columns, given the current column
// heights: the lowest current height at which `span` adjacent columns are
// all free, leftmost first; of candidate heights within kEpsilon the first
// met wins. `span` must lie within 1..heights.size().
[[nodiscard]] GridSlot _getOrigin(const std::vector<double> &columnHeights, int span);

// Packs children of the given spans and heights (lists of one length, in
// child order) into `crossAxisCount` columns. Spans are clamped to
// 1..crossAxisCount and the count to at least 1. The total leaves out the
// spacing under the last child of a column; no children give 0.
[[nodiscard]] GridGeometry packGridSlots(const std::vector<int> &spans, int crossAxisCount,
                                         const std::vector<double> &heights, double mainAxisSpacing);

// The distance from one column's start to the next's at `width`: (width +
// spacing) / count, the count at least 1 and a negative width taken as 0.
[[nodiscard]] double cellPitch(double width, int crossAxisCount, double crossAxisSpacing);
// The width of a child spanning `span` columns: span × cell − spacing, never
// below 0.
[[nodiscard]] double childWidth(int span, double cellPitch, double crossAxisSpacing);

} // namespace grid

// One child of a grid: the widget, the key that tells it apart from its
// siblings (unique in the list) and the number of columns it spans.
struct GridItem
{
    QWidget *child = nullptr;
    QString key;
    int crossAxisCellCount = 1;

    // The same key and span around `builder(child)`; the builder takes the
    // old child into the widget it returns.
    [[nodiscard]] GridItem wrap(const std::function<QWidget *(QWidget *)> &builder) const;

    bool operator==(const GridItem &) const = default;
};

class Grid : public ui::View
{
public:
    explicit Grid(QWidget *parent = nullptr);
    Grid(std::vector<GridItem> items, int crossAxisCount, double mainAxisSpacing, double crossAxisSpacing,
         QWidget *parent = nullptr);
    ~Grid() override;

    // The grid takes the children it is given; a child that is left out of
    // a new list goes, and a child deleted from outside leaves the list.
    // Items without a child are dropped.
    virtual void setItems(std::vector<GridItem> items);
    [[nodiscard]] const std::vector<GridItem> &items() const { return _items; }

    // Each setter asks for a new layout only when the value changes. A count
    // below 1 counts as 1.
    void setCrossAxisCount(int count);
    void setCrossAxisSpacing(double spacing);
    void setMainAxisSpacing(double spacing);
    void setSpacing(double spacing);
    [[nodiscard]] int crossAxisCount() const { return _crossAxisCount; }
    [[nodiscard]] double crossAxisSpacing() const { return _crossAxisSpacing; }
    [[nodiscard]] double mainAxisSpacing() const { return _mainAxisSpacing; }

    // The cell pitch at the grid's width.
    [[nodiscard]] double cellPitch() const;
    // Where the last layout placed the child of `key` (its target, which a
    // moving grid shows only at the end of its motion).
    [[nodiscard]] std::optional<QRect> slotRect(const QString &key) const;
    // The packed height exceeds the height the grid has: what lies below is
    // clipped.
    [[nodiscard]] bool overflowing() const { return _packedHeight > height(); }
    [[nodiscard]] int packedHeight() const { return _packedHeight; }

    // The packed height at `width` (the children are measured at it).
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

    // Lays out at the next turn of the event loop.
    void requestLayout();

protected:
    // One child laid out: its item, where it goes and its size.
    struct Placed
    {
        const GridItem *item = nullptr;
        QRect rect;
    };

    // The constraints of a layout: the width and the height bounds.
    struct Constraints
    {
        int width = 0;
        int minHeight = 0;
        int maxHeight = 0;

        bool operator==(const Constraints &) const = default;
    };

    // Places the laid-out children at the packed height. The grid puts each
    // child at its rect and takes the height; a moving grid starts motion.
    virtual void applyLayout(const std::vector<Placed> &placed, int packedHeight, const Constraints &constraints);
    // `item` has left the list. The grid deletes its child.
    virtual void releaseChild(const GridItem &item);

    // Sets the grid's own height to `height` within its bounds (resizing
    // itself outside a parent layout).
    void applyHeight(int height);
    [[nodiscard]] Constraints constraints() const;

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void layOut();
    [[nodiscard]] std::vector<Placed> measure(int width, int *packedHeight) const;
    void adopt(QWidget *child);
    void childDestroyed(QObject *child);

    std::vector<GridItem> _items;
    int _crossAxisCount = 1;
    double _crossAxisSpacing = 0;
    double _mainAxisSpacing = 0;
    int _packedHeight = 0;
    int _wantedHeight = -1;
    int _laidOutWidth = -1;
    bool _layoutPosted = false;
    bool _inLayout = false;
    std::vector<std::pair<QString, QRect>> _slotRects;
};
