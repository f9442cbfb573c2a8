#pragma once

// The dashboard's card grid. Normally a motion grid of cards; in edit mode
// every card bobs gently out of step with its neighbours, carries a remove
// badge on its top-right corner and can be dragged. Resting the dragged card
// over another for 120 ms moves it to that place while the others glide
// aside; the enclosing scroll view follows the drag at its edges; on release
// the card flies from where it was dropped into its slot. `addItem` appends
// a card that flies in from a rectangle anywhere on screen while the page
// scrolls to show its slot. Every committed change (a drop after a move, a
// removal, an addition) is reported once with the new list.
//
// Dragging is tracked here, not by platform drag and drop: the first move of
// a press on a card in edit mode lifts it onto the window overlay, held
// where the pointer took it. A flying card is drawn on the window overlay
// while its slot stays laid out with its painting suppressed, so the card
// never shows twice; the slot is read again on every frame.
//
//   auto *grid = new SuperGrid(this);
//   grid->setCrossAxisCount(4);
//   grid->setSpacing(16);
//   grid->setOnChanged([this](std::vector<GridItem> items) { storeOrder(items); });
//   grid->setItems(cards);
//   grid->setEditing(true);
//   grid->addItem(picked, pickedCardGlobalRect, [] { /* landed */ });

#include "app/widgets/grid.h"

#include "platform/ui/view.h"

#include <QMarginsF>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class DeferredPointerHandler;
class MotionGrid;

namespace ui {
class AnimationController;
class EdgeAutoScroller;
class FrameTicker;
class ScrollPosition;
} // namespace ui

namespace supergrid {
class EditableCard;
class EditOrder;
class Flight;
} // namespace supergrid

class SuperGrid final : public ui::View
{
public:
    explicit SuperGrid(QWidget *parent = nullptr);
    ~SuperGrid() override;

    // Keys must be unique. A list with other keys replaces the working order
    // (a dragged card no longer among them is let go); a list with the same
    // keys keeps an order the user made and not yet dropped.
    void setItems(std::vector<GridItem> items);
    [[nodiscard]] const std::vector<GridItem> &items() const;
    // The order shown now, which a drag may have changed.
    [[nodiscard]] const std::vector<GridItem> &workingItems() const;

    // Turning editing off during a drag lets the card go, commits nothing
    // and shows the stored order again.
    void setEditing(bool editing);
    [[nodiscard]] bool isEditing() const;

    void setCrossAxisCount(int count);
    void setSpacing(double spacing);
    // Room kept around a revealed slot.
    void setRevealInsets(const QMarginsF &insets);

    void setOnChanged(std::function<void(std::vector<GridItem>)> onChanged);

    // Appends `item`, flying it in from `fromGlobal`; `done` runs once when
    // it has landed, when the flight could not start or was cancelled, or
    // at once (with nothing changed and nothing reported) when the grid
    // already holds its key.
    void addItem(GridItem item, const QRectF &fromGlobal, std::function<void()> done = {});

    [[nodiscard]] std::optional<QString> draggingKey() const;
    // The key is hidden in the grid: about to fly in or flying.
    [[nodiscard]] bool isSlotHeld(const QString &key) const;
    [[nodiscard]] bool isFlying(const QString &key) const;
    // The card's slot in global coordinates, when it is laid out.
    [[nodiscard]] std::optional<QRectF> slotRect(const QString &key) const;
    // The shake loop's value now (0 when not editing).
    [[nodiscard]] double shakeValue() const;

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class supergrid::EditableCard;
    friend class supergrid::Flight;

    // Rebuilds the motion grid from the working order.
    void rebuild();
    void startDrag(const QString &key, const QPointF &pressGlobal);
    void moveDrag(const QPointF &global);
    void endDrag(const QPointF &global);
    void removeItem(const QString &key);
    void holdSlot(const QString &key);
    void fly(const QString &key, const QRectF &fromGlobal, std::function<void()> done);
    void landed(const QString &key, const supergrid::Flight *flight);
    void revealSlot(const QString &key);
    void syncShake();
    void syncAutoScroller();

    // The stored and working orders, the dragged key and the hover wait.
    std::unique_ptr<supergrid::EditOrder> _order;
    QMarginsF _revealInsets;
    std::function<void(std::vector<GridItem>)> _onChanged;

    DeferredPointerHandler *_handler = nullptr;
    MotionGrid *_grid = nullptr;
    // The card wrapper of each key, kept across the normal and edit forms.
    std::map<QString, QPointer<supergrid::EditableCard>> _cards;
    // Held slots map to null until their flight starts.
    std::map<QString, std::unique_ptr<supergrid::Flight>> _flights;

    QSizeF _liftSize;
    QRectF _dragRect;
    QPointF _grabOffset;
    QPointer<QWidget> _lifted;

    QPointer<ui::ScrollPosition> _scrollPosition;
    std::unique_ptr<ui::EdgeAutoScroller> _autoScroller;
    std::unique_ptr<ui::AnimationController> _shake;
};
