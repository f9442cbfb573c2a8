#pragma once

// The kit's one list for long lists: rows from a keyed item model, painted
// by a row painter onto one canvas inside the kit's scroll view, with no
// widget per row.
//
// - Rows: a QAbstractItemModel (one column) whose rows give a text key
//   (KeyRole, unique in the model) and, for rows of one size, their extent
//   (ExtentRole). Rows without an extent are measured at the view's width
//   through the painter, once per key and width; a row whose data changes is
//   measured again. Unmeasured rows count with the estimate.
// - Offsets live in a RowExtentIndex: the rows meeting the clip are found by
//   binary search and a change of one row touches only the sums above it.
//   When rows measured late replace their estimates, the view keeps the row
//   under the pointer (else the first row in view) where it was.
// - Pinned rows (PinnedRole) stay at the pinned top while the rest of their
//   section (the rows up to the next pinned row) scrolls under them, and
//   leave with the section's end.
// - Hover, press and keyboard focus are tracked per row and part, the parts
//   coming from the painter's hit test over the same layout it paints.
// - Frames are asked for only while the list is told that a row animates.
//
//   auto *list = new PaintedList(parent);
//   list->setPainter(std::make_shared<ConnectionRowPainter>());
//   list->setModel(model);
//   list->onActivated([](int row, int part) { ... });

#include "app/widgets/lists/row_extents.h"
#include "app/widgets/scroll/scroll.h"
#include "platform/ui/look/look.h"

#include <QAccessible>
#include <QHash>
#include <QModelIndex>
#include <QPointF>
#include <QPointer>
#include <QMargins>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

class QAbstractItemModel;
class QPainter;
class PaintedListCanvas;

namespace paintedlistaccessible {
class Rows;
}

namespace ui {
class DragRecognizer;
class ScrollPhysics;
class Ticker;
} // namespace ui

// What a painter needs to draw one row, in the row's own coordinates (its
// top left at 0, 0).
struct PaintedRowState
{
    int row = 0;
    QSizeF size;
    // -1: none; 0: the row itself; above 0: the painter's own parts.
    int hoveredPart = -1;
    int pressedPart = -1;
    int focusedPart = -1;
    // A line under the row (all rows but the last).
    bool separated = true;
    bool pinned = false;
    // Shown as the pinned copy over its section.
    bool stuck = false;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    // The selected span of the row's selectable text, start before end
    // (-1: none).
    int selectionStart = -1;
    int selectionEnd = -1;
};

class PaintedRowPainter
{
public:
    virtual ~PaintedRowPainter() = default;

    // The row's extent at `width`.
    [[nodiscard]] virtual double measure(const QModelIndex &index, double width, const ui::Look &look) const = 0;
    virtual void paint(QPainter &painter, const QModelIndex &index, const PaintedRowState &state,
                       const ui::Look &look) const = 0;
    // The part under `at` (row coordinates): 0 for the row itself, -1 where
    // nothing takes a press.
    [[nodiscard]] virtual int partAt(const QModelIndex &index, QSizeF size, QPointF at, const ui::Look &look) const;
    // The parts that keyboard focus visits, in order (the row itself by
    // default).
    [[nodiscard]] virtual std::vector<int> focusParts(const QModelIndex &index, double width,
                                                      const ui::Look &look) const;
    // A click or a key press on `part`.
    virtual void activate(const QModelIndex &index, int part) const;
    // Plain text; empty for none.
    [[nodiscard]] virtual QString toolTip(const QModelIndex &index, int part) const;
    // What assistive technology reads for `part` when keyboard focus is on
    // it; the row's key by default.
    [[nodiscard]] virtual QString accessibleName(const QModelIndex &index, int part) const;
    // What a reader adds after the name (a card's type and delay); none by
    // default.
    [[nodiscard]] virtual QString accessibleDescription(const QModelIndex &index, int part) const;
    // The role a screen reader gives `part` (above 0) of a row: a button by
    // default.
    [[nodiscard]] virtual QAccessible::Role accessibleRole(const QModelIndex &index, int part) const;

    // Text selection (PaintedList::setTextSelectable). The caret position in
    // the row's selectable text under `at` (row coordinates): none where a
    // press selects nothing (and so may scroll the list); with `nearest`,
    // the closest position wherever `at` is. None by default.
    [[nodiscard]] virtual std::optional<int> textPositionAt(const QModelIndex &index, QSizeF size, QPointF at,
                                                            const ui::Look &look, bool nearest) const;
    // The text the positions count in; empty by default.
    [[nodiscard]] virtual QString selectableText(const QModelIndex &index) const;
    // The box of the character at `position` (row coordinates); none by
    // default.
    [[nodiscard]] virtual QRectF characterRect(const QModelIndex &index, QSizeF size, int position,
                                               const ui::Look &look) const;
};

// How an animating row is drawn: its extent scaled by `sizeFactor` (clipped
// at its top), faded by `opacity`, and drawn `translation` px below its
// place (clicks hit it where it is drawn).
struct PaintedRowMotion
{
    double sizeFactor = 1;
    double opacity = 1;
    double translation = 0;
};

class PaintedList : public ScrollView
{
public:
    enum Role : int {
        // QString, unique in the model.
        KeyRole = Qt::UserRole + 1,
        // double: the row's fixed extent; absent: measured by the painter.
        ExtentRole,
        // bool: the row stays at the pinned top over its section.
        PinnedRole,
    };

    struct RowPart
    {
        QString key;
        int part = -1;

        [[nodiscard]] bool empty() const { return part < 0; }
        friend bool operator==(const RowPart &, const RowPart &) = default;
    };

    struct Hit
    {
        int row = -1;
        int part = -1;
        friend bool operator==(const Hit &, const Hit &) = default;
    };

    // `physics` as for ScrollView (the follow-the-end physics of live lists).
    explicit PaintedList(QWidget *parent = nullptr, ScrollController *controller = nullptr,
                         std::shared_ptr<const ui::ScrollPhysics> physics = nullptr);
    ~PaintedList() override;

    void setModel(QAbstractItemModel *model);
    [[nodiscard]] QAbstractItemModel *model() const { return _model; }
    void setPainter(std::shared_ptr<const PaintedRowPainter> painter);
    [[nodiscard]] const PaintedRowPainter *painter() const { return _painter.get(); }

    // The extent unmeasured rows count with (56 by default).
    void setEstimate(double estimate);
    // Where pinned rows stay, from the viewport's top (0 by default).
    void setPinnedTop(double top);
    // Room above the first row and below the last, inside the scrolled
    // content (0 by default); row offsets start below the top one.
    void setContentPadding(double top, double bottom);
    [[nodiscard]] double topPadding() const { return _padTop; }
    [[nodiscard]] double bottomPadding() const { return _padBottom; }
    // The scrolled content's height: the rows and both paddings.
    [[nodiscard]] double contentExtent() const { return _padTop + _extents.totalExtent() + _padBottom; }
    // The colour behind rows drawn over others (pinned and sliding rows), so
    // that rows without a background of their own do not show through; the
    // page's surface by default, none to paint nothing.
    void setSurface(std::optional<ui::ColorRole> role);

    // Room above and below the viewport that rows do not scroll into (a
    // page's top padding under its bar, the inset of a bottom bar).
    void setViewportPadding(int top, int bottom);
    [[nodiscard]] QMargins viewportPadding() const { return viewportMargins(); }

    [[nodiscard]] int rowCount() const { return _extents.count(); }
    [[nodiscard]] QString keyOf(int row) const;
    [[nodiscard]] const RowExtentIndex &extents() const { return _extents; }
    // The row's laid place in the content (without its translation).
    [[nodiscard]] QRectF rowRect(int row) const;
    // Where the row is drawn in the viewport (with its translation, or at
    // the pinned top).
    [[nodiscard]] QRectF drawnRect(int row) const;
    // The rows that meet the viewport, as last laid out.
    [[nodiscard]] RowExtentIndex::Range rowsInView() const { return _inView; }
    // The row and part under a viewport point.
    [[nodiscard]] Hit hitAt(QPointF viewportPoint) const;
    // The pinned row drawn at the pinned top, or -1.
    [[nodiscard]] int stuckRow() const { return _stuck; }
    // The content offset shown at the viewport's top.
    [[nodiscard]] double scrollOffset() const;
    void jumpTo(double offset);

    [[nodiscard]] const RowPart &hovered() const { return _hovered; }
    [[nodiscard]] const RowPart &pressed() const { return _pressed; }
    [[nodiscard]] const RowPart &focused() const { return _focused; }
    // Moves keyboard focus to `part` of `row` and brings the row into view.
    void setFocusedRow(int row, int part = 0);

    // Measures taken through the painter so far (tests count them).
    [[nodiscard]] int measureCount() const { return _measureCount; }
    [[nodiscard]] QWidget *canvas() const;

    // The row of `key`, or -1.
    [[nodiscard]] int rowOfKey(const QString &key) const;
    [[nodiscard]] QModelIndex modelIndex(int row) const { return indexOf(row); }
    [[nodiscard]] std::vector<int> focusPartsOf(int row) const;
    // Chooses `part` of `row` as a click would.
    void activateRow(int row, int part);
    // Rows a screen reader is not offered (rows on their way out), in
    // ascending order.
    [[nodiscard]] virtual std::vector<int> heldBackRows() const { return {}; }
    // The rows a screen reader reads, made when one first asks; null while
    // none has.
    [[nodiscard]] paintedlistaccessible::Rows *accessibleRows(bool make = false);
    // A live region: tells a reader at once that `part` of `row` changed in
    // a way it should speak (a delay result), wherever the focus is. The
    // part is read with its name and description. Nothing while no
    // assistive technology is active.
    void announce(int row, int part);

    // Text selection within one row at a time: a press on a row's text and
    // a drag select its characters (a press elsewhere still drags the list),
    // a double click selects a word, Ctrl+C copies the selection, and a
    // press in another row's text moves the selection there. Off by default.
    struct TextSelection
    {
        QString key;
        int anchor = 0;
        int caret = 0;

        [[nodiscard]] int start() const { return std::min(anchor, caret); }
        [[nodiscard]] int end() const { return std::max(anchor, caret); }
        friend bool operator==(const TextSelection &, const TextSelection &) = default;
    };
    void setTextSelectable(bool selectable);
    [[nodiscard]] bool isTextSelectable() const { return _textSelectable; }
    // Empty spans are no selection.
    [[nodiscard]] const std::optional<TextSelection> &textSelection() const { return _selection; }
    // The row's selected span, or none.
    [[nodiscard]] std::optional<std::pair<int, int>> selectedSpanOf(int row) const;
    [[nodiscard]] QString selectedText() const;
    void selectText(int row, int anchor, int caret);
    void clearTextSelection();
    // Puts the selection on the clipboard; false without one.
    bool copySelection();
    // A context menu asked for over `row` (a right click, the menu key on
    // the focused row), at a global position.
    void onContextMenu(std::function<void(int row, QPoint globalPos)> fn) { _onContextMenu = std::move(fn); }
    // The row and the caret position of selectable text under a viewport
    // point; with `inRow`, the closest position in that row.
    [[nodiscard]] std::optional<std::pair<int, int>> textAt(QPointF viewportPoint, int inRow = -1) const;
    [[nodiscard]] QString selectableTextOf(int row) const;
    // The box of the character at `position` of the row's selectable text,
    // in the viewport.
    [[nodiscard]] QRectF characterRectOf(int row, int position) const;

    void onActivated(std::function<void(int row, int part)> fn) { _onActivated = std::move(fn); }
    void onRowsInView(std::function<void(RowExtentIndex::Range)> fn) { _onRowsInView = std::move(fn); }

    // Measures what came into view, keeps the anchor row in place and sets
    // the scroll range. Runs on every scroll, resize and model change.
    void relayoutRows();

protected:
    [[nodiscard]] virtual PaintedRowMotion rowMotion(int row) const;
    [[nodiscard]] virtual bool rowSeparated(int row) const;
    // Rows drawn away from their place (their translation), painted over
    // the others and hit first.
    [[nodiscard]] virtual std::vector<int> displacedRows() const { return {}; }
    // Called on each frame while animating, before the rows are laid out
    // again and repainted.
    virtual void animationTick() {}
    // Frames run while set.
    void setAnimating(bool animating);
    [[nodiscard]] bool isAnimating() const;
    // Lays the row's extent again from its measure and its motion.
    void refreshRowExtent(int row);

    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class PaintedListCanvas;

    [[nodiscard]] QModelIndex indexOf(int row) const;
    [[nodiscard]] const ui::Look &look() const;
    [[nodiscard]] std::optional<double> fixedExtentOf(int row) const;
    [[nodiscard]] double baseExtentOf(int row) const;
    [[nodiscard]] bool needsMeasure(int row) const;
    void measureRow(int row);
    void rebuildRows();
    void rebuildPinned();
    // Pinned marks of rows at and after `from` move by `by` rows.
    void shiftPinned(int from, int by);
    void updatePinned(int first, int last);
    void applyRows(int first, int last);
    void forgetRows(int first, int last);
    void updateStuck();
    void reportInView();
    void syncStates();
    [[nodiscard]] RowPart rowPartOf(const Hit &hit) const;
    void paintRows(QPainter &painter, const QRect &clip);
    void paintRow(QPainter &painter, int row, QRectF rect, bool stuck, bool over = false);
    [[nodiscard]] PaintedRowState stateOf(int row, QSizeF size, bool stuck) const;
    void pointerMoved(std::optional<QPointF> viewportPoint);
    void pointerPressed(QPointF viewportPoint);
    void pointerReleased(QPointF viewportPoint);
    bool keyPressed(int key);
    [[nodiscard]] QString toolTipAt(QPointF viewportPoint) const;
    // A left press: true when it began a selection (the list does not drag).
    bool selectionPressed(QPointF viewportPoint);
    // True while a selecting drag runs.
    bool selectionMoved(QPointF viewportPoint);
    bool selectionReleased();
    bool selectWordAt(QPointF viewportPoint);
    void selectionChanged();
    void contextMenuAt(QPointF viewportPoint, QPoint globalPos, bool fromKeyboard);

    QPointer<QAbstractItemModel> _model;
    std::vector<QMetaObject::Connection> _modelLinks;
    std::shared_ptr<const PaintedRowPainter> _painter;
    PaintedListCanvas *_canvas;
    // Drags of the list that begin on a row (fed by the canvas).
    ui::DragRecognizer *_drag = nullptr;
    RowExtentIndex _extents;
    // Measures at _width, by key.
    QHash<QString, double> _measures;
    std::vector<int> _pinned;
    double _width = -1;
    double _pinnedTop = 0;
    double _padTop = 0;
    double _padBottom = 0;
    std::optional<ui::ColorRole> _surface = &colour::ColorScheme::surface;
    int _stuck = -1;
    RowExtentIndex::Range _inView;
    std::optional<RowExtentIndex::Range> _reported;
    RowPart _hovered;
    RowPart _pressed;
    RowPart _focused;
    std::optional<QPointF> _pointer;
    std::unique_ptr<ui::Ticker> _ticker;
    std::function<void(int row, int part)> _onActivated;
    std::function<void(RowExtentIndex::Range)> _onRowsInView;
    std::function<void(int row, QPoint globalPos)> _onContextMenu;
    bool _textSelectable = false;
    bool _selecting = false;
    std::optional<TextSelection> _selection;
    int _measureCount = 0;
    bool _layingRows = false;
    std::unique_ptr<paintedlistaccessible::Rows> _accessible;
};
