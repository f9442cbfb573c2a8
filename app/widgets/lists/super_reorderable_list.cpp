#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/style/list_row_style.h"

#include "app/widgets/scaffold/inherited.h"
#include "app/widgets/style/kit_curves.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/boxes/snapshot.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/controls/drag_recognizer.h"
#include "platform/ui/scroll/edge_auto_scroller.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/scroll/scroll_animation.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace {

const ui::Curve &glideCurve()
{
    return kitcurves::easeInOut();
}

// The curve of a scroll that brings a row into view.
const ui::Curve &revealCurve()
{
    static const ui::Curve curve = ui::curves::cubic(0.25, 0.1, 0.25, 1);
    return curve;
}

int measureRow(QWidget *row, int width)
{
    return std::max(0, childHeightForWidth(row, width));
}

} // namespace

ReorderableItem ReorderableItemScope::of(QWidget *reader)
{
    const ReorderableItemScope *scope = dependOn(reader);
    return scope ? scope->value() : ReorderableItem{};
}

// The place of one built row: carries its index down and tells the list
// when the row asks to be measured again.
class SuperSliverReorderableList::Slot final : public QWidget
{
public:
    Slot(SuperSliverReorderableList *list, int index)
        : QWidget(list)
        , scope(new ReorderableItemScope(this, {list, index}))
        , _list(list)
    {
    }

    ReorderableItemScope *scope;
    ProxyDecoratorProvider *proxy = nullptr;
    QPointer<QWidget> row;

    [[nodiscard]] int index() const { return scope->value().index; }

    // The row is drawn lifted from here on.
    void beginProxy()
    {
        if (proxy)
            return;
        proxy = new ProxyDecoratorProvider(this, 0);
        announceProxy();
    }
    // The row is no longer drawn lifted.
    void endProxy()
    {
        if (!proxy)
            return;
        proxy->setValue(0);
        delete proxy;
        proxy = nullptr;
        announceProxy();
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest) {
            _list->remeasure(this);
            return true;
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent *) override
    {
        if (row)
            row->setGeometry(rect());
    }

private:
    // A scope that comes or goes tells no one: the widgets inside are asked
    // to read their scopes again.
    void announceProxy()
    {
        for (QWidget *widget : findChildren<QWidget *>()) {
            ui::ScopeChangeEvent changed(typeid(ProxyDecoratorProvider));
            QCoreApplication::sendEvent(widget, &changed);
        }
    }

    SuperSliverReorderableList *_list;
};

// The lifted copy: the row's snapshot, inside what the proxy decorator
// makes of it.
class SuperSliverReorderableList::Proxy final : public QWidget
{
public:
    explicit Proxy(SuperSliverReorderableList *list)
        : QWidget(list)
        , _list(list)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_list->_snapshot.isNull())
            QPainter(this).drawPixmap(0, 0, _list->_snapshot);
    }

private:
    SuperSliverReorderableList *_list;
};

SuperSliverReorderableList::SuperSliverReorderableList(ItemBuilder itemBuilder, int itemCount,
                                                       ReorderCallback onReorder, Options options, QWidget *parent)
    : View(parent)
    , _itemBuilder(std::move(itemBuilder))
    , _onReorder(std::move(onReorder))
    , _options(std::move(options))
    , _extents(_options.estimatedExtent, itemCount)
{
}

SuperSliverReorderableList::SuperSliverReorderableList(ItemBuilder itemBuilder, int itemCount,
                                                       ReorderCallback onReorder, QWidget *parent)
    : SuperSliverReorderableList(std::move(itemBuilder), itemCount, std::move(onReorder), Options{}, parent)
{
}

SuperSliverReorderableList::~SuperSliverReorderableList()
{
    releaseGrabs();
}

void SuperSliverReorderableList::setItemCount(int count)
{
    // A drag under way ends where it began: the items it was over changed.
    if (_drag) {
        _drag->cancelled = true;
        finishDrop();
    }
    dropAllRows();
    _extents.setCount(count);
    updateGeometry();
    layoutRows();
    extentChanged(0);
}

void SuperSliverReorderableList::reload()
{
    setItemCount(itemCount());
}

void SuperSliverReorderableList::setCacheExtent(double extent)
{
    if (extent == _options.cacheExtent)
        return;
    _options.cacheExtent = extent;
    layoutRows();
}

QWidget *SuperSliverReorderableList::rowWidget(int index) const
{
    const auto it = _slots.find(index);
    return it == _slots.end() ? nullptr : it->second->row.data();
}

std::vector<int> SuperSliverReorderableList::builtRows() const
{
    std::vector<int> rows;
    rows.reserve(_slots.size());
    for (const auto &[index, slot] : _slots)
        rows.push_back(index);
    return rows;
}

QRectF SuperSliverReorderableList::rowRect(int index) const
{
    if (index < 0 || index >= itemCount())
        return {};
    if (_drag && index == _drag->index)
        return proxyRect();
    return {0, _extents.offsetOf(index) + rowDisplacement(index), double(width()), _extents.extentOf(index)};
}

int SuperSliverReorderableList::heightForWidth(int) const
{
    return int(std::ceil(_extents.totalExtent()));
}

QSize SuperSliverReorderableList::sizeHint() const
{
    return {0, heightForWidth(width())};
}

double SuperSliverReorderableList::rowExtent(QWidget *row) const
{
    // Rows of one fixed height are not laid out to be measured.
    if (_options.fixedExtent)
        return _options.estimatedExtent;
    return measureRow(row, width());
}

std::pair<double, double> SuperSliverReorderableList::visibleSpan() const
{
    // In a scroll view, directly or inside a column of its content, what is
    // in view is the viewport's span in the list's coordinates: the column
    // is as tall as all its rows, so its height would build every row.
    if (const ScrollView *view = enclosingScrollView(); view && view->viewport()->isAncestorOf(this)) {
        const QWidget *viewport = view->viewport();
        const double top = -double(mapTo(viewport, QPoint(0, 0)).y());
        return {top, top + double(viewport->height())};
    }
    if (const QWidget *parent = parentWidget())
        return {-double(y()), double(parent->height() - y())};
    return {0, double(height())};
}

void SuperSliverReorderableList::followScrollView()
{
    // The list's own moves follow the view's scrolling only when it is the
    // view's content; inside a column the column moves, so the list follows
    // the view's offset and viewport size itself.
    ScrollView *view = enclosingScrollView();
    if (view == scrollView())
        view = nullptr;
    if (view == _followed)
        return;
    if (_followed) {
        disconnect(_followLink);
        _followed->viewport()->removeEventFilter(this);
    }
    _followed = view;
    if (!view)
        return;
    _followLink = connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutRows(); });
    view->viewport()->installEventFilter(this);
}

bool SuperSliverReorderableList::eventFilter(QObject *watched, QEvent *event)
{
    if (_followed && watched == _followed->viewport() && event->type() == QEvent::Resize)
        layoutRows();
    return View::eventFilter(watched, event);
}

ScrollView *SuperSliverReorderableList::scrollView() const
{
    auto *view = parentWidget() ? dynamic_cast<ScrollView *>(parentWidget()->parentWidget()) : nullptr;
    return view && view->widget() == this ? view : nullptr;
}

ScrollView *SuperSliverReorderableList::enclosingScrollView() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        auto *view = dynamic_cast<ScrollView *>(w);
        if (view && view->widget() && (view->widget() == this || view->widget()->isAncestorOf(this)))
            return view;
    }
    return nullptr;
}

double SuperSliverReorderableList::rowDisplacement(int index) const
{
    if (!_drag)
        return 0;
    if (const auto glide = _glides.find(index); glide != _glides.end()) {
        const auto length = ui::motionDuration(defaultReorder.glideDuration);
        const double elapsed = double((ui::FrameTicker::of(this).now() - glide->second.start).count());
        const double t = length.count() > 0 ? std::clamp(elapsed / 1000.0 / double(length.count()), 0.0, 1.0) : 1.0;
        return glide->second.from + (glide->second.to - glide->second.from) * glideCurve()(t);
    }
    const int d = _drag->index;
    const int k = _drag->target;
    const double extent = _extents.extentOf(d);
    if (index < d)
        return index >= k ? extent : 0;
    if (index > d)
        return index <= k ? -extent : 0;
    return 0;
}

double SuperSliverReorderableList::gapTop() const
{
    const int d = _drag->index;
    const int k = _drag->target;
    return k <= d ? _extents.offsetOf(k) : _extents.offsetOf(k + 1) - _extents.extentOf(d);
}

QRectF SuperSliverReorderableList::proxyRect() const
{
    if (!_drag)
        return {};
    return {0, _drag->proxyTop, double(width()), _extents.extentOf(_drag->index)};
}

bool SuperSliverReorderableList::isAutoScrolling() const
{
    return _autoScroller && _autoScroller->scrolling();
}

SuperSliverReorderableList::Slot *SuperSliverReorderableList::reuseSlot(int index)
{
    while (!_spare.empty()) {
        Slot *slot = _spare.back();
        _spare.pop_back();
        setSlotIndex(slot, index);
        if (!slot->row || !_options.reuseRow(slot->row, index)) {
            slot->deleteLater();
            continue;
        }
        _slots[index] = slot;
        _extents.setExtent(index, rowExtent(slot->row));
        slot->setGeometry(0, int(std::lround(_extents.offsetOf(index))), width(), int(_extents.extentOf(index)));
        slot->show();
        return slot;
    }
    return nullptr;
}

void SuperSliverReorderableList::releaseSlot(Slot *slot)
{
    slot->hide();
    if (_options.reuseRow && slot->row) {
        _spare.push_back(slot);
        return;
    }
    // Late deletion: the row may be inside one of its own handlers.
    slot->deleteLater();
}

SuperSliverReorderableList::Slot *SuperSliverReorderableList::buildSlot(int index)
{
    if (Slot *reused = reuseSlot(index))
        return reused;
    auto *slot = new Slot(this, index);
    _slots[index] = slot;
    QWidget *row = _itemBuilder ? _itemBuilder(index) : nullptr;
    if (!row)
        row = new QWidget;
    slot->row = row;
    row->setParent(slot);
    _extents.setExtent(index, rowExtent(row));
    slot->setGeometry(0, int(std::lround(_extents.offsetOf(index))), width(), int(_extents.extentOf(index)));
    row->setGeometry(slot->rect());
    row->show();
    slot->show();
    return slot;
}

double SuperSliverReorderableList::buildRowsInView()
{
    if (width() <= 0 || itemCount() == 0)
        return 0;
    if (width() != _measuredWidth) {
        // Measures at another width are stale; the rows built are measured again below.
        _measuredWidth = width();
        _extents.forgetAll();
        for (auto &[index, slot] : _slots) {
            if (slot->row)
                _extents.setExtent(index, rowExtent(slot->row));
        }
    }
    const auto [top, bottom] = visibleSpan();
    // The first row on screen that was measured before this pass keeps its
    // place: rows measured above it move the offset by what they changed.
    int anchor = -1;
    double anchorTop = 0;
    for (const auto &[index, slot] : _slots) {
        const double rowTop = _extents.offsetOf(index);
        if (_extents.isMeasured(index) && rowTop + _extents.extentOf(index) > top && rowTop < bottom) {
            anchor = index;
            anchorTop = rowTop;
            break;
        }
    }
    auto correction = [&] { return anchor >= 0 ? _extents.offsetOf(anchor) - anchorTop : 0.0; };
    RowExtentIndex::Range range;
    auto releaseOutside = [&] {
        for (auto it = _slots.begin(); it != _slots.end();) {
            if (range.contains(it->first) || (_drag && it->first == _drag->index)) {
                ++it;
                continue;
            }
            releaseSlot(it->second);
            it = _slots.erase(it);
        }
    };
    for (int pass = 0; pass < 8; ++pass) {
        const double shift = correction();
        range = _extents.rowsIn(top + shift - _options.cacheExtent, bottom + shift + _options.cacheExtent);
        // Rows that left go first, so that those coming in can take them.
        if (_options.reuseRow)
            releaseOutside();
        bool built = false;
        for (int index = range.first; index <= range.last; ++index) {
            if (!_slots.contains(index)) {
                buildSlot(index);
                built = true;
            }
        }
        if (!built)
            break;
    }
    releaseOutside();
    // No more spares than rows built: enough for a jump of a whole screen.
    while (_spare.size() > _slots.size()) {
        _spare.back()->deleteLater();
        _spare.pop_back();
    }
    return correction();
}

void SuperSliverReorderableList::placeSlots()
{
    for (auto &[index, slot] : _slots) {
        const int extent = int(std::lround(_extents.extentOf(index)));
        if (_drag && index == _drag->index) {
            // Kept, but out of sight above the list: the copy stands for it.
            slot->setGeometry(0, -extent - 1, width(), extent);
            continue;
        }
        const double top = _extents.offsetOf(index) + rowDisplacement(index);
        slot->setGeometry(0, int(std::lround(top)), width(), extent);
    }
    if (_drag && _lifted) {
        _lifted->setGeometry(proxyRect().toAlignedRect());
        _lifted->raise();
        _lifted->show();
    }
}

void SuperSliverReorderableList::layoutRows()
{
    if (_inLayout) {
        _layoutAgain = true;
        return;
    }
    _inLayout = true;
    for (int guard = 0; guard < 8; ++guard) {
        _layoutAgain = false;
        const double total = _extents.totalExtent();
        const double correction = buildRowsInView();
        placeSlots();
        if (total != _extents.totalExtent() || correction != 0)
            extentChanged(correction);
        if (!_layoutAgain)
            break;
    }
    _inLayout = false;
}

void SuperSliverReorderableList::remeasure(Slot *slot)
{
    if (!slot->row || width() <= 0)
        return;
    const int index = slot->index();
    // A dropped slot (deleted later) may still see its layout request after
    // the count has shrunk.
    if (const auto held = _slots.find(index); held == _slots.end() || held->second != slot)
        return;
    const double rowTop = _extents.offsetOf(index);
    const double delta = _extents.setExtent(index, rowExtent(slot->row));
    if (delta == 0)
        return;
    // A row wholly above the screen pushes what is on screen: follow it.
    const double correction = rowTop + _extents.extentOf(index) - delta <= visibleSpan().first ? delta : 0;
    placeSlots();
    extentChanged(correction);
    layoutRows();
}

void SuperSliverReorderableList::remeasureBuilt()
{
    if (width() <= 0 || _drag)
        return;
    bool changed = false;
    for (const auto &[index, slot] : _slots) {
        if (slot->row)
            changed = _extents.setExtent(index, rowExtent(slot->row)) != 0 || changed;
    }
    if (changed) {
        placeSlots();
        extentChanged(0);
    }
}

void SuperSliverReorderableList::extentChanged(double correction)
{
    updateGeometry();
    ScrollView *view = scrollView();
    if (!view)
        return;
    _pendingCorrection += correction;
    view->relayout();
    const int wanted = std::max(0, view->contentHeight() - view->viewport()->height());
    // The offset is corrected from the event loop, never from inside a
    // write of the position (this runs while the list follows one); the
    // view also lays out again there when it was inside a pass of its own.
    if ((_pendingCorrection != 0 || view->verticalScrollBar()->maximum() != wanted) && !_correctionPosted) {
        _correctionPosted = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
}

void SuperSliverReorderableList::applyPendingCorrection()
{
    _correctionPosted = false;
    const double correction = std::exchange(_pendingCorrection, 0);
    ScrollView *view = scrollView();
    ui::ScrollPosition *position = view ? view->position() : nullptr;
    if (correction == 0 || !position)
        return;
    const ui::ScrollMetrics metrics = position->metrics();
    position->jumpTo(std::clamp(metrics.pixels + correction, metrics.minScrollExtent, metrics.maxScrollExtent));
}

bool SuperSliverReorderableList::event(QEvent *event)
{
    // Placed in its view at last: the rows in view are those of the
    // viewport now.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        followScrollView();
        // A row whose height changed while the list was out of sight (an
        // entry animating in behind another page) posted no request.
        if (event->type() == QEvent::Show)
            remeasureBuilt();
        layoutRows();
    }
    // The scroll view has laid out again (it filters the content's layout
    // requests) before this runs.
    if (event->type() == QEvent::LayoutRequest) {
        applyPendingCorrection();
        layoutRows();
    }
    return View::event(event);
}

void SuperSliverReorderableList::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    layoutRows();
}

void SuperSliverReorderableList::moveEvent(QMoveEvent *event)
{
    View::moveEvent(event);
    layoutRows();
    if (_drag && !_drag->dropping)
        dragUpdate(_drag->globalPointer);
}

void SuperSliverReorderableList::dropAllRows()
{
    for (auto &[index, slot] : _slots) {
        slot->hide();
        slot->deleteLater();
    }
    _slots.clear();
    // Every row is built again: the items changed.
    for (Slot *slot : _spare)
        slot->deleteLater();
    _spare.clear();
}

void SuperSliverReorderableList::setSlotIndex(Slot *slot, int index)
{
    slot->scope->setValue({this, index});
}

void SuperSliverReorderableList::startItemDragReorder(int index, QPointF globalPos)
{
    if (_drag || index < 0 || index >= itemCount())
        return;
    Slot *slot = _slots.contains(index) ? _slots[index] : nullptr;
    if (!slot)
        return;
    ui::FrameTicker &frames = ui::FrameTicker::of(this);
    if (!_lift) {
        _lift = std::make_unique<ui::AnimationController>(frames, defaultReorder.liftDuration);
        connect(_lift.get(), &ui::Animation::statusChanged, this, [this](ui::AnimationStatus status) {
            if (status == ui::AnimationStatus::dismissed && _drag && _drag->dropping)
                finishDrop();
        });
        _glideTicker = std::make_unique<ui::Ticker>(frames, [this](ui::FrameTime) { tickGlides(ui::FrameTime{}); });
    }
    if (ScrollView *view = enclosingScrollView(); view && view->position() && !_autoScroller) {
        // The content moved under a pointer held still: the copy follows.
        _autoScroller = std::make_unique<ui::EdgeAutoScroller>(
            view->position(), view->viewport(), frames, _options.autoScrollerVelocityScalar, [this] {
                if (_drag && !_drag->dropping)
                    dragUpdate(_drag->globalPointer);
            });
        _autoScrollViewport = view->viewport();
    }
    const QPointF local = mapFromGlobal(globalPos);
    const double top = _extents.offsetOf(index);
    _drag = Drag{.index = index,
                 .target = index,
                 .grabOffset = local.y() - top,
                 .globalPointer = globalPos,
                 .proxyTop = top};
    slot->beginProxy();
    _lift->setValue(0);
    _image = new Proxy(this);
    _lifted = _image.data();
    if (_options.proxyDecorator)
        _lifted = _options.proxyDecorator(_image, *_lift, this);
    _lifted->setAttribute(Qt::WA_TransparentForMouseEvents);
    // After the decorator's own listener, so the progress read is this tick's.
    _liftLink = connect(_lift.get(), &ui::Animation::valueChanged, this, [this](double value) { liftChanged(value); });
    snapshot();
    placeSlots();
    if (_options.onReorderStart)
        _options.onReorderStart(index);
    grabMouse();
    grabKeyboard();
    _lift->animateTo(1, ui::motionDuration(defaultReorder.liftDuration));
}

void SuperSliverReorderableList::dragUpdate(QPointF globalPos)
{
    if (!_drag || _drag->dropping)
        return;
    _drag->globalPointer = globalPos;
    _drag->proxyTop = mapFromGlobal(globalPos).y() - _drag->grabOffset;
    updateTarget();
    placeSlots();
    if (_autoScroller && _autoScrollViewport)
        _autoScroller->startAutoScrollIfNecessary(proxyRect().translated(mapTo(_autoScrollViewport, QPoint(0, 0))));
}

void SuperSliverReorderableList::updateTarget()
{
    const int d = _drag->index;
    const double extent = _extents.extentOf(d);
    // The copy's leading edge passing the middle of a neighbour as it is
    // shown swaps the two: moving up, the top passes the middle of the row
    // above; moving down, the bottom passes the middle of the row below
    // the gap, which is where the top passes that row's middle in the
    // layout without the dragged row.
    const double top = _drag->proxyTop;
    const int others = itemCount() - 1;
    // The middle of the row of rank `rank` among the other rows, laid out
    // without the dragged one.
    auto middle = [&](int rank) {
        const int row = rank < d ? rank : rank + 1;
        const double rowTop = row < d ? _extents.offsetOf(row) : _extents.offsetOf(row) - extent;
        return rowTop + _extents.extentOf(row) / 2;
    };
    int k = _drag->target;
    while (k < others && middle(k) < top)
        ++k;
    while (k > 0 && middle(k - 1) >= top)
        --k;
    retarget(k);
}

void SuperSliverReorderableList::retarget(int target)
{
    if (target == _drag->target)
        return;
    std::map<int, double> shown;
    for (const auto &[index, slot] : _slots)
        shown[index] = rowDisplacement(index);
    _drag->target = target;
    const ui::FrameTime now = ui::FrameTicker::of(this).now();
    const bool animate = ui::motionDuration(defaultReorder.glideDuration).count() > 0;
    for (const auto &[index, from] : shown) {
        _glides.erase(index);
        const double to = rowDisplacement(index);
        if (animate && from != to)
            _glides[index] = Glide{from, to, now};
    }
    if (!_glides.empty())
        _glideTicker->start();
}

void SuperSliverReorderableList::tickGlides(ui::FrameTime)
{
    const ui::FrameTime now = ui::FrameTicker::of(this).now();
    const auto length = std::chrono::duration_cast<ui::FrameTime>(ui::motionDuration(defaultReorder.glideDuration));
    placeSlots();
    std::erase_if(_glides, [&](const auto &entry) { return now - entry.second.start >= length; });
    if (_glides.empty())
        _glideTicker->stop();
}

double SuperSliverReorderableList::liftProgress() const
{
    // The decorator marks the stand-in with the eased progress; the row gets the same.
    const ProxyDecoratorProvider *scope = _image && _lifted != _image ? ProxyDecoratorProvider::nearest(_image) : nullptr;
    if (scope)
        return scope->value();
    return _lift ? _lift->value() : 0;
}

void SuperSliverReorderableList::liftChanged(double value)
{
    if (_drag && _drag->dropping) {
        // The copy settles into the gap as the lift runs back.
        const double t = _drag->dropLift > 0 ? 1 - value / _drag->dropLift : 1;
        _drag->proxyTop = _drag->dropFrom + (gapTop() - _drag->dropFrom) * glideCurve()(t);
    }
    snapshot();
    placeSlots();
}

void SuperSliverReorderableList::snapshot()
{
    if (!_drag)
        return;
    Slot *slot = _slots.contains(_drag->index) ? _slots[_drag->index] : nullptr;
    if (!slot || !slot->proxy)
        return;
    slot->proxy->setValue(liftProgress());
    _snapshot = snapshotOf(slot);
    if (_image)
        _image->update();
}

void SuperSliverReorderableList::mouseMoveEvent(QMouseEvent *event)
{
    if (_drag && QWidget::mouseGrabber() == this) {
        dragUpdate(event->globalPosition());
        event->accept();
        return;
    }
    View::mouseMoveEvent(event);
}

void SuperSliverReorderableList::mouseReleaseEvent(QMouseEvent *event)
{
    if (_drag && QWidget::mouseGrabber() == this && event->button() == Qt::LeftButton) {
        dragUpdate(event->globalPosition());
        startDrop(false);
        event->accept();
        return;
    }
    View::mouseReleaseEvent(event);
}

void SuperSliverReorderableList::cancelReorder()
{
    if (_drag && !_drag->dropping)
        startDrop(true);
}

void SuperSliverReorderableList::releaseGrabs()
{
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    if (QWidget::keyboardGrabber() == this)
        releaseKeyboard();
}

void SuperSliverReorderableList::keyPressEvent(QKeyEvent *event)
{
    // Escape during a drag puts the row back.
    if (_drag && !_drag->dropping && event->key() == Qt::Key_Escape) {
        cancelReorder();
        event->accept();
        return;
    }
    View::keyPressEvent(event);
}

void SuperSliverReorderableList::startDrop(bool cancelled)
{
    releaseGrabs();
    if (_autoScroller)
        _autoScroller->stopAutoScroll();
    if (cancelled)
        retarget(_drag->index);
    _drag->dropping = true;
    _drag->cancelled = cancelled;
    _drag->dropFrom = _drag->proxyTop;
    _drag->dropLift = _lift->value();
    _lift->animateBack(0, ui::motionDuration(defaultReorder.liftDuration));
    if (_drag && _drag->dropping && _lift->isDismissed())
        finishDrop();
}

void SuperSliverReorderableList::finishDrop()
{
    if (!_drag)
        return;
    const Drag drag = *_drag;
    releaseGrabs();
    if (_autoScroller)
        _autoScroller->stopAutoScroll();
    if (_lift)
        _lift->stop();
    if (_slots.contains(drag.index))
        _slots[drag.index]->endProxy();
    _snapshot = {};
    disconnect(_liftLink);
    if (_lifted) {
        _lifted->hide();
        _lifted->deleteLater();
    }
    _glides.clear();
    if (_glideTicker)
        _glideTicker->stop();
    _drag.reset();
    const bool moved = !drag.cancelled && drag.target != drag.index;
    if (moved)
        moveRow(drag.index, drag.target);
    layoutRows();
    if (_options.onReorderEnd)
        _options.onReorderEnd(drag.index);
    if (moved && _onReorder)
        _onReorder(drag.index, drag.target);
}

void SuperSliverReorderableList::moveRow(int from, int to)
{
    _extents.move(from, to);
    std::map<int, Slot *> renumbered;
    for (auto &[index, slot] : _slots) {
        int now = index;
        if (index == from)
            now = to;
        else if (from < to && index > from && index <= to)
            now = index - 1;
        else if (to < from && index >= to && index < from)
            now = index + 1;
        renumbered[now] = slot;
    }
    _slots = std::move(renumbered);
    for (auto &[index, slot] : _slots)
        setSlotIndex(slot, index);
}

void SuperSliverReorderableList::reorderItem(int from, int to)
{
    if (_drag || from < 0 || from >= itemCount() || to < 0 || to >= itemCount() || from == to)
        return;
    moveRow(from, to);
    layoutRows();
    if (_onReorder)
        _onReorder(from, to);
}

void SuperSliverReorderableList::revealRowEdge(int index, bool bottomEdge, std::chrono::milliseconds duration)
{
    ScrollView *view = scrollView();
    if (!view || !view->position() || index < 0 || index >= itemCount())
        return;
    ui::ScrollPosition *position = view->position();
    const QRectF row = rowRect(index);
    const double pixels = position->pixels();
    const double viewport = view->viewport()->height();
    double target = pixels;
    if (bottomEdge && row.bottom() > pixels + viewport)
        target = row.bottom() - viewport;
    else if (!bottomEdge && row.top() < pixels)
        target = row.top();
    if (target == pixels)
        return;
    if (!_reveal)
        _reveal = std::make_unique<ui::ScrollAnimation>(position, ui::FrameTicker::of(this));
    _reveal->animateTo(target, ui::motionDuration(duration), revealCurve());
}

DragStartListener::DragStartListener(QWidget *target, Kind kind)
    : QObject(target)
    , _target(target)
    , _kind(kind)
{
    watch(target);
}

void DragStartListener::watch(QObject *object)
{
    if (!object->isWidgetType())
        return;
    object->installEventFilter(this);
    for (QObject *child : object->children())
        watch(child);
}

bool DragStartListener::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        watch(static_cast<QChildEvent *>(event)->child());
        break;
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        _pressGlobal = _lastGlobal = mouse->globalPosition();
        if (_kind == Kind::immediate) {
            start();
            // The drag has the press: nothing below starts a scroll of its own.
            return ReorderableItemScope::nearest(_target) != nullptr;
        }
        _pending = true;
        const int generation = ++_generation;
        const auto hold = std::chrono::milliseconds(QGuiApplication::styleHints()->mousePressAndHoldInterval());
        ui::FrameTicker::of(_target).singleShot(hold, this, [this, generation] {
            if (_pending && generation == _generation)
                start();
        });
        break;
    }
    case QEvent::MouseMove:
        if (_pending) {
            _lastGlobal = static_cast<QMouseEvent *>(event)->globalPosition();
            const QPointF moved = _lastGlobal - _pressGlobal;
            if (std::max(std::abs(moved.x()), std::abs(moved.y())) > ui::DragRecognizer::kSlop)
                _pending = false;
        }
        break;
    case QEvent::MouseButtonRelease:
        _pending = false;
        break;
    default:
        break;
    }
    (void)watched;
    return false;
}

void DragStartListener::start()
{
    _pending = false;
    if (!_target)
        return;
    const ReorderableItemScope *scope = ReorderableItemScope::nearest(_target);
    if (scope && scope->value().list)
        scope->value().list->startItemDragReorder(scope->value().index, _lastGlobal);
}
