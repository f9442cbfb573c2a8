#pragma once

// The shown tab of a tab bar and its pages: an index among a length, and the
// pages' position in tabs, which stands on the index at rest, follows a
// sideways drag and runs to a new index in 300 ms (a jump while motion is
// reduced). The index changes when a move starts, so that the tab and a
// listener follow at once; the pages catch up over the run.
//
//   auto *tabs = new TabController(ui::FrameTicker::of(view), names.size(), 0, view);
//   connect(tabs, &TabController::indexChanged, view, [view](int index) { view->store(index); });
//   tabs->animateTo(2);

#include "app/widgets/style/tabs_style.h"

#include <QObject>

#include <chrono>

namespace ui {
class AnimationController;
class FrameTicker;
} // namespace ui

class TabController final : public QObject
{
    Q_OBJECT
public:
    // `index` is clamped into the length; a length below 1 counts as 1.
    TabController(ui::FrameTicker &frames, int length, int index, QObject *parent = nullptr);
    ~TabController() override;

    [[nodiscard]] int index() const { return _index; }
    [[nodiscard]] int length() const { return _length; }
    // In tabs: 1.5 is half-way from the second page to the third.
    [[nodiscard]] double position() const { return _position; }
    [[nodiscard]] bool isMoving() const;

    // Moves to `index` (clamped): the index at once, the position over the
    // move from wherever it stands.
    void animateTo(int index);
    // A drag holds the position where the finger is (clamped to the pages),
    // stopping any move; the index stays until the drag settles.
    void dragTo(double position);

signals:
    void indexChanged(int index);
    void positionChanged(double position);

private:
    void setPosition(double position);

    int _length;
    int _index;
    double _position;
    double _from = 0;
    double _to = 0;
    ui::AnimationController *_move;
};
