/*
 * Adds motion to the grid's layout: applyLayout() receives the finished places and turns the gap
 * between where a card is shown and where it belongs into a displacement that one shared
 * controller runs down to nothing. tick() then moves the live widgets and, while the grid shrinks,
 * its height. Removed items take another path: releaseChild() starts an exit with its own
 * controller and snapshot, paintEvent() draws it, and finishExit() deletes the widget. Both paths
 * read the tracks kept by key, so a card can leave or return in the middle of a glide.
 */
#include "app/widgets/grid/motion_grid.h"
#include "app/widgets/style/grid_style.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/frame_ticker.h"

#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

double squaredLength(QPointF p)
{
    return p.x() * p.x() + p.y() * p.y();
}

QPoint rounded(QPointF p)
{
    return QPoint(int(std::lround(p.x())), int(std::lround(p.y())));
}

} // namespace

const ui::Curve &MotionGrid::curve()
{
    static const ui::Curve curve = ui::curves::cubic(0.22, 0.72, 0.24, 1.08);
    return curve;
}

const ui::Curve &MotionGrid::exitCurve()
{
    static const ui::Curve curve = ui::curves::cubic(0.42, 0, 1, 1);
    return curve;
}

MotionGrid::MotionGrid(QWidget *parent)
    : Grid(parent)
{
}

MotionGrid::MotionGrid(std::vector<GridItem> items, int crossAxisCount, double mainAxisSpacing,
                       double crossAxisSpacing, QWidget *parent)
    : Grid(parent)
{
    setCrossAxisCount(crossAxisCount);
    setMainAxisSpacing(mainAxisSpacing);
    setCrossAxisSpacing(crossAxisSpacing);
    setItems(std::move(items));
}

MotionGrid::~MotionGrid()
{
    // _tracks is declared after _controller, so plain member destruction would drop the tracks
    // while the controller whose notices read them still lives.
    _exits.clear();
    _controller.reset();
}

// Looked up at first use, as a grid can be built without a parent and placed later; SuperGrid does
// so.
ui::FrameTicker &MotionGrid::frames()
{
    if (!_frames)
        _frames = &ui::FrameTicker::of(this);
    return *_frames;
}

ui::AnimationController &MotionGrid::controller()
{
    if (!_controller) {
        _controller = std::make_unique<ui::AnimationController>(frames(), defaultMotionGrid.duration);
        connect(_controller.get(), &ui::Animation::valueChanged, this, [this] { tick(); });
        connect(_controller.get(), &ui::Animation::statusChanged, this, [this](ui::AnimationStatus status) {
            if (status == ui::AnimationStatus::completed)
                motionCompleted();
        });
    }
    return *_controller;
}

double MotionGrid::progress() const
{
    // Without a controller nothing has glided yet, and 1 puts each card straight on its target.
    return _controller ? curve()(_controller->value()) : 1.0;
}

bool MotionGrid::isMoving() const
{
    return _controller && _controller->isRunning();
}

int MotionGrid::shownHeight() const
{
    return _shownHeight.value_or(packedHeight());
}

int MotionGrid::heightForWidth(int width) const
{
    // At the present width the answer is the animated height, so a parent can follow a shrink
    // frame by frame.
    if (_shownHeight && width == this->width())
        return *_shownHeight;
    return Grid::heightForWidth(width);
}

void MotionGrid::setItems(std::vector<GridItem> items)
{
    std::set<QString> keys;
    std::vector<GridItem> unique;
    unique.reserve(items.size());
    for (GridItem &item : items) {
        if (!item.child)
            continue;
        if (keys.insert(item.key).second) {
            unique.push_back(std::move(item));
            continue;
        }
        qWarning("a motion grid was given the key %s twice; the later item is left out", qPrintable(item.key));
        // The later child is deleted only if no kept item holds the same widget and it is not
        // already in this grid; otherwise a widget still in use would go.
        const bool used = std::any_of(unique.begin(), unique.end(),
                                      [&item](const GridItem &kept) { return kept.child == item.child; });
        if (!used && item.child->parentWidget() != this)
            delete item.child;
    }
    // The set is already sorted, which the binary search in releaseChild() needs. The list is
    // emptied once the base has taken the items, so a release at another time starts an exit.
    _incomingKeys.assign(keys.begin(), keys.end());
    // A key that comes back stops leaving at once.
    for (const GridItem &item : unique) {
        const auto exit = std::find_if(_exits.begin(), _exits.end(),
                                       [&item](const GridExit &e) { return e.item.key == item.key; });
        if (exit != _exits.end())
            cancelExit(exit, item.child);
    }
    Grid::setItems(std::move(unique));
    _incomingKeys.clear();
}

void MotionGrid::releaseChild(const GridItem &item)
{
    if (std::binary_search(_incomingKeys.begin(), _incomingKeys.end(), item.key)) {
        // The key stays with another card: the old one goes at once.
        Grid::releaseChild(item);
        return;
    }
    startExit(item);
}

// Freezes the card's place and size, renders it, hides it and starts the shrink. The picture must
// be taken before hide(), and the exit must be in _exits before forward(), which can complete at
// once.
void MotionGrid::startExit(const GridItem &item)
{
    QWidget *child = item.child;
    GridExit exit;
    exit.item = item;
    exit.childWasHidden = child->isHidden();
    const auto track = _tracks.find(item.key);
    const QPointF at = track != _tracks.end() ? track->second.shown : QPointF(child->pos());
    exit.rect = QRectF(at, QSizeF(child->size()));
    if (!exit.childWasHidden && !child->size().isEmpty()) {
        // Without the window background, so that rounded corners stay clear.
        const qreal ratio = child->devicePixelRatioF();
        // Sized in device pixels: a card of 100 by 50 at ratio 2 gets a picture of 200 by 100.
        exit.snapshot = QPixmap(child->size() * ratio);
        exit.snapshot.setDevicePixelRatio(ratio);
        exit.snapshot.fill(Qt::transparent);
        child->render(&exit.snapshot, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    child->hide();
    // Tells two exits of one key apart, so the queued finish of a cancelled exit does not end a
    // newer one.
    exit.serial = ++_exitSerial;
    exit.controller = std::make_unique<ui::AnimationController>(frames(), defaultMotionGrid.exitDuration);
    const QRect dirty = exit.rect.toAlignedRect();
    connect(exit.controller.get(), &ui::Animation::valueChanged, this, [this, dirty] { update(dirty); });
    connect(exit.controller.get(), &ui::Animation::statusChanged, this,
            [this, key = item.key, serial = exit.serial](ui::AnimationStatus status) {
                // Finished outside the controller's own notice, which may run
                // inside forward() when motion is reduced.
                if (status == ui::AnimationStatus::completed)
                    QMetaObject::invokeMethod(this, [this, key, serial] { finishExit(key, serial); },
                                              Qt::QueuedConnection);
            });
    ui::AnimationController &controller = *exit.controller;
    _exits.push_back(std::move(exit));
    controller.forward();
    update(dirty);
}

void MotionGrid::cancelExit(std::vector<GridExit>::iterator exit, QWidget *returning)
{
    QWidget *child = exit->item.child;
    const bool hidden = exit->childWasHidden;
    update(exit->rect.toAlignedRect());
    _exits.erase(exit);
    // The same card returns with the visibility it had before the exit; a different card under the
    // key replaces the old one, which is deleted.
    if (child == returning)
        child->setVisible(!hidden);
    else
        delete child;
}

void MotionGrid::finishExit(const QString &key, std::uint64_t serial)
{
    const auto exit = std::find_if(_exits.begin(), _exits.end(),
                                   [&](const GridExit &e) { return e.item.key == key && e.serial == serial; });
    if (exit == _exits.end())
        return;
    QWidget *child = exit->item.child;
    update(exit->rect.toAlignedRect());
    _exits.erase(exit);
    delete child;
    const bool current =
        std::any_of(items().begin(), items().end(), [&key](const GridItem &item) { return item.key == key; });
    if (!current)
        _tracks.erase(key);
}

double MotionGrid::exitAmount(const GridExit &exit)
{
    return exitCurve()(exit.controller->value());
}

std::vector<MotionGrid::Exit> MotionGrid::exits() const
{
    std::vector<Exit> shown;
    shown.reserve(_exits.size());
    for (const GridExit &exit : _exits) {
        const double amount = exitAmount(exit);
        // With an end scale of 0.4, an amount of 0.5 gives a scale of 1 - 0.6 * 0.5 = 0.7 and an
        // opacity of 0.5.
        shown.push_back(Exit{exit.item.key, exit.rect, 1 - (1 - defaultMotionGrid.exitScale) * amount, 1 - amount});
    }
    return shown;
}

// Leaves a running glide alone, starts it again from the places now shown, or jumps. Constraints
// that differ from the last ones mean a jump.
void MotionGrid::applyLayout(const std::vector<Placed> &placed, int packedHeight, const Constraints &constraints)
{
    const std::optional<int> shownBefore = _shownHeight;
    const double h1 = packedHeight;
    const bool same = _lastConstraints && *_lastConstraints == constraints;
    _lastConstraints = constraints;

    std::set<QString> live;
    bool unchanged = same && std::abs(h1 - _toHeight) <= grid::kEpsilon;
    for (const Placed &one : placed) {
        live.insert(one.item->key);
        const auto track = _tracks.find(one.item->key);
        if (track == _tracks.end() || track->second.target != QPointF(one.rect.topLeft()))
            unchanged = false;
    }
    // Tracks of leaving keys stay, so a card that returns during its exit glides from where it
    // stood.
    std::erase_if(_tracks, [&](const auto &entry) {
        return !live.count(entry.first) && std::none_of(_exits.begin(), _exits.end(), [&](const GridExit &exit) {
            return exit.item.key == entry.first;
        });
    });

    // A repeated layout with the same places must not restart the glide. Sizes are still taken, as
    // they can change while the corners stay.
    if (unchanged) {
        for (const Placed &one : placed)
            _tracks[one.item->key].size = one.rect.size();
        placeChildren();
        applyExtent();
        return;
    }

    // Only a shrinking height is animated. From 300 shown to 200 packed, a progress of 0.5 shows
    // 250; from 200 to 300 both ends become 300 and the grid grows at once, even if cards glide.
    bool animate = same && shownBefore && *shownBefore > h1 + grid::kEpsilon;
    _fromHeight = animate ? *shownBefore : h1;
    _toHeight = h1;
    for (const Placed &one : placed) {
        const QPointF target = one.rect.topLeft();
        const auto found = _tracks.find(one.item->key);
        const bool had = found != _tracks.end();
        Track &track = _tracks[one.item->key];
        // A card shown at y 100 with its target at y 0 gets a displacement of 100, and at progress
        // 0.25 it is shown at 75.
        track.displacement = same && had ? track.shown - target : QPointF();
        if (squaredLength(track.displacement) > grid::kEpsilon)
            animate = true;
        else
            track.displacement = QPointF();
        track.target = target;
        track.size = one.rect.size();
        if (!had)
            track.shown = target;
    }
    if (animate) {
        controller().setValue(0);
        controller().forward();
    } else if (_controller) {
        // No placed card has a displacement now and both heights agree, so the value at which the
        // controller stops does not matter.
        _controller->stop();
    }
    placeChildren();
    applyExtent();
}

void MotionGrid::tick()
{
    placeChildren();
    if (_fromHeight != _toHeight)
        applyExtent();
}

void MotionGrid::motionCompleted()
{
    if (_fromHeight != _toHeight) {
        _fromHeight = _toHeight;
        applyExtent();
    }
}

void MotionGrid::placeChildren()
{
    const double t = progress();
    for (const GridItem &item : items()) {
        const auto track = _tracks.find(item.key);
        if (track == _tracks.end())
            continue;
        Track &one = track->second;
        one.shown = one.target + one.displacement * (1 - t);
        const QRect rect(rounded(one.shown), one.size);
        if (item.child->geometry() != rect)
            item.child->setGeometry(rect);
    }
}

void MotionGrid::applyExtent()
{
    double height = _toHeight;
    if (_fromHeight != _toHeight) {
        // Clamped because the curve passes 1: cards may overshoot, but the height must not drop
        // below the packed one.
        const double t = std::clamp(progress(), 0.0, 1.0);
        height = _fromHeight + (_toHeight - _fromHeight) * t;
    }
    // Rounded up so that the last row is not cut, less the tolerance, so that a rounding error
    // does not add a pixel.
    const int shown = int(std::ceil(height - grid::kEpsilon));
    _shownHeight = shown;
    applyHeight(shown);
}

void MotionGrid::paintEvent(QPaintEvent *event)
{
    if (_exits.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const GridExit &exit : _exits) {
        // A card that was hidden or empty when it left has no picture; its exit still runs, and
        // deletes it at the end.
        if (exit.snapshot.isNull() || !event->rect().intersects(exit.rect.toAlignedRect()))
            continue;
        const double amount = exitAmount(exit);
        const double scale = 1 - (1 - defaultMotionGrid.exitScale) * amount;
        painter.save();
        painter.setOpacity(std::clamp(1 - amount, 0.0, 1.0));
        painter.translate(exit.rect.center());
        painter.scale(scale, scale);
        const QSizeF size = exit.rect.size();
        painter.drawPixmap(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), exit.snapshot,
                           QRectF(exit.snapshot.rect()));
        painter.restore();
    }
}
