/*
 * Packs children of differing heights into equal columns and gives each its rectangle. Changes to
 * items or spacing post one layout request; handling it runs layOut, which measures the children
 * at their widths, packs the heights through the free functions in the grid namespace, records the
 * slots by key and hands the result to applyLayout. heightForWidth runs the same measuring and
 * packing without placing anything. A change of width lays out at once rather than through the
 * event queue.
 */
#include "app/widgets/grid/grid.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace grid {

// Tries each column's height as a top and looks for the first run of `span` neighbours no taller
// than it. With heights 100, 40, 60 and span 2, height 100 fits at column 0, height 40 finds no
// run, and height 60 fits at column 1, so the slot is column 1 at 60. The infinite start lets the
// first fitting height in, and the tallest column's height fits whenever the span is within the
// column count.
GridSlot _getOrigin(const std::vector<double> &columnHeights, int span)
{
    const int columns = int(columnHeights.size());
    GridSlot best{0, std::numeric_limits<double>::infinity()};
    for (int i = 0; i < columns; ++i) {
        const double v = columnHeights[std::size_t(i)];
        if (v > best.offset || std::abs(best.offset - v) < kEpsilon)
            continue;
        int start = 0;
        int length = 0;
        for (int j = 0; j < columns; ++j) {
            if (columns - j < span - length)
                break;
            if (columnHeights[std::size_t(j)] - v >= kEpsilon) {
                length = 0;
                start = j + 1;
                continue;
            }
            if (++length == span) {
                best = GridSlot{start, v};
                break;
            }
        }
    }
    return best;
}

GridGeometry packGridSlots(const std::vector<int> &spans, int crossAxisCount, const std::vector<double> &heights,
                           double mainAxisSpacing)
{
    const int columns = std::max(1, crossAxisCount);
    std::vector<double> columnHeights(std::size_t(columns), 0.0);
    GridGeometry geometry;
    const std::size_t count = std::min(spans.size(), heights.size());
    geometry.gridSlots.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int span = std::clamp(spans[i], 1, columns);
        const GridSlot slot = _getOrigin(columnHeights, span);
        geometry.gridSlots.push_back(slot);
        // Each column height includes the gap under its last child, so the next one starts clear
        // of it. In one column, heights 50 and 30 with spacing 10 give bottoms 60 and 100, and a
        // total of 90 once the last gap is taken off.
        const double bottom = slot.offset + heights[i] + mainAxisSpacing;
        std::fill_n(columnHeights.begin() + slot.column, span, bottom);
    }
    if (count > 0)
        geometry.total = *std::max_element(columnHeights.begin(), columnHeights.end()) - mainAxisSpacing;
    return geometry;
}

double cellPitch(double width, int crossAxisCount, double crossAxisSpacing)
{
    // One extra spacing gives the last column a gap like the others, so the pitch divides evenly:
    // width 320, three columns and spacing 10 give 110, and a child spanning two is 2 × 110 − 10 =
    // 210 wide.
    return (std::max(0.0, width) + crossAxisSpacing) / std::max(1, crossAxisCount);
}

double childWidth(int span, double cellPitch, double crossAxisSpacing)
{
    return std::max(0.0, span * cellPitch - crossAxisSpacing);
}

} // namespace grid

GridItem GridItem::wrap(const std::function<QWidget *(QWidget *)> &builder) const
{
    return GridItem{builder(child), key, crossAxisCellCount};
}

Grid::Grid(QWidget *parent)
    : View(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

Grid::Grid(std::vector<GridItem> items, int crossAxisCount, double mainAxisSpacing, double crossAxisSpacing,
           QWidget *parent)
    : Grid(parent)
{
    setCrossAxisCount(crossAxisCount);
    setMainAxisSpacing(mainAxisSpacing);
    setCrossAxisSpacing(crossAxisSpacing);
    setItems(std::move(items));
}

Grid::~Grid()
{
    // Children go after the grid's own parts: a late notice must not reach them.
    for (QObject *child : children())
        disconnect(child, &QObject::destroyed, this, nullptr);
}

void Grid::setItems(std::vector<GridItem> items)
{
    std::erase_if(items, [](const GridItem &item) { return item.child == nullptr; });
    if (items == _items)
        return;
    // The new list is in place before old children are deleted, so childDestroyed finds nothing of
    // theirs to erase. Children are compared by pointer: one that only changed key or span stays
    // alive.
    std::vector<GridItem> old = std::exchange(_items, std::move(items));
    const auto held = [this](const QWidget *child) {
        return std::any_of(_items.begin(), _items.end(), [child](const GridItem &item) { return item.child == child; });
    };
    for (const GridItem &item : old) {
        if (!held(item.child))
            releaseChild(item);
    }
    for (const GridItem &item : _items) {
        if (item.child->parentWidget() != this)
            adopt(item.child);
    }
    requestLayout();
}

void Grid::adopt(QWidget *child)
{
    // Read before setParent, which hides the widget: a child hidden on purpose stays hidden, and
    // the others are shown again.
    const bool hidden = child->testAttribute(Qt::WA_WState_ExplicitShowHide) && child->isHidden();
    child->setParent(this);
    child->setVisible(!hidden);
    connect(child, &QObject::destroyed, this, [this](QObject *gone) { childDestroyed(gone); });
}

void Grid::childDestroyed(QObject *child)
{
    // The widget part is already gone when destroyed is emitted, so the pointer is only compared.
    const auto before = _items.size();
    std::erase_if(_items, [child](const GridItem &item) { return item.child == child; });
    if (_items.size() != before)
        requestLayout();
}

void Grid::releaseChild(const GridItem &item)
{
    delete item.child;
}

void Grid::setCrossAxisCount(int count)
{
    count = std::max(1, count);
    if (count == _crossAxisCount)
        return;
    _crossAxisCount = count;
    requestLayout();
}

void Grid::setCrossAxisSpacing(double spacing)
{
    if (spacing == _crossAxisSpacing)
        return;
    _crossAxisSpacing = spacing;
    requestLayout();
}

void Grid::setMainAxisSpacing(double spacing)
{
    if (spacing == _mainAxisSpacing)
        return;
    _mainAxisSpacing = spacing;
    requestLayout();
}

void Grid::setSpacing(double spacing)
{
    setCrossAxisSpacing(spacing);
    setMainAxisSpacing(spacing);
}

double Grid::cellPitch() const
{
    return grid::cellPitch(width(), _crossAxisCount, _crossAxisSpacing);
}

std::optional<QRect> Grid::slotRect(const QString &key) const
{
    for (const auto &[slotKey, rect] : _slotRects) {
        if (slotKey == key)
            return rect;
    }
    return std::nullopt;
}

void Grid::requestLayout()
{
    updateGeometry();
    if (_layoutPosted)
        return;
    // Several changes in one turn share a single event; layOut clears the flag.
    _layoutPosted = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

std::vector<Grid::Placed> Grid::measure(int width, int *packedHeight) const
{
    const double cell = grid::cellPitch(width, _crossAxisCount, _crossAxisSpacing);
    std::vector<int> spans;
    std::vector<double> heights;
    std::vector<Placed> placed;
    spans.reserve(_items.size());
    heights.reserve(_items.size());
    placed.reserve(_items.size());
    for (const GridItem &item : _items) {
        const int span = std::clamp(item.crossAxisCellCount, 1, _crossAxisCount);
        const int childWidth = int(std::lround(grid::childWidth(span, cell, _crossAxisSpacing)));
        QWidget *child = item.child;
        int h = child->hasHeightForWidth() ? child->heightForWidth(childWidth) : -1;
        if (h < 0)
            h = child->sizeHint().height();
        // The inner max keeps the bounds in order for std::clamp, which needs the lower not to
        // exceed the upper.
        h = std::clamp(h, child->minimumHeight(), std::max(child->minimumHeight(), child->maximumHeight()));
        spans.push_back(span);
        heights.push_back(h);
        placed.push_back(Placed{&item, QRect(0, 0, childWidth, h)});
    }
    const GridGeometry geometry = grid::packGridSlots(spans, _crossAxisCount, heights, _mainAxisSpacing);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const GridSlot &slot = geometry.gridSlots[i];
        // Both edges are rounded from the exact ones, so gaps stay even.
        const int left = int(std::lround(slot.column * cell));
        // With width 100, three columns and no spacing, the middle child runs from 33 to 67, one
        // pixel wider than its neighbours. The height measured for the rounded nominal width is
        // kept.
        const int right = int(std::lround(slot.column * cell + grid::childWidth(spans[i], cell, _crossAxisSpacing)));
        placed[i].rect = QRect(left, int(std::lround(slot.offset)), std::max(0, right - left), placed[i].rect.height());
    }
    *packedHeight = int(std::ceil(geometry.total - grid::kEpsilon));
    return placed;
}

int Grid::heightForWidth(int width) const
{
    int packed = 0;
    (void)measure(std::max(0, width), &packed);
    return packed;
}

QSize Grid::sizeHint() const
{
    return QSize(width(), _wantedHeight >= 0 ? _wantedHeight : heightForWidth(width()));
}

Grid::Constraints Grid::constraints() const
{
    return Constraints{width(), minimumHeight(), maximumHeight()};
}

void Grid::layOut()
{
    if (_inLayout)
        return;
    _inLayout = true;
    // Cleared before the children are placed, so a request made while placing them posts a new
    // event. The width is stored early too: the resize in applyHeight then finds it unchanged and
    // starts no second pass.
    _layoutPosted = false;
    _laidOutWidth = width();
    int packed = 0;
    const std::vector<Placed> placed = measure(width(), &packed);
    _packedHeight = packed;
    _slotRects.clear();
    for (const Placed &one : placed)
        _slotRects.emplace_back(one.item->key, one.rect);
    applyLayout(placed, packed, constraints());
    _inLayout = false;
}

void Grid::applyLayout(const std::vector<Placed> &placed, int packedHeight, const Constraints &)
{
    for (const Placed &one : placed)
        one.item->child->setGeometry(one.rect);
    applyHeight(packedHeight);
}

void Grid::applyHeight(int height)
{
    const int wanted = std::clamp(height, minimumHeight(), std::max(minimumHeight(), maximumHeight()));
    if (wanted != _wantedHeight) {
        _wantedHeight = wanted;
        updateGeometry();
    }
    const bool managed = parentWidget() && parentWidget()->layout();
    if (!managed && !isWindow() && this->height() != wanted)
        resize(width(), wanted);
}

bool Grid::event(QEvent *event)
{
    // Qt also posts this event to a visible parent without a layout when a child calls
    // updateGeometry, so a child whose size hint changes repacks the grid.
    if (event->type() == QEvent::LayoutRequest) {
        layOut();
        return true;
    }
    return View::event(event);
}

void Grid::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    // Of the grid's own size only the width affects the packing, so a change of height, such as
    // the one applyHeight makes, needs no new pass.
    if (event->size().width() != _laidOutWidth)
        layOut();
}

void Grid::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    if (_laidOutWidth < 0)
        layOut();
}
