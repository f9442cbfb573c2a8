#pragma once

// A reorderable list of row widgets, laid out as the content of the kit's
// ScrollView (scroll.h), that builds only the rows in view.
//
// - Rows come from an item builder and are built while they lie within the
//   viewport or `cacheExtent` pixels of it, and dropped when they leave
//   (except the row being dragged). With `reuseRow` a row that leaves is
//   kept hidden and given to the next index that comes into view instead
//   of building one: a scroll step rebinds rows, it does not make them. A
//   row not yet built counts with the
//   estimate in the list's RowExtentIndex (list/row_extents.h); once built
//   it is measured (height for the list's width) and the estimate is
//   replaced in place. When rows above the first row already shown get
//   measured, the scroll offset is corrected by the change, so the rows on
//   screen stay where they are.
// - A drag starts at once from a SortHandle or a DragStartListener of kind
//   `immediate`, or after a press held for QStyleHints' press-and-hold
//   interval from one of kind `delayed`. The row lifts: a copy painted from
//   snapshots of the row, taken with ProxyDecoratorProvider (inherited.h)
//   set on it at the decorator's progress, is shown inside the proxy
//   decorator and follows the pointer; the other
//   rows glide aside; the dragged row's own widget is kept while the drag
//   lasts. Held beyond the top or bottom edge of the scroll view it lies in
//   (its content or a part of it) the view scrolls (EdgeAutoScroller), and
//   the copy stays under the pointer. On release the copy settles into the gap, then the
//   item-reorder callback gets the old index and the final index of the
//   moved item, counted after its removal (ListExt::copyAndReorder's form).
// - Keyboard moves (SortHandle) report through the same callback.
//
// Each row sits in a slot of the list that carries ReorderableItemScope
// (the list and the row's index, kept current across moves), so handles and
// listeners inside a row find their list and index without being told.
//
//   auto *list = new SuperSliverReorderableList(
//       [this](int i) { return makeRow(i); }, int(entries.size()),
//       [this](int from, int to) { entries = ListExt::copyAndReorder(entries, from, to); });
//   scrollView->setWidget(list);

#include "app/widgets/style/list_row_style.h"
#include "app/widgets/lists/row_extents.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/scope/scope.h"
#include "platform/ui/controls/view.h"

#include <QPixmap>
#include <QPointer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ScrollView;
class SuperSliverReorderableList;

namespace ui {
class Animation;
class AnimationController;
class EdgeAutoScroller;
class ScrollAnimation;
class Ticker;
} // namespace ui

// The row a widget lies in: its list and its index there.
struct ReorderableItem
{
    SuperSliverReorderableList *list = nullptr;
    int index = -1;

    friend bool operator==(const ReorderableItem &, const ReorderableItem &) = default;
};

class ReorderableItemScope final : public ui::InheritedScope<ReorderableItemScope, ReorderableItem>
{
public:
    using InheritedScope::InheritedScope;
    // With a dependency; no list and index -1 outside a reorderable list.
    [[nodiscard]] static ReorderableItem of(QWidget *reader);
};

// Makes the lifted copy of a row: takes `row` (a stand-in that paints the
// row's snapshot) and the lift animation (forward as the drag starts, back
// as the copy settles) and gives the widget shown above the list, which
// marks what it wraps with ProxyDecoratorProvider. commonProxyDecorator
// (effect.h) is one.
using ProxyDecoratorBuilder = std::function<ui::View *(QWidget *row, ui::Animation &lift, QWidget *parent)>;

class SuperSliverReorderableList : public ui::View
{
public:
    using ItemBuilder = std::function<QWidget *(int index)>;
    using ReorderCallback = std::function<void(int oldIndex, int newIndex)>;

    struct Options
    {
        // The extent of a row not yet measured.
        double estimatedExtent = 56;
        // Every row is `estimatedExtent` tall; rows are never measured.
        bool fixedExtent = false;
        // Rows within this many pixels of the viewport are built too.
        double cacheExtent = 250;
        double autoScrollerVelocityScalar = 50;
        // None: the snapshot as it is, at the lift's value.
        ProxyDecoratorBuilder proxyDecorator;
        // Makes a row that left the view show `index` (its slot already
        // carries the new index); false: it cannot, and goes. None: rows
        // that leave always go.
        std::function<bool(QWidget *row, int index)> reuseRow;
        std::function<void(int index)> onReorderStart;
        std::function<void(int index)> onReorderEnd;
    };

    SuperSliverReorderableList(ItemBuilder itemBuilder, int itemCount, ReorderCallback onReorder, Options options,
                               QWidget *parent = nullptr);
    SuperSliverReorderableList(ItemBuilder itemBuilder, int itemCount, ReorderCallback onReorder,
                               QWidget *parent = nullptr);
    ~SuperSliverReorderableList() override;

    [[nodiscard]] int itemCount() const { return _extents.count(); }
    // A new count; every row is built again from the builder.
    void setItemCount(int count);
    // Builds the rows again (the items changed in place).
    void reload();
    // Rows within this many pixels of the viewport are built too; the
    // rows are placed again at once.
    void setCacheExtent(double extent);
    [[nodiscard]] double cacheExtent() const { return _options.cacheExtent; }

    [[nodiscard]] const RowExtentIndex &extents() const { return _extents; }
    // The built row of `index`, else null.
    [[nodiscard]] QWidget *rowWidget(int index) const;
    // Indexes of the built rows, in order.
    [[nodiscard]] std::vector<int> builtRows() const;
    // Where `index` is shown now, in the list's coordinates (its place in
    // the layout for a row not built).
    [[nodiscard]] QRectF rowRect(int index) const;

    // Starts a drag of `index` with the pointer at `globalPos` (a press held
    // on the row); ignored while another drag or drop runs.
    void startItemDragReorder(int index, QPointF globalPos);
    [[nodiscard]] bool isDragging() const { return _drag.has_value(); }
    [[nodiscard]] int draggedIndex() const { return _drag ? _drag->index : -1; }
    // The final index the dragged item would take if dropped now.
    [[nodiscard]] int dropIndex() const { return _drag ? _drag->target : -1; }
    // The lifted copy's row rectangle in the list's coordinates.
    [[nodiscard]] QRectF proxyRect() const;
    [[nodiscard]] bool isAutoScrolling() const;
    // Ends a drag without a move: the copy settles back where it came from
    // (Escape does it too).
    void cancelReorder();

    // Moves the item at `from` to the final index `to` at once and reports
    // it (keyboard moves); out-of-range indexes do nothing.
    void reorderItem(int from, int to);
    // Scrolls just enough to show the bottom (or top) edge of `index`, over
    // `duration` (passed through motionDuration).
    void revealRowEdge(int index, bool bottomEdge, std::chrono::milliseconds duration = defaultReorder.revealDuration);

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class Slot;
    class Proxy;

    struct Glide
    {
        double from = 0;
        double to = 0;
        ui::FrameTime start{0};
    };

    struct Drag
    {
        int index = 0;
        int target = 0;
        // Pointer minus the row's top at the start, in list pixels.
        double grabOffset = 0;
        QPointF globalPointer;
        // The copy's top in the list's coordinates.
        double proxyTop = 0;
        // Settling into the gap after the release.
        bool dropping = false;
        double dropFrom = 0;
        // The lift's value when the release came.
        double dropLift = 0;
        bool cancelled = false;
    };

    // The extent of a built row: measured at the list's width, or the fixed
    // extent.
    [[nodiscard]] double rowExtent(QWidget *row) const;
    // The visible span in the list's coordinates.
    [[nodiscard]] std::pair<double, double> visibleSpan() const;
    // Follows the scrolling of a scroll view the list lies in below its
    // content (see visibleSpan).
    void followScrollView();
    [[nodiscard]] ScrollView *scrollView() const;
    // The scroll view the list scrolls in: as its content, or inside it.
    [[nodiscard]] ScrollView *enclosingScrollView() const;
    [[nodiscard]] double rowDisplacement(int index) const;
    [[nodiscard]] double gapTop() const;
    Slot *buildSlot(int index);
    // A spare row rebound to `index`, else null.
    Slot *reuseSlot(int index);
    // Takes a row out of view: kept as a spare when rows are reused.
    void releaseSlot(Slot *slot);
    void layoutRows();
    // Builds the rows in view, drops the others; gives the shift of the
    // first row that was already measured and shown.
    double buildRowsInView();
    void placeSlots();
    void remeasure(Slot *slot);
    // Measures every built row again.
    void remeasureBuilt();
    void extentChanged(double correction);
    void applyPendingCorrection();
    void dropAllRows();
    void setSlotIndex(Slot *slot, int index);

    void dragUpdate(QPointF globalPos);
    void updateTarget();
    void retarget(int target);
    void tickGlides(ui::FrameTime now);
    void snapshot();
    void liftChanged(double value);
    void startDrop(bool cancelled);
    void releaseGrabs();
    void finishDrop();
    // The item at `from` takes the final index `to`: extents, rows and
    // their scopes follow.
    void moveRow(int from, int to);
    [[nodiscard]] double liftProgress() const;

    ItemBuilder _itemBuilder;
    ReorderCallback _onReorder;
    Options _options;
    RowExtentIndex _extents;
    std::map<int, Slot *> _slots;
    // Rows out of view kept for reuse, hidden.
    std::vector<Slot *> _spare;
    std::map<int, Glide> _glides;
    std::optional<Drag> _drag;
    // The stand-in painting the snapshot, and what is shown: the decorator's
    // widget around it, or the stand-in itself.
    QPointer<Proxy> _image;
    QPointer<QWidget> _lifted;
    QMetaObject::Connection _liftLink;
    QPixmap _snapshot;
    std::unique_ptr<ui::AnimationController> _lift;
    std::unique_ptr<ui::Ticker> _glideTicker;
    std::unique_ptr<ui::EdgeAutoScroller> _autoScroller;
    QPointer<QWidget> _autoScrollViewport;
    std::unique_ptr<ui::ScrollAnimation> _reveal;
    int _measuredWidth = -1;
    double _pendingCorrection = 0;
    bool _correctionPosted = false;
    QPointer<ScrollView> _followed;
    QMetaObject::Connection _followLink;
    bool _inLayout = false;
    bool _layoutAgain = false;
};

// Starts the drag of the row it lies in from presses on `target` and the
// widgets inside it: `immediate` on the press, `delayed` once the press has
// been held for QStyleHints' press-and-hold interval without moving beyond
// the drag slop (a move first leaves it to the scroll view).
class DragStartListener final : public QObject
{
public:
    enum class Kind { immediate, delayed };

    DragStartListener(QWidget *target, Kind kind);

    [[nodiscard]] Kind kind() const { return _kind; }
    // A press is waiting for its hold to end.
    [[nodiscard]] bool isPending() const { return _pending; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QObject *object);
    void start();

    QPointer<QWidget> _target;
    Kind _kind;
    bool _pending = false;
    int _generation = 0;
    QPointF _pressGlobal;
    QPointF _lastGlobal;
};
