#pragma once

// The order of the dashboard's edit grid while the user edits it, without
// widgets: the stored items, the working order shown, the card being
// dragged and the pending hover. Resting the dragged card over another for
// 120 ms (a delay on the frame ticker) moves it there; a drop commits the
// working order once when it differs from the stored one. Turning editing
// off during a drag lets the card go and returns to the stored order,
// committing nothing. The grid widget drives it and rebuilds on `shown`.

#include "app/widgets/grid/grid.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ui {
class FrameTicker;
}

namespace supergrid {

class EditOrder final : public QObject
{
public:
    explicit EditOrder(ui::FrameTicker &frames, QObject *parent = nullptr);
    // The ticker is looked up when a hover waits (a widget finds the one
    // above it only once it sits in its window).
    explicit EditOrder(std::function<ui::FrameTicker &()> frames, QObject *parent = nullptr);

    // Runs when the working order changes (the grid rebuilds).
    void setOnShown(std::function<void()> onShown) { _onShown = std::move(onShown); }
    // Runs once per committed change with the new list.
    void setOnCommitted(std::function<void(const std::vector<GridItem> &)> onCommitted)
    {
        _onCommitted = std::move(onCommitted);
    }

    // The owner's list. Other keys replace the working order (a dragged key
    // no longer among them is let go); the same keys keep the working order
    // and take the new items.
    void setItems(std::vector<GridItem> items);
    [[nodiscard]] const std::vector<GridItem> &items() const { return _items; }
    [[nodiscard]] const std::vector<GridItem> &working() const { return _working; }

    void setEditing(bool editing);
    [[nodiscard]] bool isEditing() const { return _editing; }

    // Starts a drag of a card in edit mode; false when none starts.
    bool startDrag(const QString &key);
    [[nodiscard]] const std::optional<QString> &dragging() const { return _dragging; }
    // The dragged card entered another card: a new 120 ms wait replaces
    // the pending one. Leaving a card does not cancel it.
    void enter(const QString &key);
    [[nodiscard]] bool hoverPending() const { return _hoverPending; }
    // Ends the current drag: true when it was the current one (the card
    // flies into its slot), committing the working order if it moved.
    bool endDrag(const QString &key);

    // Removes a card with one report; ignored during a drag or for an
    // unknown key.
    bool remove(const QString &key);
    // Appends an item with one report; false (nothing changes) when its key
    // is already held.
    bool append(const GridItem &item);

private:
    void hover(const QString &key);
    void cancelHover();
    void forgetDrag();
    void commit(std::vector<GridItem> items);
    void shown();

    std::function<ui::FrameTicker &()> _frames;
    std::function<void()> _onShown;
    std::function<void(const std::vector<GridItem> &)> _onCommitted;
    std::vector<GridItem> _items;
    std::vector<GridItem> _working;
    bool _editing = false;
    std::optional<QString> _dragging;
    bool _hoverPending = false;
    std::uint64_t _hoverSerial = 0;
};

} // namespace supergrid
