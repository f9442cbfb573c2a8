#pragma once

// The masonry grid with motion. Items are told apart by key: when they are
// reordered, added or removed, or change span or height, the others glide
// from where they are shown to their new places over 420 ms on the cubic
// (0.22, 0.72, 0.24, 1.08), which passes its target slightly before it
// settles. One controller drives every glide; a new change restarts it from
// the places shown at that moment. A glide moves the live cards each frame
// (no relayout); the grid's height follows a shrinking grid and takes a
// growing one at once; a change of width jumps without motion.
//
// A removed item leaves where it stood: its card is painted from a snapshot
// under the others, at the size it had, shrinking to 40 % and fading out
// over 300 ms on the ease-in curve, and it takes no grid space and no
// pointer input. The card itself stays hidden in the grid until its exit
// ends, so a key that comes back with it cancels the exit at once and shows
// it at full size and opacity.

#include "app/widgets/grid/grid.h"

#include "platform/ui/motion/curves.h"

#include <QPixmap>
#include <QPointF>
#include <QRectF>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace ui {
class AnimationController;
class FrameTicker;
} // namespace ui

class MotionGrid : public Grid
{
public:
    // The curve of the glides and the height.
    [[nodiscard]] static const ui::Curve &curve();
    // The curve of an exit's shrink and fade (ease-in).
    [[nodiscard]] static const ui::Curve &exitCurve();

    explicit MotionGrid(QWidget *parent = nullptr);
    MotionGrid(std::vector<GridItem> items, int crossAxisCount, double mainAxisSpacing, double crossAxisSpacing,
               QWidget *parent = nullptr);
    ~MotionGrid() override;

    // Keys must be unique: an item whose key an earlier item of the list
    // holds is dropped (its child goes) with a warning.
    void setItems(std::vector<GridItem> items) override;

    // A leaving card as it is painted now: its frozen rectangle, its scale
    // about the rectangle's centre and its opacity.
    struct Exit
    {
        QString key;
        QRectF rect;
        double scale = 1;
        double opacity = 1;
    };
    [[nodiscard]] std::vector<Exit> exits() const;
    // A glide is under way.
    [[nodiscard]] bool isMoving() const;
    // The height the grid shows now (which follows a shrinking grid).
    [[nodiscard]] int shownHeight() const;

    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void applyLayout(const std::vector<Placed> &placed, int packedHeight, const Constraints &constraints) override;
    void releaseChild(const GridItem &item) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The motion of one key: the place of its last layout, the way from
    // there to where the glide started, and where it is shown now.
    struct Track
    {
        QPointF target;
        QPointF displacement;
        QPointF shown;
        QSize size;
    };

    struct GridExit
    {
        GridItem item;
        std::unique_ptr<ui::AnimationController> controller;
        std::uint64_t serial = 0;
        QPixmap snapshot;
        QRectF rect;
        bool childWasHidden = false;
    };

    [[nodiscard]] ui::FrameTicker &frames();
    [[nodiscard]] ui::AnimationController &controller();
    [[nodiscard]] double progress() const;
    void tick();
    void motionCompleted();
    void placeChildren();
    void applyExtent();
    void startExit(const GridItem &item);
    void cancelExit(std::vector<GridExit>::iterator exit, QWidget *returning);
    void finishExit(const QString &key, std::uint64_t serial);
    [[nodiscard]] static double exitAmount(const GridExit &exit);

    ui::FrameTicker *_frames = nullptr;
    std::unique_ptr<ui::AnimationController> _controller;
    std::map<QString, Track> _tracks;
    // In the order the items left: painted in that order, under the cards.
    std::vector<GridExit> _exits;
    std::uint64_t _exitSerial = 0;
    std::vector<QString> _incomingKeys;
    std::optional<Constraints> _lastConstraints;
    std::optional<int> _shownHeight;
    double _fromHeight = 0;
    double _toHeight = 0;
};
