/*
 * Wraps a MotionGrid and adds an edit mode in which cards shake and can be dragged or removed; new
 * cards can fly in from elsewhere. The order of the items lives in EditOrder, whose callback runs
 * rebuild(); that puts each item's widget into a holder kept by key and hands the holders to the
 * motion grid. A holder turns its pointer events into startDrag(), moveDrag() and endDrag(), which
 * change the order and move a lifted picture. A key in _flights has a hidden slot: holdSlot()
 * enters it, fly() sends a picture there and release() shows the card again, in that order.
 */
#include "app/widgets/grid/super_grid.h"
#include "app/icons/kit_glyphs.h"
#include "app/widgets/style/grid_style.h"

#include "app/l10n/l10n.h"
#include "app/widgets/boxes/activate_box.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/boxes/defer_pointer.h"
#include "app/widgets/grid/motion_grid.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/boxes/snapshot.h"
#include "app/widgets/grid/super_grid_badge.h"
#include "app/widgets/grid/super_grid_flight.h"
#include "app/widgets/grid/super_grid_motion.h"
#include "app/widgets/grid/super_grid_order.h"
#include "app/widgets/grid/super_grid_paint.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/scroll/edge_auto_scroller.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/look.h"
#include "platform/ui/scroll/scroll_position.h"
#include "platform/ui/route/window_overlay.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <limits>

namespace supergrid {

// Draws the shaking cards above the grid, so that a card moved by its shake
// is not cut at its own slot's edges; the pointer passes through.
class ShakeLayer final : public QWidget
{
public:
    ShakeLayer(MotionGrid *grid, QWidget *parent)
        : QWidget(parent)
        , _grid(grid)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MotionGrid *_grid;
};

// The holder of one card in the grid, kept for its key while the grid
// changes form. Outside edit mode the card is live. In edit mode the card
// takes no pointer input (the holder takes the press that starts a drag)
// and is painted from a snapshot, moved by the shake; the snapshot is taken
// again on every shake frame and after any paint that did not follow one.
// While its slot is held for a flight nothing of it is painted, but it
// keeps its size, state and place.
class EditableCard final : public ui::View
{
public:
    EditableCard(SuperGrid *grid, QString key)
        : View(grid)
        , _grid(grid)
        , _key(std::move(key))
    {
    }

    [[nodiscard]] const QString &key() const { return _key; }
    [[nodiscard]] QWidget *card() const { return _box ? _box->child() : nullptr; }

    void setCard(QWidget *card)
    {
        // rebuild() calls this for each item on each change, so a card that is already in its box
        // is left alone.
        if (!card || card == this->card())
            return;
        delete _box.data();
        _box = new ActivateBox(card, !_editing, this);
        _box->setGeometry(rect());
        // The filter goes on before the box is shown, so that in edit mode its first paint is held
        // back too.
        watch(_box);
        _box->show();
        // The badge may already exist and must stay on top.
        _box->lower();
        _fresh = false;
        updateGeometry();
        update();
    }

    // What rebuild() decides for a holder; the index is the place in the working order and is
    // passed to shakePose().
    struct Form
    {
        bool editing = false;
        bool placeholder = false;
        bool hidden = false;
        int index = 0;

        bool operator==(const Form &) const = default;
    };

    // The card is about to leave the grid, which paints it from a snapshot
    // of this holder as it shrinks and fades: it shows unshaken where it
    // stood.
    void leave()
    {
        // A live card paints itself, and a held or placeholder slot keeps the look it has.
        if (!_editing || _hidden || _placeholder)
            return;
        _leaving = true;
        if (_badge)
            _badge->setVisible(false);
        update();
        // _pose still holds the last shake here, so the bounds cover the place where the layer
        // drew the card.
        if (QWidget *layer = _grid->_layer)
            layer->update(shakenBounds(layer));
    }

    void setForm(const Form &form)
    {
        // A key that returns during its exit gets the same holder back, so the leaving state ends
        // here.
        _leaving = false;
        const bool wasEditing = _editing;
        _editing = form.editing;
        _placeholder = form.placeholder;
        _hidden = form.hidden;
        _index = form.index;
        if (_box)
            _box->setActive(!_editing);
        if (_editing)
            ensureBadge();
        if (_badge)
            _badge->setVisible(_editing && !_placeholder && !_hidden);
        if (!_editing || _placeholder)
            setPaintOffset(this, QPointF());
        // A snapshot from an earlier stay in edit mode is out of date.
        if (_editing && !wasEditing)
            _fresh = false;
        // A press must not outlive edit mode, or later moves would still go to the drag code.
        if (!_editing)
            _pressed = false;
        update();
        if (QWidget *layer = _grid->_layer)
            layer->update(shakenBounds(layer));
    }

    // Decides who draws a card in edit mode: the layer draws a shaken one, the holder a
    // placeholder or a leaving one, and nobody a held one.
    [[nodiscard]] bool isShaken() const { return _editing && !_placeholder && !_hidden && !_leaving; }
    [[nodiscard]] QWidget *badge() const { return _badge ? _badge->child() : nullptr; }
    [[nodiscard]] QPointF shakeOffset() const { return _pose; }

    // One frame of the shake at loop value `value`.
    void shake(double value)
    {
        if (!_editing)
            return;
        const ShakePose pose =
            shakePose(_index, value, QSizeF(width(), std::numeric_limits<double>::infinity()));
        // A placeholder or leaving card stays straight but is still rendered again below, so that
        // changes inside it reach its snapshot.
        _rotation = isShaken() ? pose.rotation : 0;
        _pose = isShaken() ? QPointF(0, pose.dy) : QPointF();
        setPaintOffset(this, _pose);
        if (!_hidden)
            refresh();
    }

    // The card as it looks now, at the holder's size.
    [[nodiscard]] QPixmap snapshot()
    {
        if (!_box || size().isEmpty())
            return {};
        // Without the flag the event filter would swallow these paints too, and the picture would
        // stay blank.
        _rendering = true;
        QPixmap picture = snapshotOf(_box);
        _rendering = false;
        return picture;
    }

    [[nodiscard]] int heightForWidth(int width) const override { return childHeightForWidth(_box, width); }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] QSize sizeHint() const override { return _box ? _box->sizeHint() : QSize(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        // Widgets that the card creates later need the filter as well, or they would paint
        // themselves unshaken over the slot.
        case QEvent::ChildAdded:
            if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
                watch(child);
            break;
        case QEvent::Paint:
            // The card is drawn from its snapshot (or not at all): only the
            // snapshot's own render reaches it.
            return (_editing || _hidden) && !_rendering;
        default:
            break;
        }
        return View::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        if (_box)
            _box->setGeometry(rect());
        if (_badge)
            _badge->setGeometry(badgeRect(size()));
        // The picture still has the old size, so the next paint asks for a new one.
        _fresh = false;
    }

    void paintEvent(QPaintEvent *) override
    {
        if (_hidden || !_editing)
            return;
        // A paint that follows a refresh asks for nothing. Otherwise a placeholder would never
        // rest: refresh() calls update(), the update paints, and the paint would queue another
        // refresh.
        if (!_fresh && !_refreshQueued) {
            // Something over the card painted (the card itself, perhaps):
            // a new snapshot at the end of the next frame, at most one a
            // frame.
            _refreshQueued = true;
            ui::FrameTicker::of(this).addPostFrameCallback(
                [this] {
                    _refreshQueued = false;
                    if (_editing && !_hidden)
                        refresh();
                },
                this);
        }
        _fresh = false;
        // A shaken card is drawn by the layer; drawing it here too would show it twice.
        if (_snapshot.isNull() || !(_placeholder || _leaving))
            return;
        QPainter painter(this);
        if (_placeholder)
            painter.setOpacity(defaultSuperGrid.placeholderOpacity);
        painter.drawPixmap(QPointF(0, 0), _snapshot);
    }

public:
    // Paints the shaken card in its own coordinates (the shake layer's
    // painter is moved to the card's place).
    void paintShaken(QPainter &painter) const
    {
        if (_snapshot.isNull() || !isShaken())
            return;
        const QPointF centre = QRectF(rect()).center();
        // Painter steps act on the picture in reverse: its centre moves to the origin, it turns
        // there, goes back, and then takes the offset. The angle is in radians and rotate() takes
        // degrees, so 0.02 becomes about 1.15.
        painter.translate(_pose);
        painter.translate(centre);
        painter.rotate(_rotation * 180 / M_PI);
        painter.translate(-centre);
        painter.drawPixmap(QPointF(0, 0), _snapshot);
    }

    // The shaken card's reach around its slot, in the shake layer.
    [[nodiscard]] QRect shakenBounds(const QWidget *layer) const
    {
        // With an offset of 1.5 and no rotation the reach is ceil(1.5) + 1 = 3 pixels on each
        // side. Too small a reach would leave traces of the moving card in the layer.
        const int reach
            = int(std::ceil(std::abs(_pose.y()) + defaultSuperGrid.rockReach * std::abs(std::sin(_rotation)))) + 1;
        // The holder and the layer sit in different parents, so the place is mapped through global
        // coordinates.
        return QRect(layer->mapFromGlobal(mapToGlobal(QPoint(0, 0))), size()).adjusted(-reach, -reach, reach, reach);
    }

protected:

    // The press is only noted and accepted; the drag starts with the first move. A placeholder
    // refuses it, as its card is already being dragged.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!_editing || _placeholder || event->button() != Qt::LeftButton) {
            View::mousePressEvent(event);
            return;
        }
        _pressed = true;
        _pressGlobal = event->globalPosition();
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!_pressed) {
            View::mouseMoveEvent(event);
            return;
        }
        // The drag starts from the press point, not from this move, which keeps the grabbed spot
        // under the pointer. startDrag() can refuse, for example while another card is dragged, so
        // the key is checked again afterwards.
        if (_grid->draggingKey() != _key)
            _grid->startDrag(_key, _pressGlobal);
        if (_grid->draggingKey() == _key)
            _grid->moveDrag(event->globalPosition());
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!_pressed || event->button() != Qt::LeftButton) {
            View::mouseReleaseEvent(event);
            return;
        }
        _pressed = false;
        // A press that was not followed by a move never began a drag.
        if (_grid->draggingKey() == _key)
            _grid->endDrag(_key, event->globalPosition());
        event->accept();
    }

private:
    // findChildren() goes through all levels, so the whole tree under the card is covered.
    void watch(QWidget *widget)
    {
        widget->installEventFilter(this);
        for (QWidget *child : widget->findChildren<QWidget *>())
            child->installEventFilter(this);
    }

    // Made when the card first enters edit mode and then kept. The badge is a child of the holder
    // and not of the box, so it is absent from the snapshot and its paints are not filtered.
    // setForm() shows it.
    void ensureBadge()
    {
        if (_badge)
            return;
        auto *corner = new CornerBadgeButton(kitglyphs::removeCircle(), currentAppLocalizations().remove(),
                                             [grid = _grid, key = _key] { grid->removeItem(key); });
        _badge = new DeferPointer(new ElasticButton(true, corner), this);
        _badge->setGeometry(badgeRect(size()));
    }

    void refresh()
    {
        _snapshot = snapshot();
        _fresh = true;
        if (_placeholder)
            update();
        if (QWidget *layer = _grid->_layer)
            layer->update(shakenBounds(layer));
    }

    SuperGrid *_grid;
    QString _key;
    QPointer<ActivateBox> _box;
    DeferPointer *_badge = nullptr;
    bool _editing = false;
    bool _placeholder = false;
    bool _hidden = false;
    bool _leaving = false;
    int _index = 0;
    QPixmap _snapshot;
    // The offset of the last shake frame; shakenBounds() uses it to find the area the card was
    // drawn in.
    QPointF _pose;
    double _rotation = 0;
    // The snapshot is newer than the holder's last paint.
    bool _fresh = false;
    bool _rendering = false;
    // A refresh already waits for the end of the frame.
    bool _refreshQueued = false;
    bool _pressed = false;
    QPointF _pressGlobal;
};

void ShakeLayer::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const GridItem &item : _grid->items()) {
        // The cast holds because rebuild() fills the grid with these holders only.
        auto *card = static_cast<const EditableCard *>(item.child);
        if (!card->isVisible() || !card->isShaken() || !event->rect().intersects(card->shakenBounds(this)))
            continue;
        // paintShaken() leaves the painter moved and turned, which must not carry over to the next
        // card.
        painter.save();
        painter.translate(mapFromGlobal(card->mapToGlobal(QPoint(0, 0))));
        card->paintShaken(painter);
        painter.restore();
    }
}

} // namespace supergrid

using supergrid::EditableCard;

SuperGrid::SuperGrid(QWidget *parent)
    : View(parent)
    , _order(std::make_unique<supergrid::EditOrder>([this]() -> ui::FrameTicker & { return frames(); }))
    , _handler(new DeferredPointerHandler(this))
    , _grid(new MotionGrid)
{
    auto *frame = new QWidget;
    _grid->setParent(frame);
    // The room above is for badges that stick out of the top row; resizeEvent() keeps the same
    // amount free at the side.
    _grid->move(0, defaultSuperGrid.badgeOverhang);
    // Created after the grid in the same frame, so it lies above the cards.
    _layer = new supergrid::ShakeLayer(_grid, frame);
    _handler->setChild(frame);
    _grid->installEventFilter(this);
    _order->setOnShown([this] { rebuild(); });
    // _onChanged is read at the time of the call, so it can be set or replaced later.
    _order->setOnCommitted([this](const std::vector<GridItem> &items) {
        if (_onChanged)
            _onChanged(items);
    });
}

SuperGrid::~SuperGrid()
{
    _autoScroller.reset();
    delete _lifted.data();
    // The waiting callbacks are moved out first and run last, when no flight, scroller or shake is
    // left to call into this object. A caller of addItem() is told even when the grid goes before
    // the card has landed.
    std::vector<std::function<void()>> waits;
    for (auto &[key, held] : _flights)
        if (held.done)
            waits.push_back(std::move(held.done));
    _flights.clear();
    _shake.reset();
    for (const auto &done : waits)
        done();
}

ui::FrameTicker &SuperGrid::frames() const
{
    return ui::FrameTicker::of(this);
}

void SuperGrid::setItems(std::vector<GridItem> items)
{
    _order->setItems(std::move(items));
}

const std::vector<GridItem> &SuperGrid::items() const
{
    return _order->items();
}

const std::vector<GridItem> &SuperGrid::workingItems() const
{
    return _order->working();
}

void SuperGrid::setEditing(bool editing)
{
    if (editing == _order->isEditing())
        return;
    // The order changes first, because syncShake() reads the mode from it.
    _order->setEditing(editing);
    syncShake();
}

bool SuperGrid::isEditing() const
{
    return _order->isEditing();
}

void SuperGrid::setCrossAxisCount(int count)
{
    _grid->setCrossAxisCount(count);
}

void SuperGrid::setSpacing(double spacing)
{
    _grid->setSpacing(spacing);
}

void SuperGrid::setRevealInsets(const QMarginsF &insets)
{
    _revealInsets = insets;
}

void SuperGrid::setOnChanged(std::function<void(std::vector<GridItem>)> onChanged)
{
    _onChanged = std::move(onChanged);
}

std::optional<QString> SuperGrid::draggingKey() const
{
    return _order->dragging();
}

bool SuperGrid::isSlotHeld(const QString &key) const
{
    return _flights.contains(key);
}

supergrid::Flight *SuperGrid::flightOf(const QString &key) const
{
    const auto held = _flights.find(key);
    return held != _flights.end() ? held->second.flight.get() : nullptr;
}

// In global coordinates, at the place the slot has now, even during a glide. A key without a
// holder or a slot in the motion grid gives nothing.
std::optional<QRectF> SuperGrid::slotRect(const QString &key) const
{
    QWidget *slot = slotOf(key);
    if (!slot || !_grid->slotRect(key))
        return std::nullopt;
    return QRectF(slot->mapToGlobal(QPointF(0, 0)), QSizeF(slot->size()));
}

QWidget *SuperGrid::slotOf(const QString &key) const
{
    const auto card = _cards.find(key);
    return card != _cards.end() ? card->second.data() : nullptr;
}

// Null until the card has been in edit mode once.
QWidget *SuperGrid::badgeOf(const QString &key) const
{
    const auto card = _cards.find(key);
    return card != _cards.end() && card->second ? card->second->badge() : nullptr;
}

QWidget *SuperGrid::liftedView() const
{
    return _lifted;
}

bool SuperGrid::isShaking() const
{
    return _shake && _shake->isRepeating();
}

double SuperGrid::shakeValue() const
{
    return isShaking() ? _shake->value() : 0;
}

bool SuperGrid::isAutoScrolling() const
{
    return _autoScroller && _autoScroller->scrolling();
}

// Mirrors resizeEvent() and followGridHeight(). If the overhang were 8 and the bob room 4, a width
// of 300 would ask the grid for its height at 292 and add 12. A width below the overhang counts as
// 0.
int SuperGrid::heightForWidth(int width) const
{
    return _grid->heightForWidth(std::max(0, width - defaultSuperGrid.badgeOverhang)) + defaultSuperGrid.badgeOverhang +
           defaultSuperGrid.bobRoom;
}

QSize SuperGrid::sizeHint() const
{
    const QSize grid = _grid->sizeHint();
    return {grid.width() + defaultSuperGrid.badgeOverhang,
            grid.height() + defaultSuperGrid.badgeOverhang + defaultSuperGrid.bobRoom};
}

void SuperGrid::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    _handler->setGeometry(rect());
    _layer->setGeometry(rect());
    _layer->raise();
    // Only the width is imposed; the height is the motion grid's own, and its changes come back
    // through the event filter.
    const int gridWidth = std::max(0, width() - defaultSuperGrid.badgeOverhang);
    if (_grid->width() != gridWidth)
        _grid->resize(gridWidth, _grid->height());
}

bool SuperGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _grid && event->type() == QEvent::Resize)
        followGridHeight();
    return View::eventFilter(watched, event);
}

// The motion grid sizes itself as its cards glide; the grid follows it.
void SuperGrid::followGridHeight()
{
    const int wanted = _grid->height() + defaultSuperGrid.badgeOverhang + defaultSuperGrid.bobRoom;
    if (wanted == height())
        return;
    updateGeometry();
    // A parent's layout sets the size itself after updateGeometry(), and a window keeps its own;
    // only a free child resizes itself.
    const bool managed = parentWidget() && parentWidget()->layout();
    if (!managed && !isWindow())
        resize(width(), wanted);
}

// Brings the holders and the motion grid in line with the working order, the drag and the held
// slots. It runs when the order reports a change and when a slot is held or released.
void SuperGrid::rebuild()
{
    const std::vector<GridItem> &working = _order->working();
    const std::optional<QString> &dragging = _order->dragging();
    std::vector<GridItem> shown;
    shown.reserve(working.size());
    for (int index = 0; index < int(working.size()); ++index) {
        const GridItem &item = working[size_t(index)];
        // A key keeps its holder even while that holder is leaving, so a returning key hands the
        // motion grid the same widget and its exit is cancelled. A new key, or one whose holder
        // was deleted, finds null here.
        QPointer<EditableCard> &card = _cards[item.key];
        if (!card)
            card = new EditableCard(this, item.key);
        card->setCard(item.child);
        card->setForm({.editing = _order->isEditing(),
                       .placeholder = dragging == item.key,
                       .hidden = _flights.contains(item.key),
                       .index = index});
        shown.push_back(GridItem{card, item.key, item.crossAxisCellCount});
    }
    // This must come before setItems(), during which the motion grid renders the removed holders
    // for their exit. In edit mode a shaken holder that was not told to leave would paint nothing
    // into that picture.
    for (const auto &[key, card] : _cards)
        if (card && supergrid::indexOfKey(working, key) < 0)
            card->leave();
    _grid->setItems(std::move(shown));
    // Holders of keys that left go with their exit.
    std::erase_if(_cards, [](const auto &entry) { return !entry.second; });
    // Removes the picture of a drag that ended on another path than endDrag().
    if (!dragging && _lifted)
        forgetLifted();
    // New holders take the present pose now and not one frame later.
    if (_order->isEditing())
        shakeTick();
}

void SuperGrid::syncShake()
{
    if (!_order->isEditing()) {
        if (_shake)
            _shake->stop();
        return;
    }
    if (!_shake) {
        _shake = std::make_unique<ui::AnimationController>(frames(), defaultSuperGrid.shakePeriod);
        connect(_shake.get(), &ui::Animation::valueChanged, this, [this] { shakeTick(); });
    }
    // A running loop is not started again, which would make the shake jump.
    if (!_shake->isRepeating())
        _shake->repeat();
    shakeTick();
}

void SuperGrid::shakeTick()
{
    const double value = shakeValue();
    // Holders that are leaving are still in the map; they get a pose of zero.
    for (const auto &[key, card] : _cards)
        if (card)
            card->shake(value);
}

void SuperGrid::startDrag(const QString &key, const QPointF &pressGlobal)
{
    EditableCard *card = _cards.contains(key) ? _cards[key].data() : nullptr;
    if (!card || !_grid->slotRect(key) || !_order->isEditing() || _order->dragging())
        return;
    const QRectF rect(card->mapToGlobal(QPointF(0, 0)), QSizeF(card->size()));
    // Place and picture are taken before the order makes the slot a placeholder.
    const QPixmap picture = card->snapshot();
    _liftSize = rect.size();
    _dragRect = rect;
    // A press at (130, 220) on a card at (100, 200) gives (30, 20); with the pointer at (180,
    // 260), moveDrag() then puts the corner at (150, 240).
    _grabOffset = pressGlobal - rect.topLeft();
    _hovered.reset();
    // Without a drag in the order there must be no lifted picture, as nothing would move it.
    if (!_order->startDrag(key))
        return;
    auto *lifted = new supergrid::LiftedView(picture, look().color(&colour::ColorScheme::surfaceContainerLow));
    _lifted = lifted;
    ui::WindowOverlay::of(this).insert(lifted, this, {.takesPointer = false});
    lifted->place(_dragRect, 1);
    syncAutoScroller();
}

void SuperGrid::moveDrag(const QPointF &global)
{
    if (!_order->dragging())
        return;
    _dragRect.moveTopLeft(global - _grabOffset);
    if (_lifted)
        _lifted->place(_dragRect, 1);
    updateHover(global);
    autoScrollForDrag();
}

// Hover targets are the other cards as they are shown now; entering one
// starts its wait, leaving it for empty space or the placeholder does not
// cancel it.
void SuperGrid::updateHover(const QPointF &global)
{
    const std::optional<QString> &dragging = _order->dragging();
    if (!dragging)
        return;
    const QPoint at = _grid->mapFromGlobal(global).toPoint();
    std::optional<QString> over;
    // The loop does not stop at the first hit, so where gliding cards overlap the later item wins.
    for (const GridItem &item : _grid->items())
        if (item.key != *dragging && item.child->isVisible() && item.child->geometry().contains(at))
            over = item.key;
    if (over == _hovered)
        return;
    // Empty space is remembered too, so coming back to the same card counts as entering it again,
    // while resting on it does not.
    _hovered = over;
    if (over)
        _order->enter(*over);
}

void SuperGrid::syncAutoScroller()
{
    ScrollView *view = supergrid::SlotRevealer::scrollViewOf(this);
    // A scroller is kept while its view stays the same, and without a view there is nothing to
    // build.
    if (view == _scrollView && (_autoScroller || !view))
        return;
    _autoScroller.reset();
    _scrollView = view;
    if (!view || !view->position())
        return;
    _autoScroller = std::make_unique<ui::EdgeAutoScroller>(
        view->position(), view->viewport(), frames(), defaultSuperGrid.autoScrollVelocity, [this] {
            // The content moved under a pointer that stood still.
            if (!_order->dragging())
                return;
            autoScrollForDrag();
            // The pointer's place is worked out as the corner of the lifted card plus the grab
            // offset.
            updateHover(_dragRect.topLeft() + _grabOffset);
        });
}

void SuperGrid::autoScrollForDrag()
{
    if (!_autoScroller || !_scrollView)
        return;
    QWidget *viewport = _scrollView->viewport();
    _autoScroller->startAutoScrollIfNecessary(
        QRectF(viewport->mapFromGlobal(_dragRect.topLeft()), _dragRect.size()));
}

void SuperGrid::endDrag(const QString &key, const QPointF &global)
{
    // Brings the card to the release point, so that the drop and the hover do not depend on an
    // earlier move.
    if (_order->dragging() == key)
        moveDrag(global);
    if (_autoScroller)
        _autoScroller->stopAutoScroll();
    if (_order->dragging() != key) {
        _order->endDrag(key);
        return;
    }
    const QRectF dropped(_dragRect.topLeft(), _liftSize);
    // The slot is held before the order ends the drag. Otherwise the card would show in its slot
    // while its copy is still flying there.
    holdSlot(key);
    delete _lifted.data();
    fly(key, dropped);
    _order->endDrag(key);
}

void SuperGrid::forgetLifted()
{
    delete _lifted.data();
    _hovered.reset();
    if (_autoScroller)
        _autoScroller->stopAutoScroll();
}

void SuperGrid::removeItem(const QString &key)
{
    _order->remove(key);
}

void SuperGrid::addItem(GridItem item, const QRectF &fromGlobal, std::function<void()> done)
{
    // A known key or a missing child adds nothing. A child without a parent is deleted, and done
    // still runs, so the caller does not wait in vain.
    if (supergrid::indexOfKey(_order->working(), item.key) >= 0 || !item.child) {
        if (item.child && !item.child->parent())
            delete item.child;
        if (done)
            done();
        return;
    }
    const QString key = item.key;
    // Held before the item is in the order, so the card is hidden from its first build. The
    // callback is stored afterwards, because holdSlot() puts in an empty entry.
    holdSlot(key);
    _flights[key].done = std::move(done);
    frames().addPostFrameCallback(
        [this, key, fromGlobal] {
            // The new card and the page around it take their sizes first.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // The view must know the new height before it can scroll to a slot beyond the old end.
            if (ScrollView *view = supergrid::SlotRevealer::scrollViewOf(this))
                view->relayout();
            if (QWidget *slot = slotOf(key))
                _revealer.reveal(slot, _revealInsets);
            fly(key, fromGlobal);
        },
        this);
    _order->append(item);
}

void SuperGrid::holdSlot(const QString &key)
{
    std::function<void()> done;
    // The key can still have a flight, for example when a card is dragged again before it has
    // landed. That flight is dropped and its callback runs last, once the new entry is in place.
    if (const auto held = _flights.find(key); held != _flights.end()) {
        done = std::move(held->second.done);
        held->second.flight.reset();
    }
    _flights[key] = Held{};
    rebuild();
    if (done)
        done();
}

void SuperGrid::fly(const QString &key, const QRectF &fromGlobal)
{
    EditableCard *card = _cards.contains(key) ? _cards[key].data() : nullptr;
    // The item may have been removed while it waited for its flight; the slot is then given up and
    // its callback runs.
    if (supergrid::indexOfKey(_order->working(), key) < 0 || !card) {
        release(key);
        return;
    }
    Held &held = _flights[key];
    // Lets landed() ignore a flight that was replaced: if flights 4 and 5 go to one key and 4
    // reports, the entry holds 5 and nothing is released.
    const std::uint64_t serial = ++_flightSerial;
    held.serial = serial;
    // The target is given as a function, so the flight can ask again where a gliding or scrolling
    // slot is.
    held.flight = std::make_unique<supergrid::Flight>(
        this, card->snapshot(), fromGlobal, [this, key] { return slotRect(key); },
        [this, key, serial] { landed(key, serial); }, look().color(&colour::ColorScheme::surfaceContainerLow));
    // Under reduced motion it lands inside start().
    held.flight->start();
}

void SuperGrid::landed(const QString &key, std::uint64_t serial)
{
    const auto held = _flights.find(key);
    if (held == _flights.end() || held->second.serial != serial)
        return;
    release(key);
}

void SuperGrid::release(const QString &key)
{
    const auto held = _flights.find(key);
    if (held == _flights.end())
        return;
    std::function<void()> done = std::move(held->second.done);
    // The card shows in the frame its flying copy goes.
    std::unique_ptr<supergrid::Flight> flight = std::move(held->second.flight);
    // The entry goes before rebuild(), which reads _flights to decide whether the card is hidden.
    _flights.erase(held);
    rebuild();
    flight.reset();
    // Runs last, because the callback may change the grid again, for example by adding another
    // item.
    if (done)
        done();
}
