#pragma once

// One card of the edit grid flying into its slot: a snapshot drawn on the
// window overlay, not hit by the pointer, on a spring (mass 1, stiffness
// 180, damping 18) from a start rectangle towards the slot, which is read
// again on every frame so the card follows a gliding slot and a scrolling
// page. Its lift fades as it lands. Destroying a flight removes its entry
// and ends it quietly: `onLanded` runs only when the spring settles, and
// may destroy the flight.
//
//   auto flight = std::make_unique<supergrid::Flight>(grid, snapshot, dropRect,
//       [grid, key] { return grid->slotRect(key); }, [grid, key] { /* show the card */ });
//   flight->start();

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace ui {
class UnboundedAnimationController;
}

namespace supergrid {

class LiftedView;

class Flight final : public QObject
{
public:
    using TargetOf = std::function<std::optional<QRectF>()>;

    // `anchor` is a widget in the window the card flies in; rectangles are
    // global.
    Flight(QWidget *anchor, QPixmap card, const QRectF &fromGlobal, TargetOf target, std::function<void()> onLanded,
           QColor surface = Qt::white);
    ~Flight() override;

    void start();
    [[nodiscard]] bool isRunning() const;
    // The controller value (it passes 1 while the card overshoots).
    [[nodiscard]] double progress() const;
    // The slot the card heads for: the current one, else the last seen.
    [[nodiscard]] std::optional<QRectF> target() const { return _lastTarget; }
    // The card's drawn rectangle in global coordinates now, when known.
    [[nodiscard]] std::optional<QRectF> shownRect() const;
    [[nodiscard]] QWidget *entry() const;

private:
    void tick();
    void land();

    QPointer<QWidget> _anchor;
    QPixmap _card;
    QRectF _from;
    TargetOf _targetOf;
    std::function<void()> _onLanded;
    QColor _surface;
    std::optional<QRectF> _lastTarget;
    std::unique_ptr<ui::UnboundedAnimationController> _controller;
    QPointer<LiftedView> _view;
    bool _landing = false;
};

} // namespace supergrid
