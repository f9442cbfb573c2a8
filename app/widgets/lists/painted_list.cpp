/*
 * Shows the rows of an item model by painting them on one canvas widget, with a painter object
 * that measures, draws and hit-tests each row. Model signals update the extent index and the
 * sorted list of pinned rows, then relayoutRows measures what is in view, corrects the scroll
 * offset and repaints. Canvas events come back in viewport coordinates and go to text selection,
 * to the drag recogniser and to hover and press handling. Hover, press, focus and selection are
 * held by row key instead of row number, so they survive insertions and moves, and keys must be
 * unique within the model.
 */
#include "app/widgets/lists/painted_list.h"

#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/lists/painted_list_accessible.h"

#include "platform/ui/controls/drag_recognizer.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/scroll/scroll_physics.h"
#include "platform/ui/look/look.h"
#include "platform/ui/controls/view.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <unordered_set>

// The one widget the rows are painted on: as high as the content, placed by
// the scroll view; it hands painting, pointer and keys to its list.
class PaintedListCanvas final : public ui::View
{
public:
    // Runs while the list is still being constructed, so it may store the pointer but must not
    // call into the list.
    explicit PaintedListCanvas(PaintedList *list)
        : _list(list)
    {
        // Without tracking, moves arrive only while a button is held, and rows would get no hover
        // state.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }

    // The width is ignored because the list has already laid its rows out for the viewport's
    // width. Rounding up keeps the last fraction of a row on the canvas: an extent of 100.2 gives
    // 101.
    [[nodiscard]] int heightForWidth(int) const override { return int(std::ceil(_list->contentExtent())); }
    [[nodiscard]] QSize sizeHint() const override { return {0, heightForWidth(width())}; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        _list->paintRows(painter, event->rect());
    }
    // A press on a row may still become a drag of the list: the list's drag
    // recogniser sees every event of it, and a drag cancels the row's press.
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // A press on selectable text selects; elsewhere it may drag the list.
        if (_list->selectionMoved(toViewport(event->position()))) {
            // Once the selection spans at least one character the press is dropped, so the release
            // won't activate the row. While anchor and caret are equal the press stays, and a
            // plain click on text still activates.
            if (_list->_selection && _list->_selection->anchor != _list->_selection->caret
                && !_list->_pressed.empty()) {
                _list->_pressed = {};
                update();
            }
            _list->pointerMoved(toViewport(event->position()));
            return;
        }
        _list->_drag->handle(event);
        if (_list->_drag->isDragging() && !_list->_pressed.empty()) {
            _list->_pressed = {};
            update();
        }
        _list->pointerMoved(toViewport(event->position()));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        // A press that starts a text selection is kept from the drag recogniser, so the same
        // movement cannot both select and scroll. The row is marked pressed in either case.
        if (!_list->selectionPressed(toViewport(event->position())))
            _list->_drag->handle(event);
        _list->pointerPressed(toViewport(event->position()));
    }
    // If no word is found, the second click of a quick pair counts as an ordinary press. If a word
    // is selected nothing is marked pressed, so the following release activates nothing.
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && _list->selectWordAt(toViewport(event->position())))
            return;
        mousePressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        if (!_list->_onContextMenu)
            return QWidget::contextMenuEvent(event);
        _list->contextMenuAt(toViewport(QPointF(event->pos())), event->globalPos(),
                             event->reason() == QContextMenuEvent::Keyboard);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mouseReleaseEvent(event);
        // The recogniser never saw the press that began a selection, so it is not given the
        // release either.
        if (_list->selectionReleased()) {
            _list->pointerReleased(toViewport(event->position()));
            return;
        }
        // Read before the release is handed on, since handling it may end the drag. Clearing the
        // press then makes pointerReleased repaint without activating the row under the pointer.
        const bool dragged = _list->_drag->isDragging();
        _list->_drag->handle(event);
        if (dragged)
            _list->_pressed = {};
        _list->pointerReleased(toViewport(event->position()));
    }
    // No pointer means no hover, and relayoutRows then anchors on the first row in view.
    void leaveEvent(QEvent *) override { _list->pointerMoved(std::nullopt); }
    void keyPressEvent(QKeyEvent *event) override
    {
        // With nothing selected copySelection returns false, and the key goes on like any other.
        if (event->matches(QKeySequence::Copy) && _list->copySelection())
            return;
        if (!_list->keyPressed(event->key()))
            QWidget::keyPressEvent(event);
    }
    // The focused part is handed to the painter only while the canvas has focus, so gaining or
    // losing it changes the picture.
    void focusInEvent(QFocusEvent *) override { update(); }
    void focusOutEvent(QFocusEvent *) override { update(); }
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            const QString text = _list->toolTipAt(toViewport(help->pos()));
            // An empty text also hides a tip left over from the part the pointer was on before.
            if (text.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), QStringLiteral("<p style='white-space:pre'>%1</p>")
                                                          .arg(text.toHtmlEscaped()),
                                   this);
            return true;
        }
        return View::event(event);
    }

private:
    // The canvas lies at a negative position once scrolled: with pos() at y -480, a local y of 500
    // becomes 20 in the viewport.
    [[nodiscard]] QPointF toViewport(QPointF local) const { return local + QPointF(pos()); }

    PaintedList *_list;
};

// Part 0 stands for the row as a whole. A negative result means nothing at that point reacts, and
// -2 is reserved by hitAt for a point outside the row.
int PaintedRowPainter::partAt(const QModelIndex &, QSizeF, QPointF, const ui::Look &) const
{
    return 0;
}

// The parts Left and Right step through, in this order. A painter with further focusable parts
// returns them here.
std::vector<int> PaintedRowPainter::focusParts(const QModelIndex &, double, const ui::Look &) const
{
    return {0};
}

void PaintedRowPainter::activate(const QModelIndex &, int) const {}

QString PaintedRowPainter::toolTip(const QModelIndex &, int) const
{
    return {};
}

// Falls back to the row's key, so a painter whose keys are not readable text needs its own name.
QString PaintedRowPainter::accessibleName(const QModelIndex &index, int) const
{
    return index.data(PaintedList::KeyRole).toString();
}

QString PaintedRowPainter::accessibleDescription(const QModelIndex &, int) const
{
    return {};
}

QAccessible::Role PaintedRowPainter::accessibleRole(const QModelIndex &, int) const
{
    return QAccessible::Button;
}

// No position means the row has no text there, so a press goes to the drag recogniser instead of
// starting a selection.
std::optional<int> PaintedRowPainter::textPositionAt(const QModelIndex &, QSizeF, QPointF, const ui::Look &,
                                                     bool) const
{
    return std::nullopt;
}

QString PaintedRowPainter::selectableText(const QModelIndex &) const
{
    return {};
}

QRectF PaintedRowPainter::characterRect(const QModelIndex &, QSizeF, int, const ui::Look &) const
{
    return {};
}

PaintedList::PaintedList(QWidget *parent, ScrollController *controller,
                         std::shared_ptr<const ui::ScrollPhysics> physics)
    : ScrollView(parent, controller, std::move(physics))
    , _canvas(new PaintedListCanvas(this))
{
    paintedlistaccessible::install();
    setWidget(_canvas);
    // The recogniser is fed by the canvas's mouse handlers. It declines a press while there is no
    // scroll position, which the other callbacks dereference without a check, and a cancelled drag
    // ends at zero velocity.
    _drag = new ui::DragRecognizer(_canvas, ui::DragAxis::vertical,
                                   {
                                       .onDown = [this](QPointF) { return position() != nullptr; },
                                       .onStart = [this] { position()->dragStart(); },
                                       // A pointer moving down shows what lies above.
                                       .onUpdate = [this](double dy) { position()->dragUpdate(-dy); },
                                       .onEnd = [this](double vy) { position()->dragEnd(-vy); },
                                       .onCancel = [this] { position()->dragEnd(0); },
                                   },
                                   nullptr, ui::DragRecognizer::Feed::byOwner);
}

// Qt would drop these connections by itself only in ~QObject, when the members the handlers use
// are already destroyed.
PaintedList::~PaintedList()
{
    for (const QMetaObject::Connection &link : _modelLinks)
        disconnect(link);
}

void PaintedList::setModel(QAbstractItemModel *model)
{
    if (_model == model)
        return;
    for (const QMetaObject::Connection &link : _modelLinks)
        disconnect(link);
    _modelLinks.clear();
    _model = model;
    // Heights are remembered by key, and a key of the new model may equal one of the old.
    _measures.clear();
    if (model) {
        const auto link = [this](auto signal, auto fn) { _modelLinks.push_back(connect(_model, signal, this, fn)); };
        // The extents grow first so that applyRows writes to entries that exist. Pinned rows move
        // before the new ones are looked at: with pins {2, 5} and two rows inserted at 3, the pins
        // become {2, 7}, and then rows 3 and 4 are tested.
        link(&QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int first, int last) {
            _extents.insert(first, last - first + 1);
            applyRows(first, last);
            shiftPinned(first, last - first + 1);
            updatePinned(first, last);
            relayoutRows();
            if (_accessible)
                _accessible->rowsInserted(first, last);
        });
        // The model has already dropped the rows when this signal arrives, so syncStates no longer
        // finds their keys and clears any hover, press, focus or selection on them.
        link(&QAbstractItemModel::rowsRemoved, [this](const QModelIndex &, int first, int last) {
            _extents.remove(first, last - first + 1);
            shiftPinned(first, -(last - first + 1));
            syncStates();
            relayoutRows();
            if (_accessible)
                _accessible->rowsRemoved(first, last);
        });
        link(&QAbstractItemModel::rowsMoved, [this](const QModelIndex &, int start, int end, const QModelIndex &,
                                                     int row) {
            const int n = end - start + 1;
            // The target row is counted before the move. Going down, each step takes the row at
            // start, because the rest have closed up: moving 1 to 2 before 5 is move(1, 4) twice.
            // Going up, both ends advance: moving 3 to 4 before 1 is move(3, 1), then move(4, 2).
            for (int k = 0; k < n; ++k) {
                if (row > end)
                    _extents.move(start, row - 1);
                else
                    _extents.move(start + k, row + k);
            }
            rebuildPinned();
            relayoutRows();
            if (_accessible)
                _accessible->reset();
        });
        link(&QAbstractItemModel::dataChanged, [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
            forgetRows(topLeft.row(), bottomRight.row());
            updatePinned(topLeft.row(), bottomRight.row());
            relayoutRows();
        });
        // Row numbers mean nothing after either signal, so everything indexed by row is rebuilt.
        // Remembered heights stay, as they go by key, and a re-sorted row needs no new measuring.
        const auto rebuilt = [this] {
            rebuildRows();
            if (_accessible)
                _accessible->reset();
        };
        link(&QAbstractItemModel::modelReset, rebuilt);
        link(&QAbstractItemModel::layoutChanged, rebuilt);
    }
    rebuildRows();
}

void PaintedList::setPainter(std::shared_ptr<const PaintedRowPainter> painter)
{
    _painter = std::move(painter);
    _measures.clear();
    rebuildRows();
}

// The estimate stands in for the height of a row that has neither a fixed extent nor a measurement
// yet.
void PaintedList::setEstimate(double estimate)
{
    _extents.setEstimate(estimate);
    rebuildRows();
}

// This colour is filled in behind rows painted over others, the stuck one and the displaced ones.
// Without a role they get no background of their own.
void PaintedList::setSurface(std::optional<ui::ColorRole> role)
{
    _surface = role;
    _canvas->update();
}

// The distance below the viewport's top at which a pinned row stops and sticks.
void PaintedList::setPinnedTop(double top)
{
    _pinnedTop = top;
    relayoutRows();
}

// This padding is part of the scrolled content: rowRect adds the top part to each row's offset.
// Code that works in the rows' own offsets has to subtract it from the scroll offset first.
void PaintedList::setContentPadding(double top, double bottom)
{
    if (top == _padTop && bottom == _padBottom)
        return;
    _padTop = top;
    _padBottom = bottom;
    _canvas->updateGeometry();
    relayoutRows();
}

QModelIndex PaintedList::indexOf(int row) const
{
    return _model ? _model->index(row, 0) : QModelIndex();
}

std::vector<int> PaintedList::focusPartsOf(int row) const
{
    if (!_painter || row < 0 || row >= _extents.count())
        return {0};
    // _width is set by the first layout; until then the viewport's width is used.
    return _painter->focusParts(indexOf(row), _width > 0 ? _width : viewport()->width(), look());
}

// Activates by row number what a click or key would, in the same order: the painter first, then
// the list's callback.
void PaintedList::activateRow(int row, int part)
{
    if (!_painter || row < 0 || row >= _extents.count())
        return;
    _painter->activate(indexOf(row), part);
    if (_onActivated)
        _onActivated(row, part);
}

// With make false this may return null. The model handlers test the member instead of calling
// this, so the object is built only once something asks for it.
paintedlistaccessible::Rows *PaintedList::accessibleRows(bool make)
{
    if (!_accessible && make)
        _accessible = std::make_unique<paintedlistaccessible::Rows>(this);
    return _accessible.get();
}

QString PaintedList::keyOf(int row) const
{
    return _model ? _model->data(indexOf(row), KeyRole).toString() : QString();
}

const ui::Look &PaintedList::look() const
{
    return _canvas->look();
}

QWidget *PaintedList::canvas() const
{
    return _canvas;
}

// Needs a model, as it dereferences _model unchecked. Callers stay within the extent index, which
// has no rows without one. A valid ExtentRole value means the row is never measured.
std::optional<double> PaintedList::fixedExtentOf(int row) const
{
    const QVariant extent = _model->data(indexOf(row), ExtentRole);
    if (!extent.isValid())
        return std::nullopt;
    return extent.toDouble();
}

// The height before any animation: the model's fixed extent, else the remembered measurement, else
// the estimate.
double PaintedList::baseExtentOf(int row) const
{
    if (const std::optional<double> fixed = fixedExtentOf(row))
        return *fixed;
    return _measures.value(keyOf(row), _extents.estimate());
}

bool PaintedList::needsMeasure(int row) const
{
    return _painter && !fixedExtentOf(row) && !_measures.contains(keyOf(row));
}

void PaintedList::measureRow(int row)
{
    ++_measureCount;
    _measures.insert(keyOf(row), _painter->measure(indexOf(row), _width, look()));
    refreshRowExtent(row);
}

// The extent used for layout is the base height times the motion's size factor, so a row of 60 at
// factor 0.5 takes up 30. relayoutRows does not reread the factor of rows already measured, so an
// animation that changes it has to refresh them through here.
void PaintedList::refreshRowExtent(int row)
{
    if (row < 0 || row >= _extents.count())
        return;
    _extents.setExtent(row, baseExtentOf(row) * rowMotion(row).sizeFactor);
}

// Writes the extents of rows whose height is known or which are being resized, and leaves the
// others as the index has them. With an estimate of 48 and a factor of 0.25, an unmeasured row
// gets 12. A last below first, as for an empty model, does nothing.
void PaintedList::applyRows(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        const std::optional<double> fixed = fixedExtentOf(row);
        const double factor = rowMotion(row).sizeFactor;
        if (fixed) {
            _extents.setExtent(row, *fixed * factor);
            continue;
        }
        const auto found = _measures.constFind(keyOf(row));
        if (found != _measures.constEnd())
            _extents.setExtent(row, *found * factor);
        else if (factor != 1)
            _extents.setExtent(row, _extents.estimate() * factor);
    }
}

void PaintedList::forgetRows(int first, int last)
{
    for (int row = first; row <= last; ++row)
        _measures.remove(keyOf(row));
    // Rows of a fixed extent take the new one at once; measured ones keep
    // their old extent until they are measured again in view.
    applyRows(first, last);
}

void PaintedList::rebuildRows()
{
    const int count = _model ? _model->rowCount() : 0;
    // Going through zero discards the old extents, so rows that applyRows skips don't keep the
    // height of whichever row had their number before.
    _extents.setCount(0);
    _extents.setCount(count);
    applyRows(0, count - 1);
    rebuildPinned();
    syncStates();
    relayoutRows();
}

// Walks the rows upwards, which leaves _pinned sorted. The binary searches in drawnRect,
// updateStuck and stateOf depend on that order.
void PaintedList::rebuildPinned()
{
    _pinned.clear();
    const int count = _extents.count();
    for (int row = 0; row < count; ++row)
        if (_model->data(indexOf(row), PinnedRole).toBool())
            _pinned.push_back(row);
}

// Removing two rows at 3 is from 3, by -2: marks on 3 and 4 go, and a mark on 7 becomes 5. The
// order is kept, since all later marks move by the same amount.
void PaintedList::shiftPinned(int from, int by)
{
    // Removed rows (by < 0) take their pinned marks with them.
    if (by < 0)
        std::erase_if(_pinned, [&](int row) { return row >= from && row < from - by; });
    for (int &row : _pinned)
        if (row >= from)
            row += by;
}

// Tests the rows again and inserts each pinned one at its sorted place, so that marks outside the
// range need no look at the model.
void PaintedList::updatePinned(int first, int last)
{
    std::erase_if(_pinned, [&](int row) { return row >= first && row <= last; });
    for (int row = first; row <= last; ++row)
        if (_model->data(indexOf(row), PinnedRole).toBool())
            _pinned.insert(std::lower_bound(_pinned.begin(), _pinned.end(), row), row);
}

// The three effects of a motion are applied apart: sizeFactor scales the extent, translation moves
// the drawn rectangle, and opacity is set while painting.
PaintedRowMotion PaintedList::rowMotion(int) const
{
    return {};
}

bool PaintedList::rowSeparated(int row) const
{
    return row < _extents.count() - 1;
}

double PaintedList::scrollOffset() const
{
    return verticalScrollBar()->value();
}

// Unlike the content padding, this shrinks the viewport itself, and rows do not scroll through the
// margins.
void PaintedList::setViewportPadding(int top, int bottom)
{
    const QMargins margins(0, top, 0, bottom);
    if (viewportMargins() == margins)
        return;
    setViewportMargins(margins);
    relayoutRows();
}

// The offset is the canvas's, top padding included. Without a scroll position the scroll bar is
// set directly, to the nearest whole pixel.
void PaintedList::jumpTo(double offset)
{
    if (position())
        position()->jumpTo(offset);
    else
        verticalScrollBar()->setValue(int(std::lround(offset)));
}

// Where layout puts the row, in canvas coordinates, without sticking or translation. drawnRect
// gives the place it is seen at, in viewport coordinates.
QRectF PaintedList::rowRect(int row) const
{
    return {0, _padTop + _extents.offsetOf(row), double(viewport()->width()), _extents.extentOf(row)};
}

QRectF PaintedList::drawnRect(int row) const
{
    const double top = scrollOffset();
    QRectF rect = rowRect(row);
    if (row == _stuck) {
        const auto next = std::upper_bound(_pinned.begin(), _pinned.end(), row);
        const double sectionEnd =
            _padTop + (next == _pinned.end() ? _extents.totalExtent() : _extents.offsetOf(*next));
        // The next pinned row pushes the stuck one out. With rows of 50, pins {0, 5} and a pinned
        // top of 0, the first section ends at 250: at offset 120 row 0 is drawn at the viewport's
        // top, at offset 220 it is held at 200 and so drawn at -20.
        rect.moveTop(std::min(top + _pinnedTop, sectionEnd - rect.height()));
    } else {
        rect.translate(0, rowMotion(row).translation);
    }
    return rect.translated(0, -top);
}

// Picks the last pinned row at or before the row under the sticking line. With rows of 50, pins
// {0, 5} and the line at 120, row 2 is under it, the next pin is 5 and the one before it, row 0,
// sticks.
void PaintedList::updateStuck()
{
    _stuck = -1;
    if (_pinned.empty() || _extents.count() == 0)
        return;
    const double line = scrollOffset() + _pinnedTop - _padTop;
    const int under = _extents.rowAt(line);
    const auto after = std::upper_bound(_pinned.begin(), _pinned.end(), under);
    if (after == _pinned.begin())
        return;
    const int pinned = *std::prev(after);
    // At or below the line it sits at its own place.
    if (_extents.offsetOf(pinned) >= line)
        return;
    const double sectionEnd = after == _pinned.end() ? _extents.totalExtent() : _extents.offsetOf(*after);
    if (sectionEnd <= line)
        return;
    _stuck = pinned;
}

void PaintedList::relayoutRows()
{
    // Setting the scroll offset below comes back here through scrollContentsBy, and the flag stops
    // that from nesting.
    if (_layingRows)
        return;
    _layingRows = true;
    const double width = viewport()->width();
    // Measured heights hold for one width only, so a new width discards them all.
    if (width != _width) {
        _width = width;
        _measures.clear();
        _extents.forgetAll();
        applyRows(0, _extents.count() - 1);
    }
    const double height = viewport()->height();
    // Nothing is measured before the list is shown at its width.
    if (_painter && _model && width > 0 && isVisible()) {
        // Rows measured late change the offsets below them; the anchor row
        // (under the pointer, else the first in view) stays where it was.
        for (int pass = 0; pass < 4; ++pass) {
            // In the rows' own offsets, below the top padding.
            const double top = scrollOffset() - _padTop;
            const RowExtentIndex::Range range = _extents.rowsIn(top, top + height);
            if (range.empty())
                break;
            const int anchor = _pointer ? _extents.rowAt(top + _pointer->y()) : range.first;
            // The anchor's distance from the viewport's top, noted before measuring. If it was at
            // offset 400 with top at 380, that is 20; if rows above then grow by 30 it lies at
            // 430, shift is 430 - 380 - 20 = 30, and the list scrolls on by 30.
            const double anchorTop = _extents.offsetOf(anchor) - top;
            bool measured = false;
            for (int row = range.first; row <= range.last; ++row) {
                if (needsMeasure(row)) {
                    measureRow(row);
                    measured = true;
                }
            }
            if (!measured)
                break;
            // The base view takes up the new content height before the jump, which may need the
            // larger scroll range.
            ScrollView::relayout();
            const double shift = _extents.offsetOf(anchor) - top - anchorTop;
            // Less than half a pixel is left alone.
            if (std::abs(shift) >= 0.5)
                jumpTo(top + _padTop + shift);
        }
    }
    ScrollView::relayout();
    // Read again, as the jumps above may have changed the offset.
    const double top = scrollOffset() - _padTop;
    _inView = _extents.rowsIn(top, top + height);
    updateStuck();
    _canvas->update();
    // Released before reporting, so that a callback which changes the list gets a full layout.
    _layingRows = false;
    reportInView();
}

void PaintedList::reportInView()
{
    if (_reported == _inView)
        return;
    // Stored before the call, so a callback that causes another layout with the same range is not
    // called again.
    _reported = _inView;
    if (_onRowsInView)
        _onRowsInView(_inView);
}

void PaintedList::resizeEvent(QResizeEvent *event)
{
    ScrollView::resizeEvent(event);
    relayoutRows();
}

// Scrolling brings in rows not yet measured. It also moves rows under a pointer that stays still,
// so the hover is worked out again from the last known point.
void PaintedList::scrollContentsBy(int dx, int dy)
{
    ScrollView::scrollContentsBy(dx, dy);
    relayoutRows();
    if (_pointer)
        pointerMoved(_pointer);
}

// The ticker is made on the first start and reused. Each frame advances the motions first and then
// lays out, so the layout works with the new values.
void PaintedList::setAnimating(bool animating)
{
    if (!_ticker) {
        if (!animating)
            return;
        _ticker = std::make_unique<ui::Ticker>(ui::FrameTicker::of(this), [this](ui::FrameTime) {
            animationTick();
            relayoutRows();
        });
    }
    if (animating && !_ticker->isActive())
        _ticker->start();
    else if (!animating && _ticker->isActive())
        _ticker->stop();
}

bool PaintedList::isAnimating() const
{
    return _ticker && _ticker->isActive();
}

void PaintedList::paintRows(QPainter &painter, const QRect &clip)
{
    if (!_painter || !_model || _extents.count() == 0)
        return;
    const std::vector<int> displaced = displacedRows();
    const std::unordered_set<int> away(displaced.begin(), displaced.end());
    // QRect::bottom() is the last row of pixels inside, hence the + 1: a clip from 100 with height
    // 50 has bottom 149 and ends at 150.
    const RowExtentIndex::Range range = _extents.rowsIn(clip.top() - _padTop, clip.bottom() + 1 - _padTop);
    // Paints from back to front: rows at their own place, then displaced ones, then the stuck one.
    // The last two are left out here, or they would appear twice.
    for (int row = range.first; row <= range.last; ++row)
        if (row != _stuck && !away.contains(row))
            paintRow(painter, row, rowRect(row), false);
    const double top = scrollOffset();
    for (const int row : displaced) {
        // drawnRect is relative to the viewport, but the painter works on the canvas, so the
        // scroll offset is added back.
        const QRectF rect = drawnRect(row).translated(0, top);
        if (row != _stuck && rect.intersects(QRectF(clip)))
            paintRow(painter, row, rect, false, true);
    }
    if (_stuck >= 0)
        paintRow(painter, _stuck, drawnRect(_stuck).translated(0, top), true, true);
}

void PaintedList::paintRow(QPainter &painter, int row, QRectF rect, bool stuck, bool over)
{
    if (rect.height() <= 0)
        return;
    const PaintedRowMotion motion = rowMotion(row);
    if (motion.opacity <= 0)
        return;
    painter.save();
    painter.translate(rect.topLeft());
    painter.setClipRect(QRectF(0, 0, rect.width(), rect.height()), Qt::IntersectClip);
    // Filled before the opacity is set, so the background hides the rows beneath even while the
    // content fades.
    if (over && _surface)
        painter.fillRect(QRectF(0, 0, rect.width(), rect.height()), look().color(*_surface));
    painter.setOpacity(motion.opacity);
    // The painter gets the full base height while the clip has the animated one. A row of 60 at
    // half size is laid out as 60 and cut off at 30 instead of being squeezed.
    const QSizeF size(rect.width(), baseExtentOf(row));
    _painter->paint(painter, indexOf(row), stateOf(row, size, stuck), look());
    painter.restore();
}

PaintedRowState PaintedList::stateOf(int row, QSizeF size, bool stuck) const
{
    PaintedRowState state{.row = row, .size = size, .separated = rowSeparated(row), .stuck = stuck,
                          .direction = layoutDirection()};
    state.pinned = std::binary_search(_pinned.begin(), _pinned.end(), row);
    const QString key = keyOf(row);
    if (_hovered.key == key)
        state.hoveredPart = _hovered.part;
    if (_pressed.key == key)
        state.pressedPart = _pressed.part;
    if (_focused.key == key && _canvas->hasFocus())
        state.focusedPart = _focused.part;
    // A selection with anchor and caret at the same place is only a press on text and is not
    // shown.
    if (_selection && _selection->key == key && _selection->anchor != _selection->caret) {
        state.selectionStart = _selection->start();
        state.selectionEnd = _selection->end();
    }
    return state;
}

// Looks in the order in which rows cover each other: the stuck one, the displaced ones, then the
// row laid out at that offset. A row that contains the point ends the search even if its part is
// negative, so nothing beneath it reacts.
PaintedList::Hit PaintedList::hitAt(QPointF viewportPoint) const
{
    if (!_painter || !_model || _extents.count() == 0)
        return {};
    const auto partIn = [&](int row) {
        const QRectF rect = drawnRect(row);
        if (!rect.contains(viewportPoint))
            return -2;
        const QSizeF size(rect.width(), baseExtentOf(row));
        return _painter->partAt(indexOf(row), size, viewportPoint - rect.topLeft(), look());
    };
    if (_stuck >= 0)
        if (const int part = partIn(_stuck); part != -2)
            return {_stuck, part};
    const std::vector<int> displaced = displacedRows();
    for (const int row : displaced)
        if (const int part = partIn(row); part != -2)
            return {row, part};
    const int row = _extents.rowAt(viewportPoint.y() + scrollOffset() - _padTop);
    // A displaced row was already tested where it is drawn; its empty place in the layout must not
    // count as a hit.
    if (row < 0 || std::find(displaced.begin(), displaced.end(), row) != displaced.end())
        return {};
    if (const int part = partIn(row); part != -2)
        return {row, part};
    return {};
}

PaintedList::RowPart PaintedList::rowPartOf(const Hit &hit) const
{
    if (hit.row < 0 || hit.part < 0)
        return {};
    return {keyOf(hit.row), hit.part};
}

// A linear search that reads each key from the model. The first match wins, and -1 means that the
// row is gone.
int PaintedList::rowOfKey(const QString &key) const
{
    const int count = _extents.count();
    for (int row = 0; row < count; ++row)
        if (keyOf(row) == key)
            return row;
    return -1;
}

void PaintedList::syncStates()
{
    for (RowPart *state : {&_hovered, &_pressed, &_focused})
        if (!state->empty() && rowOfKey(state->key) < 0)
            *state = {};
    // The selection goes with its row.
    if (_selection && rowOfKey(_selection->key) < 0) {
        _selection.reset();
        _selecting = false;
    }
}

void PaintedList::setTextSelectable(bool selectable)
{
    _textSelectable = selectable;
    if (!selectable)
        clearTextSelection();
}

std::optional<std::pair<int, int>> PaintedList::selectedSpanOf(int row) const
{
    if (!_selection || _selection->anchor == _selection->caret || keyOf(row) != _selection->key)
        return std::nullopt;
    return std::pair{_selection->start(), _selection->end()};
}

QString PaintedList::selectedText() const
{
    if (!_selection || !_painter)
        return {};
    const int row = rowOfKey(_selection->key);
    if (row < 0)
        return {};
    return _painter->selectableText(indexOf(row)).mid(_selection->start(), _selection->end() - _selection->start());
}

// Positions beyond the text are clamped: 0 to 99 in a text of 12 characters selects 0 to 12.
// _selecting is cleared so that later pointer moves don't extend this selection.
void PaintedList::selectText(int row, int anchor, int caret)
{
    if (!_textSelectable || !_painter || row < 0 || row >= _extents.count())
        return;
    const int length = int(_painter->selectableText(indexOf(row)).size());
    _selection = TextSelection{keyOf(row), std::clamp(anchor, 0, length), std::clamp(caret, 0, length)};
    _selecting = false;
    selectionChanged();
}

void PaintedList::clearTextSelection()
{
    _selecting = false;
    if (!_selection)
        return;
    _selection.reset();
    selectionChanged();
}

bool PaintedList::copySelection()
{
    const QString text = selectedText();
    if (text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

// A negative inRow looks for the row under the point. A given row is used even when the point lies
// outside it, which keeps a selection in the row it began in; the painter's last argument tells it
// which case applies.
std::optional<std::pair<int, int>> PaintedList::textAt(QPointF viewportPoint, int inRow) const
{
    if (!_textSelectable || !_painter || !_model)
        return std::nullopt;
    int row = inRow;
    if (row < 0)
        row = hitAt(viewportPoint).row;
    if (row < 0 || row >= _extents.count())
        return std::nullopt;
    const QRectF rect = drawnRect(row);
    const QSizeF size(rect.width(), baseExtentOf(row));
    const std::optional<int> position
        = _painter->textPositionAt(indexOf(row), size, viewportPoint - rect.topLeft(), look(), inRow >= 0);
    if (!position)
        return std::nullopt;
    return std::pair{row, *position};
}

QString PaintedList::selectableTextOf(int row) const
{
    if (!_painter || row < 0 || row >= _extents.count())
        return {};
    return _painter->selectableText(indexOf(row));
}

QRectF PaintedList::characterRectOf(int row, int position) const
{
    if (!_painter || row < 0 || row >= _extents.count())
        return {};
    const QRectF rect = drawnRect(row);
    const QSizeF size(rect.width(), baseExtentOf(row));
    return _painter->characterRect(indexOf(row), size, position, look()).translated(rect.topLeft());
}

// Starts an empty selection at the character pressed. A press away from text clears the old
// selection and returns false, which leaves the movement to the drag recogniser.
bool PaintedList::selectionPressed(QPointF viewportPoint)
{
    if (!_textSelectable)
        return false;
    const std::optional<std::pair<int, int>> at = textAt(viewportPoint);
    if (!at) {
        clearTextSelection();
        return false;
    }
    _selection = TextSelection{keyOf(at->first), at->second, at->second};
    _selecting = true;
    selectionChanged();
    return true;
}

// True means the move belongs to a selection, even if the caret stayed put, and must not scroll
// the list. If the selected row has been removed, selecting ends and moves go to the recogniser
// again.
bool PaintedList::selectionMoved(QPointF viewportPoint)
{
    if (!_selecting || !_selection)
        return false;
    const int row = rowOfKey(_selection->key);
    if (row < 0) {
        _selecting = false;
        return false;
    }
    const std::optional<std::pair<int, int>> at = textAt(viewportPoint, row);
    if (at && at->second != _selection->caret) {
        _selection->caret = at->second;
        selectionChanged();
    }
    return true;
}

bool PaintedList::selectionReleased()
{
    if (!_selecting)
        return false;
    _selecting = false;
    // A click without a drag leaves nothing selected.
    if (_selection && _selection->anchor == _selection->caret) {
        _selection.reset();
        selectionChanged();
    }
    return true;
}

// In "open file", position 6 is inside a word: the boundary before it is 5, the next one 9, and
// "file" is selected. Position 4, right after "open", is a boundary but not a start, so the search
// goes back to 0 and selects "open". With no boundary before the position, nothing is selected.
bool PaintedList::selectWordAt(QPointF viewportPoint)
{
    const std::optional<std::pair<int, int>> at = textAt(viewportPoint);
    if (!at)
        return false;
    const QString text = _painter->selectableText(indexOf(at->first));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(at->second);
    int start = at->second;
    if (!finder.isAtBoundary() || !(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
        start = finder.toPreviousBoundary();
    if (start < 0)
        return false;
    finder.setPosition(start);
    const int end = finder.toNextBoundary();
    if (end <= start)
        return false;
    _selection = TextSelection{keyOf(at->first), start, end};
    _selecting = false;
    selectionChanged();
    return true;
}

void PaintedList::selectionChanged()
{
    _canvas->update();
    if (_accessible && _selection)
        _accessible->textSelectionChanged(rowOfKey(_selection->key));
}

void PaintedList::contextMenuAt(QPointF viewportPoint, QPoint globalPos, bool fromKeyboard)
{
    // From the keyboard the pointer's place is irrelevant: the menu is for the focused row and
    // opens at its bottom left corner. Without a focused row nothing happens.
    const int row = fromKeyboard ? (_focused.empty() ? -1 : rowOfKey(_focused.key)) : hitAt(viewportPoint).row;
    if (row < 0 || !_onContextMenu)
        return;
    if (fromKeyboard)
        globalPos = viewport()->mapToGlobal(drawnRect(row).bottomLeft().toPoint());
    _onContextMenu(row, globalPos);
}

void PaintedList::pointerMoved(std::optional<QPointF> viewportPoint)
{
    // Stored even when the hovered part stays the same, because relayoutRows anchors on the row
    // under this point.
    _pointer = viewportPoint;
    const RowPart hovered = viewportPoint ? rowPartOf(hitAt(*viewportPoint)) : RowPart{};
    if (hovered == _hovered)
        return;
    _hovered = hovered;
    // Only parts above 0 show the hand; the row as a whole keeps the arrow.
    _canvas->setCursor(hovered.part > 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    _canvas->update();
}

void PaintedList::pointerPressed(QPointF viewportPoint)
{
    _pointer = viewportPoint;
    _pressed = rowPartOf(hitAt(viewportPoint));
    _canvas->update();
}

void PaintedList::pointerReleased(QPointF viewportPoint)
{
    // The press is taken and cleared before anything is activated, so a callback finds the list
    // without a pressed row. Only a release on the same row key and part as the press activates.
    const RowPart pressed = std::exchange(_pressed, {});
    _canvas->update();
    if (pressed.empty())
        return;
    const Hit hit = hitAt(viewportPoint);
    if (pressed.empty() || rowPartOf(hit) != pressed)
        return;
    _painter->activate(indexOf(hit.row), hit.part);
    if (_onActivated)
        _onActivated(hit.row, hit.part);
}

void PaintedList::announce(int row, int part)
{
    // Checked here because accessibleRows(true) would otherwise build the accessible rows with no
    // reader to use them.
    if (row < 0 || row >= _extents.count() || !KitAccessibility::isActive())
        return;
    accessibleRows(true)->announce(row, part);
}

void PaintedList::setFocusedRow(int row, int part)
{
    if (row < 0 || row >= _extents.count())
        return;
    _focused = {keyOf(row), part};
    // The canvas names the focused part too, for readers that only follow
    // the focused widget.
    if (_painter) {
        _canvas->setAccessibleName(_painter->accessibleName(indexOf(row), part));
        if (_canvas->hasFocus()) {
            QAccessibleEvent event(_canvas, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
    if (KitAccessibility::isActive())
        accessibleRows(true)->focusMoved(row, part);
    // Scrolls only as far as needed. In a viewport of 400 at offset 0, a row from 600 to 660 ends
    // below the view and the list jumps to 260; a row above the view is brought to the top edge.
    const QRectF rect = rowRect(row);
    const double top = scrollOffset();
    const double height = viewport()->height();
    if (rect.top() < top)
        jumpTo(rect.top());
    else if (rect.bottom() > top + height)
        jumpTo(rect.bottom() - height);
    _canvas->update();
}

// Returns whether the key was used; on false the canvas passes it on to QWidget.
bool PaintedList::keyPressed(int key)
{
    const int count = _extents.count();
    if (count == 0 || !_painter)
        return false;
    // With nothing focused this is -1, so Down moves to row 0, Up goes there too, and Left, Right
    // and the activating keys are not used.
    const int current = _focused.empty() ? -1 : rowOfKey(_focused.key);
    switch (key) {
    case Qt::Key_Down:
        setFocusedRow(std::min(count - 1, current + 1));
        return true;
    case Qt::Key_Up:
        setFocusedRow(std::max(0, current < 0 ? 0 : current - 1));
        return true;
    case Qt::Key_Home:
        setFocusedRow(0);
        return true;
    case Qt::Key_End:
        setFocusedRow(count - 1);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (current < 0)
            return false;
        const std::vector<int> parts = _painter->focusParts(indexOf(current), _width, look());
        auto at = std::find(parts.begin(), parts.end(), _focused.part);
        if (parts.empty())
            return true;
        // In a right-to-left layout Left is the forward key.
        const bool forward = (key == Qt::Key_Right) == (layoutDirection() == Qt::LeftToRight);
        const int i = at == parts.end() ? 0 : int(at - parts.begin());
        const int n = int(parts.size());
        // Wraps at both ends. With parts {0, 1, 2}, forward from index 2 gives (2 + 1) % 3 = 0 and
        // back from 0 gives (0 + 2) % 3 = 2; adding n - 1 avoids a negative remainder.
        setFocusedRow(current, parts[std::size_t((i + (forward ? 1 : n - 1)) % n)]);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (current < 0)
            return false;
        _painter->activate(indexOf(current), _focused.part);
        if (_onActivated)
            _onActivated(current, _focused.part);
        return true;
    default:
        return false;
    }
}

QString PaintedList::toolTipAt(QPointF viewportPoint) const
{
    const Hit hit = hitAt(viewportPoint);
    // hitAt finds no row without a painter, so past this check _painter can be used.
    if (hit.row < 0 || hit.part < 0)
        return {};
    return _painter->toolTip(indexOf(hit.row), hit.part);
}
