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
// The cards sit 8 px below the grid's top, end 8 px before its right edge
// and 2 px above its bottom, so that the remove badges hanging over their
// corners and the bobbing cards show whole.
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

#include "app/widgets/grid/grid.h"
#include "app/widgets/grid/super_grid_reveal.h"

#include "platform/ui/controls/view.h"

#include <QMarginsF>
#include <QPointer>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class DeferredPointerHandler;
class MotionGrid;
class ScrollView;

namespace ui {
class AnimationController;
class EdgeAutoScroller;
class FrameTicker;
} // namespace ui

namespace supergrid {
class EditableCard;
class EditOrder;
class Flight;
class LiftedView;
class ShakeLayer;
} // namespace supergrid

class SuperGrid final : public ui::View
{
public:
    explicit SuperGrid(QWidget *parent = nullptr);
    // Waits of `addItem` still open complete.
    ~SuperGrid() override;

    // Keys must be unique. A list with other keys replaces the working order
    // (a dragged card no longer among them is let go); a list with the same
    // keys keeps an order the user made and not yet dropped. The grid takes
    // the children; a new child for a key replaces the one before.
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
    // already holds its key; the grid then deletes a child without parent.
    void addItem(GridItem item, const QRectF &fromGlobal, std::function<void()> done = {});

    [[nodiscard]] std::optional<QString> draggingKey() const;
    // The key is hidden in the grid: about to fly in or flying.
    [[nodiscard]] bool isSlotHeld(const QString &key) const;
    [[nodiscard]] supergrid::Flight *flightOf(const QString &key) const;
    // The card's slot as it is shown now, in global coordinates, once it is
    // laid out.
    [[nodiscard]] std::optional<QRectF> slotRect(const QString &key) const;
    // The widget that holds the card of `key` in the grid, and its remove
    // badge (shown in edit mode).
    [[nodiscard]] QWidget *slotOf(const QString &key) const;
    [[nodiscard]] QWidget *badgeOf(const QString &key) const;
    // The dragged card on the window overlay, while a drag runs.
    [[nodiscard]] QWidget *liftedView() const;
    // The shake loop runs (editing) and its value now.
    [[nodiscard]] bool isShaking() const;
    [[nodiscard]] double shakeValue() const;
    [[nodiscard]] bool isAutoScrolling() const;
    [[nodiscard]] MotionGrid *motionGrid() const { return _grid; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class supergrid::EditableCard;

    // A held slot: its flight once it flies, and the wait to end when it
    // lands or is let go.
    struct Held
    {
        std::unique_ptr<supergrid::Flight> flight;
        std::uint64_t serial = 0;
        std::function<void()> done;
    };

    [[nodiscard]] ui::FrameTicker &frames() const;
    // Builds the motion grid's items from the working order and gives each
    // card its form.
    void rebuild();
    void startDrag(const QString &key, const QPointF &pressGlobal);
    void moveDrag(const QPointF &global);
    void endDrag(const QString &key, const QPointF &global);
    void updateHover(const QPointF &global);
    void removeItem(const QString &key);
    void holdSlot(const QString &key);
    void fly(const QString &key, const QRectF &fromGlobal);
    void landed(const QString &key, std::uint64_t serial);
    // Ends the held slot of `key` (its flight goes) and shows the card.
    void release(const QString &key);
    void shakeTick();
    void syncShake();
    void syncAutoScroller();
    void autoScrollForDrag();
    // The drag ended or was let go: the lifted card and the scroll go.
    void forgetLifted();
    void followGridHeight();

    std::unique_ptr<supergrid::EditOrder> _order;
    QMarginsF _revealInsets;
    std::function<void(std::vector<GridItem>)> _onChanged;

    DeferredPointerHandler *_handler = nullptr;
    MotionGrid *_grid = nullptr;
    supergrid::ShakeLayer *_layer = nullptr;
    // The card holder of each key, kept across the normal and edit forms
    // and while the card leaves.
    std::map<QString, QPointer<supergrid::EditableCard>> _cards;
    std::map<QString, Held> _flights;
    std::uint64_t _flightSerial = 0;

    QSizeF _liftSize;
    QRectF _dragRect;
    QPointF _grabOffset;
    std::optional<QString> _hovered;
    QPointer<supergrid::LiftedView> _lifted;

    supergrid::SlotRevealer _revealer;
    QPointer<ScrollView> _scrollView;
    std::unique_ptr<ui::EdgeAutoScroller> _autoScroller;
    std::unique_ptr<ui::AnimationController> _shake;
};
