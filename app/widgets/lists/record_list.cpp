/*
 * Joins a key model, a painter and a `PaintedList` so that a row is just a key until its content
 * is needed. `setRows` stores the content function and then hands the keys to the model, whose row
 * signals tell the list what changed; the painter turns each model index back into a row number
 * and asks the content function for that row. The view's place is handled apart from the rows:
 * paddings follow the insets, and while following, measured rows schedule one jump to the end
 * after the frame.
 */
#include "app/widgets/lists/record_list.h"

#include "app/l10n/l10n.h"
#include "app/widgets/popups/popup_menu.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "platform/ui/route/navigator.h"

#include "platform/ui/look/ui_layout.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/scroll/scroll_physics.h"
#include "platform/ui/scroll/scroll_position.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>

#include <cmath>

// Compares the new keys with the old from where the first new key is found. Going from a, b, c, d
// to c, d, e gives `dropped` 2 and `kept` 2, so rows 0 and 1 are removed and row 2 is inserted. An
// empty new list, or one whose first key is unknown, gives `kept` 0 and resets the model, as does
// a difference within the kept rows.
void RecordKeyModel::setKeys(const QList<QString> &keys)
{
    const qsizetype oldCount = _keys.size();
    // The old index of the first new row: how many rows went from the head.
    qsizetype dropped = oldCount;
    if (!keys.isEmpty()) {
        const qsizetype at = _keys.indexOf(keys.first());
        if (at >= 0)
            dropped = at;
    }
    const qsizetype kept = oldCount - dropped;
    bool tailOnly = kept > 0 && kept <= keys.size();
    for (qsizetype i = 0; tailOnly && i < kept; ++i)
        tailOnly = _keys[dropped + i] == keys[i];
    if (!tailOnly) {
        beginResetModel();
        _keys = keys;
        endResetModel();
        return;
    }
    if (dropped > 0) {
        beginRemoveRows({}, 0, int(dropped - 1));
        _keys.remove(0, dropped);
        endRemoveRows();
    }
    if (keys.size() > kept) {
        beginInsertRows({}, int(kept), int(keys.size() - 1));
        // After the removal the old rows equal the first `kept` new keys, so taking the whole list
        // only adds the announced tail.
        _keys = keys;
        endInsertRows();
    }
}

int RecordKeyModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_keys.size());
}

QVariant RecordKeyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _keys.size())
        return {};
    if (role == PaintedList::KeyRole || role == Qt::DisplayRole)
        return _keys[index.row()];
    return {};
}

namespace recordlist {

// Paints the row of a model index from the content the list gives for it.
class IndexPainter final : public PaintedRowPainter
{
public:
    explicit IndexPainter(const RecordList *list)
        : _list(list)
    {
    }

    double measure(const QModelIndex &index, double width, const ui::Look &look) const override
    {
        return _records.measure(content(index), width, look);
    }
    void paint(QPainter &painter, const QModelIndex &index, const PaintedRowState &state,
               const ui::Look &look) const override
    {
        _records.paint(painter, content(index), state, look);
    }
    int partAt(const QModelIndex &index, QSizeF size, QPointF at, const ui::Look &look) const override
    {
        return _records.partAt(content(index), size, at, look);
    }
    std::vector<int> focusParts(const QModelIndex &index, double width, const ui::Look &look) const override
    {
        return _records.focusParts(content(index), width, look);
    }
    // The content is a copy held until the call ends, so a tap that sets new rows does not take
    // its own callback away.
    void activate(const QModelIndex &index, int part) const override { _records.activate(content(index), part); }
    QString toolTip(const QModelIndex &index, int part) const override
    {
        return _records.toolTip(content(index), part);
    }
    QString accessibleName(const QModelIndex &index, int part) const override
    {
        return _records.accessibleName(content(index), part);
    }
    std::optional<int> textPositionAt(const QModelIndex &index, QSizeF size, QPointF at, const ui::Look &look,
                                      bool nearest) const override
    {
        return _records.textPositionAt(content(index), size, at, look, nearest);
    }
    QString selectableText(const QModelIndex &index) const override
    {
        return recordSelectableText(content(index));
    }
    QRectF characterRect(const QModelIndex &index, QSizeF size, int position, const ui::Look &look) const override
    {
        return _records.characterRect(content(index), size, position, look);
    }

private:
    [[nodiscard]] RecordContent content(const QModelIndex &index) const { return _list->contentAt(index.row()); }

    const RecordList *_list;
    RecordRowPainter _records;
};

} // namespace recordlist

RecordList::RecordList(ScrollController *controller, std::shared_ptr<const ui::ScrollPhysics> physics,
                       QWidget *parent)
    : View(parent)
    , _model(new RecordKeyModel(this))
    , _contentOf([](qsizetype) { return RecordContent{}; })
{
    _list = new PaintedList(this, controller, std::move(physics));
    // The painter keeps a plain pointer to this list and reads `_contentOf` through it; the
    // default function makes that callable before the first `setRows`.
    _list->setPainter(std::make_shared<recordlist::IndexPainter>(this));
    _list->setModel(_model);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_list);
    onScope<ui::BottomInsetScope>([this](const double &) { placePaddings(); }, 0.0);
}

void RecordList::setRows(const QList<QString> &keys, ContentOf contentOf)
{
    // The function goes first: `setKeys` sends row signals at once, and a listener that asks for
    // content then uses the new row numbers. Rows leave the head before others come in, so the
    // numbers already match the new keys after the removal.
    _contentOf = std::move(contentOf);
    _model->setKeys(keys);
    updateGeometry();
}

void RecordList::keepAtEndWhile(std::function<bool()> following)
{
    _following = std::move(following);
    _list->onRowsInView([this](RowExtentIndex::Range) {
        if (_returnPending || !_following || !_following())
            return;
        _returnPending = true;
        ui::FrameTicker::of(this).addPostFrameCallback([this] { returnToEnd(); }, this);
    });
}

void RecordList::setTextSelectable(bool selectable)
{
    _list->setTextSelectable(selectable);
    if (!selectable) {
        _list->onContextMenu({});
        return;
    }
    _list->onContextMenu([this](int row, QPoint globalPos) { openMenu(row, globalPos); });
}

QList<CommonPopupMenuItem> RecordList::menuItems(qsizetype row) const
{
    if (!_list->isTextSelectable() || row < 0 || row >= keys().size())
        return {};
    const std::optional<std::pair<int, int>> span = _list->selectedSpanOf(int(row));
    // The text is fixed when the menu is made, so rows that come or go while it is open do not
    // change what is copied.
    const QString text = span ? _list->selectedText() : recordWholeText(contentAt(row));
    return {CommonPopupMenuItem{.label = currentAppLocalizations().copy(),
                                .onPressed = [text] { QGuiApplication::clipboard()->setText(text); }}};
}

void RecordList::openMenu(int row, QPoint globalPos)
{
    const QList<CommonPopupMenuItem> items = menuItems(row);
    ui::Navigator *nav = ui::Navigator::of(this);
    if (items.isEmpty() || !nav)
        return;
    const QPointF point = nav->mapFromGlobal(QPointF(globalPos));
    // Readers name the menu after the row it acts on.
    const QString name = _list->painter()->accessibleName(_list->modelIndex(row), 0);
    nav->pushRoute(std::make_unique<CommonPopupRoute>(
        [point]() -> std::optional<QRectF> { return QRectF(point, QSizeF(0, 0)); }, modalBarrierLabels(),
        [items, name] {
            auto *menu = new CommonPopupMenu(items, nullptr, 160, 280);
            menu->setAccessibleName(name);
            return menu;
        },
        CommonPopupOptions{.placement = PopupPlacement::belowPoint, .modal = true}));
}

void RecordList::returnToEnd()
{
    // Cleared before the checks, so a return that is skipped does not stop later measurements from
    // scheduling another.
    _returnPending = false;
    ui::ScrubbableScrollPosition *position = _list->position();
    // `following` is asked again because its answer may have changed since the callback was
    // scheduled; a drag in progress keeps the user's place.
    if (!position || !_following || !_following() || position->isDragging())
        return;
    const ui::ScrollMetrics metrics = position->metrics();
    if (!ui::FollowEndScrollPhysics::isAtEnd(metrics))
        position->jumpTo(metrics.maxScrollExtent);
}

// Rounds each inset by itself and then adds the fixed 16: a bottom inset of 23.6 gives 24 + 16 =
// 40. The scope callback covers changes of the bottom inset, while show and resize read both
// paddings again.
void RecordList::placePaddings()
{
    const int top = int(std::lround(ui::contentTopPadding(this)));
    const int bottom = int(std::lround(ui::BottomInsetScope::of(this))) + 16;
    _list->setViewportPadding(top, bottom);
}

void RecordList::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    placePaddings();
}

void RecordList::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    placePaddings();
}
